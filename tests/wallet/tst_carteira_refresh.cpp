/*
 * Checks a wallet's quote refresh end to end, from the HTTP requests to the euro valuation and the
 * budget's automatic item. A refresh test sets the answers of a local fake server and puts
 * positions into the client's year record, then runs a refresh and waits for its finished signal.
 * It then looks at three results: the euro prices held by the refresh object, the total in the
 * record, and the item in the months of the budget. The client is shared between the fixture and
 * the refresh, so results are read back from the same objects the positions went into. Answers
 * must be in place before the run that is to see them.
 */
#include "wallet/carteira_quotes.h"
#include "wallet/carteira_refresh.h"
#include "wallet/carteira_texts.h"

#include "await_signal.h"
#include "fake_quote_services.h"
#include "model/aggregations.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "platform/quotes/http_quote_service.h"
#include "test_main.h"

#include <QtTest>

namespace tst_carteira_refresh {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Positions, client, refresh and budget lookups share this year, so that they all meet in the same
// record.
constexpr int kAno = 2026;

// Without an id, one is built from symbol and quantity: USDT and 100 give "USDT100". Two coins
// alike in both would share it, so pass an id when they must differ.
CryptoPosicao coin(const QString &simbolo, double q, const QString &id = QString())
{
    CryptoPosicao p;
    p.id = id.isEmpty() ? simbolo + QString::number(q) : id;
    p.simbolo = simbolo;
    p.quantidade = q;
    p.dataUltimoTrade = Timestamp::fromParts(kAno, 1, 1);
    return p;
}

// The id is ticker plus quantity, "SAP.DE10" for 10 of SAP.DE, so two shares alike in both get the
// same id.
AcaoPosicao share(const QString &ticker, double q)
{
    AcaoPosicao p;
    p.id = ticker + QString::number(q);
    p.ticker = ticker;
    p.quantidade = q;
    p.dataUltimoTrade = Timestamp::fromParts(kAno, 1, 1);
    return p;
}

// A client-year's wallet priced through the real HTTP quote client against the local fake.
struct Fixture {
    // Members are destroyed in reverse order, and the order here relies on that: refresh holds a
    // raw pointer to quotes and must go first, and the server outlives the client that talks to
    // it.
    FakeQuoteServices fake;
    std::unique_ptr<HttpQuoteService> quotes;
    ClientePtr cliente = std::make_shared<Cliente>(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa"), .anos = {kAno}});
    std::unique_ptr<CarteiraRefresh> refresh;
    // QVERIFY cannot make a test return from inside a constructor, so the outcome of starting the
    // server is kept here and checked by the tests before they go on.
    bool started = false;

    // The default is the client's own limit; a test with a deliberately slow answer passes a
    // shorter one so that it need not wait that long.
    explicit Fixture(int timeoutMs = HttpQuoteService::kTransferTimeoutMs)
    {
        started = fake.start();
        HttpQuoteService::Options o;
        // Both services point at the same server, so requestCount() counts pairs and share symbols
        // together.
        o.binanceBaseUrl = fake.baseUrl();
        o.stooqBaseUrl = fake.baseUrl();
        o.transferTimeoutMs = timeoutMs;
        quotes = std::make_unique<HttpQuoteService>(o);
        refresh = std::make_unique<CarteiraRefresh>(quotes.get(), cliente, kAno);
        // Default rate of 1.25 dollars per euro, which the expected figures divide by: 100 dollars
        // are 80 euros. A test may replace it before running.
        fake.setTickerPrice(QStringLiteral("EURUSDT"), QStringLiteral("1.25"));
    }
    CarteiraDigitalAno &record() { return cliente->carteiraPorAno()[kAno]; }
    // True means the refresh ran to its end, even if its requests failed; false means none was
    // started or the signal did not arrive. The spy is made before the call so that the signal
    // cannot be missed, and refreshing() is read straight after it to tell a skipped tick from a
    // started refresh without waiting.
    bool run(bool force = true)
    {
        QSignalSpy done(refresh.get(), &CarteiraRefresh::finished);
        refresh->_refreshQuotes(force);
        if (!refresh->refreshing())
            return false;
        return folvarin::test::awaitSignal(done);
    }
    // Gives the first automatic item of the month. No item gives nullopt, which is not the same as
    // an item worth 0.
    std::optional<double> autoItemOf(int mes)
    {
        for (const PressupostoItem &i : _pressupostosMes(*cliente, kAno, mes)) {
            if (PressupostosCarteiraAutoItem::isAutoItem(i))
                return i.valor();
        }
        return std::nullopt;
    }
};

} // namespace

// The quote refresh against services that answer like the real ones, failures included.
class TestCarteiraRefresh : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // USDT needs no pair of its own: one unit is worth the inverse of the rate, 1 / 1.25 = 0.8
    // euros, so 100 units give 80.
    void onlyUsdtMakesOneRequest()
    {
        Fixture f;
        QVERIFY(f.started);
        f.record().cripto.push_back(coin(QStringLiteral("USDT"), 100));
        QVERIFY(f.run());
        QCOMPARE(f.fake.requestedPairs(), QStringList{QStringLiteral("EURUSDT")});
        QCOMPARE(f.fake.requestCount(), 1);
        QCOMPARE(f.refresh->cryptoEur().value(QStringLiteral("USDT")), 1.0 / 1.25);
        QCOMPARE(*f.record().valorAtualEur, 80.0);
    }

