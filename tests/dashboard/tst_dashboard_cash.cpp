#include "dashboard/dashboard_alerts_panel.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_kpi_gradient.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_texts.h"
#include "dashboard/dashboard_top5_panel.h"
#include "model/aggregations.h"
#include "model/formats.h"
#include "planning/fluxo_caixa.h"
#include "planning/pressupostos_carteira_auto_item.h"
#include "platform/ui/ui_state.h"

#include "model_fixtures.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_theme.h"

#include <QComboBox>
#include <QtTest>

namespace tst_dashboard_cash {

using namespace folvarin;
using namespace folvarin::test;
using T = PressupostoTipo;

namespace {

constexpr int kAno = 2026;

// One item of every budget type in every month (amounts with cents), two employees of the year
// (one hired in October), one listed only in last year's staff, and a wallet whose value stands in
// every month as the automatic item.
ClientePtr everyType()
{
    ClienteYearBuilder b(kAno, QStringLiteral("a"), QStringLiteral("Alfa Lda"));
    for (int m = 1; m <= 12; ++m) {
        int k = 0;
        for (T tipo : kPressupostoTipos) {
            ++k;
            b.item(m, tipo, 100.0 * k + 13.37 * m + 0.01 * k);
        }
        b.item(m, T::recebimentoClientes, 4321.09 + 7.7 * m);
    }
    b.funcionario(QStringLiteral("f1"), 1234.56, 163.68, kAno - 1, 3)
        .funcionario(QStringLiteral("f2"), 987.65, 120, kAno, 10)
        .funcionario(Funcionario{.id = QStringLiteral("f0"), .entradaAno = kAno - 1, .entradaMes = 6,
                                 .precoBase = 1111.11, .seguroVidaMensal = 12.34},
                     kAno - 1);
    ClientePtr c = b.build();
    CarteiraDigitalAno &w = c->carteiraPorAno()[kAno];
    w.cripto.push_back(CryptoPosicao{.id = QStringLiteral("p1"), .simbolo = QStringLiteral("BTC"), .quantidade = 0.5,
                                     .precoCompra = 30000, .dataUltimoTrade = Timestamp::fromParts(kAno, 1, 10)});
    w.valorAtualEur = 21345.67;
    PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*c, kAno, 21345.67);
    return c;
}

// Months whose cash added month by month rounds a cent away from the year-to-date sum: the
// statement closes March on 4 519,40 €.
ClientePtr centApart()
{
    ClienteYearBuilder b(kAno, QStringLiteral("b"), QStringLiteral("Beta SA"));
    const double in[] = {5868.2, 4071.13, 7734.81};
    const double out[] = {877.88, 2762.13, 2516.25};
    for (int m = 1; m <= 3; ++m)
        b.item(m, T::recebimentoClientes, in[m - 1]).item(m, T::pagamentoFornecedores, out[m - 1]);
    b.funcionario(QStringLiteral("g1"), 1500, 120, kAno, 1);
    return b.build();
}

// A supplier debt and a financial asset, which move no cash: the statement closes January on 99,57 €.
ClientePtr debtAndAsset()
{
    return ClienteYearBuilder(kAno, QStringLiteral("c"), QStringLiteral("Gama Unip"))
        .item(1, T::recebimentoClientes, 100)
        .item(1, T::pagamentoOutros, 0.43)
        .item(1, T::dividaFornecedores, 250)
        .item(1, T::ativoFinanceiro, 350, QStringLiteral("Depósito a prazo"))
        .build();
}

// Staff in two years, read in either order: Duarte in both lists, with a raise typed into 2026's
// alone, Inês in last year's list alone, Leo hired in May. The earliest year's record of an id counts.
ClientePtr twoStaffYears(bool thisYearReadFirst)
{
    ClienteYearBuilder b(kAno, QStringLiteral("d"), QStringLiteral("Delta Lda"));
    for (int m = 1; m <= 12; ++m)
        b.item(m, T::recebimentoClientes, 3210.45 + m).item(m, T::pagamentoFornecedores, 456.78);
    const Funcionario duarte{.id = QStringLiteral("h1"), .entradaAno = kAno - 1, .entradaMes = 4, .precoBase = 1111.11};
    Funcionario raised = duarte;
    raised.precoBase = 1333.33;
    const Funcionario ines{.id = QStringLiteral("h2"), .entradaAno = kAno - 1, .entradaMes = 9, .precoBase = 987.65,
                           .subsidioRefeicaoMensal = 120};
    const Funcionario leo{.id = QStringLiteral("h3"), .entradaAno = kAno, .entradaMes = 5, .precoBase = 876.54};
    auto lastYear = [&] { b.funcionario(duarte, kAno - 1).funcionario(ines, kAno - 1); };
    auto thisYear = [&] { b.funcionario(raised, kAno).funcionario(leo, kAno); };
    if (thisYearReadFirst) {
        thisYear();
        lastYear();
    } else {
        lastYear();
        thisYear();
    }
    return b.build();
}

std::vector<ClientePtr> clientsOf(const QString &set)
{
    if (set == QLatin1String("two staff years"))
        return {twoStaffYears(true)};
    if (set == QLatin1String("every type"))
        return {everyType()};
    if (set == QLatin1String("cent apart"))
        return {centApart()};
    if (set == QLatin1String("debt and asset"))
        return {debtAndAsset()};
    return {everyType(), centApart(), debtAndAsset()};
}

// The cash-flow statement of each client, added in list order.
double closingCash(const std::vector<ClientePtr> &cs, int mes)
{
    double total = 0;
    for (const ClientePtr &c : cs)
        total += FluxoCaixa::calcular(*c, kAno, mes).caixaFinal;
    return total;
}

double monthCash(const std::vector<ClientePtr> &cs, int mes)
{
    double total = 0;
    for (const ClientePtr &c : cs) {
        const FluxoCaixa f = FluxoCaixa::calcular(*c, kAno, mes);
        total += f.caixaFinal - f.caixaInicial;
    }
    return total;
}

} // namespace

