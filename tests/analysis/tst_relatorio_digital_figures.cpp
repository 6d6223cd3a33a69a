/*
 * Checks the figures behind the digital report by building small clients in memory and comparing
 * the results with amounts that can be followed by hand. F::calcular() turns a client, a year and
 * a month into one set of figures, F::_riscoScore() turns part of them into points, and
 * F::_acumuladosMesAMes() gives one row per month with a level of 0 (fine), 1 (watch) or 2 (risk).
 * The tests move from empty data through single rules to whole years with payroll. Several of them
 * also verify that reading leaves the client's maps untouched. Where the result depends on today's
 * month, a scoped clock sets the date.
 */
#include "analysis/relatorio_digital_figures.h"
#include "analysis/relatorio_digital_text.h"
#include "model/aggregations.h"
#include "model/cliente.h"
#include "model/formats.h"
#include "model/timestamp.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace tst_relatorio_digital_figures {

using namespace folvarin;
using namespace folvarin::test;
using T = PressupostoTipo;
using F = RelatorioDigitalFigures;

namespace {

constexpr int kAno = 2026;

// Relative tolerance for large values and absolute for values up to 1: for 1950 the gap must stay
// under 0.00000195. A result that is not a number fails, because the comparison is then false.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9 * std::max(1.0, std::fabs(b));
}

// Scores 0 on every rule: liabilities and equity present, every ratio comfortable.
RiscoEntradas calmo()
{
    // Runway, burn, AR days and the month's cash flow keep the struct's defaults, which must score
    // nothing too; the "calm" row in riskBounds_data() confirms the total of 0.
    RiscoEntradas e;
    e.passivo = 1000;
    e.capitalProprio = 5000;
    e.caixaYtd = 1000;
    e.liquidezCorrente = 2.5;
    e.debtEquity = 0.2;
    e.margemLiquidaYtd = 20;
    return e;
}

} // namespace

class TestRelatorioDigitalFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyClientYearScoresLow()
    {
        // With no data at all the opening month comes from the clock, hence the 5 expected below
        // and the five table rows.
        const ScopedClock clock(Timestamp::fromParts(2026, 5, 10, 12));
        ClienteYearBuilder b(kAno);
        const ClientePtr c = b.build();
        QCOMPARE(F::_ultimoMesComDados(*c, kAno), 5);
        const F f = F::calcular(*c, kAno, 5);
        QCOMPARE(f.receitaYtd, 0.0);
        QCOMPARE(f.passivo, 0.0);
        QCOMPARE(f.liquidezCorrente, 0.0);
        QCOMPARE(f.breakEvenAplicavel, false);
        QCOMPARE(f.headcount, 0);
        QCOMPARE(f.burn, 0.0);
        QCOMPARE(f.runway, 0.0);
        // Return on equity is optional and stays empty here, where there is no equity to divide
        // by.
        QVERIFY(!f.roe);
        // No liabilities is no liquidity risk: only the zero net margin scores (12).
        QCOMPARE(f.riscoScore, 12);
        QCOMPARE(F::_riscoNivel(f.riscoScore, AppLang::pt), QStringLiteral("Baixo"));
        QCOMPARE(F::_riscoNivel(f.riscoScore, AppLang::en), QStringLiteral("Low"));

        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(rows[std::size_t(i)].mes, i + 1);
            QCOMPARE(rows[std::size_t(i)].nivel, 2); // no revenue
        }
        // Neither the figures nor the table may add months to a client that had none.
        QVERIFY(c->pressupostosPorAnoMes().empty());
    }

    // Staff listed under the year itself opens the report at December; otherwise the last month
    // holding items decides, and the clock steps in when there are none.
    void openingMonth_data()
    {
        QTest::addColumn<QList<int>>("itemMonths");
        QTest::addColumn<int>("staffYear"); // 0: no staff
        QTest::addColumn<QList<int>>("emptyMonths");
        QTest::addColumn<int>("expected");
        QTest::newRow("staff of its own year") << QList<int>{3} << kAno << QList<int>{} << 12;
        QTest::newRow("items in 2 and 5") << QList<int>{2, 5} << 0 << QList<int>{} << 5;
        QTest::newRow("no data: the clock's month") << QList<int>{} << 0 << QList<int>{} << 7;
        QTest::newRow("staff only in an earlier year's list") << QList<int>{3} << kAno - 1 << QList<int>{} << 3;
        QTest::newRow("an empty later month does not count") << QList<int>{4} << 0 << QList<int>{9} << 4;
    }
    void openingMonth()
    {
        QFETCH(QList<int>, itemMonths);
        QFETCH(int, staffYear);
        QFETCH(QList<int>, emptyMonths);
        QFETCH(int, expected);
        const ScopedClock clock(Timestamp::fromParts(2026, 7, 1, 9));
        ClienteYearBuilder b(kAno);
        for (int m : itemMonths)
            b.item(m, T::receita, 100);
        // The second argument is the year whose list the employee is put in. It can differ from
        // the report's year, which is what the earlier-year row tests.
        if (staffYear)
            b.funcionario(Funcionario{.id = QStringLiteral("f1"), .entradaAno = staffYear, .entradaMes = 1},
                          staffYear);
        const ClientePtr c = b.build();
        // The map's operator[] inserts the month with no items. This creates an empty month, which
        // must not be taken for data.
        for (int m : emptyMonths)
            c->pressupostosPorAnoMes()[kAno][m];
        QCOMPARE(F::_ultimoMesComDados(*c, kAno), expected);
    }

    void revenueInJanuaryOnly()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).item(1, T::receita, 1000).build();
        const F f = F::calcular(*c, kAno, 1);
        // No purchases, so the whole of each euro sold is left to cover fixed costs.
        QCOMPARE(f.razaoContribuicao, 1.0);
        QVERIFY(f.breakEvenAplicavel);
        QCOMPARE(f.breakEven, 0.0);
        // Nothing fixed to cover: the revenue is as far above the break-even as the scale goes.
        QCOMPARE(f.cobertura, 2.0);
        // The 1000 sold is all uncollected: 1000 / 1000 x 30 days for the one month elapsed.
        QCOMPARE(f.arDias, 30.0);
        QCOMPARE(f.liquidezCorrente, 0.0);
        QCOMPARE(f.riscoScore, 0);
        QCOMPARE(F::_riscoNivel(f.riscoScore, AppLang::pt), QStringLiteral("Baixo"));
        // January has no month before: the change is the month itself, with no percentage.
        QCOMPARE(f.receitaAnterior, 0.0);
        QCOMPARE(f.variacaoReceita, 1000.0);
        QVERIFY(!f.variacaoReceitaPct);
        QCOMPARE(f.variacaoEbitda, 1000.0);
        QVERIFY(!f.variacaoEbitdaPct);
    }

    // Two months that touch most kinds of item, with February read as the current month. January
    // gives an EBITDA of 1500 and cash of 2000 - 300 + 1000 = 2700; February gives 1300 and 2500 -
    // 1200 - 200 = 1100.
    void figuresOfAMonth()
    {
        ClienteYearBuilder b(kAno);
        b.item(1, T::receita, 3000)
            .item(1, T::mercadorias, 1000)
            .item(1, T::fse, 500)
            .item(1, T::recebimentoClientes, 2000)
            .item(1, T::dividaFornecedores, 800)
            .item(1, T::pagamentoFornecedores, 300)
            .item(1, T::financiamentoEntrada, 1000)
            .item(1, T::ativoFinanceiro, 5000)
            .item(2, T::receita, 3000)
            .item(2, T::mercadorias, 1000)
            .item(2, T::fse, 500)
            .item(2, T::depreciacao, 100)
            .item(2, T::outroGasto, 200)
            .item(2, T::recebimentoClientes, 2500)
            .item(2, T::ativo, 1200)
            .item(2, T::financiamentoSaida, 200)
            .item(2, T::ativoFinanceiro, 5000);
        const ClientePtr c = b.build();
        const F f = F::calcular(*c, kAno, 2);

        QCOMPARE(f.receitaYtd, 6000.0);
        QCOMPARE(f.recebimentosYtd, 4500.0);
        QCOMPARE(f.contasReceber, 1500.0);
        QCOMPARE(f.taxaCobranca, 75.0);
        // 1500 outstanding over 6000 sold, times the 60 days of two months.
        QCOMPARE(f.arDias, 15.0);
        QCOMPARE(f.ebitdaYtd, 2800.0);
        QCOMPARE(f.lucroYtd, 2700.0);
        // FSE 1000, other costs 200 and depreciation 100. Divided by the contribution ratio of
        // 4000 / 6000 this gives the break-even of 1950.
        QCOMPARE(f.custosFixosYtd, 1300.0);
        QVERIFY(near(f.razaoContribuicao, 4000.0 / 6000.0));
        QVERIFY(f.breakEvenAplicavel);
        QVERIFY(near(f.breakEven, 1950.0));
        QCOMPARE(f.cobertura, 2.0); // 3.08, clamped
        // Supplier debt incurred (800) and the sales themselves do not move cash; collections,
        // payments, loans and asset purchases do. 2700 + 1100 = 3800.
        QCOMPARE(f.caixaYtd, 3800.0);
        QCOMPARE(f.dividaFornecedores, 500.0);
        QCOMPARE(f.emprestimos, 800.0);
        // What is still owed to suppliers, 800 - 300 = 500, plus loans of 1000 - 200 = 800.
        QCOMPARE(f.passivo, 1300.0);
        // Cash and receivables, 3800 + 1500, against the liabilities.
        QVERIFY(near(f.liquidezCorrente, 5300.0 / 1300.0));
        QCOMPARE(f.capitalGiro, 4000.0);
        QCOMPARE(f.arMenosAp, 1000.0);
        // The wallet balance repeated in both months counts once.
        QCOMPARE(f.ativosFinanceiros, 5000.0);
        // Cash 3800, receivables 1500, wallet 5000 and the asset bought for 1200, which is counted
        // at cost. Equity is this total less the 1300 of liabilities.
        QCOMPARE(f.ativoTotal, 11500.0);
        QCOMPARE(f.capitalProprio, 10200.0);
        QVERIFY(near(f.debtEquity, 1300.0 / 10200.0));
        QVERIFY(near(f.giroAtivo, 6000.0 / 11500.0));
        QVERIFY(f.roe && near(*f.roe, 2700.0 / 10200.0 * 100));
        QVERIFY(near(f.pesoCmvmcYtd, 100.0 / 3));
        QVERIFY(near(f.pesoFseMes, 100.0 / 6));

        QCOMPARE(f.receitaMes, 3000.0);
        QCOMPARE(f.ebitdaMes, 1300.0);
        QCOMPARE(f.lucroMes, 1200.0);
        QCOMPARE(f.cashflowMes, 1100.0);
        QVERIFY(near(f.margemBrutaMes, 200.0 / 3));
        QCOMPARE(f.receitaAnterior, 3000.0);
        QCOMPARE(f.ebitdaAnterior, 1500.0);
        QCOMPARE(f.variacaoReceita, 0.0);
        QVERIFY(f.variacaoReceitaPct && *f.variacaoReceitaPct == 0);
        QVERIFY(f.variacaoEbitdaPct && near(*f.variacaoEbitdaPct, -200.0 / 1500 * 100));
        // Only two months exist so far, so the average is (2700 + 1100) / 2. It is positive, which
        // is why the burn is 0.
        QCOMPARE(f.mediaCashflow3m, 1900.0);
        QCOMPARE(f.burn, 0.0);
        QCOMPARE(f.riscoScore, 0);
        QVERIFY(near(f.breakEvenTexto(), 1950.0));

        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[0].receitaYtd, 3000.0);
        QCOMPARE(rows[0].ebitdaYtd, 1500.0);
        QCOMPARE(rows[0].caixaYtd, 2700.0);
        // January on its own: fixed costs of 500 over a ratio of 2000 / 3000. The rows are
        // cumulative, so the second one repeats the February figures above.
        QVERIFY(near(rows[0].breakEven, 750.0));
        QCOMPARE(rows[0].nivel, 0);
        QCOMPARE(rows[1].caixaYtd, 3800.0);
        QCOMPARE(rows[1].lucroYtd, 2700.0);
        QVERIFY(near(rows[1].breakEven, 1950.0));
        QCOMPARE(rows[1].nivel, 0);
    }

    void textBreakEvenHasNoRevenueTest()
    {
        // Negative revenue with no purchases: a ratio of 1, so the text divides; the page does not.
        const ClientePtr c = ClienteYearBuilder(kAno).item(1, T::receita, -100).item(1, T::fse, 50).build();
        const F f = F::calcular(*c, kAno, 1);
        // The two break-evens differ on purpose: the page's needs positive revenue and otherwise
        // gives 0, while the text's asks only for a ratio it can divide by, here 50 / 1.
        QCOMPARE(f.razaoContribuicao, 1.0);
        QVERIFY(!f.breakEvenAplicavel);
        QCOMPARE(f.breakEven, 0.0);
        QCOMPARE(f.breakEvenTexto(), 50.0);
        // Revenue divides whenever it is not 0, also when negative.
        QCOMPARE(f.margemLiquidaYtd, 150.0);
    }

    // The change is divided by the absolute value of the month before, so the sign of the
    // percentage follows the direction of the change even when the base is a loss.
    void changePercentagesUseThePreviousSize_data()
    {
        QTest::addColumn<double>("revAnterior");
        QTest::addColumn<double>("rev");
        QTest::addColumn<double>("fseAnterior");
        QTest::addColumn<double>("fse");
        QTest::addColumn<bool>("hasRevPct");
        QTest::addColumn<double>("revPct");
        QTest::addColumn<double>("ebitdaPct");
        QTest::newRow("revenue falls 20%") << 1000.0 << 800.0 << 0.0 << 0.0 << true << -20.0 << -20.0;
        // EBITDA goes from -100 to 500: a change of 600 over 100 is 600%. Revenue started at 0 and
        // so has no percentage.
        QTest::newRow("from nothing: no percentage") << 0.0 << 500.0 << 100.0 << 0.0 << false << 0.0 << 600.0;
        // A loss halving is a rise of 50%, not a fall.
        QTest::newRow("loss shrinks") << 0.0 << 0.0 << 1000.0 << 500.0 << false << 0.0 << 50.0;
        // From -500 to -1000: -500 over 500 is -100%.
        QTest::newRow("loss deepens") << 0.0 << 0.0 << 500.0 << 1000.0 << false << 0.0 << -100.0;
    }
    void changePercentagesUseThePreviousSize()
    {
        QFETCH(double, revAnterior);
        QFETCH(double, rev);
        QFETCH(double, fseAnterior);
        QFETCH(double, fse);
        QFETCH(bool, hasRevPct);
        QFETCH(double, revPct);
        QFETCH(double, ebitdaPct);
        const ClientePtr c = ClienteYearBuilder(kAno)
                                 .item(1, T::receita, revAnterior)
                                 .item(1, T::fse, fseAnterior)
                                 .item(2, T::receita, rev)
                                 .item(2, T::fse, fse)
                                 .build();
        const F f = F::calcular(*c, kAno, 2);
        QCOMPARE(f.variacaoReceita, rev - revAnterior);
        QCOMPARE(f.variacaoReceitaPct.has_value(), hasRevPct);
        if (hasRevPct)
            QVERIFY(near(*f.variacaoReceitaPct, revPct));
        // Holds for every row because none of them has a previous EBITDA of 0: they are 1000,
        // -100, -1000 and -500.
        QVERIFY(f.variacaoEbitdaPct);
        QVERIFY(near(*f.variacaoEbitdaPct, ebitdaPct));
    }

    void riskBounds_data()
    {
        QTest::addColumn<RiscoEntradas>("e");
        QTest::addColumn<int>("score");
        // Changes one thing on a fresh calm case, so the row's score comes from that change alone.
        auto with = [](auto change) {
            RiscoEntradas e = calmo();
            change(e);
            return e;
        };
        QTest::newRow("calm") << calmo() << 0;
        // A current ratio of exactly 1.0 already belongs to the milder band, with 15 points; 0.99
        // costs 25.
        QTest::newRow("current ratio 1.0") << with([](RiscoEntradas &e) { e.liquidezCorrente = 1.0; }) << 15;
        QTest::newRow("current ratio 1.2") << with([](RiscoEntradas &e) { e.liquidezCorrente = 1.2; }) << 5;
        QTest::newRow("current ratio 2.0") << with([](RiscoEntradas &e) { e.liquidezCorrente = 2.0; }) << 0;
        QTest::newRow("current ratio 0.99") << with([](RiscoEntradas &e) { e.liquidezCorrente = 0.99; }) << 25;
        // Nothing to meet the liabilities with is the worst liquidity band, as 0.99 is.
        QTest::newRow("current ratio 0 with liabilities") << with([](RiscoEntradas &e) { e.liquidezCorrente = 0; }) << 25;
        QTest::newRow("current ratio negative") << with([](RiscoEntradas &e) { e.liquidezCorrente = -0.5; }) << 25;
        // Here the bound belongs to the milder band from the other side: 2.5 still scores 8 and
        // the next step up scores 15.
        QTest::newRow("debt to equity 2.5") << with([](RiscoEntradas &e) { e.debtEquity = 2.5; }) << 8;
        QTest::newRow("debt to equity 2.51") << with([](RiscoEntradas &e) { e.debtEquity = 2.51; }) << 15;
        QTest::newRow("debt to equity 1.5") << with([](RiscoEntradas &e) { e.debtEquity = 1.5; }) << 0;
        QTest::newRow("net margin 0") << with([](RiscoEntradas &e) { e.margemLiquidaYtd = 0; }) << 12;
        QTest::newRow("net margin 4") << with([](RiscoEntradas &e) { e.margemLiquidaYtd = 4; }) << 6;
        QTest::newRow("net margin 8") << with([](RiscoEntradas &e) { e.margemLiquidaYtd = 8; }) << 0;
        // A margin of exactly 0 scores 12; 20 is kept for a loss, however small.
        QTest::newRow("net margin negative") << with([](RiscoEntradas &e) { e.margemLiquidaYtd = -0.1; }) << 20;
        // The runway rows also set a burn, because a runway counts for points only while cash is
        // being burned.
        QTest::newRow("runway 3") << with([](RiscoEntradas &e) { e.runway = 3; e.burn = 1; }) << 8;
        QTest::newRow("runway 6") << with([](RiscoEntradas &e) { e.runway = 6; e.burn = 1; }) << 0;
        QTest::newRow("runway 2.9") << with([](RiscoEntradas &e) { e.runway = 2.9; e.burn = 1; }) << 15;
        QTest::newRow("AR days 60") << with([](RiscoEntradas &e) { e.arDias = 60; }) << 6;
        QTest::newRow("AR days 90") << with([](RiscoEntradas &e) { e.arDias = 90; }) << 12;
        QTest::newRow("AR days 59.9") << with([](RiscoEntradas &e) { e.arDias = 59.9; }) << 0;
        QTest::newRow("month cash flow negative") << with([](RiscoEntradas &e) { e.cashflowMes = -1; }) << 4;
        // Comparisons with a value that is not a number are false, so it falls into no band and
        // adds no points.
        QTest::newRow("current ratio not a number")
            << with([](RiscoEntradas &e) { e.liquidezCorrente = std::numeric_limits<double>::quiet_NaN(); }) << 0;

        // What the three guarded ratios hide.
        QTest::newRow("no liabilities: current ratio 0 scores nothing")
            << with([](RiscoEntradas &e) { e.passivo = 0; e.liquidezCorrente = 0; e.debtEquity = 0; }) << 0;
        QTest::newRow("burning with no cash: worst runway band")
            << with([](RiscoEntradas &e) { e.burn = 500; e.caixaYtd = -1000; e.runway = 0; }) << 15;
        QTest::newRow("burning with cash exactly 0")
            << with([](RiscoEntradas &e) { e.burn = 500; e.caixaYtd = 0; e.runway = 0; }) << 15;
        QTest::newRow("no burn and no cash: no runway points")
            << with([](RiscoEntradas &e) { e.burn = 0; e.caixaYtd = -1000; e.runway = 0; }) << 0;
        QTest::newRow("negative equity under debt: worst debt band")
            << with([](RiscoEntradas &e) { e.capitalProprio = -200; e.debtEquity = 0; }) << 15;
        QTest::newRow("equity exactly 0 under debt")
            << with([](RiscoEntradas &e) { e.capitalProprio = 0; e.debtEquity = 0; }) << 15;
        QTest::newRow("negative equity without debt")
            << with([](RiscoEntradas &e) { e.passivo = 0; e.capitalProprio = -200; e.debtEquity = 0; e.liquidezCorrente = 0; })
            << 0;
        // The maximum the rules can reach in this table: 25 + 15 + 20 + 15 + 12 + 4 = 91.
        QTest::newRow("everything at its worst") << with([](RiscoEntradas &e) {
            e.liquidezCorrente = 0.5;
            e.debtEquity = 3;
            e.margemLiquidaYtd = -5;
            e.runway = 1;
            e.burn = 10;
            e.arDias = 120;
            e.cashflowMes = -10;
        }) << 91;
    }
    void riskBounds()
    {
        QFETCH(RiscoEntradas, e);
        QFETCH(int, score);
        QCOMPARE(F::_riscoScore(e), score);
    }

    // The upper bound of each level is inclusive: 25, 50 and 75 still belong to the lower level
    // and the next point moves up. The last row is the worst score from riskBounds_data().
    void riskLevels_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("pt");
        QTest::addColumn<QString>("en");
        QTest::newRow("0") << 0 << QString::fromUtf8("Baixo") << QString::fromUtf8("Low");
        QTest::newRow("25") << 25 << QString::fromUtf8("Baixo") << QString::fromUtf8("Low");
        QTest::newRow("26") << 26 << QString::fromUtf8("Médio") << QString::fromUtf8("Medium");
        QTest::newRow("50") << 50 << QString::fromUtf8("Médio") << QString::fromUtf8("Medium");
        QTest::newRow("51") << 51 << QString::fromUtf8("Alto") << QString::fromUtf8("High");
        QTest::newRow("75") << 75 << QString::fromUtf8("Alto") << QString::fromUtf8("High");
        QTest::newRow("76") << 76 << QString::fromUtf8("Crítico") << QString::fromUtf8("Critical");
        QTest::newRow("91") << 91 << QString::fromUtf8("Crítico") << QString::fromUtf8("Critical");
    }
    void riskLevels()
    {
        QFETCH(int, score);
        QFETCH(QString, pt);
        QFETCH(QString, en);
        QCOMPARE(F::_riscoNivel(score, AppLang::pt), pt);
        QCOMPARE(F::_riscoNivel(score, AppLang::en), en);
    }

    void burningWithNoCashScoresTheRunway()
    {
        // Revenue not yet collected and a payment: the month burns 1 000 and cash is -1 000.
        const ClientePtr c = ClienteYearBuilder(kAno).item(1, T::receita, 1000).item(1, T::pagamentoOutros, 1000).build();
        // The payment lowers cash but not profit, so the net margin stays high and scores nothing.
        const F f = F::calcular(*c, kAno, 1);
        QCOMPARE(f.caixaYtd, -1000.0);
        QCOMPARE(f.burn, 1000.0);
        QCOMPARE(f.runway, 0.0); // the figure stays as it was
        // 15 for the runway, 4 for the month's cash flow; nothing for liquidity (no liabilities).
        QCOMPARE(f.riscoScore, 19);
    }

    void negativeEquityScoresTheDebt()
    {
        const ClientePtr c =
            ClienteYearBuilder(kAno).item(1, T::financiamentoEntrada, 1000).item(1, T::pagamentoOutros, 3000).build();
        const F f = F::calcular(*c, kAno, 1);
        QCOMPARE(f.passivo, 1000.0);
        // Cash is 1000 - 3000 = -2000 and is the whole of the assets; less the loan of 1000 this
        // leaves -3000.
        QCOMPARE(f.capitalProprio, -3000.0);
        QCOMPARE(f.debtEquity, 0.0); // shown as it was
        QCOMPARE(f.liquidezCorrente, -2.0);
        // 25 liquidity, 15 debt, 12 margin, 15 runway (burning with no cash), 4 cash flow.
        QCOMPARE(f.riscoScore, 71);
        RiscoEntradas e = f.riscoEntradas();
        // Equity of 1 takes away just the 15 debt points, 71 - 15 = 56, because the stored debt
        // ratio is still 0. This shows that the points came from the sign of the equity and not
        // from the ratio.
        e.capitalProprio = 1;
        QCOMPARE(F::_riscoScore(e), 56);
    }

    void headcount()
    {
        ClienteYearBuilder b(kAno);
        // The optional second argument chooses the yearly list. The same id is placed in two lists
        // to check that people are counted by id and not by entry.
        b.funcionario(Funcionario{.id = QStringLiteral("f1"), .entradaAno = kAno, .entradaMes = 1, .precoBase = 1000}, kAno - 1)
            .funcionario(Funcionario{.id = QStringLiteral("f1"), .entradaAno = kAno, .entradaMes = 1, .precoBase = 1000})
            .funcionario(Funcionario{.id = QStringLiteral("f2"), .entradaAno = kAno, .entradaMes = 4, .precoBase = 1500})
            .funcionario(Funcionario{.id = QStringLiteral("f3"), .entradaAno = kAno, .entradaMes = 1}, kAno + 1)
            .funcionario(Funcionario{.id = QStringLiteral("f4"), .entradaAno = kAno - 2, .entradaMes = 6}, kAno - 2);
        const ClientePtr c = b.build();
        // f1 once though listed twice, f4 from an earlier year; f3's list is a later year's.
        QCOMPARE(F::_headcountAteMes(*c, kAno, 3), 2);
        QCOMPARE(F::_headcountAteMes(*c, kAno, 4), 3);
        QCOMPARE(F::_headcountMedioYtd(*c, kAno, 4), (2 + 2 + 2 + 3) / 4.0);
        // No months elapsed gives 0 rather than a division by zero.
        QCOMPARE(F::_headcountMedioYtd(*c, kAno, 0), 0.0);
    }

    void perPersonFigures()
    {
        ClienteYearBuilder b(kAno);
        b.funcionario(QStringLiteral("f1"), 1200, 150, kAno, 1).funcionario(QStringLiteral("f2"), 2000, 0, kAno, 3);
        b.item(3, T::receita, 9000).item(3, T::fse, 300).item(2, T::receita, 4000);
        const ClientePtr c = b.build();
        const F f = F::calcular(*c, kAno, 3);
        // The expected payroll comes from the shared aggregation helper, so the report is held to
        // the same staff cost as the rest of the program, not to a copied formula.
        const double mes3 = _pessoalMensal(*c, YearMonth(kAno, 3));
        QVERIFY(near(f.pessoalMes, mes3));
        QVERIFY(near(f.pessoalYtd, _pessoalYTD(*c, kAno, 3)));
        QCOMPARE(f.headcount, 2);
        QVERIFY(near(f.custoPorPessoaMes, mes3 / 2));
        QCOMPARE(f.receitaPorPessoaMes, 4500.0);
        QVERIFY(near(f.ebitdaPorPessoaMes, (9000 - 300 - mes3) / 2));
        // One person in January and February, two in March: (1 + 1 + 2) / 3.
        QVERIFY(near(f.headcountMedioYtd, 4.0 / 3));
        // Three months times the average of 4/3 is four person-months, so the yearly revenue of
        // 13000 gives 3250 per person and month.
        QVERIFY(near(f.custoMedioPorPessoaYtd, f.pessoalYtd / (3 * (4.0 / 3))));
        QVERIFY(near(f.receitaMediaPorPessoaYtd, 13000 / (3 * (4.0 / 3))));
        // The month before has its own staff cost (one person).
        QVERIFY(near(f.ebitdaAnterior, 4000 - _pessoalMensal(*c, YearMonth(kAno, 2))));
    }

    void cashTrendSkipsEmptyMonthsButTheTableDoesNot()
    {
        const ClientePtr c = ClienteYearBuilder(kAno).item(3, T::pagamentoOutros, 900).build();
        const F f = F::calcular(*c, kAno, 3);
        // January and February hold no items and are left out. Counting them as 0 would give -300.
        QCOMPARE(f.mediaCashflow3m, -900.0);
        QCOMPARE(f.burn, 900.0);
        // Cash is already negative, so no months of runway are left to report.
        QCOMPARE(f.runway, 0.0);
        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        // The table still lists the two empty months before March.
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(rows[2].caixaYtd, -900.0);
        QCOMPARE(rows[2].nivel, 2);
    }

    void tableRunwayKeepsItsSign()
    {
        // Cash of -1 000 at month 4 whose last three months average -500: the page has no runway,
        // the table's is -2, below 6.
        const ClientePtr c = ClienteYearBuilder(kAno)
                                 .item(1, T::receita, 1000)
                                 .item(1, T::fse, 100)
                                 .item(1, T::recebimentoClientes, 500)
                                 .item(2, T::pagamentoOutros, 500)
                                 .item(3, T::pagamentoOutros, 500)
                                 .item(4, T::pagamentoOutros, 500)
                                 .build();
        const F f = F::calcular(*c, kAno, 4);
        QCOMPARE(f.caixaYtd, -1000.0);
        QCOMPARE(f.mediaCashflow3m, -500.0);
        QCOMPARE(f.runway, 0.0);
        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 4);
        QCOMPARE(rows[3].caixaYtd, -1000.0);
        // Profit and coverage are good in this row, with a net margin of 90%, so the negative
        // runway alone puts it at risk.
        QCOMPARE(rows[3].nivel, 2);
        // Month 1 alone: revenue 1000, 10% fixed, cash +500, no burn: fine.
        QCOMPARE(rows[0].nivel, 0);
    }

    // The net margin decides these levels: a loss is at risk, below 2% is watch, and exactly 2% is
    // fine. Nothing is collected or paid, so cash and runway play no part.
    void tableLevels_data()
    {
        QTest::addColumn<double>("fse");
        QTest::addColumn<int>("nivel");
        QTest::newRow("net 5%: fine") << 950.0 << 0;
        QTest::newRow("net 1%: watch") << 990.0 << 1;
        QTest::newRow("net exactly 2%: fine") << 980.0 << 0;
        QTest::newRow("loss: risk") << 1010.0 << 2;
    }
    void tableLevels()
    {
        QFETCH(double, fse);
        QFETCH(int, nivel);
        const ClientePtr c = ClienteYearBuilder(kAno).item(1, T::receita, 1000).item(1, T::fse, fse).build();
        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].nivel, nivel);
    }

    // Coverage of the break-even: revenue over it, clamped to 0..2. Revenue with nothing fixed to
    // cover sits at the top of the scale; no revenue at the bottom.
    void coverageBounds_data()
    {
        QTest::addColumn<double>("receita");
        QTest::addColumn<double>("fse");
        QTest::addColumn<double>("cobertura");
        QTest::addColumn<int>("nivel");
        QTest::newRow("revenue, no fixed costs") << 1000.0 << 0.0 << 2.0 << 0;
        // The quotient is 1000 and is cut to 2. In the next row it is exactly 2 without any cut.
        QTest::newRow("fixed costs a thousandth of revenue") << 1000.0 << 1.0 << 2.0 << 0;
        QTest::newRow("fixed costs half the revenue") << 1000.0 << 500.0 << 2.0 << 0;
        QTest::newRow("fixed costs 0.95 of revenue") << 1000.0 << 950.0 << 1000.0 / 950.0 << 0;
        // Coverage is 1 and the net margin 0, which is below the 2% needed for a fine month, so
        // the row is on watch.
        QTest::newRow("fixed costs equal to revenue") << 1000.0 << 1000.0 << 1.0 << 1;
        QTest::newRow("no revenue, no costs") << 0.0 << 0.0 << 0.0 << 2;
        QTest::newRow("no revenue, fixed costs") << 0.0 << 300.0 << 0.0 << 2;
    }
    void coverageBounds()
    {
        QFETCH(double, receita);
        QFETCH(double, fse);
        QFETCH(double, cobertura);
        QFETCH(int, nivel);
        ClienteYearBuilder b(kAno);
        // Sales are collected in the same month, which keeps cash from affecting the level. Items
        // with a value of 0 are still items, so the rows without revenue give a one-month table
        // without setting the clock.
        b.item(1, T::receita, receita).item(1, T::recebimentoClientes, receita);
        if (fse > 0)
            b.item(1, T::fse, fse);
        const ClientePtr c = b.build();
        const F f = F::calcular(*c, kAno, 1);
        QVERIFY(near(f.cobertura, cobertura));
        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].nivel, nivel);
    }

    // The report's cash is the cash-flow statement's, payroll paid included: the tiles, the runway
    // and the month table's cash column.
    void cashIsTheCashFlowStatements()
    {
        // 5 800 € sold and collected every month, two employees all year: 41 024,40 € of payroll.
        ClienteYearBuilder b(kAno);
        for (int m = 1; m <= 12; ++m)
            b.item(m, T::receita, 5800).item(m, T::recebimentoClientes, 5800);
        b.item(2, T::ativo, 1200).item(3, T::financiamentoEntrada, 4000).item(9, T::financiamentoSaida, 650.25);
        b.item(4, T::pagamentoFornecedores, 310.4).item(4, T::recebimentoOutros, 75.15).item(5, T::pagamentoOutros, 99.99);
        b.funcionario(QStringLiteral("f1"), 1200, 150, kAno, 1);
        b.funcionario(Funcionario{.id = QStringLiteral("f2"), .entradaAno = kAno, .entradaMes = 1, .precoBase = 1020,
                                  .outrosMensal = 0.55});
        const ClientePtr c = b.build();
        QCOMPARE(fmtEur(_pessoalYTD(*c, kAno, 12)), QStringLiteral("41 024,40 €"));
        const std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 12);
        for (int m = 1; m <= 12; ++m) {
            const F f = F::calcular(*c, kAno, m);
            const double fecho = _cashAtEnd(*c, kAno, m);
            // For January this asks for month 0, the balance before the year has begun.
            const double abertura = _cashAtEnd(*c, kAno, m - 1);
            QCOMPARE(f.caixaYtd, fecho);
            QCOMPARE(f.cashflowMes, fecho - abertura);
            // The table's rows start at index 0 for January.
            QCOMPARE(rows[std::size_t(m - 1)].caixaYtd, fecho);
            // Working capital and total assets are rebuilt from the closing cash, so a payroll
            // missing from either figure would show up here.
            QCOMPARE(f.capitalGiro, fecho + f.contasReceber - f.passivo);
            QCOMPARE(f.ativoTotal, fecho + f.contasReceber + f.ativosFinanceiros
                                       + _sumTipo(F::_pressupostosYTDNoCreate(*c, kAno, m), T::ativo));
        }
        // December, as the statements read it.
        const F dez = F::calcular(*c, kAno, 12);
        const double pessoal = _pessoalYTD(*c, kAno, 12);
        // Twelve collections of 5800 make 69600; then the other receipts and payments, the asset,
        // the loan in and out, and the year's payroll.
        QCOMPARE(dez.caixaYtd, 69600.0 + 75.15 - 310.4 - 99.99 - 1200 + 4000 - 650.25 - pessoal);
        // December has no items besides the sale and its collection: 5800 - 41024.40 / 12 = 5800 -
        // 3418.70. Payroll therefore leaves cash in equal monthly parts.
        QCOMPARE(fmtEur(dez.cashflowMes), QStringLiteral("2 381,30 €"));
    }

    // A steady year whose payroll leaves cash every month burns nothing; one that pays more staff
    // than it collects burns, and its runway counts the staff.
    void payrollBurnsCash()
    {
        ClienteYearBuilder b(kAno);
        // All the cash arrives in January. The three months averaged for April, February to April,
        // contain nothing but payroll leaving, so the burn equals one month's payroll.
        b.item(1, T::recebimentoClientes, 10000);
        for (int m = 1; m <= 4; ++m)
            b.item(m, T::receita, 500);
        b.funcionario(QStringLiteral("f1"), 1000, 0, kAno, 1);
        const ClientePtr c = b.build();
        const double mes = _pessoalMensal(*c, YearMonth(kAno, 4));
        const F f = F::calcular(*c, kAno, 4);
        QCOMPARE(f.cashflowMes, -mes);
        QVERIFY(near(f.burn, mes));
        // Four payrolls have been paid out of the 10000 by April; what is left is divided by one
        // more month's payroll.
        QVERIFY(near(f.runway, (10000 - 4 * mes) / mes));
        // A month with no items but a payroll is a month with a cash flow.
        const F may = F::calcular(*c, kAno, 5);
        // Taking May as a month with no movement would pull the average down to two thirds of the
        // payroll.
        QVERIFY(near(may.mediaCashflow3m, -mes));
    }

    void tableStaffBandAndRunwayBand()
    {
        // Staff at 40% of revenue: watch.
        ClienteYearBuilder b(kAno);
        b.funcionario(QStringLiteral("f1"), 1000, 0, kAno, 1);
        // Built first only to learn the payroll, since the revenue is set from it. The items added
        // to the builder afterwards are seen through this same pointer, without a second build().
        ClientePtr c = b.build();
        const double pessoal = _pessoalYTD(*c, kAno, 1);
        // Collected at once, so the payroll paid leaves cash and burns nothing.
        b.item(1, T::receita, pessoal / 0.4).item(1, T::recebimentoClientes, pessoal / 0.4);
        std::vector<RelatorioDigitalMesRow> rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(int(rows.size()), 12); // staff of its own year: every month
        // The net margin is 60% and cash grows, so the share of staff in revenue is what puts the
        // month on watch.
        QCOMPARE(rows[0].nivel, 1);

        // Cash 11 000 in, then 1 000 out a month: at month 4 the runway is 8 months: watch.
        ClienteYearBuilder r(kAno);
        for (int m = 1; m <= 4; ++m)
            r.item(m, T::receita, 1000).item(m, T::fse, 100);
        r.item(1, T::recebimentoClientes, 11000);
        for (int m = 2; m <= 4; ++m)
            r.item(m, T::pagamentoOutros, 1000);
        c = r.build();
        rows = F::_acumuladosMesAMes(*c, kAno);
        QCOMPARE(rows[3].caixaYtd, 8000.0);
        // 8000 of cash over a burn of 1000 is 8 months. tableRunwayKeepsItsSign() covers the band
        // below 6, which counts as risk.
        QCOMPARE(rows[3].nivel, 1);
    }

    void walletItemCountsOnce()
    {
        ClienteYearBuilder b(kAno);
        // The balance is written into every month as a standing value. Adding the months up would
        // give 60000 by December, while the report must keep showing 5000.
        for (int m = 1; m <= 12; ++m)
            b.item(m, T::ativoFinanceiro, 5000, QStringLiteral("Carteira digital (valor atual)"), QStringLiteral("_AUTO_CARTEIRA_VALOR"));
        b.item(3, T::recebimentoClientes, 700);
        const ClientePtr c = b.build();
        // These items do count as data, so the report opens at December.
        QCOMPARE(F::_ultimoMesComDados(*c, kAno), 12);
        for (int m : {1, 3, 12}) {
            const F f = F::calcular(*c, kAno, m);
            QCOMPARE(f.ativosFinanceiros, 5000.0);
        }
        // The wallet item moves no cash: months 2 and 1 enter the average with 0.
        const F f = F::calcular(*c, kAno, 3);
        QCOMPARE(f.cashflowMes, 700.0);
        // Unlike the empty months in cashTrendSkipsEmptyMonthsButTheTableDoesNot(), January and
        // February have an item and therefore take part in the average.
        QVERIFY(near(f.mediaCashflow3m, 700.0 / 3));
    }

    void drilldownItems()
    {
        ClienteYearBuilder b(kAno);
        b.item(4, T::fse, 100, QStringLiteral("Contabilidade"))
            .item(4, T::receita, 2000, QStringLiteral("Avença"))
            .item(4, T::fse, 50, QStringLiteral("Limpeza"))
            .item(5, T::fse, 70, QStringLiteral("Outro mês"));
        const ClientePtr c = b.build();
        auto descricoes = [](const std::vector<PressupostoItem> &items) {
            QStringList out;
            for (const PressupostoItem &it : items)
                out << it.descricao();
            return out;
        };
        // With no type given, the month's items come back in the order they were entered; a type
        // filters them and keeps that order.
        QCOMPARE(descricoes(F::_itensDrilldown(*c, kAno, 4, std::nullopt)),
                 (QStringList{"Contabilidade", "Avença", "Limpeza"}));
        QCOMPARE(descricoes(F::_itensDrilldown(*c, kAno, 4, T::fse)), (QStringList{"Contabilidade", "Limpeza"}));
        QVERIFY(F::_itensDrilldown(*c, kAno, 4, T::ativo).empty());
        QVERIFY(F::_itensDrilldown(*c, kAno, 6, std::nullopt).empty());
        QVERIFY(F::_itensDrilldown(*c, kAno + 1, 4, std::nullopt).empty());
        // The lookups of an absent month and an absent year above must not have inserted either of
        // them.
        QVERIFY(!c->pressupostosPorAnoMes().at(kAno).contains(6));
        QVERIFY(!c->pressupostosPorAnoMes().contains(kAno + 1));
    }

    void readingCreatesNothing()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 9, 2, 10));
        ClienteYearBuilder b(kAno);
        b.item(1, T::receita, 1000).item(3, T::fse, 200).funcionario(QStringLiteral("f1"), 900, 0, kAno, 2);
        const ClientePtr c = b.build();
        // A copy of the whole map, taken before the calls, so that a month or item added by
        // reading shows up in the comparison.
        const PressupostosPorAnoMes before = c->pressupostosPorAnoMes();
        const std::vector<int> staffYears = c->pessoalPorAno().keys();
        // The years on either side have no data, so each read there meets missing keys, as do most
        // months of the year itself.
        for (int ano : {kAno - 1, kAno, kAno + 1}) {
            for (int m = 1; m <= 12; ++m) {
                // The results are dropped: what matters is only what the calls leave behind in the
                // client.
                F::calcular(*c, ano, m);
                F::_itensDrilldown(*c, ano, m, std::nullopt);
                RelatorioDigitalTexto::_buildReportText(*c, ano, m, AppLang::pt, Timestamp::now(), Timestamp::now());
            }
            F::_acumuladosMesAMes(*c, ano);
        }
        QVERIFY(c->pressupostosPorAnoMes() == before);
        // Spells out the months as well: February has staff but no items, and it must not appear.
        QCOMPARE(c->pressupostosPorAnoMes().at(kAno).keys(), (std::vector<int>{1, 3}));
        QCOMPARE(c->pessoalPorAno().keys(), staffYears);
    }
};

// Needs no display, since these figures are calculated without widgets.
FOLVARIN_QTEST_GUILESS_MAIN(tst_relatorio_digital_figures, TestRelatorioDigitalFigures)

} // namespace tst_relatorio_digital_figures
#include "tst_relatorio_digital_figures.moc"
