/*
 * Checks the dashboard's calculations and its text formatting against hand-computed numbers,
 * mostly on a small fixture of three clients. Each test builds its clients, wraps them in a
 * DashboardFigures with a language and an optional client filter, and then reads either the single
 * rules such as _aggMes and _aggYtd or the one-pass snapshot from compute. Payroll is not written
 * as a literal: helper functions ask the fixture's own employees for it, so expected totals
 * combine fixed item amounts with that cost. The main function at the end runs the test classes
 * one after another and merges their results into one exit status.
 */
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_texts.h"

#include "dashboard_fixture.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QTest>

namespace tst_dashboard_figures {

using namespace folvarin;

namespace {

// The cost helper looks this year up with at(), so each client passed to it needs a staff entry
// for it.
const int kAno = 2026;

// A client's employee in one month: nothing before the hire month.
double cost(const std::vector<ClientePtr> &cs, int client, int mes)
{
    // Takes only the first employee of the year, so the client must have at least one. A second
    // employee added to the fixture would not be counted, and the payroll expectations would then
    // fall short.
    const FuncionarioPtr &f = cs[std::size_t(client)]->pessoalPorAno().at(kAno).front();
    const YearMonth ym(kAno, mes);
    return f->startedBy(ym) ? f->custoTotalMensal(ym) : 0.0;
}

// The three employees of the fixture in one month (Gama's joins in October).
double staffCost(const std::vector<ClientePtr> &cs, int mes)
{
    return cost(cs, 0, mes) + cost(cs, 1, mes) + cost(cs, 2, mes);
}

// Adds month by month instead of multiplying one month, because payroll rises when the October
// hire starts. With mes 0 the loop does not run and the result is 0.
double staffToDate(const std::vector<ClientePtr> &cs, int mes)
{
    double total = 0;
    for (int i = 1; i <= mes; ++i)
        total += staffCost(cs, i);
    return total;
}

} // namespace

// Month, year-to-date and series figures over the selected clients.
class TestDashboardTotals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monthAggregates()
    {
        const auto cs = test::dashboardFixture();
        const DashboardFigures f(cs, AppLang::pt);
        const AggMes jan = f._aggMes(kAno, 1);
        // The January amounts are fixture literals. Payroll is the exception, taken from the
        // employees themselves.
        QCOMPARE(jan.receita, 10000.0);
        QCOMPARE(jan.cmvmc, 2000.0);
        QCOMPARE(jan.fse, 800.0);
        QCOMPARE(jan.pessoal, staffCost(cs, 1));
        // Confirms that the third client adds nothing in January, so staffCost for this month is
        // really the cost of two employees.
        QCOMPARE(cost(cs, 2, 1), 0.0);
        // The wallet's automatic item (7000 in every month) is not cash; the staff is paid.
        QCOMPARE(jan.cashflow, 8000.0 - 2500.0 - staffCost(cs, 1));

        const AggMes mar = f._aggMes(kAno, 3);
        QCOMPARE(mar.receita, 16000.0);
        QCOMPARE(mar.fse, 1500.0);
        QCOMPARE(mar.depreciacao, 250.0);
        QCOMPARE(mar.outrosProveitos, 300.0);
        QCOMPARE(mar.outrosGastos, 100.0);
        // As the cash-flow statement has it: receipts and other receipts in; payments, repaid
        // financing and the staff out. Supplier debt and the user's own financial asset move no cash.
        QCOMPARE(mar.cashflow, (10500.0 + 50 + 4000) - (7000.0 + 400 + 500) - staffCost(cs, 3));
        // Operating result before depreciation: 16300 of income less 1600 of costs leaves 14700,
        // from which payroll still goes off. The 250 of depreciation is subtracted only in lucro.
        QCOMPARE(mar.ebitda(), 16000.0 + 300 - (1500 + 100 + staffCost(cs, 3)));
        QCOMPARE(mar.lucro(), mar.ebitda() - 250);

        // A month with no items still carries the staff of the year, the October hire included.
        const AggMes dec = f._aggMes(kAno, 12);
        // Payroll comes from the staff records and not from budget items, so a month without items
        // has zero revenue but still a negative cash flow equal to the staff cost.
        QCOMPARE(dec.receita, 0.0);
        QVERIFY(cost(cs, 2, 12) > 0);
        QCOMPARE(dec.pessoal, staffCost(cs, 12));
        QCOMPARE(dec.cashflow, -staffCost(cs, 12));
    }

    void yearToDate()
    {
        const auto cs = test::dashboardFixture();
        const DashboardFigures f(cs, AppLang::pt);
        const AggMes ytd = f._aggYtd(kAno, 3);
        // Sum of the three months: 10000 + 12000 + 16000.
        QCOMPARE(ytd.receita, 38000.0);
        // The item part per month is 8000 - 2500 = 5500 for January, 13000 for February and 14550
        // - 7900 = 6650 for March, 25150 together. The payroll of the same three months then comes
        // off.
        QCOMPARE(ytd.cashflow, 5500.0 + 13000.0 + 6650.0 - staffToDate(cs, 3));
        QCOMPARE(ytd.pessoal, staffCost(cs, 1) + staffCost(cs, 2) + staffCost(cs, 3));
        // Month 0 means an empty range and gives a default aggregate, not an error.
        QCOMPARE(f._aggYtd(kAno, 0), AggMes{});
    }

