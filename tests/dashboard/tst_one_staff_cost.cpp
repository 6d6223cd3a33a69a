/*
 * Computes one client's payroll and cash through the figure classes of several pages and requires
 * the same amounts from each. For cash the reference is the cash flow statement; for payroll it is
 * the employee's own monthly cost or the shared _pessoalMensal and _pessoalYTD. Month figures are
 * matched with month figures and year-to-date figures with accumulated ones, and the sign is
 * turned where the statement books payments as negative amounts. The last test is separate and
 * covers the colours given to a year without any spread.
 */
#include "dashboard/dashboard_figures.h"
#include "dashboard/home_figures.h"
#include "model/aggregations.h"
#include "planning/dr_natureza.h"
#include "planning/fluxo_caixa.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_figures.h"
#include "planning/visao_geral_figures.h"

#include "model_fixtures.h"
#include "test_main.h"

#include <QtTest>

#include <cmath>

namespace tst_one_staff_cost {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;

// Staff, a budget and the wallet's automatic item in every month: the types both cash figures
// count, so they must agree month by month.
ClientePtr cashYear()
{
    using T = PressupostoTipo;
    ClienteYearBuilder b(kAno, QStringLiteral("a"), QStringLiteral("Alfa Lda"));
    for (int m = 1; m <= 12; ++m) {
        // Supplier payments rise with the month, from 1210 in January to 1320 in December, so a
        // figure taken from a neighbouring month does not pass unnoticed.
        b.item(m, T::receita, 5800)
            .item(m, T::fse, 600)
            .item(m, T::recebimentoClientes, 5800)
            .item(m, T::pagamentoFornecedores, 1200 + 10 * m)
            .item(m, T::pagamentoOutros, 300);
    }
    // One-off entries in January, February and July shift the accumulated cash from their month
    // on, in both directions.
    b.item(1, T::recebimentoOutros, 250)
        .item(2, T::ativo, 3000)
        .item(2, T::financiamentoEntrada, 5000)
        .item(7, T::financiamentoSaida, 800);
    // The first employee started in March of the year before and is paid from January; the second
    // starts in October, so payroll changes within the year.
    b.funcionario(QStringLiteral("f1"), 1200, 150, kAno - 1, 3);
    b.funcionario(QStringLiteral("f2"), 1000, 120, kAno, 10);
    ClientePtr c = b.build();
    PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*c, kAno, 12500);
    return c;
}

// One employee hired in October, nothing else.
ClientePtr octoberHire()
{
    // With no revenue or other cost, payroll is the one amount in play, and the home page's result
    // must be exactly its negative.
    return ClienteYearBuilder(kAno, QStringLiteral("o"), QStringLiteral("Outubro Lda"))
        .funcionario(QStringLiteral("f"), 1400, 160, kAno, 10)
        .build();
}

} // namespace