// The dashboard's cash is the cash-flow statement's closing cash, to the cent, whatever the items.
class TestDashboardCash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTestTheme(true); }

    void cashIsTheStatements_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("mes");
        for (const char *set : {"every type", "cent apart", "debt and asset", "two staff years", "all three"}) {
            for (int mes = 1; mes <= 12; ++mes)
                QTest::addRow("%s, month %d", set, mes) << QString::fromLatin1(set) << mes;
        }
    }
    void cashIsTheStatements()
    {
        QFETCH(QString, set);
        QFETCH(int, mes);
        const std::vector<ClientePtr> cs = clientsOf(set);
        const DashboardFigures f(cs, AppLang::pt);
        const DashboardSnapshot s = f.compute(kAno, mes);

        // "Caixa YTD" and the cumulative cash line.
        const double closing = closingCash(cs, mes);
        QVERIFY2(s.ytdAgg.cashflow == closing, qPrintable(QStringLiteral("%1 against %2")
                                                               .arg(s.ytdAgg.cashflow, 0, 'f', 12)
                                                               .arg(closing, 0, 'f', 12)));
        QCOMPARE(DashboardTexts::_eur(s.ytdAgg.cashflow), DashboardTexts::_eur(closing));
        QVERIFY(s.serieCaixaAcumulada.at(mes - 1) == closing);
        QVERIFY(f._aggYtd(kAno, mes).cashflow == closing);
        // The month's cash flow is how far the statement's cash moved in it.
        QVERIFY(s.mesAgg.cashflow == monthCash(cs, mes));
        QVERIFY(f._aggMes(kAno, mes).cashflow == monthCash(cs, mes));

        // The top five's cash, client by client.
        for (const Top5Entry &e : s.top5[2]) {
            const auto it = std::find_if(cs.begin(), cs.end(), [&e](const ClientePtr &c) { return c->nome() == e.nome; });
            QVERIFY(it != cs.end());
            QVERIFY(e.v == FluxoCaixa::calcular(**it, kAno, mes).caixaFinal);
        }
        QCOMPARE(s.top5[2], f._top5Clientes(kAno, mes, 2));

        // The alerts read the same cash: the month's, the year to date's and the burn behind the runway.
        double burn = 0;
        int n = 0;
        for (int i = std::max(1, mes - 2); i <= mes; ++i, ++n)
            burn += monthCash(cs, i);
        burn /= n;
        QCOMPARE(s.alerts, DashboardFigures::alertsFrom(AppLang::pt, burn, monthCash(cs, mes), closing, s.margem,
                                                       s.mesAgg.pessoal, s.mesAgg.receita));
    }

    // Which staff year came into memory first changes no cash: the same client read in both orders
    // gives the same figures, bit for bit, with the earliest year's record of each employee.
    void theCashDoesNotHangOnWhichYearWasReadFirst_data()
    {
        QTest::addColumn<int>("mes");
        for (int mes = 1; mes <= 12; ++mes)
            QTest::addRow("month %d", mes) << mes;
    }
    void theCashDoesNotHangOnWhichYearWasReadFirst()
    {
        QFETCH(int, mes);
        const std::vector<ClientePtr> first{twoStaffYears(true)};
        const std::vector<ClientePtr> second{twoStaffYears(false)};
        QCOMPARE(first[0]->pessoalPorAno().keys(), (std::vector<int>{kAno, kAno - 1}));
        const DashboardSnapshot a = DashboardFigures(first, AppLang::pt).compute(kAno, mes);
        const DashboardSnapshot b = DashboardFigures(second, AppLang::pt).compute(kAno, mes);
        QVERIFY(a.ytdAgg.cashflow == b.ytdAgg.cashflow);
        QVERIFY(a.mesAgg.cashflow == b.mesAgg.cashflow);
        QCOMPARE(a.top5[2], b.top5[2]);
        QCOMPARE(a.alerts, b.alerts);
        QVERIFY(a.ytdAgg.cashflow == closingCash(first, mes));
        QVERIFY(closingCash(first, mes) == closingCash(second, mes));
        QVERIFY(DashboardFigures(first, AppLang::pt)._aggYtd(kAno, mes).cashflow == closingCash(second, mes));
        // By hand: Duarte at 1 111,11 € (his first record), Inês, and Leo from May.
        const double duarte = 1111.11 * (1 + 2.0 / 12) * 1.2475;
        const double ines = (987.65 * (1 + 2.0 / 12) + 120) * 1.2475;
        const double leo = 876.54 * (1 + 2.0 / 12) * 1.2475;
        double expected = 0;
        for (int m = 1; m <= mes; ++m)
            expected += 3210.45 + m - 456.78 - (duarte + ines + (m >= 5 ? leo : 0));
        QCOMPARE(fmtEur(closingCash(first, mes)), fmtEur(expected));
        // The dashboard's own payroll reads the year's own list: the raise, and Leo from May.
        QCOMPARE(a.payroll, b.payroll);
        QCOMPARE(a.payroll, 1333.33 * (1 + 2.0 / 12) * 1.2475 + (mes >= 5 ? leo : 0));
    }

    void theFiguresOfTheIssue()
    {
        // A cent apart when the months were added up: 4 519,41 against the statement's 4 519,40.
        const std::vector<ClientePtr> beta{centApart()};
        QCOMPARE(fmtEur(FluxoCaixa::calcular(*beta[0], kAno, 3).caixaFinal), QStringLiteral("4 519,40 €"));
        QCOMPARE(DashboardTexts::_eur(DashboardFigures(beta, AppLang::pt).compute(kAno, 3).ytdAgg.cashflow),
                 QStringLiteral("€ 4519.40"));
        // Supplier debt in and the financial asset out gave -0,43 against the statement's 99,57.
        const std::vector<ClientePtr> gama{debtAndAsset()};
        QCOMPARE(fmtEur(FluxoCaixa::calcular(*gama[0], kAno, 1).caixaFinal), QStringLiteral("99,57 €"));
        QCOMPARE(DashboardTexts::_eur(DashboardFigures(gama, AppLang::pt).compute(kAno, 1).ytdAgg.cashflow),
                 QStringLiteral("€ 99.57"));
    }

    void theCardsShowTheStatementsCash()
    {
        UiState ui;
        Services services;
        services.ui = &ui;
        std::vector<ClientePtr> cs = clientsOf(QStringLiteral("all three"));
        DashboardPage page(services, [&cs]() -> const std::vector<ClientePtr> & { return cs; });
        page.resize(1400, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, folvarin::test::kWorkWaitMs));
        QCOMPARE(page.selectedYear(), std::optional<int>(kAno));
        page.setSelectedMonth(3);
        page.setTop5Metric(2);
        const QString caixa = DashboardTexts::_eur(closingCash(cs, 3));
        QVERIFY2(page.kpiCard(5)->subtitle().endsWith(QStringLiteral("Caixa YTD: ") + caixa),
                 qPrintable(page.kpiCard(5)->subtitle()));
        QCOMPARE(page.kpiCard(5)->value(), DashboardTexts::_eur(monthCash(cs, 3)));
        QCOMPARE(page.top5Panel()->heading(), QStringLiteral("Caixa YTD"));
        QCOMPARE(page.top5Panel()->entries(), page.figures().top5[2]);
        for (const Top5Entry &e : page.top5Panel()->entries()) {
            const auto it = std::find_if(cs.begin(), cs.end(), [&e](const ClientePtr &c) { return c->nome() == e.nome; });
            QVERIFY(e.v == FluxoCaixa::calcular(**it, kAno, 3).caixaFinal);
        }
        QCOMPARE(page.alertsPanel()->alerts(), page.figures().alerts);
        QTRY_VERIFY(!page.kpiAnimationRunning());
        grabToPng(&page, QStringLiteral("dashboard_cash_is_the_statements"));

        // One client: Beta's March, Gama's January.
        page.setSelectedClienteId(QStringLiteral("b"));
        QVERIFY(page.kpiCard(5)->subtitle().endsWith(QStringLiteral("Caixa YTD: € 4519.40")));
        page.setSelectedClienteId(QStringLiteral("c"));
        page.setSelectedMonth(1);
        QCOMPARE(page.kpiCard(5)->subtitle(), QStringLiteral("Caixa YTD: € 99.57"));
    }
};