    void filterSelectsOneClient()
    {
        const auto cs = test::dashboardFixture();
        // The filter is matched against the client's id. "b" picks the client at index 1, which is
        // why the staff figures below use cost(cs, 1, 3).
        const DashboardFigures f(cs, AppLang::pt, QStringLiteral("b"));
        const AggMes mar = f._aggMes(kAno, 3);
        QCOMPARE(mar.receita, 5000.0);
        QCOMPARE(mar.cashflow, -3000.0 - cost(cs, 1, 3));
        QCOMPARE(mar.pessoal, cost(cs, 1, 3));
        QCOMPARE(int(f._pessoalSelecionado(kAno).size()), 1);
        // A filter that matches nobody.
        const DashboardFigures none(cs, AppLang::pt, QStringLiteral("zz"));
        // An unknown id yields zero totals and empty item lists, so callers need no separate check
        // for a filter that no longer matches a client.
        QCOMPARE(none._aggYtd(kAno, 12), AggMes{});
        QVERIFY(none._itensMes(kAno, 3).empty());
    }

    void readingCreatesNothing()
    {
        const auto cs = test::dashboardFixture();
        const DashboardFigures f(cs, AppLang::pt);
        // The results are thrown away on purpose: only side effects matter here. The per-year
        // containers insert an entry when read through operator[], so a careless lookup of 2030
        // would leave an empty year behind in the client's data.
        f.compute(2030, 5);
        f._aggYtd(2030, 12);
        f._top5Clientes(2030, 12, 0);
        QVERIFY(!cs[1]->pressupostosPorAnoMes().contains(2030));
        // The year exists for this client but January does not, so this covers the inner month
        // level as well as the outer year level.
        QVERIFY(!cs[1]->pressupostosPorAnoMes().at(kAno).contains(1));
        QVERIFY(!cs[2]->pressupostosPorAnoMes().contains(kAno));
    }

    void yearsFromYearsAndStaffOnly()
    {
        auto cs = test::dashboardFixture();
        // Indexing creates an empty entry under each key. The staff year 2023 is then offered
        // although it holds no employees, while the budget year 2019 and the wallet year 2031 are
        // not.
        cs[2]->pessoalPorAno()[2023];
        cs[2]->pressupostosPorAnoMes()[2019];
        cs[2]->carteiraPorAno()[2031];
        // The years were added to another client than the one selected here, so the expected 2023
        // also shows that the filter does not narrow the year list. The list comes back in
        // ascending order.
        const DashboardFigures f(cs, AppLang::pt, QStringLiteral("a"));
        QCOMPARE(f._anosDisponiveis(), (std::vector<int>{2023, 2025, 2026}));
        QVERIFY(DashboardFigures({}, AppLang::pt)._anosDisponiveis().empty());
    }

