/*
 * Checks the valuation of shares and coins: days held, estimated tax on a planned sale, the
 * portfolio total and the figures for one card. Two helpers build positions with a known gain of
 * 1,000, so a tax of 280 reads directly as 28%. The tests then move dates, prices or quantities to
 * reach each boundary. Prices come in as maps keyed by symbol, and the current time is an
 * argument, so results do not depend on the day of the run. The main function sets the time zone
 * before any test runs.
 */
#include "wallet/carteira_valuation.h"
#include "test_main.h"

#include <QtTest>

#include <ctime>

namespace tst_carteira_valuation {

using namespace folvarin;

namespace {

// The defaults give a gain of (20 - 10) × 100 = 1,000. The ticker KO is also the key used in the
// price maps below.
AcaoPosicao shareHeld(const Timestamp &from, const Timestamp &to, double buy = 10, double sell = 20, double q = 100)
{
    AcaoPosicao p;
    p.id = QStringLiteral("a");
    p.ticker = QStringLiteral("KO");
    p.quantidade = q;
    p.precoCompra = buy;
    p.precoVendaEstimado = sell;
    p.dataUltimoTrade = from;
    p.dataVendaFutura = to;
    return p;
}

// Same dates and amounts as shareHeld, so that the share and coin rules can be compared on an
// equal gain.
CryptoPosicao coinHeld(const Timestamp &from, const Timestamp &to, double buy = 10, double sell = 20, double q = 100)
{
    CryptoPosicao p;
    p.id = QStringLiteral("c");
    p.simbolo = QStringLiteral("BTC");
    p.quantidade = q;
    p.precoCompra = buy;
    p.precoVendaEstimado = sell;
    p.dataUltimoTrade = from;
    p.dataVendaFutura = to;
    return p;
}

const Timestamp kStart = Timestamp::fromParts(2020, 1, 1);

} // namespace

// Valuation and the tax estimates, in Lisbon time so summer-time changes are crossed.
class TestCarteiraValuation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rate falls in steps with the days held: 28% up to 730, 25.2% from 731, 22.4% from 1825
    // and 19.6% from 2920. The first step needs more than 730 days, while the later ones begin on
    // the stated day, so the rows sit on both sides of each edge.
    void shareTaxByDaysHeld_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("tax"); // gain 1,000
        QTest::newRow("100") << 100 << 280.0;
        QTest::newRow("730") << 730 << 280.0;
        QTest::newRow("731") << 731 << 252.0;
        QTest::newRow("800") << 800 << 252.0;
        QTest::newRow("1824") << 1824 << 252.0;
        QTest::newRow("1825") << 1825 << 224.0;
        QTest::newRow("2000") << 2000 << 224.0;
        QTest::newRow("2919") << 2919 << 224.0;
        QTest::newRow("2920") << 2920 << 196.0;
        QTest::newRow("3000") << 3000 << 196.0;
        // A sale date before the purchase gives a negative count, which falls under the full rate.
        QTest::newRow("sold before bought") << -5 << 280.0;
    }
    void shareTaxByDaysHeld()
    {
        QFETCH(int, days);
        QFETCH(double, tax);
        const AcaoPosicao p = shareHeld(kStart, kStart.addDays(days));
        // The day count is checked first, so a failure shows whether the dates or the rate are
        // wrong. The current time passed below has no effect because the position has a sale date.
        QCOMPARE(CarteiraValuation::_daysBetween(p.dataUltimoTrade, *p.dataVendaFutura), days);
        QCOMPARE(*CarteiraValuation::_taxAcoes(p, Timestamp::now()), tax);
    }

    // Coins have a single step: 28% up to 364 days and nothing from day 365. A negative count is
    // taxed in full.
    void cryptoTaxByDaysHeld_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("tax");
        QTest::newRow("0") << 0 << 280.0;
        QTest::newRow("364") << 364 << 280.0;
        QTest::newRow("365") << 365 << 0.0;
        QTest::newRow("1000") << 1000 << 0.0;
        QTest::newRow("negative") << -1 << 280.0;
    }
    void cryptoTaxByDaysHeld()
    {
        QFETCH(int, days);
        QFETCH(double, tax);
        QCOMPARE(*CarteiraValuation::_taxCripto(coinHeld(kStart, kStart.addDays(days)), Timestamp::now()), tax);
    }

    // A loss or a sale at cost gives a tax of 0.0, not a negative amount. An empty result is kept
    // for positions without a sale price, where there is nothing to estimate.
    void lossesAndMissingSalePrices()
    {
        const Timestamp end = kStart.addDays(10);
        QCOMPARE(*CarteiraValuation::_taxAcoes(shareHeld(kStart, end, 20, 10), end), 0.0);
        QCOMPARE(*CarteiraValuation::_taxAcoes(shareHeld(kStart, end, 20, 20), end), 0.0);
        QCOMPARE(*CarteiraValuation::_taxCripto(coinHeld(kStart, end, 20, 5), end), 0.0);
        AcaoPosicao noSale = shareHeld(kStart, end);
        noSale.precoVendaEstimado.reset();
        QVERIFY(!CarteiraValuation::_taxAcoes(noSale, end));
        CryptoPosicao noSaleCoin = coinHeld(kStart, end);
        noSaleCoin.precoVendaEstimado.reset();
        QVERIFY(!CarteiraValuation::_taxCripto(noSaleCoin, end));
    }

    void withoutASaleDateDaysRunToNow()
    {
        CryptoPosicao p = coinHeld(kStart, kStart);
        // With no sale date, the time passed in ends the holding period, so the same coin goes
        // from taxed to free between day 364 and day 365.
        p.dataVendaFutura.reset();
        QCOMPARE(*CarteiraValuation::_taxCripto(p, kStart.addDays(364)), 280.0);
        QCOMPARE(*CarteiraValuation::_taxCripto(p, kStart.addDays(365)), 0.0);
    }

    void calendarDaysAcrossSummerTime()
    {
        // Lisbon moves its clocks forward on 30 March 2025 and 29 March 2026 and back on
        // 26 October 2025: this year of 365 days is one hour short of 365 × 24 hours.
        const Timestamp bought = Timestamp::fromParts(2025, 3, 30);
        const Timestamp sold = Timestamp::fromParts(2026, 3, 30);
        // Timestamps count microseconds, and 3,600,000,000 of them make an hour.
        const qint64 hours = (sold.toMicrosSinceEpoch() - bought.toMicrosSinceEpoch()) / 3600000000LL;
        QCOMPARE(hours, 365 * 24 - 1);
        // Dividing the 8759 hours by 24 and cutting off the fraction would give 364, and the coin
        // would still be taxed 280. Counting calendar dates gives 365 and no tax.
        QCOMPARE(CarteiraValuation::_daysBetween(bought, sold), 365);
        QCOMPARE(*CarteiraValuation::_taxCripto(coinHeld(bought, sold), sold), 0.0);

        // The day of the clock change itself counts as one day, and times of day do not matter.
        QCOMPARE(CarteiraValuation::_daysBetween(Timestamp::fromParts(2025, 3, 30, 0, 30),
                                                 Timestamp::fromParts(2025, 3, 31, 0, 10)), 1);
        // These two times are only two minutes apart, but midnight lies between them.
        QCOMPARE(CarteiraValuation::_daysBetween(Timestamp::fromParts(2025, 10, 26, 23, 59),
                                                 Timestamp::fromParts(2025, 10, 27, 0, 1)), 1);
        // A stored UTC time counts by its local day.
        QCOMPARE(CarteiraValuation::_daysBetween(*Timestamp::parseIso(QStringLiteral("2025-06-30T23:30:00Z")),
                                                 Timestamp::fromParts(2025, 7, 1, 8)), 0);
    }

    // A position without a price adds nothing and does not spoil the total. anyPriced tells a
    // portfolio with no known prices apart from one that is really worth zero.
    void totalCountsPricedPositionsOnly()
    {
        CarteiraDigitalAno c;
        CryptoPosicao btc = coinHeld(kStart, kStart);
        // The price map has only BTC in capitals, so this lower-case symbol is priced only if case
        // is ignored.
        btc.simbolo = QStringLiteral("btc");
        btc.quantidade = 0.5;
        CryptoPosicao other = btc;
        other.simbolo = QStringLiteral("BTC");
        other.quantidade = 0.25;
        // Copied with a quantity of 0.5, so it would change the total if it were given another
        // coin's price.
        CryptoPosicao unpriced = btc;
        unpriced.simbolo = QStringLiteral("XYZ");
        c.cripto = {btc, other, unpriced};
        AcaoPosicao ko = shareHeld(kStart, kStart);
        ko.quantidade = 10;
        c.acoes = {ko};
        const CarteiraPrecos crypto{{QStringLiteral("BTC"), 40000}};
        const CarteiraPrecos stock{{QStringLiteral("KO"), 55.5}};
        // Both BTC holdings count: 0.5 + 0.25 = 0.75 coins at 40,000 make 30,000, and 10 shares at
        // 55.5 add 555, for 30,555.
        QCOMPARE(CarteiraValuation::_calcCarteiraTotalEur(c, crypto, stock), 0.75 * 40000 + 555.0);
        QVERIFY(CarteiraValuation::anyPriced(c, crypto, stock));
        QVERIFY(!CarteiraValuation::anyPriced(c, {}, {}));
        QCOMPARE(CarteiraValuation::_calcCarteiraTotalEur(CarteiraDigitalAno{}, crypto, stock), 0.0);
    }

    // One share position is valued three times: with all prices, with a purchase price of zero,
    // and with neither a market price nor a sale price.
    void cardFigures()
    {
        const Timestamp now = kStart.addDays(10);
        // Four shares bought at 10 cost 40. At a price of 12 they are worth 48, a profit of 8 or
        // 20%. Sold at 15 they bring 60, a gain of 20.
        AcaoPosicao p = shareHeld(kStart, now, 10, 15, 4);
        CarteiraValuation::Figures f = CarteiraValuation::figures(p, {{QStringLiteral("KO"), 12}}, now);
        QCOMPARE(f.investido, 40.0);
        QCOMPARE(*f.preco, 12.0);
        QCOMPARE(*f.valorAtual, 48.0);
        QCOMPARE(*f.pl, 8.0);
        QCOMPARE(*f.plPct, 20.0);
        QCOMPARE(*f.valorVenda, 60.0);
        QCOMPARE(*f.ganhoVenda, 20.0);
        // Ten days held means the full 28%, so the tax is 5.60.
        QCOMPARE(*f.imposto, 0.28 * 20);

        // With nothing invested the percentage would divide by zero, so it stays empty, while the
        // profit is still the whole value of 48.
        p.precoCompra = 0;
        f = CarteiraValuation::figures(p, {{QStringLiteral("KO"), 12}}, now);
        QCOMPARE(f.investido, 0.0);
        QCOMPARE(*f.pl, 48.0);
        QVERIFY(!f.plPct);

        p.precoVendaEstimado.reset();
        f = CarteiraValuation::figures(p, {}, now);
        // The current figures need a market price and the sale figures need a sale price. With
        // both missing, all of them are empty rather than zero.
        QVERIFY(!f.preco && !f.valorAtual && !f.pl && !f.plPct && !f.valorVenda && !f.ganhoVenda && !f.imposto);
    }
};

FOLVARIN_TEST_MAIN(tst_carteira_valuation)
{
    // The clock-change test needs Lisbon rules. In a zone without summer time the year would have
    // 8760 hours and that check would fail. tzset makes the C library take up the new value.
    qputenv("TZ", "Europe/Lisbon");
    tzset();
    QCoreApplication app(argc, argv);
    TestCarteiraValuation t;
    // qExec returns the number of failed tests, so the process ends with zero only when all pass.
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_carteira_valuation
#include "tst_carteira_valuation.moc"
