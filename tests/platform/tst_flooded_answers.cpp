// Answers that never end, sent by a server in another process as fast as the socket takes them: an
// endless chunked body, and a declared Content-Length of 1 GB that then streams. The hosted
// backend's sign-in and select and the quote service's request each fail with their ceiling's own
// error (never their deadline's), their process's peak memory hardly moves, and their next call goes.
// Then the other roads of a hostile answer, for the sign-in and both quote services at once: a
// header that never ends, short header lines that never end, a chunk size line that never ends, a
// redirect to an endless body on another host name, a compressed bomb.
// Each call fails with its own error, and leaves its process idle and small; how fast is a figure
// of the benchmark (bench/net_figures.cpp).
#include "platform/backend/rest_backend.h"
#include "platform/quotes/http_quote_service.h"

#include "flood_peer.h"
#include "peer_answers.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QtTest>

#include <future>

namespace tst_flooded_answers {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// What the peer answers once its flood is over, for each client.
QByteArray answerFor(const QString &client)
{
    if (client == QLatin1String("sign-in"))
        return kSessionAnswer;
    if (client == QLatin1String("select"))
        return kClientRowsAnswer;
    if (client == QLatin1String("close"))
        return kCloseAnswer;
    return kTickerAnswer;
}

// ---- the child: one client, its flooded call and the next one ------------------------------------

// `dataCeiling` > 0: the backend's ceiling on data answers, instead of its own. `idleMs`: the
// window after the flooded call in which the process's processor time is measured.
int child(const QString &client, const QUrl &base, qint64 dataCeiling, int idleMs)
{
    QObject context;
    // "quote" (or "ticker"): the ticker price; "close": the last close.
    if (client == QLatin1String("quote") || client == QLatin1String("ticker") || client == QLatin1String("close")) {
        const bool close = client == QLatin1String("close");
        HttpQuoteService::Options o;
        (close ? o.stooqBaseUrl : o.binanceBaseUrl) = base.toString();
        HttpQuoteService quotes(o);
        const QUrl url = close ? quotes.lastCloseUrl(QStringLiteral("AAPL.US")) : quotes.tickerPriceUrl(QStringLiteral("BTCUSDT"));
        return reportFloodedCall([&](std::function<void(CallEnd)> done) {
            quotes._httpGet(url, &context, [done, close](const HttpQuoteService::GetResult &r) {
                const auto price = !r.ok() ? std::nullopt
                    : close               ? HttpQuoteService::readLastClose(*r.body)
                                          : HttpQuoteService::readTickerPrice(*r.body);
                done(CallEnd{r.ok(), r.ok() ? QString::number(price.value_or(-1), 'f', 2) : r.error});
            });
        }, o.deadlineMs + 30000, {}, idleMs);
    }
    RestBackend::Options o;
    o.baseUrl = base.toString();
    o.anonKey = QStringLiteral("anon-key");
    if (dataCeiling > 0)
        o.maxDataAnswerBytes = dataCeiling;
    RestBackend backend(o, nullptr);
    const auto session = [&] {
        const auto s = backend.currentSession();
        return s ? s->userId : QStringLiteral("none");
    };
    if (client == QLatin1String("sign-in")) {
        return reportFloodedCall([&](std::function<void(CallEnd)> done) {
            backend.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), &context,
                                       [done](Result<Session> r) {
                                           done(CallEnd{r.ok(), r.ok() ? r.value.userId : r.error->message});
                                       });
        }, o.timeoutMs + 30000, session, idleMs);
    }
    return reportFloodedCall([&](std::function<void(CallEnd)> done) {
        backend.select(TableQuery(QStringLiteral("clientes")), &context, [done](Result<Json> r) {
            done(CallEnd{r.ok(), r.ok() ? QString::fromStdString(r.value.dump()) : r.error->message});
        });
    }, o.timeoutMs + 30000, session, idleMs);
}

ChildRun runChild(const QString &client, const QUrl &base, qint64 dataCeiling, int idleMs, int limitMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return runSelfAsChild({QStringLiteral("--flooded"), client, base.toString(), QString::number(dataCeiling),
                           QString::number(idleMs)},
                          limitMs, env);
}

} // namespace

class TestFloodedAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFloodedCallFailsAndTheNextGoes_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");    // the flooded call's error (quotes: how it starts)
        QTest::addColumn<int>("deadlineMs");   // the call's own
        QTest::addColumn<QString>("detail");   // what the next call reads
        QTest::addColumn<qint64>("dataCeiling"); // 0: the backend's own
        const int rest = RestBackend::Options{}.timeoutMs;
        const int quote = HttpQuoteService::kDeadlineMs;
        const QString tooLarge = QStringLiteral("The server's answer is larger than %1 and was not read");
        const QString quoteTooLarge = QStringLiteral("Answer too large for ");
        const int chunked = int(FloodPeer::Kind::Chunked);
        const int length = int(FloodPeer::Kind::Length);
        const QString rows = QStringLiteral(R"([{"id":"c1","nome":"Alfa Lda"}])");
        const QString auth = tooLarge.arg(QStringLiteral("256 KiB"));
        QTest::newRow("sign-in, endless chunked") << "sign-in" << chunked << auth << rest << "user-1" << qint64(0);
        QTest::newRow("sign-in, 1 GB declared") << "sign-in" << length << auth << rest << "user-1" << qint64(0);
        QTest::newRow("select, 1 GB declared") << "select" << length << tooLarge.arg(QStringLiteral("176 MiB")) << rest << rows
                                               << qint64(0);
        // The data ceiling lets a large account's year through; a small one shows the same road.
        QTest::newRow("select, endless chunked") << "select" << chunked << tooLarge.arg(QStringLiteral("4 MiB")) << rest << rows
                                                 << qint64(4 * 1024 * 1024);
        QTest::newRow("quote, endless chunked") << "quote" << chunked << quoteTooLarge << quote << "64000.50" << qint64(0);
        QTest::newRow("quote, 1 GB declared") << "quote" << length << quoteTooLarge << quote << "64000.50" << qint64(0);
    }
    void aFloodedCallFailsAndTheNextGoes()
    {
        QFETCH(QString, client);
        QFETCH(int, kind);
        QFETCH(QString, error);
        QFETCH(int, deadlineMs);
        QFETCH(QString, detail);
        QFETCH(qint64, dataCeiling);
        FloodPeer peer;
        QVERIFY2(peer.start(FloodPeer::Kind(kind), answerFor(client)), qPrintable(peer.error()));
        const ChildRun run = runChild(client, peer.baseUrl(), dataCeiling, 0, 2 * (deadlineMs + 30000) + 60000);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.said.value(QStringLiteral("ended")), QStringLiteral("1"));
        // Ended by its bound, with the bound's words: not by its deadline, however busy the machine.
        const QString said = run.said.value(QStringLiteral("error"));
        QVERIFY2(said.startsWith(error), qPrintable(said));
        const qint64 ms = run.said.value(QStringLiteral("ms")).toLongLong();
        const qint64 grown = run.said.value(QStringLiteral("grownKb")).toLongLong();
        QVERIFY2(grown < kGrowthLimitKb, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
        if (client != QLatin1String("quote"))
            QCOMPARE(run.said.value(QStringLiteral("state")), QStringLiteral("none")); // no session taken
        QCOMPARE(run.said.value(QStringLiteral("next")), QStringLiteral("ok"));
        QCOMPARE(run.said.value(QStringLiteral("detail")), detail);
        // The flood was left long before its end, and the next call was a request of its own.
        const std::optional<QString> dropped = peer.waitForLine(QStringLiteral("dropped "), 30000);
        QVERIFY(dropped);
        QVERIFY2(dropped->mid(8).toLongLong() < (1LL << 30), qPrintable(*dropped));
        QCOMPARE(peer.lines().filter(QStringLiteral("request ")).size(), 2);
        qInfo("%s: failed after %lld ms, peak memory +%lld KiB, %lld body bytes sent", QTest::currentDataTag(), ms,
              grown, dropped->mid(8).toLongLong());
    }

    // One road, the three clients at once, each in a process of its own against a peer of its own.
    void aHostileAnswerFailsFastAndLeavesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("endless header") << int(FloodPeer::Kind::Header);
        QTest::newRow("endless short header lines") << int(FloodPeer::Kind::Headers);
        QTest::newRow("endless chunk size line") << int(FloodPeer::Kind::ChunkLine);
        QTest::newRow("302 to an endless body") << int(FloodPeer::Kind::Redirect302);
        QTest::newRow("307 to an endless body") << int(FloodPeer::Kind::Redirect307);
        QTest::newRow("gzip bomb, declared length") << int(FloodPeer::Kind::GzipLength);
        QTest::newRow("gzip bomb, chunked") << int(FloodPeer::Kind::GzipChunked);
        QTest::newRow("deflate bomb, declared length") << int(FloodPeer::Kind::DeflateLength);
        QTest::newRow("deflate bomb, chunked") << int(FloodPeer::Kind::DeflateChunked);
    }
    void aHostileAnswerFailsFastAndLeavesNothing()
    {
        QFETCH(int, kind);
        const auto road = FloodPeer::Kind(kind);
        const QStringList clients{QStringLiteral("sign-in"), QStringLiteral("ticker"), QStringLiteral("close")};
        std::vector<std::unique_ptr<FloodPeer>> peers;
        std::vector<std::future<ChildRun>> runs;
        for (const QString &client : clients) {
            peers.push_back(std::make_unique<FloodPeer>());
            QVERIFY2(peers.back()->start(road, answerFor(client)), qPrintable(peers.back()->error()));
            const QUrl base = peers.back()->baseUrl();
            const int limit = 2 * (RestBackend::Options{}.timeoutMs + 30000) + kIdleWindowMs + 60000;
            runs.push_back(std::async(std::launch::async, [=] { return runChild(client, base, 0, kIdleWindowMs, limit); }));
        }
        // Every client's verdict, so that one failing does not hide the others.
        QStringList failures;
        for (size_t i = 0; i < size_t(clients.size()); ++i) {
            const QString &client = clients.at(qsizetype(i));
            const ChildRun run = runs[i].get();
            FloodPeer &peer = *peers[i];
            const QString measured = checkHostileRun(run, peer, road, client, &failures);
            if (measured.isEmpty())
                continue;
            const auto check = [&](bool ok, const QString &what) {
                if (!ok)
                    failures << client + QStringLiteral(": ") + what;
            };
            const QString said = run.said.value(QStringLiteral("error"));
            const QString expected = expectedError(client, road, peer.baseUrl());
            check(said.startsWith(expected), QStringLiteral("said \"%1\", expected \"%2\"").arg(said, expected));
            if (client == QLatin1String("sign-in"))
                check(run.said.value(QStringLiteral("state")) == QLatin1String("none"), QStringLiteral("a session was taken"));
            check(run.said.value(QStringLiteral("next")) == QLatin1String("ok"),
                  QStringLiteral("the next call: ") + run.said.value(QStringLiteral("next")));
            check(run.said.value(QStringLiteral("detail")) == expectedDetail(client),
                  QStringLiteral("the next call read ") + run.said.value(QStringLiteral("detail")));
            qInfo("%s, %s: %s", QTest::currentDataTag(), qPrintable(client), qPrintable(measured));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

private:
    static QString expectedError(const QString &client, FloodPeer::Kind road, const QUrl &base)
    {
        const bool signIn = client == QLatin1String("sign-in");
        const QString location = QStringLiteral("http://localhost:%1/endless").arg(base.port());
        switch (road) {
        case FloodPeer::Kind::Header:
        case FloodPeer::Kind::Headers:
            return QStringLiteral("The answer's headers are larger than 64 KiB");
        case FloodPeer::Kind::Redirect302:
        case FloodPeer::Kind::Redirect307: {
            const int status = road == FloodPeer::Kind::Redirect302 ? 302 : 307;
            return signIn ? QStringLiteral("The server answered with a redirect (HTTP %1) to %2").arg(status).arg(location)
                          : QStringLiteral("Redirect (HTTP %1) to %2 refused for ").arg(status).arg(location);
        }
        default:
            return signIn ? QStringLiteral("The server's answer is larger than 256 KiB and was not read")
                          : QStringLiteral("Answer too large for ");
        }
    }
    static QString expectedDetail(const QString &client)
    {
        if (client == QLatin1String("sign-in"))
            return QStringLiteral("user-1");
        return client == QLatin1String("close") ? QStringLiteral("173.03") : QStringLiteral("64000.50");
    }
};

FOLVARIN_TEST_MAIN(tst_flooded_answers)
{
    if (argc == 6 && qstrcmp(argv[1], "--flooded") == 0) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QUrl(QString::fromLocal8Bit(argv[3])), QByteArray(argv[4]).toLongLong(),
                     QByteArray(argv[5]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestFloodedAnswers t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_flooded_answers
#include "tst_flooded_answers.moc"