    void redrawFigures()
    {
        const auto cs = test::dashboardFixture();
        const DashboardFigures f(cs, AppLang::en);
        const DashboardSnapshot s = f.compute(kAno, 3);
        QCOMPARE(s.clientCount, 3);
        // Counts the year's employees, including the one who starts in October. The payroll on the
        // next line covers only those who have started by March.
        QCOMPARE(s.staffCount, 3);
        QCOMPARE(s.payroll, staffCost(cs, 3));
        QCOMPARE(s.employeeRevenue, 4000.0);
        QVERIFY(s.anterior.has_value());
        QCOMPARE(s.anterior->receita, 12000.0);
        // Margin is a percentage of the month's revenue, which is 16000 in March.
        QCOMPARE(s.margem, s.mesAgg.ebitda() / 16000.0 * 100);
        // Total cost includes depreciation: 1500 of external services, payroll, 100 of other costs
        // and 250 of depreciation. The last two share segment 3, hence 350 below.
        QCOMPARE(s.monthTotalCost, 1500.0 + staffCost(cs, 3) + 100 + 250);
        QCOMPARE(s.costSegments[0], 0.0);
        QCOMPARE(s.costSegments[1], 1500.0);
        QCOMPARE(s.costSegments[3], 350.0);
        QCOMPARE(s.serieReceita, (QList<double>{10000, 12000, 16000, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // The cumulative cash series is a running sum, so entry i equals the year-to-date cash
        // flow of month i + 1. After March no items add cash and only payroll keeps pulling it
        // down, so the last entry has the same 25150 less twelve months of staff.
        QCOMPARE(s.serieCaixaAcumulada.first(), 5500.0 - staffToDate(cs, 1));
        QCOMPARE(s.serieCaixaAcumulada.at(2), 25150.0 - staffToDate(cs, 3));
        QCOMPARE(s.serieCaixaAcumulada.last(), 25150.0 - staffToDate(cs, 12));
        QCOMPARE(s.pipeline, (QList<int>{3, 3, 3, 2, 2}));
        // January has no earlier month within the year, so the previous-month figures are absent
        // instead of zero.
        QVERIFY(!f.compute(kAno, 1).anterior.has_value());
    }

    // The one-pass figures add in the same order as the single rules, so they agree exactly.
    void onePassMatchesRules_data()
    {
        // Column names and types must match the QFETCH calls in the test function, because Qt
        // looks the values up by name at run time.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("mes");
        // Four filters times five months give 20 rows, among them the first and last month and a
        // filter that matches no client.
        for (const char *filter : {"__ALL__", "a", "b", "nobody"}) {
            for (int mes : {1, 2, 3, 7, 12})
                QTest::addRow("%s-%d", filter, mes) << QString::fromLatin1(filter) << mes;
        }
    }
    void onePassMatchesRules()
    {
        QFETCH(QString, filter);
        QFETCH(int, mes);
        auto cs = test::dashboardFixture();
        // A fourth client from another builder widens the comparison beyond the dashboard fixture.
        cs.push_back(test::ClienteYearBuilder::sample(kAno));
        const DashboardFigures f(cs, AppLang::pt, filter);
        const DashboardSnapshot s = f.compute(kAno, mes);
        for (int i = 1; i <= 12; ++i) {
            // Arrays in the snapshot count from 0 while months count from 1, so January sits at
            // index 0.
            QVERIFY(s.meses[std::size_t(i - 1)] == f._aggMes(kAno, i));
            QVERIFY(s.ytd[std::size_t(i - 1)] == f._aggYtd(kAno, i));
        }
        QVERIFY(s.mesAgg == f._aggMes(kAno, mes));
        QVERIFY(s.ytdAgg == f._aggYtd(kAno, mes));
        // Metric 0 ranks by revenue, 1 by EBITDA and 2 by cash flow, and the same number indexes
        // the snapshot's array of rankings.
        for (int metric = 0; metric < 3; ++metric)
            QCOMPARE(s.top5[std::size_t(metric)], f._top5Clientes(kAno, mes, metric));
        QCOMPARE(s.wallet, f._walletAgg(kAno));
        // The rule gets the month's cash, year-to-date cash, margin, payroll and revenue from the
        // snapshot. The burn is not an argument here, so it works that out itself from the year
        // and month.
        QCOMPARE(s.alerts, f._alerts(kAno, mes, s.mesAgg.cashflow, s.ytdAgg.cashflow, s.margem, s.mesAgg.pessoal,
                                     s.mesAgg.receita));
        const auto staff = f._pessoalSelecionado(kAno);
        double revenue = 0;
        for (const auto &p : staff) {
            // An employee not yet hired brings in no revenue for the month but still counts in
            // staffCount below, which takes the whole year's list.
            if (p->startedBy(YearMonth(kAno, mes)))
                revenue += p->faturacao(YearMonth(kAno, mes));
        }
        QCOMPARE(s.employeeRevenue, revenue);
        QCOMPARE(s.staffCount, int(staff.size()));
    }
};

// Financial assets move no cash, the wallet's automatic item or one the user typed, as in the
// cash-flow statement.
class TestDashboardWalletItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void financialAssetsAreNotCash()
    {
        using T = PressupostoTipo;
        test::ClienteYearBuilder b(kAno);
        b.item(1, T::recebimentoClientes, 500)
            .item(1, T::ativoFinanceiro, 10000, QStringLiteral("Carteira digital (valor atual)"),
                  QStringLiteral("_AUTO_CARTEIRA_VALOR"))
            .item(1, T::ativoFinanceiro, 200, QStringLiteral("Obrigações"));
        // The two financial assets add up to 10200, yet only the customer receipt of 500 may reach
        // the cash flow, whether through the single-month rule, the per-client rule or the
        // snapshot.
        const std::vector<ClientePtr> cs{b.build()};
        const DashboardFigures f(cs, AppLang::pt);
        QCOMPARE(f._aggMes(kAno, 1).cashflow, 500.0);
        QCOMPARE(f._aggYtdCliente(*cs[0], kAno, 1).cashflow, 500.0);
        QCOMPARE(f.compute(kAno, 1).mesAgg.cashflow, 500.0);
        test::ClienteYearBuilder other(kAno);
        // The same marker in lower case and without a description: the item still moves no cash.
        other.item(1, T::ativoFinanceiro, 50, {}, QStringLiteral("_auto_carteira_valor"));
        const std::vector<ClientePtr> cs2{other.build()};
        QCOMPARE(DashboardFigures(cs2, AppLang::pt)._aggMes(kAno, 1).cashflow, 0.0);
    }
};

// Tests the warnings in two ways: alertsFrom is fed plain numbers to pin its thresholds, and
// compute is run on whole clients to check that the right numbers reach it.
class TestDashboardAlerts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void levels_data()
    {
        QTest::addColumn<double>("burn");
        QTest::addColumn<double>("cashMes");
        QTest::addColumn<double>("cashYtd");
        QTest::addColumn<double>("margem");
        QTest::addColumn<double>("pessoal");
        QTest::addColumn<double>("receita");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("levels");

        // When nothing triggers, the result is one reassuring entry of level 0 and not an empty
        // list, so a caller can show the first entry without a check.
        const QStringList none{QStringLiteral("No critical alerts")};
        QTest::newRow("all quiet") << 100.0 << 100.0 << 1000.0 << 20.0 << 100.0 << 1000.0 << none << QList<int>{0};
        // Margins of 4 and 8 percent give levels 2 and 1. Exactly 10 percent gives no warning, so
        // the upper limit belongs to the quiet side.
        QTest::newRow("margin 4") << 0.0 << 0.0 << 0.0 << 4.0 << 0.0 << 1000.0
                                  << QStringList{QStringLiteral("Low EBITDA margin")} << QList<int>{2};
        QTest::newRow("margin 8") << 0.0 << 0.0 << 0.0 << 8.0 << 0.0 << 1000.0
                                  << QStringList{QStringLiteral("EBITDA margin needs improvement")} << QList<int>{1};
        QTest::newRow("margin 10") << 0.0 << 0.0 << 0.0 << 10.0 << 0.0 << 1000.0 << none << QList<int>{0};
        // With zero revenue neither percentage has a meaning, so the margin and payroll warnings
        // are both skipped even though 5000 of payroll was paid.
        QTest::newRow("no revenue, costs") << 0.0 << 0.0 << 0.0 << 0.0 << 5000.0 << 0.0 << none << QList<int>{0};
        // Payroll is weighed against revenue: 400 / 1000 is exactly 40 percent and stays at level
        // 1, 40.5 percent moves to level 2, and exactly 30 percent is still quiet.
        QTest::newRow("payroll 40") << 0.0 << 0.0 << 0.0 << 50.0 << 400.0 << 1000.0
                                    << QStringList{QStringLiteral("Payroll weight above ideal")} << QList<int>{1};
        QTest::newRow("payroll 40.5") << 0.0 << 0.0 << 0.0 << 50.0 << 405.0 << 1000.0
                                      << QStringList{QStringLiteral("High payroll weight")} << QList<int>{2};
        QTest::newRow("payroll 30") << 0.0 << 0.0 << 0.0 << 50.0 << 300.0 << 1000.0 << none << QList<int>{0};
        QTest::newRow("negative cash") << 0.0 << -1.0 << 0.0 << 0.0 << 0.0 << 0.0
                                       << QStringList{QStringLiteral("Negative cashflow")} << QList<int>{1};
        // Runway is the year-to-date cash divided by the size of the monthly burn: 2500 / 1000 =
        // 2.5 months gives level 2, 4 months gives level 1 and 6 months gives nothing.
        QTest::newRow("runway 2.5") << -1000.0 << 0.0 << 2500.0 << 0.0 << 0.0 << 0.0
                                    << QStringList{QStringLiteral("Short runway")} << QList<int>{2};
        QTest::newRow("runway 4") << -1000.0 << 0.0 << 4000.0 << 0.0 << 0.0 << 0.0
                                  << QStringList{QStringLiteral("Runway to monitor")} << QList<int>{1};
        QTest::newRow("runway 6") << -1000.0 << 0.0 << 6000.0 << 0.0 << 0.0 << 0.0 << none << QList<int>{0};
        // Without positive year-to-date cash there is nothing to divide, so no runway warning
        // appears however large the burn is.
        QTest::newRow("burn but no cash") << -5000.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << none << QList<int>{0};
        // Warnings can pile up, and their order is fixed: margin, payroll weight, cash flow, then
        // runway. Here payroll is 90 percent of revenue and the runway is 1000 / 1000 = 1 month.
        QTest::newRow("everything") << -1000.0 << -10.0 << 1000.0 << 1.0 << 900.0 << 1000.0
                                    << QStringList{QStringLiteral("Low EBITDA margin"),
                                                   QStringLiteral("High payroll weight"),
                                                   QStringLiteral("Negative cashflow"), QStringLiteral("Short runway")}
                                    << QList<int>{2, 2, 1, 2};
    }
    void levels()
    {
        QFETCH(double, burn);
        QFETCH(double, cashMes);
        QFETCH(double, cashYtd);
        QFETCH(double, margem);
        QFETCH(double, pessoal);
        QFETCH(double, receita);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, levels);
        const auto alerts = DashboardFigures::alertsFrom(AppLang::en, burn, cashMes, cashYtd, margem, pessoal, receita);
        // Titles and levels are gathered into two parallel lists so that number, order and
        // severity of the alerts are all compared.
        QStringList gotTitles;
        QList<int> gotLevels;
        for (const auto &a : alerts) {
            gotTitles << a.title;
            gotLevels << a.level;
        }
        QCOMPARE(gotTitles, titles);
        QCOMPARE(gotLevels, levels);
    }

