/*
 * Runs the price lookups against a local server that plays both quote services, and against
 * FloodPeer where a connection has to be reset. A test scripts the answers, points the service's
 * base addresses at that server, then calls a fetch method, or _httpGet where the status or error
 * text matters. Answers come through the event loop, so a test spins it before reading a result.
 * Requests of one service object share a queue, so a bad answer delays those behind it; several
 * tests therefore finish by pricing another symbol. The read methods turn a body into a price with
 * no network involved.
 */
#include "platform/quotes/http_quote_service.h"

#include "compressed_body.h"
#include "fake_quote_services.h"
#include "flood_peer.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QtTest>

namespace tst_http_quote_service {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// One base address is passed bare and the other with a trailing slash, so the requests made
// through these options cover both spellings.
HttpQuoteService::Options optionsFor(const FakeQuoteServices &fake, int timeoutMs = HttpQuoteService::kTransferTimeoutMs)
{
    HttpQuoteService::Options o;
    o.binanceBaseUrl = fake.baseUrl();
    o.stooqBaseUrl = fake.baseUrl() + QStringLiteral("/");
    o.transferTimeoutMs = timeoutMs;
    return o;
}

// The outer optional tells whether the callback ran at all, the inner one whether it brought a
// price. Empty outside means no answer within the limit; a set outer with an empty inner means the
// lookup ended without a price. Tests must check the outer one before they dereference it.
std::optional<std::optional<double>> waitPrice(const std::function<void(QObject *, QuoteService::PriceCallback)> &call,
                                               int timeoutMs = folvarin::test::kWorkWaitMs)
{
    // Lives as long as this call, so after a timed-out wait a late answer finds its context gone
    // and does not write to the dead local.
    QObject context;
    std::optional<std::optional<double>> out;
    call(&context, [&out](std::optional<double> v) { out = v; });
    // The result is not needed: `out` stays empty in just the case where the wait fails.
    const bool answered = QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
    Q_UNUSED(answered);
    return out;
}

} // namespace