// One staff cost and one cash flow on every page.
class TestOneStaffCost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dashboardCashToDateEqualsTheCashFlowStatement()
    {
        ClientePtr c = cashYear();
        const std::vector<ClientePtr> cs{c};
        const DashboardFigures f(cs, AppLang::pt);
        // One call for December carries the months of the whole year, so inside the loop its
        // series are read at m - 1, while the _agg functions are asked again for each month.
        const DashboardSnapshot s = f.compute(kAno, 12);
        for (int m = 1; m <= 12; ++m) {
            const FluxoCaixa fc = FluxoCaixa::calcular(*c, kAno, m);
            QCOMPARE(f._aggYtd(kAno, m).cashflow, fc.caixaFinal);
            QCOMPARE(s.ytd[std::size_t(m - 1)].cashflow, fc.caixaFinal);
            QCOMPARE(s.serieCaixaAcumulada[m - 1], fc.caixaFinal);
            // The month's cash is matched with the month's change, not with the closing cash,
            // which also carries the months before it.
            QCOMPARE(f._aggMes(kAno, m).cashflow, fc.mes.variacaoCaixa);
            // The statement holds payments as negative amounts and the dashboard holds payroll as
            // a positive cost, hence the minus.
            QCOMPARE(f._aggMes(kAno, m).pessoal, -fc.mes.pagamentosPessoal);
            QCOMPARE(f._aggYtdCliente(*c, kAno, m).cashflow, fc.caixaFinal);
        }
        // The card's "Caixa YTD" is the statement's closing cash, payroll included.
        QCOMPARE(f.compute(kAno, 6).ytdAgg.cashflow, _cashAtEnd(*c, kAno, 6));
    }

    void aSteadyYearMatchesTheStatementsFigure()
    {
        // 5 800 € a month in and a year's payroll out: the cash of the year is what is left.
        using T = PressupostoTipo;
        ClienteYearBuilder b(kAno, QStringLiteral("s"), QStringLiteral("Estável Lda"));
        for (int m = 1; m <= 12; ++m)
            b.item(m, T::recebimentoClientes, 5800);
        b.funcionario(QStringLiteral("f1"), 2300, 150, kAno, 1);
        ClientePtr c = b.build();
        const std::vector<ClientePtr> cs{c};
        const DashboardFigures f(cs, AppLang::pt);
        const double payroll = _pessoalYTD(*c, kAno, 12);
        // A payroll of zero would satisfy the next comparisons even if the dashboard left staff
        // out of its cash.
        QVERIFY(payroll > 0);
        // 12 months of 5800 make 69600.
        QCOMPARE(f.compute(kAno, 12).ytdAgg.cashflow, 69600.0 - payroll);
        QCOMPARE(f.compute(kAno, 12).ytdAgg.cashflow, FluxoCaixa::calcular(*c, kAno, 12).caixaFinal);
    }

    // One row per month, so a failure names the month in which a page charged the employee too
    // early or not at all.
    void anOctoberHireCostsNothingBeforeOctober_data()
    {
        QTest::addColumn<int>("mes");
        for (int m = 1; m <= 12; ++m)
            QTest::newRow(qPrintable(QStringLiteral("month %1").arg(m))) << m;
    }
    void anOctoberHireCostsNothingBeforeOctober()
    {
        QFETCH(int, mes);
        ClientePtr c = octoberHire();
        const FuncionarioPtr f = c->pessoalPorAno().at(kAno).front();
        // September expects 0.0 and October the full monthly cost; the start month is charged
        // whole.
        const double expected = mes >= 10 ? f->custoTotalMensal(YearMonth(kAno, mes)) : 0.0;
        const std::vector<ClientePtr> cs{c};

        // Dashboard: the month, the series and the top five's year to date.
        const DashboardFigures dash(cs, AppLang::pt);
        QCOMPARE(dash._aggMes(kAno, mes).pessoal, expected);
        QCOMPARE(dash.compute(kAno, mes).payroll, expected);
        // Asks for December and reads the earlier month from the series, so the months before the
        // hire have to be zero there too.
        QCOMPARE(dash.compute(kAno, 12).seriePessoal[mes - 1], expected);
        QCOMPARE(dash._aggYtdCliente(*c, kAno, mes).pessoal, _pessoalYTD(*c, kAno, mes));
        // Home: the month's cost and its result.
        QCOMPARE(HomeFigures::_totaisMes(cs, kAno, mes).custo, expected);
        QCOMPARE(HomeFigures::compute(cs, mes, kAno).mesTotais.custo, expected);
        // Before October the expected value is -0.0, which compares equal to 0.0.
        QCOMPARE(HomeFigures::_serieResultadoAno(cs, kAno)[mes - 1], -expected);
        // The planning pages.
        QCOMPARE(DRNatureza::calcular(*c, kAno, mes).mes.pessoal, expected);
        QCOMPARE(FluxoCaixa::calcular(*c, kAno, mes).mes.pagamentosPessoal, -expected);
        QCOMPARE(PressupostosFigures::compute(*c, kAno, mes).pessoalMes, expected);
        QCOMPARE(VisaoGeralFigures::calcular(*c, kAno, mes, 50, 0).pessoal, _pessoalYTD(*c, kAno, mes));
    }

    void anEmployeeTwiceInTheListCountsOnce()
    {
        ClientePtr c = octoberHire();
        auto &lista = c->pessoalPorAno().at(kAno);
        // Copies the whole record, id included, so the list holds the same employee twice with
        // different prices.
        auto twin = std::make_shared<Funcionario>(*lista.front());
        twin->precoBase = 9999; // the first record wins, as in the statements
        lista.push_back(twin);
        const std::vector<ClientePtr> cs{c};
        const DashboardFigures dash(cs, AppLang::pt);
        // November is a month in which both records have started. Before October both would cost
        // nothing and a double count would stay hidden.
        QCOMPARE(dash._aggMes(kAno, 11).pessoal, _pessoalMensal(*c, YearMonth(kAno, 11)));
        QCOMPARE(dash.compute(kAno, 11).payroll, _pessoalMensal(*c, YearMonth(kAno, 11)));
        QCOMPARE(HomeFigures::_totaisMes(cs, kAno, 11).custo, _pessoalMensal(*c, YearMonth(kAno, 11)));
    }

    void aFlatYearPaintsEveryCellInTheMiddleColour()
    {
        const QList<double> flat(12, 2500.0);
        // Equal values leave no distance between lowest and highest to place a figure on, so the
        // scale carries a flag for this case.
        const auto scale = DashboardFigures::heatScale(flat);
        QVERIFY(scale.flat);
        const QColor mid = DashboardFigures::colorFor(2500, scale, true);
        // Halfway between red (#FF5252) and green (#4CAF50).
        QVERIFY(std::abs(mid.redF() - (0xFF + 0x4C) / 2.0 / 255.0) < 1e-3);
        // The halves need not be whole: (82 + 175) / 2 is 128.5. A channel rounded to one of 255
        // steps would miss by about 0.002, which is more than the tolerance of 0.001.
        QVERIFY(std::abs(mid.greenF() - (0x52 + 0xAF) / 2.0 / 255.0) < 1e-3);
        QVERIFY(std::abs(mid.blueF() - (0x52 + 0x50) / 2.0 / 255.0) < 1e-3);
        // On a flat scale the colour depends neither on the value, even one far outside the year's
        // figures, nor on the last argument.
        for (double v : {2500.0, 0.0, -1e6})
            QCOMPARE(DashboardFigures::colorFor(v, scale, false).rgb(), mid.rgb());
        // A year with no figures at all is flat too.
        QVERIFY(DashboardFigures::heatScale(QList<double>(12, 0.0)).flat);
        // Any spread keeps the red-to-green scale.
        QList<double> spread = flat;
        // One lower month opens the range 2000 to 2500, whose ends must come out as the pure red
        // and the pure green.
        spread[3] = 2000;
        const auto s2 = DashboardFigures::heatScale(spread);
        QVERIFY(!s2.flat);
        QCOMPARE(DashboardFigures::colorFor(2000, s2, true).rgb(), QColor(0xFF, 0x52, 0x52).rgb());
        QCOMPARE(DashboardFigures::colorFor(2500, s2, true).rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
    }
};

FOLVARIN_QTEST_MAIN(tst_one_staff_cost, TestOneStaffCost)

} // namespace tst_one_staff_cost
#include "tst_one_staff_cost.moc"