    void runwayTexts()
    {
        // The number in the text is 2500 / 1000 with one decimal, and it uses a point in
        // Portuguese too.
        const auto pt = DashboardFigures::alertsFrom(AppLang::pt, -1000, 0, 2500, 0, 0, 0);
        QCOMPARE(pt.first().title, QStringLiteral("Runway curto"));
        QCOMPARE(pt.first().detail, QStringLiteral("Estimativa: ~2.5 meses. Prioridade: tesouraria."));
        const auto en = DashboardFigures::alertsFrom(AppLang::en, -1000, 0, 4000, 0, 0, 0);
        QCOMPARE(en.first().detail, QStringLiteral("Estimate: ~4.0 months. Build a cash plan."));
        const auto quiet = DashboardFigures::alertsFrom(AppLang::pt, 0, 0, 0, 0, 0, 0);
        QCOMPARE(quiet.first().title, QStringLiteral("Sem alertas críticos"));
        QCOMPARE(quiet.first().detail, QStringLiteral("Os principais sinais estão estáveis para o mês selecionado."));
    }

    // The burn is the mean cash flow of the selected month and up to two before it.
    void burnWindow_data()
    {
        QTest::addColumn<int>("mes");
        QTest::addColumn<bool>("runway");
        // Month cash flows: Jan +23000, Feb -500, Mar -100, Apr -4000, May -4000.
        QTest::newRow("month 1 alone (positive)") << 1 << false;
        // (23000 - 500) / 2 = 11250 is positive, so February's own loss is not treated as a burn.
        QTest::newRow("month 2: mean of 1 and 2 (positive)") << 2 << false;
        QTest::newRow("month 3: mean of 1..3 (positive)") << 3 << false;
        // This window no longer contains January's large surplus, so the mean turns negative.
        QTest::newRow("month 5: mean of 3..5") << 5 << true;
    }
    void burnWindow()
    {
        QFETCH(int, mes);
        QFETCH(bool, runway);
        using T = PressupostoTipo;
        test::ClienteYearBuilder b(kAno);
        // January nets 30000 - 27000 = 3000 here and reaches 23000 with the financing added below.
        // May's extra 20000 in and out cancel, leaving -4000.
        b.item(1, T::recebimentoClientes, 30000)
            .item(1, T::pagamentoOutros, 27000)
            .item(2, T::pagamentoOutros, 500)
            .item(3, T::pagamentoOutros, 100)
            .item(4, T::pagamentoOutros, 4000)
            .item(5, T::pagamentoOutros, 4000)
            .item(5, T::recebimentoOutros, 20000)
            .item(5, T::pagamentoOutros, 20000);
        // Year to date must stay positive for a runway: add cash in January.
        b.item(1, T::financiamentoEntrada, 20000);
        const std::vector<ClientePtr> cs{b.build()};
        const DashboardFigures f(cs, AppLang::en);
        const DashboardSnapshot s = f.compute(kAno, mes);
        // The two runway titles are worded differently in English, so both forms are accepted. A
        // plain negative cash flow warning, which February and March also raise, must not count.
        bool hasRunway = false;
        for (const auto &a : s.alerts)
            hasRunway |= a.title.startsWith(QStringLiteral("Runway")) || a.title == QStringLiteral("Short runway");
        QCOMPARE(hasRunway, runway);
        if (mes == 5) {
            // burn = (-100 - 4000 - 4000) / 3 = -2700; ytd = 23000 - 500 - 100 - 4000 - 4000 = 14400
            QCOMPARE(s.ytdAgg.cashflow, 14400.0);
            // The runway warning comes last in the list. 14400 / 2700 gives 5.3 months; a burn
            // taken from May alone would give 3.6, so the text also proves the three-month window.
            QCOMPARE(s.alerts.last().detail,
                     QStringLiteral("Estimate: ~") + QString::number(14400.0 / 2700.0, 'f', 1)
                         + QStringLiteral(" months. Build a cash plan."));
        }
    }