// The quote services over HTTP, against a local server that answers like both.
class TestHttpQuoteService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Compares built addresses and sends nothing, so neither the public services nor the local
    // port is contacted.
    void defaultsAreThePublicAddresses()
    {
        // A default AppConfig sets no address, which selects the public ones.
        const HttpQuoteService s(HttpQuoteService::optionsFrom(AppConfig{}));
        QCOMPARE(s.tickerPriceUrl(QStringLiteral("BTCUSDT")).toString(),
                 QStringLiteral("https://api.binance.com/api/v3/ticker/price?symbol=BTCUSDT"));
        QCOMPARE(s.lastCloseUrl(QStringLiteral("aapl.us")).toString(),
                 QStringLiteral("https://stooq.com/q/l/?s=aapl.us&f=sd2t2ohlcv&h&e=csv"));
        AppConfig c;
        // The surrounding blanks and the final slash must go while the path prefix stays, giving
        // /binance/api/v3/ticker/price with no doubled slash. The address below has no slash at
        // the end and must still gain one before q/l/.
        c.binanceBaseUrl = QStringLiteral(" http://127.0.0.1:9/binance/ ");
        c.stooqBaseUrl = QStringLiteral("http://127.0.0.1:9");
        const HttpQuoteService configured(HttpQuoteService::optionsFrom(c));
        QCOMPARE(configured.tickerPriceUrl(QStringLiteral("EURUSDT")).toString(),
                 QStringLiteral("http://127.0.0.1:9/binance/api/v3/ticker/price?symbol=EURUSDT"));
        QCOMPARE(configured.lastCloseUrl(QStringLiteral("sap.de")).toString(),
                 QStringLiteral("http://127.0.0.1:9/q/l/?s=sap.de&f=sd2t2ohlcv&h&e=csv"));
    }

    void requestsCarryTheUserAgentAndAnEncodedQuery()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        // The price travels as text with eight decimals and must come out as the number 64000.12.
        fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("64000.12000000"));
        HttpQuoteService s(optionsFor(fake));
        const auto price = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("BTCUSDT"), c, cb); });
        QVERIFY(price);
        QCOMPARE(*price, std::optional<double>(64000.12));
        const FakeHttpRequest &r = fake.server().lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/api/v3/ticker/price"));
        QCOMPARE(r.rawQuery, QStringLiteral("symbol=BTCUSDT"));
        QCOMPARE(r.header("User-Agent"), QByteArray("Folvarin/1.0"));

        // A symbol cannot add keys or change the path of the request.
        const QString odd = QStringLiteral("A&s=x#y+z é");
        // No close is scripted for this symbol and the result is ignored; what counts is the
        // request the server recorded.
        waitPrice([&](QObject *c, auto cb) { s.fetchLastClose(odd, c, cb); });
        const FakeHttpRequest &q = fake.server().lastRequest();
        QCOMPARE(q.path, QStringLiteral("/q/l/"));
        // Left unencoded, "A&s=x#y+z é" would give a second `s` key at the ampersand and lose
        // everything after the hash as a fragment. A list holding the whole symbol and nothing
        // else rules out both.
        QCOMPARE(q.queryValues(QStringLiteral("s")), QStringList{odd});
        QCOMPARE(q.queryValue(QStringLiteral("f")), QStringLiteral("sd2t2ohlcv"));
        // This key has no value, so its presence is what can be tested.
        QVERIFY(q.query().hasQueryItem(QStringLiteral("h")));
        QCOMPARE(q.queryValue(QStringLiteral("e")), QStringLiteral("csv"));
        QCOMPARE(q.header("User-Agent"), QByteArray("Folvarin/1.0"));
    }

    void aCsvQuoteGivesItsClose()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        fake.setClose(QStringLiteral("aapl.us"), QStringLiteral("183.05"));
        HttpQuoteService s(optionsFor(fake));
        const auto close = waitPrice([&](QObject *c, auto cb) { s.fetchLastClose(QStringLiteral("aapl.us"), c, cb); });
        QVERIFY(close);
        QCOMPARE(*close, std::optional<double>(183.05));
        // The raw text also fixes the order of the keys and the bare `h`, which the decoded
        // lookups above cannot show.
        QCOMPARE(fake.server().lastRequest().rawQuery, QStringLiteral("s=aapl.us&f=sd2t2ohlcv&h&e=csv"));
    }

    void failedStatusNamesTheAddress_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("429") << 429;
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
        QTest::newRow("304") << 304; // not modified: an answer of its own, no redirect
    }
    // Looks at the same refusal twice: through _httpGet for the status and the message, then
    // through the fetch method, which reduces it to an empty price.
    void failedStatusNamesTheAddress()
    {
        QFETCH(int, status);
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        // The body holds a perfectly readable price, so the test fails if the status is ignored. A
        // 304 carries no body in HTTP, hence the empty one.
        fake.setTickerAnswer(QStringLiteral("EURUSDT"),
                             FakeHttpResponse::json(status, status == 304 ? QByteArray() : QByteArray(R"({"price":"1.08"})")));
        HttpQuoteService s(optionsFor(fake));
        const QUrl url = s.tickerPriceUrl(QStringLiteral("EURUSDT"));
        QObject context;
        std::optional<HttpQuoteService::GetResult> got;
        s._httpGet(url, &context, [&](const HttpQuoteService::GetResult &r) { got = r; });
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(!got->ok());
        QCOMPARE(got->status, status);
        // The message joins the status and the full address, as in "HTTP 429 for" followed by the
        // ticker URL with its symbol.
        QCOMPARE(got->error, QStringLiteral("HTTP %1 for %2").arg(status).arg(url.toString()));
        // The body of a refused answer is never read as a price.
        const auto price = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("EURUSDT"), c, cb); });
        QVERIFY(price);
        // The callback still runs on a failure, with an empty price, so a caller is not left
        // waiting.
        QVERIFY(!price->has_value());
    }

    // Bodies that arrive with status 200 yet hold no usable price. The `ticker` column picks the
    // reader: true for the JSON one, false for the CSV one.
    void unreadableAnswersGiveNoPrice_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ticker");
        QTest::newRow("json cut short") << QByteArray(R"({"symbol":"BTCUSDT","price":)") << true;
        QTest::newRow("json array") << QByteArray(R"(["64000"])") << true;
        QTest::newRow("no price") << QByteArray(R"({"symbol":"BTCUSDT"})") << true;
        QTest::newRow("price words") << QByteArray(R"({"price":"abc"})") << true;
        // A parser that stopped at the comma would return 64000; the whole text has to be a
        // number.
        QTest::newRow("price comma") << QByteArray(R"({"price":"64000,5"})") << true;
        QTest::newRow("price infinity") << QByteArray(R"({"price":"Infinity"})") << true;
        QTest::newRow("price object") << QByteArray(R"({"price":{"v":1}})") << true;
        QTest::newRow("html") << QByteArray("<html>busy</html>") << true;
        // The byte 0xff cannot occur in UTF-8. Dropping it would leave "1", which would pass as a
        // price.
        QTest::newRow("not utf-8") << QByteArray("{\"price\":\"1\xff\"}") << true;
        QTest::newRow("csv header only") << QByteArray("Symbol,Date,Time,Open,High,Low,Close,Volume\r\n") << false;
        QTest::newRow("csv few fields") << QByteArray("Symbol,Date\r\nAAPL.US,2026-05-08\r\n") << false;
        // A row cut inside its close: every column up to the close is there, the volume is not.
        QTest::newRow("csv row without its volume")
            << QByteArray("Symbol,Date,Time,Open,High,Low,Close,Volume\r\nAAPL.US,2026-05-08,22:00:07,180.1,184.2,179.9,123") << false;
        // A row of the right shape whose values are all N/D, with bare newlines where the rows
        // above use CR LF.
        QTest::newRow("csv close N/D") << QByteArray("Symbol,Date,Time,Open,High,Low,Close,Volume\nAAPL.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D\n") << false;
        QTest::newRow("csv close words") << QByteArray("h\nAAPL.US,2026-05-08,22:00,1,2,3,closed,9\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void unreadableAnswersGiveNoPrice()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ticker);
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        // Both services get the same body, and the flag decides below which one is asked.
        fake.setTickerAnswer(QStringLiteral("BTCUSDT"), FakeHttpResponse::json(200, body));
        fake.setCloseAnswer(QStringLiteral("aapl.us"), FakeHttpResponse::text(200, body, "text/csv"));
        HttpQuoteService s(optionsFor(fake));
        const auto price = waitPrice([&](QObject *c, auto cb) {
            if (ticker)
                s.fetchTickerPrice(QStringLiteral("BTCUSDT"), c, cb);
            else
                s.fetchLastClose(QStringLiteral("aapl.us"), c, cb);
        });
        QVERIFY(price);
        // Unreadable is reported as an answer without a price, not as silence and not as 0.
        QVERIFY(!price->has_value());
    }

    // A price is finite, above 0 and below an absurd bound; anything else reads as no price.
    void onlyPlausiblePricesAreTaken_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("ticker");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ticker 0") << "0" << true << false;
        QTest::newRow("ticker 0.00000000") << "0.00000000" << true << false;
        QTest::newRow("ticker -5") << "-5" << true << false;
        // Minus zero compares equal to zero, so a check for negative numbers alone would let it
        // through.
        QTest::newRow("ticker -0") << "-0" << true << false;
        QTest::newRow("ticker 1e300") << "1e300" << true << false;
        // Still a finite double, so testing for infinity is not enough to refuse it.
        QTest::newRow("ticker 1.797e308") << "1.797e308" << true << false;
        // Together with the 999999999.99 row this pins the upper bound: 1000000000 is refused, and
        // a cent less is taken.
        QTest::newRow("ticker 1e9") << "1000000000" << true << false;
        // Small prices are genuine for some pairs, so the lower bound is zero itself and not some
        // small amount.
        QTest::newRow("ticker tiny") << "0.00000123" << true << true;
        QTest::newRow("ticker 64000.12") << "64000.12" << true << true;
        QTest::newRow("ticker below bound") << "999999999.99" << true << true;
        QTest::newRow("csv 1e300") << "1e300" << false << false;
        QTest::newRow("csv -3") << "-3" << false << false;
        QTest::newRow("csv 0") << "0" << false << false;
        QTest::newRow("csv 183.05") << "183.05" << false << true;
    }
    void onlyPlausiblePricesAreTaken()
    {
        QFETCH(QString, price);
        QFETCH(bool, ticker);
        QFETCH(bool, taken);
        // Calls the readers directly, each with a well-formed body in its own format, so that the
        // number alone decides the outcome.
        const std::optional<double> read = ticker
            ? HttpQuoteService::readTickerPrice(QStringLiteral(R"({"symbol":"BTCUSDT","price":"%1"})").arg(price))
            : HttpQuoteService::readLastClose(FakeQuoteServices::csvFor(QStringLiteral("aapl.us"), price));
        QCOMPARE(read.has_value(), taken);
        if (taken)
            QCOMPARE(*read, price.toDouble());
    }

    // The first request is made to outlast its limit, and the second, queued behind it, has to go
    // out once the first has failed.
    void aSlowAnswerTimesOutAndTheNextRequestGoes()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        FakeHttpResponse slow = FakeHttpResponse::json(200, R"({"price":"1.08"})");
        // Well past the 400 ms limit given to the service below, so the answer cannot arrive in
        // time.
        slow.delayMs = 3000;
        fake.setTickerAnswer(QStringLiteral("EURUSDT"), slow);
        fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("64000"));
        HttpQuoteService s(optionsFor(fake, 400));
        QObject context;
        std::optional<std::optional<double>> rate, btc;
        QElapsedTimer clock;
        clock.start();
        s.fetchTickerPrice(QStringLiteral("EURUSDT"), &context, [&](std::optional<double> v) { rate = v; });
        s.fetchTickerPrice(QStringLiteral("BTCUSDT"), &context, [&](std::optional<double> v) { btc = v; });
        // Counts the request in progress as well as the waiting one. The event loop has not run
        // yet, so neither can have finished.
        QCOMPARE(s.pendingCount(), 2);
        // Waiting for the second is enough: the queue answers in order, so `rate` must be set by
        // then.
        QVERIFY(QTest::qWaitFor([&] { return btc.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(rate && !rate->has_value());
        // The scripted answer takes 3000 ms. Finishing under 2500 shows that the first request was
        // given up, not waited for.
        QVERIFY(clock.elapsed() < 2500);
        QCOMPARE(*btc, std::optional<double>(64000));

        // With no answer at all the request fails as well.
        fake.setTickerAnswer(QStringLiteral("EURUSDT"), FakeHttpResponse::silence());
        const auto silent = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("EURUSDT"), c, cb); });
        QVERIFY(silent);
        QVERIFY(!silent->has_value());
    }

    // Hostile answers: a body that trickles in, one far too large, one that never ends. Each fails by
    // the deadline or the size limit, and the symbol after them is still priced.
    void hostileAnswersFailAndTheQueueMovesOn()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        FakeHttpResponse trickle = FakeHttpResponse::json(200, R"({"symbol":"EURUSDT","price":"1.08"})");
        trickle.dripMs = 200; // a byte every 200 ms, 7 s in all: the transfer never goes idle
        fake.setTickerAnswer(QStringLiteral("EURUSDT"), trickle);
        // JSON allows leading blanks, so this body would parse as a price of 1 if it were read.
        // Nothing but its size, just over 10 MiB, can get it refused.
        fake.setTickerAnswer(QStringLiteral("BTCUSDT"),
                             FakeHttpResponse::json(200, QByteArray(10 * 1024 * 1024, ' ') + R"({"price":"1"})"));
        // The 64 KiB of blanks is sent again and again, so no end of body ever comes.
        FakeHttpResponse endless = FakeHttpResponse::json(200, QByteArray(64 * 1024, ' '));
        endless.endless = true;
        fake.setTickerAnswer(QStringLiteral("ETHUSDT"), endless);
        fake.setTickerPrice(QStringLiteral("SOLUSDT"), QStringLiteral("150.5"));

        HttpQuoteService::Options o = optionsFor(fake);
        // Must be shorter than the 7 s trickle. The idle timeout cannot end that one, since a byte
        // every 200 ms keeps restarting it, so the deadline on the whole request has to.
        o.deadlineMs = 2500;
        HttpQuoteService s(o);
        QObject context;
        QElapsedTimer clock;
        clock.start();
        QList<std::pair<HttpQuoteService::GetResult, qint64>> got;
        for (const char *pair : {"EURUSDT", "BTCUSDT", "ETHUSDT"}) {
            s._httpGet(s.tickerPriceUrl(QLatin1String(pair)), &context, [&](const HttpQuoteService::GetResult &r) {
                // The clock started before the first request, so for the later entries the time
                // includes their wait in the queue; the first entry is the one whose time is
                // checked.
                got.append({r, clock.elapsed()});
            });
        }
        std::optional<std::optional<double>> sol;
        // Queued last, so its answer implies that the three before it have ended. That is why the
        // size of `got` can be compared without another wait.
        s.fetchTickerPrice(QStringLiteral("SOLUSDT"), &context, [&](std::optional<double> v) { sol = v; });
        QVERIFY(QTest::qWaitFor([&] { return sol.has_value(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(*sol, std::optional<double>(150.5));
        QCOMPARE(got.size(), 3);

        // Results are stored in request order: 0 is the trickle, 1 the oversized body, 2 the
        // endless one. The time window below brackets the 2500 ms deadline: at least 2000 leaves
        // room for timer tolerance, and under 6500 is short of the 7000 ms the full body needs.
        const HttpQuoteService::GetResult &slow = got.at(0).first;
        QVERIFY(!slow.ok());
        QCOMPARE(slow.error, QStringLiteral("Timed out for ") + s.tickerPriceUrl(QStringLiteral("EURUSDT")).toString());
        // Ended by the deadline, long before the last byte would have come.
        QVERIFY2(got.at(0).second >= 2000 && got.at(0).second < 6500, qPrintable(QString::number(got.at(0).second)));

        for (int i : {1, 2}) {
            const HttpQuoteService::GetResult &big = got.at(i).first;
            QVERIFY(!big.ok());
            // Cut off by the limit, not by the deadline.
            QVERIFY2(big.error.startsWith(QStringLiteral("Answer too large for ")), qPrintable(big.error));
        }
        // The endless body stopped being read near the limit, and its connection was dropped.
        QVERIFY2(fake.server().streamedBytes() < 16 * 1024 * 1024, qPrintable(QString::number(fake.server().streamedBytes())));
        // The server learns that the client hung up on a later turn of the event loop, so this is
        // polled.
        QTRY_COMPARE(fake.server().openStreams(), 0);
        // Each pair appears once and in call order: a failed request is not tried again.
        QCOMPARE(fake.requestedPairs(), (QStringList{QStringLiteral("EURUSDT"), QStringLiteral("BTCUSDT"),
                                                     QStringLiteral("ETHUSDT"), QStringLiteral("SOLUSDT")}));
    }

    // A compressed answer is read once inflated; one that does not decompress fails with its reason,
    // and none of it is read as a price.
    void compressedAnswers()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        const QByteArray json = R"({"symbol":"ADAUSDT","price":"0.45"})";
        fake.setTickerAnswer(QStringLiteral("ADAUSDT"),
                             FakeHttpResponse::json(200, compressedBody(json, 31)).withHeader("Content-Encoding", "gzip"));
        // The header promises gzip but the data is damaged. The reason in the message below comes
        // from the decompressor, which shows that the failure arose there and not in the JSON
        // reader.
        fake.setTickerAnswer(QStringLiteral("DOTUSDT"),
                             FakeHttpResponse::json(200, brokenGzipBody(json)).withHeader("Content-Encoding", "gzip"));
        HttpQuoteService s(optionsFor(fake));
        const auto ok = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("ADAUSDT"), c, cb); });
        QVERIFY(ok);
        QCOMPARE(*ok, std::optional<double>(0.45));
        QObject context;
        std::optional<HttpQuoteService::GetResult> got;
        const QUrl url = s.tickerPriceUrl(QStringLiteral("DOTUSDT"));
        // The fetch method would give an empty price and hide the reason, so the raw result is
        // taken here.
        s._httpGet(url, &context, [&](const HttpQuoteService::GetResult &r) { got = r; });
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(!got->ok());
        QCOMPARE(got->error, QStringLiteral("The compressed answer does not decompress (invalid block type) for ") + url.toString());
    }

    // A close whose answer is framed by the connection's end (HTTP/1.0, no length), cut after
    // "123" of "123.45" by a connection reset: a reset is no end, so nothing of it is read, and the
    // next request reads the whole close.
    void aResetIsNotAnEnd()
    {
        const QByteArray csv = "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n"
                               "AAPL.US,2026-05-08,22:00:07,180.1,184.2,179.9,123.45,94214915\r\n";
        FloodPeer peer;
        // The peer keeps this text for both requests: it cuts the first answer short and sends the
        // second whole.
        QVERIFY2(peer.start(FloodPeer::Kind::Reset, csv), qPrintable(peer.error()));
        HttpQuoteService::Options o;
        o.stooqBaseUrl = peer.baseUrl().toString();
        HttpQuoteService s(o);
        QObject context;
        std::optional<HttpQuoteService::GetResult> cut;
        const QUrl url = s.lastCloseUrl(QStringLiteral("AAPL.US"));
        s._httpGet(url, &context, [&](const HttpQuoteService::GetResult &r) { cut = r; });
        QVERIFY(QTest::qWaitFor([&] { return cut.has_value(); }, kWorkWaitMs));
        // Confirms that the peer really reset the connection; without it, another network failure
        // could be mistaken for the case under test.
        QVERIFY2(peer.waitForLine(QStringLiteral("reset "), kWorkWaitMs), "the peer did not reset the connection");
        // If the cut answer is wrongly accepted, the failure message shows the body that was
        // taken.
        QVERIFY2(!cut->ok(), qPrintable(cut->body.value_or(QString())));
        // The status line had arrived before the cut, so a status of 200 does not mean success;
        // ok() has to reflect the broken transfer as well.
        QCOMPARE(cut->status, 200);
        QVERIFY2(cut->error.contains(QLatin1String("reset")) && cut->error.endsWith(url.toString()), qPrintable(cut->error));
        // Same service object and address: the reset must not leave the queue stuck or spoil the
        // next connection.
        const auto whole = waitPrice([&](QObject *c, auto cb) { s.fetchLastClose(QStringLiteral("AAPL.US"), c, cb); }, kWorkWaitMs);
        QVERIFY(whole);
        QCOMPARE(*whole, std::optional<double>(123.45));
    }

    // A user name and password in a service's address go with its requests, as Basic credentials,
    // and no error text shows them.
    void credentialsInTheAddressGoButAreNeverShown()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("64000.5"));
        // A refusal is needed to get an error text that names the address.
        fake.setTickerAnswer(QStringLiteral("EURUSDT"), FakeHttpResponse::json(401, R"({"msg":"no"})"));
        QUrl base(fake.baseUrl());
        base.setUserName(QStringLiteral("ana"));
        // The @ also separates credentials from the host in an address, and é is outside ASCII, so
        // the password has to be escaped in the URL and restored before it is sent.
        base.setPassword(QStringLiteral("ségr@do"));
        HttpQuoteService::Options o;
        o.binanceBaseUrl = base.toString();
        HttpQuoteService s(o);
        const auto price = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("BTCUSDT"), c, cb); });
        QVERIFY(price);
        QCOMPARE(*price, std::optional<double>(64000.5));
        // The credentials are joined with a colon as decoded UTF-8 bytes and then Base64-encoded;
        // encoding the escaped form would give a different header.
        QCOMPARE(fake.server().lastRequest().header("Authorization"),
                 "Basic " + QStringLiteral("ana:ségr@do").toUtf8().toBase64());
        QObject context;
        std::optional<HttpQuoteService::GetResult> refused;
        s._httpGet(s.tickerPriceUrl(QStringLiteral("EURUSDT")), &context, [&](const HttpQuoteService::GetResult &r) { refused = r; });
        QVERIFY(QTest::qWaitFor([&] { return refused.has_value(); }, kWorkWaitMs));
        // fake.baseUrl() holds no credentials, so full equality shows that both the user name and
        // the password were removed, while the rest of the address is kept.
        QCOMPARE(refused->error, QStringLiteral("HTTP 401 for %1/api/v3/ticker/price?symbol=EURUSDT").arg(fake.baseUrl()));
    }

    // Probes the size limit from both sides with two bodies one byte apart.
    void anAnswerUpToTheLimitIsRead()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        HttpQuoteService::Options o = optionsFor(fake);
        o.maxBodyBytes = 4096;
        const QByteArray price = R"({"price":"2.5"})";
        // The price text is 15 bytes, so 4081 blanks bring this body to exactly 4096, which is
        // still allowed. The next one has 4082 blanks, 4097 bytes in all, and is refused although
        // its JSON is equally valid.
        fake.setTickerAnswer(QStringLiteral("ADAUSDT"), FakeHttpResponse::json(200, QByteArray(4096 - price.size(), ' ') + price));
        fake.setTickerAnswer(QStringLiteral("DOTUSDT"), FakeHttpResponse::json(200, QByteArray(4097 - price.size(), ' ') + price));
        HttpQuoteService s(o);
        const auto atLimit = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("ADAUSDT"), c, cb); });
        QVERIFY(atLimit);
        QCOMPARE(*atLimit, std::optional<double>(2.5));
        const auto over = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("DOTUSDT"), c, cb); });
        QVERIFY(over);
        QVERIFY(!over->has_value());
    }

    // Three requests, two to one service and one to the other, must share a single queue and
    // finish in call order.
    void oneRequestAtATime()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        FakeHttpResponse slow = FakeHttpResponse::json(200, R"({"price":"1.08"})");
        slow.delayMs = 300;
        fake.setTickerAnswer(QStringLiteral("EURUSDT"), slow);
        fake.setTickerPrice(QStringLiteral("ETHUSDT"), QStringLiteral("3000"));
        fake.setClose(QStringLiteral("sap.de"), QStringLiteral("120"));
        HttpQuoteService s(optionsFor(fake));
        QObject context;
        QStringList order;
        s.fetchTickerPrice(QStringLiteral("EURUSDT"), &context, [&](std::optional<double>) { order << QStringLiteral("rate"); });
        s.fetchTickerPrice(QStringLiteral("ETHUSDT"), &context, [&](std::optional<double>) { order << QStringLiteral("eth"); });
        s.fetchLastClose(QStringLiteral("sap.de"), &context, [&](std::optional<double>) { order << QStringLiteral("sap"); });
        QVERIFY(fake.server().waitForRequests(1));
        // Half of the 300 ms delay: time enough for a second request to show up if requests ran
        // side by side, yet the first is still unanswered.
        QTest::qWait(150);
        QCOMPARE(fake.requestCount(), 1); // the others wait for the slow one
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 3; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(order, (QStringList{QStringLiteral("rate"), QStringLiteral("eth"), QStringLiteral("sap")}));
        // The second request may leave only after the first answer, about 300 ms later; 250 allows
        // for timer tolerance.
        QVERIFY(fake.arrivals().at(1) - fake.arrivals().at(0) >= 250);
    }

    void aClosedContextDropsItsRequests()
    {
        FakeQuoteServices fake;
        QVERIFY(fake.start());
        FakeHttpResponse slow = FakeHttpResponse::json(200, R"({"price":"1.08"})");
        slow.delayMs = 300;
        fake.setTickerAnswer(QStringLiteral("EURUSDT"), slow);
        HttpQuoteService s(optionsFor(fake));
        bool called = false;
        {
            // Destroyed at the end of this block with one request under way and one still queued,
            // so both situations are covered at once.
            QObject gone;
            s.fetchTickerPrice(QStringLiteral("EURUSDT"), &gone, [&](std::optional<double>) { called = true; });
            s.fetchTickerPrice(QStringLiteral("BTCUSDT"), &gone, [&](std::optional<double>) { called = true; });
            // Ensures that the first request has reached the server before its context dies;
            // otherwise both might be dropped unsent and the list at the end would be one short.
            QVERIFY(fake.server().waitForRequests(1));
        }
        const auto next = waitPrice([&](QObject *c, auto cb) { s.fetchTickerPrice(QStringLiteral("EURUSDT"), c, cb); });
        // A price here shows that the abandoned request did not block the queue for the next
        // caller.
        QVERIFY(next && next->has_value());
        QVERIFY(!called);
        // The two entries are the abandoned request and the new one. The queued BTCUSDT lost its
        // context before its turn and was never sent.
        QCOMPARE(fake.requestedPairs(), (QStringList{QStringLiteral("EURUSDT"), QStringLiteral("EURUSDT")}));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_http_quote_service, TestHttpQuoteService)

} // namespace tst_http_quote_service
#include "tst_http_quote_service.moc"