// The year of a dashboard opened before the client list has come.
class TestDashboardYear : public QObject
{
    Q_OBJECT

    static ClientePtr lastYearsWallet()
    {
        ClienteYearBuilder b(2025, QStringLiteral("w"), QStringLiteral("Carteira Lda"));
        b.item(2, T::receita, 800).funcionario(QStringLiteral("e1"), 1000, 0, 2025, 1);
        ClientePtr c = b.build();
        c->carteiraPorAno()[2025].valorAtualEur = 12345.0;
        return c;
    }

private Q_SLOTS:
    void initTestCase() { applyTestTheme(true); }

    void theYearIsChosenWhenTheListArrives()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 10, 9, 0, 0));
        UiState ui;
        Services services;
        services.ui = &ui;
        std::vector<ClientePtr> cs; // still on its way
        DashboardPage page(services, [&cs]() -> const std::vector<ClientePtr> & { return cs; });
        page.resize(1400, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, folvarin::test::kWorkWaitMs));
        QCOMPARE(page.selectedYear(), std::optional<int>(2026));
        QCOMPARE(page.anoBox()->count(), 0);

        cs.push_back(lastYearsWallet());
        page.refresh(); // as the shell does when its list changes
        QCOMPARE(page.selectedYear(), std::optional<int>(2025));
        QCOMPARE(page.anoBox()->currentText(), QStringLiteral("2025"));
        QCOMPARE(page.kpiCard(7)->value(), QStringLiteral("€ 12345.00"));
        QCOMPARE(page.figures().ytdAgg.receita, 800.0);

        // Chosen from a list with years, it stays when the list changes.
        cs.push_back(ClienteYearBuilder(2026, QStringLiteral("n"), QStringLiteral("Nova Lda")).build());
        page.refresh();
        QCOMPARE(page.selectedYear(), std::optional<int>(2025));
    }

    void aYearTheUserPickedStays()
    {
        const ScopedClock clock(Timestamp::fromParts(2026, 3, 10, 9, 0, 0));
        UiState ui;
        Services services;
        services.ui = &ui;
        std::vector<ClientePtr> cs{ClienteYearBuilder(2026, QStringLiteral("n"), QStringLiteral("Nova Lda")).build()};
        // A list whose clients have no year yet: the clock's year, then the user's pick.
        cs.front()->anos().clear();
        DashboardPage page(services, [&cs]() -> const std::vector<ClientePtr> & { return cs; });
        page.resize(1400, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, folvarin::test::kWorkWaitMs));
        QCOMPARE(page.selectedYear(), std::optional<int>(2026));
        page.setSelectedYear(2024);
        cs.push_back(lastYearsWallet());
        page.refresh();
        QCOMPARE(page.selectedYear(), std::optional<int>(2024));
        // Not among the years: the box shows no selection.
        QCOMPARE(page.anoBox()->currentIndex(), -1);
    }
};

FOLVARIN_TEST_MAIN(tst_dashboard_cash)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestDashboardCash t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestDashboardYear t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_dashboard_cash
#include "tst_dashboard_cash.moc"