    void fixtureMonths()
    {
        const auto cs = test::dashboardFixture();
        // March: payroll at about 39% of revenue.
        QCOMPARE(DashboardFigures(cs, AppLang::pt).compute(kAno, 3).alerts,
                 (QList<DashboardAlert>{{QStringLiteral("Peso do pessoal acima do ideal"),
                                         QStringLiteral("Pessoal > 30% da receita. Monitorizar e otimizar."), 1}}));
        // April: no revenue, but the staff is paid: a negative month.
        QCOMPARE(DashboardFigures(cs, AppLang::pt).compute(kAno, 4).alerts,
                 (QList<DashboardAlert>{{QStringLiteral("Cashflow negativo"),
                                         QStringLiteral("O mês fechou com cashflow negativo. Reforçar cobranças e "
                                                        "rever pagamentos."),
                                         1}}));
        // Beta alone in March: payroll above 40% and a negative month.
        const auto beta = DashboardFigures(cs, AppLang::en, QStringLiteral("b")).compute(kAno, 3).alerts;
        // Exactly two warnings: with negative year-to-date cash there is no runway to estimate,
        // and revenue of 5000 still leaves a sufficient margin.
        QCOMPARE(beta.size(), 2);
        QCOMPARE(beta[0].title, QStringLiteral("High payroll weight"));
        QCOMPARE(beta[1].title, QStringLiteral("Negative cashflow"));
        // No clients at all.
        const auto empty = DashboardFigures({}, AppLang::en).compute(kAno, 6);
        // An empty client list goes through the full computation without dividing by zero and ends
        // with the level 0 entry.
        QCOMPARE(empty.alerts.size(), 1);
        QCOMPARE(empty.alerts.first().level, 0);
    }
};