    // Symbols are matched without regard to case and the price is kept under the upper-case one.
    // The quantities still add up: 0.1 + 0.3 = 0.4 coins at 50000 / 1.25 = 40000 euros. QCOMPARE
    // on doubles allows for rounding in such sums.
    void btcAndBTCMakeOneRequestAndBothCount()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("50000.00000000"));
        f.record().cripto.push_back(coin(QStringLiteral("btc"), 0.1, QStringLiteral("a")));
        f.record().cripto.push_back(coin(QStringLiteral("BTC"), 0.3, QStringLiteral("b")));
        QVERIFY(f.run());
        QCOMPARE(f.fake.requestedPairs(), (QStringList{QStringLiteral("EURUSDT"), QStringLiteral("BTCUSDT")}));
        QCOMPARE(f.refresh->cryptoEur().value(QStringLiteral("BTC")), 40000.0);
        QCOMPARE(*f.record().valorAtualEur, 0.4 * 40000.0);
    }

    // The request uses the service's spelling, while the price is kept under the wallet's ticker
    // in upper case: "aapl" is asked for as "aapl.us" and found under "AAPL". VOD.UK has a close
    // on the server, yet adds nothing to the total of 320 + 320 + 1205 = 1845.
    void sharesAreAskedAsTheServiceSpellsThemAndPricedByCurrency()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setClose(QStringLiteral("aapl.us"), QStringLiteral("200"));
        f.fake.setClose(QStringLiteral("sap.de"), QStringLiteral("120.5"));
        f.fake.setClose(QStringLiteral("msft.us"), QStringLiteral("400"));
        f.fake.setClose(QStringLiteral("vod.uk"), QStringLiteral("70"));
        f.record().acoes.push_back(share(QStringLiteral("aapl"), 2));
        f.record().acoes.push_back(share(QStringLiteral("SAP.DE"), 10));
        f.record().acoes.push_back(share(QStringLiteral("MSFT.US"), 1));
        f.record().acoes.push_back(share(QStringLiteral("VOD.UK"), 100));
        QVERIFY(f.run());
        // In ticker order; a ticker of a currency the wallet does not convert is not asked for.
        QCOMPARE(f.fake.requestedSymbols(), (QStringList{QStringLiteral("aapl.us"), QStringLiteral("msft.us"), QStringLiteral("sap.de")}));
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("AAPL")), 160.0);     // dollars over the rate
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("MSFT.US")), 320.0);
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("SAP.DE")), 120.5);   // euros as they are
        QVERIFY(!f.refresh->stockEur().contains(QStringLiteral("VOD.UK")));
        QCOMPARE(*f.record().valorAtualEur, 2 * 160.0 + 1 * 320.0 + 10 * 120.5);
    }

    void currencyBySuffix_data()
    {
        QTest::addColumn<QString>("ticker");
        // The enum travels as an int, a type QtTest can already store and print.
        QTest::addColumn<int>("moeda");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("plain") << "aapl" << int(CarteiraQuotes::Moeda::Usd) << "aapl.us";
        // Spaces around a ticker are dropped before its suffix is read.
        QTest::newRow("us") << " MSFT.US " << int(CarteiraQuotes::Moeda::Usd) << "msft.us";
        // The rows come from the list itself, so a suffix added there is covered without a change
        // here. The list holds suffixes in lower case and without the dot.
        for (const QString &s : CarteiraQuotes::euroSuffixes())
            QTest::newRow(qPrintable(s)) << (QStringLiteral("X.") + s.toUpper()) << int(CarteiraQuotes::Moeda::Eur)
                                         << (QStringLiteral("x.") + s);
        QTest::newRow("uk") << "VOD.UK" << int(CarteiraQuotes::Moeda::Outra) << "vod.uk";
        QTest::newRow("jp") << "7203.JP" << int(CarteiraQuotes::Moeda::Outra) << "7203.jp";
        // What follows the dot is taken as a suffix even when it names a share class. Dollars are
        // assumed for a ticker with no dot, not for one whose suffix is unknown.
        QTest::newRow("class share") << "BRK.B" << int(CarteiraQuotes::Moeda::Outra) << "brk.b";
    }
    void currencyBySuffix()
    {
        QFETCH(QString, ticker);
        QFETCH(int, moeda);
        QFETCH(QString, symbol);
        QCOMPARE(int(CarteiraQuotes::moedaDoTicker(ticker)), moeda);
        QCOMPARE(CarteiraQuotes::stooqSymbol(ticker), symbol);
    }

    // Each row spoils the coin's and the share's answers together, while the rate keeps answering,
    // so a failure seen here is not caused by a missing rate.
    void aFailedRequestKeepsTheEarlierPrice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("429") << "429";
        QTest::newRow("500") << "500";
        QTest::newRow("slow") << "slow";
        QTest::newRow("malformed") << "malformed";
        QTest::newRow("close not a number") << "nan";
    }
    void aFailedRequestKeepsTheEarlierPrice()
    {
        QFETCH(QString, kind);
        // The limit of 400 ms lies well under the 2000 ms delay of the slow answer, so that
        // request times out.
        Fixture f(400);
        QVERIFY(f.started);
        f.fake.setTickerPrice(QStringLiteral("ETHUSDT"), QStringLiteral("2500"));
        f.fake.setClose(QStringLiteral("sap.de"), QStringLiteral("100"));
        f.record().cripto.push_back(coin(QStringLiteral("ETH"), 1));
        f.record().acoes.push_back(share(QStringLiteral("SAP.DE"), 1));
        // A good refresh comes first, to leave prices that the failing one could lose: 2500 / 1.25
        // = 2000 and 100, together 2100.
        QVERIFY(f.run());
        QCOMPARE(f.refresh->cryptoEur().value(QStringLiteral("ETH")), 2000.0);
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("SAP.DE")), 100.0);

        FakeHttpResponse bad;
        if (kind == QLatin1String("429") || kind == QLatin1String("500")) {
            // The row's name doubles as the HTTP status.
            bad = FakeHttpResponse::json(kind.toInt(), R"({"code":-1003,"msg":"Too much request weight used"})");
        } else if (kind == QLatin1String("slow")) {
            // The late body holds a valid price on purpose: if it were used, ETH would become 9999
            // / 1.25 = 7999.2 instead of staying at 2000.
            bad = FakeHttpResponse::json(200, R"({"price":"9999"})");
            bad.delayMs = 2000;
        } else if (kind == QLatin1String("malformed")) {
            // The closing brace is left out. A lenient reader that still picked up 3000 would show
            // as 2400.
            bad = FakeHttpResponse::json(200, R"({"price":"3000")");
        }
        if (kind == QLatin1String("nan")) {
            // Here the answers arrive in good form and it is the value itself that is not a
            // number, so the rejection has to come from reading the price and not from the status
            // or the layout.
            f.fake.setClose(QStringLiteral("sap.de"), QStringLiteral("N/D"));
            f.fake.setTickerAnswer(QStringLiteral("ETHUSDT"), FakeHttpResponse::json(200, R"({"price":"n/a"})"));
        } else {
            f.fake.setTickerAnswer(QStringLiteral("ETHUSDT"), bad);
            FakeHttpResponse badCsv = bad;
            // The share service answers in CSV, so its malformed case is a header with no close
            // column and no data row.
            if (kind == QLatin1String("malformed"))
                badCsv = FakeHttpResponse::text(200, "Symbol,Date\n", "text/csv");
            f.fake.setCloseAnswer(QStringLiteral("sap.de"), badCsv);
        }
        const std::optional<Timestamp> firstAt = f.refresh->quotesAt();
        QVERIFY(firstAt);
        // Lets the clock move on. Otherwise a wrongly updated time could equal the first one and
        // the comparison below would prove nothing.
        QTest::qWait(5);
        QVERIFY(f.run());
        QCOMPARE(f.refresh->cryptoEur().value(QStringLiteral("ETH")), 2000.0);
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("SAP.DE")), 100.0);
        QCOMPARE(*f.record().valorAtualEur, 2100.0);
        // "Atualizado" keeps the time of the refresh that priced something, and says the last one failed.
        QCOMPARE(f.refresh->quotesAt(), firstAt);
        // The rate was fetched well in this run, yet the refresh counts as failed: a rate alone
        // prices no position here.
        QVERIFY(f.refresh->lastFailed());
        // The text before this ending holds the time of the real clock, so just the ending is
        // compared.
        QVERIFY(CarteiraTexts::tooltipAtualizar(f.refresh->quotesAt(), true, AppLang::pt)
                    .endsWith(QStringLiteral(" (a última atualização falhou)")));
    }

    // An absurd quote is no price, as "N/D" is: the earlier price stays, and neither the total nor
    // the budget's automatic item takes it.
    void absurdPricesCountAsNoPrice_data()
    {
        // Each row spoils one of the three figures and leaves the other two as they were in the
        // first refresh.
        QTest::addColumn<QString>("crypto");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("rate");
        QTest::newRow("ticker 0") << "0" << "100" << "1.25";
        QTest::newRow("ticker -5") << "-5" << "100" << "1.25";
        // Negative zero equals zero in a comparison, so a check for a price above zero drops it as
        // well.
        QTest::newRow("ticker -0") << "-0" << "100" << "1.25";
        QTest::newRow("ticker 1e300") << "1e300" << "100" << "1.25";
        // Close to the largest double but still finite, also after dividing by 1.25, so a test for
        // infinity would not catch it.
        QTest::newRow("ticker 1.797e308") << "1.797e308" << "100" << "1.25";
        QTest::newRow("close 1e300") << "2500" << "1e300" << "1.25";
        QTest::newRow("close -3") << "2500" << "-3" << "1.25";
        // The rate is positive and finite, but dividing by it gives absurd prices: 2500 / 1e-300
        // is 2.5e303.
        QTest::newRow("rate 1e-300") << "2500" << "100" << "1e-300";
    }
    void absurdPricesCountAsNoPrice()
    {
        QFETCH(QString, crypto);
        QFETCH(QString, close);
        QFETCH(QString, rate);
        Fixture f;
        QVERIFY(f.started);
        f.fake.setTickerPrice(QStringLiteral("ETHUSDT"), QStringLiteral("2500"));
        f.fake.setClose(QStringLiteral("aapl.us"), QStringLiteral("100"));
        f.record().cripto.push_back(coin(QStringLiteral("ETH"), 1));
        f.record().acoes.push_back(share(QStringLiteral("AAPL"), 1));
        QVERIFY(f.run());
        // This is the state the second refresh has to leave untouched: 2500 / 1.25 = 2000 for the
        // coin and 100 / 1.25 = 80 for the share.
        QCOMPARE(*f.record().valorAtualEur, 2000.0 + 80.0);

        f.fake.setTickerPrice(QStringLiteral("EURUSDT"), rate);
        f.fake.setTickerPrice(QStringLiteral("ETHUSDT"), crypto);
        f.fake.setClose(QStringLiteral("aapl.us"), close);
        QTest::qWait(5);
        QVERIFY(f.run());
        // The sane quote of the pair is taken again (the same figures); the absurd one is dropped.
        QCOMPARE(f.refresh->cryptoEur().value(QStringLiteral("ETH")), 2000.0);
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("AAPL")), 80.0);
        QCOMPARE(*f.record().valorAtualEur, 2080.0);
        for (int mes = 1; mes <= 12; ++mes)
            QCOMPARE(f.autoItemOf(mes), std::optional<double>(2080.0));
        // Priced by the other one, except where the rate made both absurd.
        QCOMPARE(f.refresh->lastFailed(), rate != QLatin1String("1.25"));
    }

    // Unlike the failures above, there is no earlier price to fall back on, so the total cannot be
    // worked out at all and the stored one has to survive.
    void everyRequestFailingKeepsTheStoredValuation()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setTickerAnswer(QStringLiteral("EURUSDT"), FakeHttpResponse::json(500, "{}"));
        f.record().cripto.push_back(coin(QStringLiteral("BTC"), 1));
        // Stands for a valuation saved before this refresh object existed.
        f.record().valorAtualEur = 5000;
        f.record().valorAtualAt = Timestamp::fromParts(2026, 3, 1, 10);
        QVERIFY(f.run());
        // The time is set by a refresh that priced something, so it stays empty here although the
        // refresh ended.
        QVERIFY(!f.refresh->quotesAt());
        QVERIFY(f.refresh->lastFailed());
        QCOMPARE(CarteiraTexts::tooltipAtualizar(std::nullopt, true, AppLang::en),
                 QStringLiteral("Refresh prices (the last refresh failed)"));
        // Nothing priced: the last known value stays, and no 0 goes into the budget.
        QCOMPARE(f.record().valorAtualEur, std::optional<double>(5000));
        // Looks at the map itself, to show that not even the year was added to the budget.
        QVERIFY(!f.cliente->pressupostosPorAnoMes().contains(kAno));
    }

    // A rate of 0 arrives in a valid answer but counts as no rate, since dividing by it would give
    // infinity. Euro shares do not depend on it, so ASML.NL alone makes up the total, 2 * 650 =
    // 1300, and that partial total is written.
    void withoutARateCryptoAndDollarsStayUnpriced()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setTickerAnswer(QStringLiteral("EURUSDT"), FakeHttpResponse::json(200, R"({"price":"0"})"));
        f.fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("50000"));
        f.fake.setClose(QStringLiteral("aapl.us"), QStringLiteral("200"));
        f.fake.setClose(QStringLiteral("asml.nl"), QStringLiteral("650"));
        f.record().cripto.push_back(coin(QStringLiteral("BTC"), 1));
        f.record().acoes.push_back(share(QStringLiteral("AAPL"), 1));
        f.record().acoes.push_back(share(QStringLiteral("ASML.NL"), 2));
        QVERIFY(f.run());
        QVERIFY(!f.refresh->eurUsdt());
        QVERIFY(f.refresh->cryptoEur().isEmpty());
        QVERIFY(!f.refresh->stockEur().contains(QStringLiteral("AAPL")));
        QCOMPARE(f.refresh->stockEur().value(QStringLiteral("ASML.NL")), 650.0);
        QCOMPARE(*f.record().valorAtualEur, 1300.0);
        QVERIFY(!f.refresh->lastFailed()); // something was priced
    }

    void refreshingTwiceStartsOneAndTimerTicksWait()
    {
        // The clock reads this variable by reference, so assigning to it later moves the time the
        // refresh sees.
        Timestamp now = Timestamp::fromParts(2026, 5, 9, 9, 5, 0);
        ScopedClock clock([&now] { return now; });
        Fixture f;
        QVERIFY(f.started);
        f.fake.setTickerPrice(QStringLiteral("SOLUSDT"), QStringLiteral("150"));
        f.record().cripto.push_back(coin(QStringLiteral("SOL"), 2));
        QSignalSpy done(f.refresh.get(), &CarteiraRefresh::finished);
        f.refresh->_refreshQuotes(true);
        // Forcing gets past the minimum interval, not past a refresh already under way: this call
        // is dropped, not queued.
        f.refresh->_refreshQuotes(true);
        QVERIFY(folvarin::test::awaitSignal(done));
        // Leaves time for a second refresh to show itself, if one had been started, before the
        // signals are counted.
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
        QCOMPARE(f.fake.requestedPairs(), (QStringList{QStringLiteral("EURUSDT"), QStringLiteral("SOLUSDT")}));
        QCOMPARE(CarteiraTexts::tooltipAtualizar(f.refresh->quotesAt(), f.refresh->lastFailed(), AppLang::pt),
                 QStringLiteral("Atualizado: 09:05"));

        now = now.addMicros(20 * 1000000LL);
        QVERIFY(!f.run(false)); // a tick 20 s after: skipped
        // The steps add up from the first refresh: 20 + 4 = 24 s here, then 24 + 36 = 60 s below.
        now = now.addMicros(4 * 1000000LL);
        QVERIFY(!f.run(false)); // 24 s: still skipped
        now = now.addMicros(36 * 1000000LL);
        QVERIFY(f.run(false)); // 60 s: refreshes
        // Two refreshes of two pairs each; the skipped ticks sent nothing.
        QCOMPARE(f.fake.requestCount(), 4);
        QCOMPARE(CarteiraTexts::tooltipAtualizar(f.refresh->quotesAt(), false, AppLang::en), QStringLiteral("Updated: 09:06"));
    }

    // One call both starts a refresh at once and sets the timer going. An empty wallet is enough,
    // since a refresh starts even with no positions.
    void theCycleStartsForcedAndTicksEveryMinute()
    {
        Fixture f;
        QVERIFY(f.started);
        QSignalSpy done(f.refresh.get(), &CarteiraRefresh::finished);
        f.refresh->_startQuotesAutoRefresh();
        QVERIFY(f.refresh->refreshing());
        QVERIFY(f.refresh->timerActive());
        QVERIFY(folvarin::test::awaitSignal(done));
        // Stopping is lasting: it ends the timer and also turns away later refreshes, forced ones
        // included.
        f.refresh->stop();
        QVERIFY(!f.refresh->timerActive());
        f.refresh->_refreshQuotes(true);
        QVERIFY(!f.refresh->refreshing()); // closed: nothing starts
    }

    // A month that already has the automatic item gets it replaced in its place; a month without
    // one gets it appended after its own items. The value is 100 * 123.4567 = 12345.67.
    void theAutomaticItemGoesIntoEveryMonth()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setClose(QStringLiteral("sap.de"), QStringLiteral("123.4567"));
        f.record().acoes.push_back(share(QStringLiteral("SAP.DE"), 100));
        // March holds an earlier automatic item between two others; June holds items of its own.
        auto &march = _pressupostosMes(*f.cliente, kAno, 3);
        march.push_back(PressupostoItem(QStringLiteral("r1"), PressupostoTipo::receita, QStringLiteral("Avença"), 10, Timestamp::now()));
        // The old value of 1 differs from the new total, so an item left as it was would be
        // noticed.
        march.push_back(PressupostosCarteiraAutoItem::make(1, QStringLiteral("Carteira digital (valor atual)")));
        march.push_back(PressupostoItem(QStringLiteral("r2"), PressupostoTipo::fse, QStringLiteral("Luz"), 5, Timestamp::now()));
        _pressupostosMes(*f.cliente, kAno, 6).push_back(
            PressupostoItem(QStringLiteral("r3"), PressupostoTipo::receita, QStringLiteral("Venda"), 7, Timestamp::now()));
        QVERIFY(f.run());
        // Ten of these months had no items before the refresh and must still receive one.
        for (int m = 1; m <= 12; ++m) {
            QVERIFY2(f.autoItemOf(m), qPrintable(QString::number(m)));
            QCOMPARE(*f.autoItemOf(m), 12345.67);
        }
        // Still three items, with the automatic one at index 1: it was neither duplicated nor
        // moved to the end.
        QCOMPARE(int(march.size()), 3);
        QCOMPARE(march[1].id(), PressupostosCarteiraAutoItem::id());
        QCOMPARE(march[1].tipo(), PressupostoTipo::ativoFinanceiro);
        QCOMPARE(march[1].descricao(), QStringLiteral("Carteira digital (valor atual)"));
        QCOMPARE(_pressupostosMes(*f.cliente, kAno, 6).back().id(), PressupostosCarteiraAutoItem::id());
        QCOMPARE(int(_pressupostosMes(*f.cliente, kAno, 6).size()), 2);
    }

    // The record keeps the sign, -3 * 100 = -300, while the budget item is held at 0 as its lowest
    // value.
    void aNegativeTotalWritesZero()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setClose(QStringLiteral("sap.de"), QStringLiteral("100"));
        f.record().acoes.push_back(share(QStringLiteral("SAP.DE"), -3));
        QVERIFY(f.run());
        QCOMPARE(*f.record().valorAtualEur, -300.0);
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(*f.autoItemOf(m), 0.0);
    }

    // No positions is a known total of 0, not a missing one, so it is written to both the record
    // and the budget.
    void anEmptyWalletIsWorthZero()
    {
        Fixture f;
        QVERIFY(f.started);
        QVERIFY(f.run());
        QCOMPARE(f.record().valorAtualEur, std::optional<double>(0.0));
        QCOMPARE(*f.autoItemOf(12), 0.0);
    }

    // Whether the stored value may be overwritten depends on the positions that could be priced.
    // One in a currency that is not converted adds nothing and does not hold the total back; one
    // that could be priced but has no price yet does.
    void aWalletLeftWithOnlyUnpricedCurrenciesIsWorthZero()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setClose(QStringLiteral("sap.de"), QStringLiteral("120"));
        f.fake.setClose(QStringLiteral("vod.uk"), QStringLiteral("70"));
        f.record().acoes.push_back(share(QStringLiteral("SAP.DE"), 10));
        f.record().acoes.push_back(share(QStringLiteral("VOD.UK"), 100));
        QVERIFY(f.run());
        QCOMPARE(*f.record().valorAtualEur, 1200.0);
        QCOMPARE(*f.autoItemOf(7), 1200.0);

        // The priced share is deleted: what is left can never be priced, so the deleted one's value
        // does not linger in the wallet and the budget.
        f.record().acoes.erase(f.record().acoes.begin());
        QVERIFY(f.run());
        QCOMPARE(*f.record().valorAtualEur, 0.0);
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(*f.autoItemOf(m), 0.0);

        // A position that could be priced but whose request failed still keeps the last value.
        f.fake.setCloseAnswer(QStringLiteral("aapl.us"), FakeHttpResponse::json(500, "{}"));
        // Set apart from the 0 written by the previous refresh, so that keeping the value and
        // writing 0 again can be told apart.
        f.record().valorAtualEur = 300;
        f.record().acoes.push_back(share(QStringLiteral("AAPL"), 1));
        QVERIFY(f.run());
        QCOMPARE(*f.record().valorAtualEur, 300.0);
        QVERIFY(f.refresh->lastFailed());
    }

    // Switching valuation off does not stop the fetching: the price is still 50000 / 1.25 = 40000.
    // What it holds back is the writing, so the record gets no total and the budget no year.
    void afterAFailedLoadNothingIsValued()
    {
        Fixture f;
        QVERIFY(f.started);
        f.fake.setTickerPrice(QStringLiteral("BTCUSDT"), QStringLiteral("50000"));
        f.record().cripto.push_back(coin(QStringLiteral("BTC"), 1));
        f.refresh->setValuationAllowed(false);
        QVERIFY(f.run());
        QCOMPARE(f.refresh->cryptoEur().value(QStringLiteral("BTC")), 40000.0); // shown on the card
        QVERIFY(!f.record().valorAtualEur);
        QVERIFY(!f.cliente->pressupostosPorAnoMes().contains(kAno));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_carteira_refresh, TestCarteiraRefresh)

} // namespace tst_carteira_refresh
#include "tst_carteira_refresh.moc"