// Tests the ranking of clients by year-to-date value, where size counts regardless of sign, and
// the bars drawn from it.
class TestDashboardTop5 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<int>("metric");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("revenue") << 0 << QStringList{QStringLiteral("Alfa Lda"), QStringLiteral("Beta SA"),
                                                    QStringLiteral("Gama Unip")};
        // Beta's EBITDA (about -5232) outweighs Gama's (about -4366): magnitude decides.
        QTest::newRow("ebitda") << 1 << QStringList{QStringLiteral("Alfa Lda"), QStringLiteral("Beta SA"),
                                                   QStringLiteral("Gama Unip")};
        QTest::newRow("cash") << 2 << QStringList{QStringLiteral("Alfa Lda"), QStringLiteral("Beta SA"),
                                                 QStringLiteral("Gama Unip")};
    }
    void order()
    {
        QFETCH(int, metric);
        QFETCH(QStringList, names);
        const auto cs = test::dashboardFixture();
        // The filter does not narrow the ranking.
        const DashboardFigures f(cs, AppLang::pt, QStringLiteral("c"));
        const auto top = f._top5Clientes(kAno, 3, metric);
        QStringList got;
        for (const auto &e : top)
            got << e.nome;
        QCOMPARE(got, names);
    }

    void values()
    {
        const auto cs = test::dashboardFixture();
        const DashboardFigures f(cs, AppLang::pt);
        const auto ebitda = f._top5Clientes(kAno, 3, 1);
        // Tripling January's cost relies on the employee costing the same in each of the first
        // three months.
        const double alfaStaff = 3 * cost(cs, 0, 1);
        // Alfa's revenue is the total of 38000 less Beta's 5000. The costs are 2000 of goods, 800
        // + 900 = 1700 of external services and 100 of other costs, plus payroll.
        QCOMPARE(ebitda[0].v, 33000.0 + 300 - (2000 + 1700 + 100 + alfaStaff));
        QCOMPARE(ebitda[1].v, 5000.0 - (1500 + 3 * cost(cs, 1, 1)));
        // A client whose value is zero keeps its row in the ranking instead of being dropped.
        QCOMPARE(ebitda[2].v, 0.0); // Gama's employee starts in October
        const auto cash = f._top5Clientes(kAno, 3, 2);
        // March is 9650 for Alfa because the joint 6650 includes Beta's -3000.
        QCOMPARE(cash[0].v, 5500.0 + 13000 + 9650 - alfaStaff);
        QCOMPARE(cash[1].v, -3000.0 - 3 * cost(cs, 1, 1));
        QCOMPARE(cash[2].v, 0.0);
        // With one client selected its value equals the dashboard's own year to date.
        const DashboardFigures onlyA(cs, AppLang::pt, QStringLiteral("a"));
        // The ranking and the dashboard totals must agree for a single client, otherwise the same
        // screen would show two different figures for it.
        QCOMPARE(ebitda[0].v, onlyA._aggYtd(kAno, 3).ebitda());
        QCOMPARE(cash[0].v, onlyA._aggYtd(kAno, 3).cashflow);
    }

    void keepsFiveLargest()
    {
        using T = PressupostoTipo;
        std::vector<ClientePtr> cs;
        // Sorted by magnitude these are 900, -700, 400, 300, 100, 50 and -20. The last two, K3 and
        // K5, fall outside the five, and the loss of 700 takes second place.
        const double v[] = {100, -700, 300, 50, 900, -20, 400};
        for (int i = 0; i < 7; ++i) {
            test::ClienteYearBuilder b(kAno, QStringLiteral("k%1").arg(i), QStringLiteral("K%1").arg(i));
            // The builder gets positive amounts, and the item type decides the direction: a
            // negative entry becomes a payment of its absolute value.
            b.item(1, v[i] >= 0 ? T::recebimentoClientes : T::pagamentoOutros, std::abs(v[i]));
            cs.push_back(b.build());
        }
        const auto top = DashboardFigures(cs, AppLang::pt)._top5Clientes(kAno, 1, 2);
        QCOMPARE(top.size(), 5);
        QStringList got;
        for (const auto &e : top)
            got << e.nome;
        QCOMPARE(got, (QStringList{"K4", "K1", "K6", "K2", "K0"}));
        QVERIFY(DashboardFigures({}, AppLang::pt)._top5Clientes(kAno, 12, 0).isEmpty());
    }

    void bars()
    {
        // Bar length is the absolute value over the largest absolute value in the rows, so -700
        // fills the bar and 500 gets 5/7 of it. The sign shows only in the colour, with zero
        // counted as positive.
        const QList<Top5Entry> rows{{QStringLiteral("x"), -700}, {QStringLiteral("y"), 500}};
        QCOMPARE(DashboardFigures::barFraction(-700, rows), 1.0);
        QCOMPARE(DashboardFigures::barFraction(500, rows), 500.0 / 700.0);
        QCOMPARE(DashboardFigures::barColor(-700), QColor(0xFF, 0x52, 0x52));
        QCOMPARE(DashboardFigures::barColor(0), QColor(0x4C, 0xAF, 0x50));
        // If the largest value is zero the fraction is 0, which avoids dividing zero by zero.
        const QList<Top5Entry> zeros{{QStringLiteral("z"), 0}};
        QCOMPARE(DashboardFigures::barFraction(0, zeros), 0.0);
    }
};

class TestDashboardHeatmap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtureCells()
    {
        const auto cs = test::dashboardFixture();
        const DashboardSnapshot s = DashboardFigures(cs, AppLang::pt).compute(kAno, 3);
        // EBITDA for each month is written out from the fixture's items. April and October have
        // none, so only payroll remains.
        const double feb = 12000.0 - 900 - staffCost(cs, 2);
        const double mar = 16000.0 + 300 - (1500 + 100 + staffCost(cs, 3));
        const double apr = -staffCost(cs, 4);
        const double oct = -staffCost(cs, 10); // the October hire makes the last quarter the worst
        QCOMPARE(s.serieEbitda.at(1), feb);
        QCOMPARE(s.serieEbitda.at(2), mar);
        QCOMPARE(s.serieEbitda.at(3), apr);
        QCOMPARE(s.serieEbitda.at(9), oct);
        // The scale keeps the lowest value and the distance to the highest. A value's place
        // between them, 0 at the worst month and 1 at the best, sets its colour.
        const auto scale = DashboardFigures::heatScale(s.serieEbitda);
        QVERIFY(!scale.flat);
        QCOMPARE(scale.min, oct);
        QCOMPARE(scale.range, mar - oct);
        // The worst month is pure red and the best pure green. The flag changes only the opacity,
        // 0.85 when true and 0.95 when false, and rgb() leaves that opacity out of the colour
        // comparison.
        QColor worst = DashboardFigures::colorFor(oct, scale, true);
        QCOMPARE(worst.rgb(), QColor(0xFF, 0x52, 0x52).rgb());
        QCOMPARE(worst.alphaF(), 0.85f);
        QColor best = DashboardFigures::colorFor(mar, scale, false);
        QCOMPARE(best.rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
        QCOMPARE(best.alphaF(), 0.95f);
        // January sits part way: a per-channel blend.
        const double t = (s.serieEbitda.at(0) - oct) / (mar - oct);
        const QColor jan = DashboardFigures::colorFor(s.serieEbitda.at(0), scale, true);
        // Red falls from 255 towards 0x4C while green rises from 0x52 towards 0xAF. The tolerance
        // is smaller than one 8-bit step (1/255, about 0.004), so a noticeably wrong blend fails.
        QVERIFY(std::abs(jan.redF() - (1.0 - (1.0 - 0x4C / 255.0) * t)) < 1e-3);
        QVERIFY(std::abs(jan.greenF() - (0x52 + (0xAF - 0x52) * t) / 255.0) < 1e-3);
    }

    void flatYearIsTheMiddleColour()
    {
        // Twelve equal values make the range zero, so a position cannot be computed. The flat flag
        // stands in for that division and selects the halfway colour.
        const QList<double> flat(12, 250.0);
        const auto scale = DashboardFigures::heatScale(flat);
        QVERIFY(scale.flat);
        // Halfway gives fractions such as (255 + 76) / 2 = 165.5. Building the expected colour
        // through fromRgbF lets QColor do the rounding.
        const QRgb mid = QColor::fromRgbF(float((0xFF + 0x4C) / 2.0 / 255.0), float((0x52 + 0xAF) / 2.0 / 255.0),
                                          float((0x52 + 0x50) / 2.0 / 255.0))
                             .rgb();
        QCOMPARE(DashboardFigures::colorFor(250, scale, true).rgb(), mid);
        // No clients at all: twelve zeros, all in the middle colour too.
        const DashboardSnapshot s = DashboardFigures({}, AppLang::pt).compute(kAno, 1);
        for (double v : s.serieEbitda)
            QCOMPARE(DashboardFigures::colorFor(v, DashboardFigures::heatScale(s.serieEbitda), false).rgb(), mid);
    }

    void textColour()
    {
        // Red and green are both dark enough for white text; a pale cell takes black.
        QCOMPARE(DashboardFigures::heatTextColor(QColor(0xFF, 0x52, 0x52)).rgb(), QColor(Qt::white).rgb());
        QCOMPARE(DashboardFigures::heatTextColor(QColor(0xFF, 0xFF, 0xE0)).rgb(), QColor(Qt::black).rgb());
        // The text is slightly transparent too, whatever the opacity of the cell behind it.
        QCOMPARE(DashboardFigures::heatTextColor(QColor(0xFF, 0x52, 0x52)).alphaF(), 0.95f);
    }
};

class TestDashboardWallet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void allClients()
    {
        const auto cs = test::dashboardFixture();
        const WalletAgg w = DashboardFigures(cs, AppLang::pt)._walletAgg(kAno);
        // One crypto position of 3000 and two share positions totalling 3500 make up the 6500
        // invested.
        QCOMPARE(w.countCripto, 1);
        QCOMPARE(w.countAcoes, 2);
        QCOMPARE(w.investidoCripto, 3000.0);
        QCOMPARE(w.investidoAcoes, 3500.0);
        QCOMPARE(w.investido, 6500.0);
        QCOMPARE(w.potencial, 4000.0 + 750.0);
        // Beta has no current value, yet the total is still present: a missing value is skipped
        // and does not void the sum. The profit is then 7000 - 6500 = 500.
        QCOMPARE(w.valorAtualEur, std::optional<double>(7000.0));
        QCOMPARE(w.lucroPrejuizo(), std::optional<double>(500.0));
    }

    void filteredAndMissing()
    {
        const auto cs = test::dashboardFixture();
        const WalletAgg b = DashboardFigures(cs, AppLang::pt, QStringLiteral("b"))._walletAgg(kAno);
        QCOMPARE(b.countAcoes, 1);
        QCOMPARE(b.investido, 500.0);
        QCOMPARE(b.potencial, 750.0);
        // With no current value at all, both it and the profit stay empty. Treating the gap as
        // zero would show a false loss of 500.
        QVERIFY(!b.valorAtualEur);
        QVERIFY(!b.lucroPrejuizo());
        const WalletAgg none = DashboardFigures(cs, AppLang::pt)._walletAgg(2025);
        QCOMPARE(none, WalletAgg{});
    }

    void noEstimatedPrices()
    {
        auto cs = test::dashboardFixture();
        // Removes the only estimated selling price this client has, so its potential drops from
        // 4000 to 0 while the invested amount of 6000 stays.
        cs[0]->carteiraPorAno()[kAno].cripto.front().precoVendaEstimado.reset();
        const WalletAgg a = DashboardFigures(cs, AppLang::pt, QStringLiteral("a"))._walletAgg(kAno);
        QCOMPARE(a.potencial, 0.0);
        QCOMPARE(a.investido, 6000.0);
    }
};

class TestDashboardTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void money_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        // The sign stands after the currency symbol, with two decimals and no thousands separator.
        QTest::newRow("negative") << -12.5 << QStringLiteral("€ -12.50");
        QTest::newRow("zero") << 0.0 << QStringLiteral("€ 0.00");
        // A floating-point zero can carry a minus sign, which plain formatting would print as
        // -0.00.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("€ 0.00");
        QTest::newRow("large") << 1234567.891 << QStringLiteral("€ 1234567.89");
    }
    void money()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(DashboardTexts::_eur(x), text);
    }

    void changes()
    {
        QCOMPARE(DashboardTexts::_pct(12.34), QStringLiteral("12.3%"));
        // The current value comes first and the earlier one second: (120 - 100) / 100 is a rise of
        // 20 percent. Falls are written with the character U+2212, not with the hyphen that _eur
        // uses.
        QCOMPARE(DashboardTexts::_deltaPct(120, 100), QStringLiteral("+20.0%"));
        QCOMPARE(DashboardTexts::_deltaPct(80, 100), QString(QChar(0x2212)) + QStringLiteral("20.0%"));
        // The divisor keeps its sign: (-50 + 100) / -100 is -0.5, so this change is shown with a
        // minus.
        QCOMPARE(DashboardTexts::_deltaPct(-50, -100), QString(QChar(0x2212)) + QStringLiteral("50.0%"));
        // A percentage of zero is undefined, so a dash is shown. The difference in euros needs no
        // division and still works from zero, as in the last case here.
        QCOMPARE(DashboardTexts::_deltaPct(50, 0), QStringLiteral("—"));
        QCOMPARE(DashboardTexts::_deltaPct(100, 100), QStringLiteral("+0.0%"));
        QCOMPARE(DashboardTexts::_deltaEur(80, 100), QString(QChar(0x2212)) + QStringLiteral("€ 20.00"));
        QCOMPARE(DashboardTexts::_deltaEur(100, 100), QStringLiteral("+€ 0.00"));
        QCOMPARE(DashboardTexts::_deltaEur(500, 0), QStringLiteral("+€ 500.00"));
    }

    void clock()
    {
        // Day and month come first and are padded to two digits. The 41 seconds are cut off, not
        // rounded.
        QCOMPARE(DashboardTexts::_fmtNow(Timestamp::fromParts(2025, 3, 5, 9, 7, 41)), QStringLiteral("05/03/2025 09:07"));
        QCOMPARE(DashboardTexts::_fmtNow(Timestamp::fromParts(2026, 12, 31, 23, 59)), QStringLiteral("31/12/2026 23:59"));
    }

    void months()
    {
        // The first argument is how many labels are wanted, not a month number. Past the twelfth,
        // labels fall back to a number sign and the position, so the list has the requested
        // length.
        QVERIFY(DashboardTexts::_monthAbbrs(0, AppLang::en).isEmpty());
        const QStringList en = DashboardTexts::_monthAbbrs(14, AppLang::en);
        QCOMPARE(en.size(), 14);
        QCOMPARE(en.at(11), QStringLiteral("Dec"));
        QCOMPARE(en.at(12), QStringLiteral("#13"));
        QCOMPARE(en.at(13), QStringLiteral("#14"));
        QCOMPARE(DashboardTexts::_monthAbbrs(12, AppLang::pt).at(1), QStringLiteral("Fev"));
        QCOMPARE(DashboardTexts::_monthAbbrs(12, AppLang::pt).at(11), QStringLiteral("Dez"));
    }
};

FOLVARIN_TEST_MAIN(tst_dashboard_figures)
{
    // qExec returns nonzero when tests fail. OR-ing the results keeps an earlier failure from
    // being overwritten by a later success, and the remaining classes still run.
    int status = 0;
    // The rvalue reference lets each test object be a temporary that lives until its run has
    // finished. The same command-line arguments go to each class.
    auto run = [&](QObject &&t) { status |= QTest::qExec(&t, argc, argv); };
    run(TestDashboardTotals());
    run(TestDashboardWalletItem());
    run(TestDashboardAlerts());
    run(TestDashboardTop5());
    run(TestDashboardHeatmap());
    run(TestDashboardWallet());
    run(TestDashboardTexts());
    return status;
}

} // namespace tst_dashboard_figures
#include "tst_dashboard_figures.moc"
