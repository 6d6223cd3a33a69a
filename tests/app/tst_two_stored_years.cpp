/*
 * Opens the client pages of the shell over a store that holds one client with two years, 2025 and
 * 2026, and compares the texts they show with figures worked out by hand from a few employees and
 * budget items. init() stores both years afresh before a test, signIn() builds a new shell that
 * has to read them back, and openTool() walks down to a page the way a user does. Some tests make
 * the store refuse reads of 2025 and follow the failure line and its retry button. The store's
 * write log is cleared once the data is in place and must still be empty at the end of a test. The
 * shells borrow the backend and the UI state, so they have to be gone before cleanup() drops
 * those.
 */
#include "analysis/diagnostico_figures.h"
#include "analysis/diagnostico_format.h"
#include "analysis/diagnostico_page.h"
#include "analysis/diagnostico_report.h"
#include "analysis/future_planner_page.h"
#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_kpi_gradient.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/dashboard_texts.h"
#include "model/formats.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/demonstracoes_financeiras_page.h"
#include "planning/fluxo_caixa.h"
#include "planning/fluxo_caixa_page.h"
#include "planning/pessoal_page.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include "model_fixtures.h"
#include "screenshot.h"
#include "shell_store_backend.h"
#include "stored_years.h"
#include "test_main.h"
#include "test_theme.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_two_stored_years {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The year before and the year under study. The expected texts further down are worked out for
// this pair, so changing either means working them out again.
constexpr int kAnterior = 2025;
constexpr int kAno = 2026;
const QString kEmail = QStringLiteral("rita@contas.pt");
const QString kPassword = QStringLiteral("palavra-passe-7");
// The text the backend is told to fail with; the tests look for it inside the page's own message,
// which proves that the cause reaches the user.
const QString kOffline = QStringLiteral("could not connect to server");

// Ana, hired in January 2025 at 1 000 € + 100 € of meal allowance (1 580,17 € a month), earns
// 1 200 € + 150 € from January 2026 (1 933,63 €), kept as the overrides of 2026's months; the staff
// page stores her alike in both years. Rui joins in October 2026 (1 485,08 € a month).
Funcionario ana()
{
    // By the payroll rule these fields give (1 000 + 100 + 1 000 / 6) × 1.2475 = 1 580.1667 a
    // month, or 18 962.00 over the twelve months of 2025.
    Funcionario f{.id = QStringLiteral("F-1"), .nome = QStringLiteral("Ana"), .funcao = QStringLiteral("Contabilista"),
                  .entradaAno = kAnterior, .entradaMes = 1, .precoBase = 1000, .subsidioRefeicaoMensal = 100};
    // The overrides are keyed by year and month, so they touch 2026 alone and 2025 keeps the base
    // values above. A month of 2026 comes to (1 200 + 150 + 1 200 / 6) × 1.2475 = 1 933.625.
    for (int m = 1; m <= 12; ++m)
        f.fixosPorMes.insert_or_assign(YearMonth(kAno, m),
                                       FuncionarioFixosMensais{.precoBase = 1200, .subsidioRefeicaoMensal = 150});
    return f;
}

Funcionario rui()
{
    // The other monthly amount is added after the 1.2475 factor, unlike Ana's meal allowance: (1
    // 000 + 1 000 / 6) × 1.2475 + 29.66 = 1 485.0767.
    return Funcionario{.id = QStringLiteral("F-2"), .nome = QStringLiteral("Rui"), .funcao = QStringLiteral("Técnico"),
                       .entradaAno = kAno, .entradaMes = 10, .precoBase = 1000, .outrosMensal = 29.66};
}

// 2025: 4 000 € of revenue in January, 2 000 € collected every month, EBITDA of January about
// -1 000 €. 2026: 5 000 € of revenue in January, 5 800 € collected every month, EBITDA of January
// 2 000 €.
ClientePtr storedYears()
{
    using T = PressupostoTipo;
    // The builder is made for 2026: item() and a funcionario() without a year go there, while
    // itemInYear() and the two-argument funcionario() name theirs.
    ClienteYearBuilder b(kAno, QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"));
    // The external costs are picked so that January's EBITDA lands on a round figure once Ana is
    // paid: 4 000 - 3 419.83 - 1 580.17 is about -1 000 here, and 5 000 - 1 066.375 - 1 933.625 is
    // exactly 2 000 in 2026. Changing a salary means changing these too.
    b.itemInYear(kAnterior, 1, T::receita, 4000).itemInYear(kAnterior, 1, T::fse, 3419.83);
    b.item(1, T::receita, 5000).item(1, T::fse, 1066.375);
    for (int m = 1; m <= 12; ++m) {
        b.itemInYear(kAnterior, m, T::recebimentoClientes, 2000);
        b.item(m, T::recebimentoClientes, 5800);
    }
    // Ana is put in both years' lists with the same record, overrides included, so it makes no
    // difference which of the two is taken for her. Rui is in 2026's list alone.
    b.funcionario(ana(), kAnterior).funcionario(ana()).funcionario(rui());
    ClientePtr c = b.build();
    // The client has to list both years itself, since the tests open the hub of either one.
    c->anos() = {kAnterior, kAno};
    return c;
}

// Eva, in 2025's staff alone, joins in June 2025 at 950 € (1 382,65 € a month) and counts in every
// month of 2026. Ana's raise is typed into 2026's list only: her 2025 record, the earliest, is the
// one that counts, 1 580,17 € a month in 2026 too.
Funcionario eva()
{
    return Funcionario{.id = QStringLiteral("F-3"), .nome = QStringLiteral("Eva"), .funcao = QStringLiteral("Vendas"),
                       .entradaAno = kAnterior, .entradaMes = 6, .precoBase = 950};
}

// Starts from storedYears() and replaces 2025's staff list alone. Ana's copy there loses the 2026
// overrides, so a page that has not read 2025 would take her raise from 2026's list and miss Eva,
// showing 1 933.63 € where 2 962.81 € is right. That gap is what makes a skipped read visible.
ClientePtr storedYearsWithTheRaiseIn2026Only()
{
    ClientePtr c = storedYears();
    Funcionario before = ana();
    // `before` is a separate copy, so clearing its overrides leaves the Ana in 2026's list with
    // her raise.
    before.fixosPorMes.clear();
    c->pessoalPorAno().at(kAnterior) = {std::make_shared<Funcionario>(before), std::make_shared<Funcionario>(eva())};
    return c;
}

// 2026 to September by the payroll rule: Ana (2025's record) and Eva, Rui from October.
const double kPessoalSetembro = (1000 + 100 + 1000.0 / 6) * 1.2475 + (950 + 950.0 / 6) * 1.2475;
// Nine months of collections less nine of payroll: 52 200 - 9 × 2 962.8125 = 25 534.6875, shown as
// 25 534,69 €. The external costs do not enter the cash, and nothing is carried over from 2025.
const double kCaixaSetembro = 9 * 5800 - 9 * kPessoalSetembro;

// Waits until a page's load has ended, well or badly; the caller checks which. The QVERIFY family
// returns from the function it stands in, so a failure here ends this helper alone and the caller
// goes on.
void waitLine(ClienteAnoLoadLine *line)
{
    QVERIFY(line);
    // A page starts its load when shown (or just after its first frame).
    QTest::qWait(50);
    // An idle line is not loading either, so without the fixed wait above this could pass before
    // the load had even begun.
    QTRY_VERIFY_WITH_TIMEOUT(line->state() != ClienteAnoLoadLine::State::Loading, folvarin::test::kWorkWaitMs);
    QTest::qWait(20); // the queued redraw
}

// A missing page or label gives a marker text instead of a null pointer, so the comparison in the
// caller fails with the name of what was not found.
QString labelText(QWidget *page, const QString &name)
{
    auto *l = page ? page->findChild<QLabel *>(name) : nullptr;
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
}

// The PDF the diagnosis saves, read back as text (empty when poppler's reader is not installed).
QString pdfText(const QString &reportText)
{
    // An empty result, here or after a failed write or run below, makes checkDiagnosis() leave out
    // its PDF checks and rely on the report's text.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diagnostico.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(DiagnosticoReport::_simplePdfFromText(reportText)) < 0)
        return {};
    // Closing flushes the buffered bytes to disk; the other process would otherwise open an
    // incomplete file.
    file.close();
    QProcess p;
    // The last "-" sends the text to standard output, and the encoding asked for has to match the
    // fromUtf8() below or the accented words would not compare.
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(folvarin::test::kWorkWaitMs))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// A new sign-in with two stored years: every page of a year reads the years its figures need, and
// the figures come out the same whichever page is opened first.
class TestTwoStoredYears : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the store directories inside m_dir, so a test does not see what an earlier one
    // stored.
    int m_round = 0;
    // Owned here and lent to the shells as plain pointers, like m_ui. A test may build several
    // shells over the same store, which is how a later sign-in finds the data again.
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;

    // A new shell over the same store stands for a new sign-in: its client objects are its own, so
    // a year read through an earlier shell has to be read again. Returns once the stored client is
    // listed, because openTool() takes the front of that list.
    std::unique_ptr<AppShell> signIn()
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        auto shell = std::make_unique<AppShell>(s);
        shell->selectSection(AppShell::Clients);
        shell->resize(1300, 950);
        shell->show();
        // The macro contains a plain `return;`, which does not compile in a function that returns
        // a value, hence the lambda. A timeout marks the test as failed but still lets signIn()
        // hand back the shell.
        [&] { QTRY_COMPARE(shell->clientes().size(), std::size_t(1)); }();
        return shell;
    }

    template<typename P>
    P *top(AppShell &shell)
    {
        // Null when the page on top is of another type, which openTool() uses to notice a step
        // that did not lead where it should.
        return qobject_cast<P *>(shell.sectionStack()->top());
    }

    // Clients, the client, its year and one tool of the hub, as a user taps them.
    template<typename P>
    P *openTool(AppShell &shell, int ano, const QString &tool)
    {
        // Goes back to the root of the stack first, so the way down is the same whatever page the
        // previous step left open. The result is null if a page on the way is not the expected
        // one, and callers check it before use.
        while (shell.sectionStack()->depth() > 1)
            shell.sectionStack()->pop();
        shell.openCliente(shell.clientes().front());
        auto *anos = top<ClienteAnosPage>(shell);
        if (!anos)
            return nullptr;
        anos->openHub(ano);
        auto *hub = top<ClienteHubPage>(shell);
        if (!hub)
            return nullptr;
        hub->_open(tool);
        return top<P>(shell);
    }

    // Opens a year's budget page and waits for its two separate loads, the budget itself and the
    // staff, before choosing the month. A failed staff load still returns the page, so callers
    // check the state of the staff line themselves.
    PressupostosPage *openBudget(AppShell &shell, int ano, int mes)
    {
        auto *page = openTool<PressupostosPage>(shell, ano, QStringLiteral("Pressupostos"));
        if (!page)
            return nullptr;
        [&] { QTRY_VERIFY(page->sync() && page->sync()->isLoaded()); }();
        [&] { waitLine(page->staffLoadLine()); }();
        page->setSelectedMonth(mes);
        return page;
    }

    // Checks January 2026 against January 2025, so it needs both years' budget and staff in
    // memory.
    void checkDiagnosis(DiagnosticoPage *diag)
    {
        QVERIFY(diag);
        diag->selectMonth(1);
        // The result is polled because the page may work it out some time after the month is
        // selected; the label below is polled for the same reason.
        QTRY_COMPARE(diag->resultado().n.mes, 1);
        QTRY_COMPARE(labelText(diag, QStringLiteral("miniValue_receita")), QStringLiteral("25,0%"));
        // EBITDA goes from about -1 000 to 2 000, a change of 3 000 on a base of 1 000. The growth
        // has to be taken over the size of the base: dividing by the negative figure itself would
        // turn this rise into -300%.
        QCOMPARE(labelText(diag, QStringLiteral("miniValue_ebitda")), QStringLiteral("300,0%"));
        // Collected less the staff paid: 5 800 - 1 933,63 against 2 000 - 1 580,17.
        const double cash26 = 5800 - 1933.625;
        // The unrounded payroll, 18 962 / 12 = 1 580.1667, goes in here, so that rounding happens
        // once, in the formatted percentage, as on the page.
        const double cash25 = 2000 - 18962.0 / 12;
        QCOMPARE(labelText(diag, QStringLiteral("miniValue_cashflow")),
                 DiagnosticoFormat::_pct(DiagnosticoFigures::crescimento(cash26, cash25)));
        // The saved report says the same, as text and as PDF.
        const QString report = diag->reportText();
        QVERIFY2(report.contains(QStringLiteral("- Receita YTD: 25,0%")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("- EBITDA YTD: 300,0%")), qPrintable(report));
        const QString pdf = pdfText(report);
        if (!pdf.isEmpty()) {
            QVERIFY2(pdf.contains(QStringLiteral("Receita YTD: 25,0%")), qPrintable(pdf));
            QVERIFY2(pdf.contains(QStringLiteral("EBITDA YTD: 300,0%")), qPrintable(pdf));
        }
    }

    // The planner compares whole years, but revenue was entered for January alone, so the rows
    // read 4 000 against 5 000. Its percentage is written with a point where the diagnosis uses a
    // comma.
    void checkPlanner(FuturePlannerPage *planner)
    {
        QVERIFY(planner);
        QCOMPARE(labelText(planner, QStringLiteral("yoy_0_label")), QStringLiteral("Proveitos"));
        QCOMPARE(labelText(planner, QStringLiteral("yoy_0_anterior")), QStringLiteral("4 000,00 €"));
        QCOMPARE(labelText(planner, QStringLiteral("yoy_0_atual")), QStringLiteral("5 000,00 €"));
        QCOMPARE(labelText(planner, QStringLiteral("yoy_0_variacao")), QStringLiteral("25.0%"));
        // The year before's payroll is Ana's twelve months of 2025.
        QCOMPARE(labelText(planner, QStringLiteral("yoy_3_anterior")), QStringLiteral("18 962,00 €"));
    }

    // The expected cash is 9 × 5 800 - 9 × 1 933.625 = 34 797.375. Rui must add nothing before
    // October, and the 5 038 € that 2025 closes on must not be carried in. Run a second time once
    // 2025 is in memory, it shows that reading the earlier year moves nothing.
    void checkBudget2026September(PressupostosPage *budget)
    {
        QVERIFY(budget);
        QCOMPARE(budget->selectedMonth(), 9);
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalMesValue")), QStringLiteral("1 933,63 €"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiCaixaFimMesValue")), QStringLiteral("34 797,38 €"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalYtdValue")), QStringLiteral("17 402,63 €"));
        // The cash-flow statement closes the month on the same cash.
        QCOMPARE(fmtEur(FluxoCaixa::calcular(*budget->cliente(), kAno, 9).caixaFinal), QStringLiteral("34 797,38 €"));
    }

    // The payroll and cash figures of 2026 to September that a page shows, by name.
    using Shown = QMap<QString, QString>;

    // The read functions share one signature so that a test can run them in different orders
    // through member pointers. They put figures into `shown` under names that start with the page,
    // so the pages do not overwrite one another's entries.
    void readBudget2026(AppShell &shell, Shown &shown)
    {
        PressupostosPage *budget = openBudget(shell, kAno, 9);
        QVERIFY(budget);
        // A failed load would leave dashes in the labels, so the state is checked before the texts
        // are collected.
        QCOMPARE(budget->staffLoadLine()->state(), ClienteAnoLoadLine::State::Done);
        for (const char *name : {"kpiPessoalMesValue", "kpiPessoalYtdValue", "kpiCaixaFimMesValue", "kpiSaidasYtdValue"})
            shown[QStringLiteral("budget ") + QLatin1String(name)] = labelText(budget, QString::fromLatin1(name));
        grabToPng(&shell, QStringLiteral("two_years_same_figures_budget_2026"));
    }

    // The statement sits one level deeper than the other tools: the hub opens a menu page, and a
    // click on its tile puts the cash-flow page on top of the stack.
    void readCashFlow2026(AppShell &shell, Shown &shown)
    {
        auto *menu = openTool<DemonstracoesFinanceirasPage>(shell, kAno, QStringLiteral("Demonstrações Financeiras"));
        QVERIFY(menu);
        QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("tileFluxoCaixa")), Qt::LeftButton);
        auto *fluxo = top<FluxoCaixaPage>(shell);
        QVERIFY(fluxo);
        waitLine(fluxo->loadLine());
        QCOMPARE(fluxo->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        fluxo->selectMonth(9);
        for (const char *name : {"pagamentosPessoal_mes", "pagamentosPessoal_ytd", "caixaFinal_mes", "caixaInicial_mes"})
            shown[QStringLiteral("cash flow ") + QLatin1String(name)] = labelText(fluxo, QString::fromLatin1(name));
    }

    void readDiagnosis2026(AppShell &shell, Shown &shown)
    {
        auto *diag = openTool<DiagnosticoPage>(shell, kAno, QStringLiteral("Diagnóstico"));
        QVERIFY(diag);
        waitLine(diag->loadLine());
        QCOMPARE(diag->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        diag->selectMonth(9);
        QTRY_COMPARE(diag->resultado().n.mes, 9);
        // Payroll and cash are taken from the computed result and formatted here, while the
        // cash-flow indicator is read as the page displays it.
        shown[QStringLiteral("diagnosis payroll YTD")] = fmtEur(diag->resultado().n.pessoalYtd);
        shown[QStringLiteral("diagnosis cash")] = fmtEur(diag->resultado().n.caixa);
        shown[QStringLiteral("diagnosis kpi_cashflow")] = labelText(diag, QStringLiteral("kpi_cashflow"));
    }

    // Collects the dashboard's figures and compares its cash with a cash-flow statement computed
    // directly from the same client object. It leaves the shell on the client section when done.
    void readDashboard(AppShell &shell, Shown &shown)
    {
        shell.selectSection(AppShell::Dashboard);
        auto *dashboard = qobject_cast<DashboardPage *>(shell.sectionPage());
        QVERIFY(dashboard);
        waitLine(dashboard->loadLine());
        // Idle: everything it reads was in memory already.
        const ClienteAnoLoadLine::State state = dashboard->loadLine()->state();
        QVERIFY(state == ClienteAnoLoadLine::State::Done || state == ClienteAnoLoadLine::State::Idle);
        QCOMPARE(dashboard->selectedYear(), std::optional<int>(kAno));
        // Month and metric are set before the figures are read, since the snapshot below has to be
        // September's.
        dashboard->setSelectedMonth(9);
        dashboard->setTop5Metric(2);
        const DashboardSnapshot &s = dashboard->figures();
        // Its cash is the cash-flow statement's, to the bit, in the cards, the top five and the alerts.
        const FluxoCaixa statement = FluxoCaixa::calcular(*shell.clientes().front(), kAno, 9);
        // Compared with == on purpose: a figure reached by another route could round to the same
        // text and still differ. September's own cash is the closing less the opening balance, 5
        // 800 - 2 962.8125 = 2 837.1875 with Eva in 2025's staff.
        QVERIFY(s.ytdAgg.cashflow == statement.caixaFinal);
        QVERIFY(s.mesAgg.cashflow == statement.caixaFinal - statement.caixaInicial);
        QCOMPARE(s.top5[2].size(), 1);
        QVERIFY(s.top5[2].front().v == statement.caixaFinal);
        // The alerts are worked out a second time straight from the clients, so the page's list
        // cannot be left over from another month or from before the staff was read.
        QCOMPARE(s.alerts, DashboardFigures(shell.clientes(), AppLang::pt).compute(kAno, 9).alerts);
        shown[QStringLiteral("dashboard Caixa YTD")] = dashboard->kpiCard(5)->subtitle();
        shown[QStringLiteral("dashboard month cash")] = dashboard->kpiCard(5)->value();
        // The dashboard's own payroll reads the year's own list, as it always has; it too must not move.
        shown[QStringLiteral("dashboard payroll")] = DashboardTexts::_eur(s.payroll);
        // The picture is taken once the cards have stopped moving, so it shows their final values.
        QTRY_VERIFY(!dashboard->kpiAnimationRunning());
        grabToPng(&shell, QStringLiteral("two_years_same_figures_dashboard"));
        shell.selectSection(AppShell::Clients);
    }

    // Run for what it leaves behind: the staff page loads 2026's list into the shell's client
    // before the pages under test are opened.
    void openStaff2026(AppShell &shell)
    {
        auto *staff = openTool<PessoalPage>(shell, kAno, QStringLiteral("Pessoal"));
        QVERIFY(staff);
        QTest::qWait(50); // its load starts after the first frame
        QTRY_VERIFY(!staff->loading());
    }

    // Leaves 2025's budget and staff in the shell's client, so the pages of 2026 opened next start
    // with the earlier year in memory.
    void openBudget2025(AppShell &shell)
    {
        PressupostosPage *budget = openBudget(shell, kAnterior, 12);
        QVERIFY(budget);
        QCOMPARE(budget->staffLoadLine()->state(), ClienteAnoLoadLine::State::Done);
    }

    // December closes 2025 on 12 × 2 000 - 18 962 = 5 038. January's external costs are not part
    // of it.
    void checkBudget2025December(PressupostosPage *budget)
    {
        QVERIFY(budget);
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalMesValue")), QStringLiteral("1 580,17 €"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiCaixaFimMesValue")), QStringLiteral("5 038,00 €"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalYtdValue")), QStringLiteral("18 962,00 €"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so that the user's own settings are neither
        // read nor changed.
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }

    // Qt Test calls this before each test slot and skips the slot if a check here fails. It signs
    // in to a store in a fresh directory and fills it with the client's row and both years of
    // storedYears().
    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_ui = std::make_unique<UiState>();
        const ClientePtr typed = storedYears();
        const QString userId = m_backend->currentSession()->userId;
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), typed->toDb(userId), QStringLiteral("id")).ok());
        // storeClienteYear() hands back an error text, so comparing it with an empty string prints
        // the cause when storing fails.
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAnterior), QString());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAno), QString());
        // Storing the data counts as writing too. The log is emptied last, so whatever it holds
        // later came from the pages.
        m_backend->clearWrites();
    }

    // Runs after the test slot has returned, when the shells, which are locals there, are already
    // destroyed and no longer point at these two.
    void cleanup()
    {
        m_backend.reset();
        m_ui.reset();
    }

    void everyPageReadsTheYearsItsFiguresNeed()
    {
        {
            // The budget page is the first to read 2026: it reads the year's staff itself.
            auto shell = signIn();
            // Done before another page has had a chance to load the staff, so this fails if the
            // budget page relies on someone else's read.
            PressupostosPage *budget = openBudget(*shell, kAno, 9);
            QCOMPARE(budget->staffLoadLine()->state(), ClienteAnoLoadLine::State::Done);
            checkBudget2026September(budget);
        // A check that fails inside a helper returns from that helper alone. The slot has to look
        // for it and stop, or later failures would bury the first one.
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
            grabToPng(shell.get(), QStringLiteral("two_years_budget_2026_september"));

            // The staff page counts Rui from October, as the statements do.
            auto *staff = openTool<PessoalPage>(*shell, kAno, QStringLiteral("Pessoal"));
            QVERIFY(staff);
            QTest::qWait(50); // its load starts after the first frame
            QTRY_VERIFY(!staff->loading());
            staff->setSelMonth(9);
            // Rui is counted among the two employees but costs nothing yet, so the total is Ana's
            // 1 933.63 alone.
            QCOMPARE(labelText(staff, QStringLiteral("pessoalSummaryLine")),
                     QStringLiteral("Funcionários: 2  •  Custo total do mês: 1933.63 €"));
            QWidget *ruiTile = staff->findChild<QWidget *>(QStringLiteral("pessoalTile_1"));
            QVERIFY(ruiTile);
            QVERIFY2(labelText(ruiTile, QStringLiteral("pessoalTileLine2")).startsWith(QStringLiteral("Custo mês: 0.00 €")),
                     qPrintable(labelText(ruiTile, QStringLiteral("pessoalTileLine2"))));
            QCOMPARE(labelText(ruiTile, QStringLiteral("pessoalTileDesde")), QStringLiteral("Conta a partir de 10/2026"));
            // Ana already counts in September, so her tile must not carry the "counts from" label
            // that Rui's has.
            QWidget *anaTile = staff->findChild<QWidget *>(QStringLiteral("pessoalTile_0"));
            QVERIFY(anaTile && !anaTile->findChild<QLabel *>(QStringLiteral("pessoalTileDesde")));
            grabToPng(shell.get(), QStringLiteral("two_years_staff_2026_september"));
            staff->setSelMonth(10);
            // The sum is taken before rounding: 1 933.625 + 1 485.0767 = 3 418.7017, hence
            // 3418.70. Adding the two rounded amounts would give 3418.71.
            QCOMPARE(labelText(staff, QStringLiteral("pessoalSummaryLine")),
                     QStringLiteral("Funcionários: 2  •  Custo total do mês: 3418.70 €"));

            // The diagnosis of 2026 reads 2025 (budget and staff) for its year-on-year card.
            auto *diag = openTool<DiagnosticoPage>(*shell, kAno, QStringLiteral("Diagnóstico"));
            QVERIFY(diag);
            waitLine(diag->loadLine());
            QCOMPARE(diag->loadLine()->state(), ClienteAnoLoadLine::State::Done);
            checkDiagnosis(diag);
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
            QTest::qWait(100); // the rebuilt body laid out
            grabToPng(shell.get(), QStringLiteral("two_years_diagnosis_2026"));

            auto *planner = openTool<FuturePlannerPage>(*shell, kAno, QStringLiteral("Projetar o Futuro"));
            QVERIFY(planner);
            waitLine(planner->loadLine());
            checkPlanner(planner);
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());

            // With 2025 in memory now, 2026's budget shows what it showed.
            checkBudget2026September(openBudget(*shell, kAno, 9));
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
            checkBudget2025December(openBudget(*shell, kAnterior, 12));
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
        }
        {
            // Another sign-in, 2025's budget page first.
            auto shell = signIn();
            PressupostosPage *budget = openBudget(*shell, kAnterior, 12);
            checkBudget2025December(budget);
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
            grabToPng(shell.get(), QStringLiteral("two_years_budget_2025_december"));
            // The planner opened straight after a sign-in reads 2025 too.
            auto *planner = openTool<FuturePlannerPage>(*shell, kAno, QStringLiteral("Projetar o Futuro"));
            waitLine(planner->loadLine());
            checkPlanner(planner);
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
        }
        // Reading is all they did.
        QVERIFY(m_backend->writes().isEmpty());
    }

    // An employee only in 2025, one in both years whose raise is in 2026's list alone, and a hire in
    // 2026: whichever pages were opened before, and in which order, every page shows the same payroll
    // and cash of 2026, the cash-flow statement's.
    void theSameFiguresWhateverWasOpenedBefore()
    {
        // Replaces the data init() stored: both years are written over in the same store, and the
        // log is cleared again for the check at the end.
        const ClientePtr typed = storedYearsWithTheRaiseIn2026Only();
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAnterior), QString());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAno), QString());
        m_backend->clearWrites();

        using Step = void (TestTwoStoredYears::*)(AppShell &, Shown &);
        const Step budget = &TestTwoStoredYears::readBudget2026;
        const Step fluxo = &TestTwoStoredYears::readCashFlow2026;
        const Step diag = &TestTwoStoredYears::readDiagnosis2026;
        const Step dash = &TestTwoStoredYears::readDashboard;
        // `name` labels the failure messages, and `before` picks what is opened ahead of the
        // steps.
        struct Order {
            const char *name;
            const char *before; // "": nothing; "staff": 2026's staff page; "budget 2025": 2025's budget page
            std::vector<Step> steps;
        };
        // All three rows hold the same four steps in a different order, so the collected maps end
        // up with the same keys and can be compared whole. The rows also differ in which page is
        // the first to need 2025's staff.
        const Order orders[] = {
            {"2026 alone, its staff page first", "staff", {budget, fluxo, diag, dash}},
            {"2025's budget first", "budget 2025", {diag, dash, fluxo, budget}},
            {"the dashboard first", "", {dash, budget, diag, fluxo}},
        };
        // The figures of the first order. They are checked against worked-out amounts once, and
        // the later orders only have to equal them.
        std::optional<Shown> first;
        for (const Order &order : orders) {
            auto shell = signIn();
            if (QLatin1String(order.before) == QLatin1String("staff"))
                openStaff2026(*shell);
            else if (QLatin1String(order.before) == QLatin1String("budget 2025"))
                openBudget2025(*shell);
            QVERIFY2(!QTest::currentTestFailed(), order.name);
            Shown shown;
            for (Step step : order.steps) {
                (this->*step)(*shell, shown);
                // Checked after each step, so that a failure is reported with the order it
                // happened in and the next page is not opened on top of it.
                QVERIFY2(!QTest::currentTestFailed(), order.name);
            }
            if (!first) {
                first = shown;
                // The figures themselves, by the payroll rule.
                QCOMPARE(shown.value(QStringLiteral("budget kpiPessoalMesValue")), fmtEur(kPessoalSetembro));
                // Ana at her 2025 terms plus Eva, 1 580.1667 + 1 382.6458 = 2 962.8125. Nine such
                // months make 26 665.3125, the year-to-date figure in the next line.
                QCOMPARE(fmtEur(kPessoalSetembro), QStringLiteral("2 962,81 €"));
                QCOMPARE(shown.value(QStringLiteral("budget kpiPessoalYtdValue")), QStringLiteral("26 665,31 €"));
                QCOMPARE(shown.value(QStringLiteral("budget kpiCaixaFimMesValue")), QStringLiteral("25 534,69 €"));
                QCOMPARE(fmtEur(kCaixaSetembro), QStringLiteral("25 534,69 €"));
                QCOMPARE(shown.value(QStringLiteral("cash flow caixaFinal_mes")), QStringLiteral("25 534,69 €"));
                QCOMPARE(shown.value(QStringLiteral("diagnosis cash")), QStringLiteral("25 534,69 €"));
                QCOMPARE(shown.value(QStringLiteral("diagnosis payroll YTD")), QStringLiteral("26 665,31 €"));
                QVERIFY2(shown.value(QStringLiteral("dashboard Caixa YTD")).endsWith(QStringLiteral("Caixa YTD: € 25534.69")),
                         qPrintable(shown.value(QStringLiteral("dashboard Caixa YTD"))));
                // Ana's 2026 list, Rui not yet hired.
                QCOMPARE(shown.value(QStringLiteral("dashboard payroll")), QStringLiteral("€ 1933.63"));
            } else {
                QCOMPARE(shown, *first);
            }
            // The client object holds 2025's staff (read, never written) whatever the order.
            QVERIFY(shell->clientes().front()->pessoalPorAno().contains(kAnterior));
        }
        QVERIFY(m_backend->writes().isEmpty());
    }

    // One staff year that cannot be read: the pages say so, draw no payroll from it, write nothing,
    // and the retry brings the statement's figures.
    void aFailedStaffYearIsShownAndTheRetryBringsTheSameFigures()
    {
        const ClientePtr typed = storedYearsWithTheRaiseIn2026Only();
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAnterior), QString());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAno), QString());
        m_backend->clearWrites();
        // Set after the years are stored and before the sign-in, so the shell's first read of
        // 2025's staff already meets the refusal. The reads of 2026 are left alone.
        m_backend->setYearSelectFailure(QStringLiteral("pessoal_por_ano"), kAnterior, kOffline);
        auto shell = signIn();

        // The budget page of 2026 reads 2025's staff too.
        auto *budget = openTool<PressupostosPage>(*shell, kAno, QStringLiteral("Pressupostos"));
        QVERIFY(budget);
        QTRY_VERIFY(budget->sync() && budget->sync()->isLoaded());
        waitLine(budget->staffLoadLine());
        budget->setSelectedMonth(9);
        ClienteAnoLoadLine *line = budget->staffLoadLine();
        // The line fails although 2026's own staff can be read: an employee's earliest record
        // decides the pay, so without 2025 the payroll of 2026 is not known, and the labels below
        // show a dash instead of a partial sum.
        QCOMPARE(line->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(line->isVisible());
        QVERIFY(line->retryButton()->isVisible());
        QVERIFY2(line->text().contains(kOffline), qPrintable(line->text()));
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalMesValue")), QStringLiteral("—"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiCaixaFimMesValue")), QStringLiteral("—"));
        grabToPng(shell.get(), QStringLiteral("two_years_budget_2026_earlier_staff_failed"));

        // The dashboard's one select of every staff year meets the same refusal.
        shell->selectSection(AppShell::Dashboard);
        auto *dashboard = qobject_cast<DashboardPage *>(shell->sectionPage());
        QVERIFY(dashboard);
        waitLine(dashboard->loadLine());
        QCOMPARE(dashboard->loadLine()->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(dashboard->loadLine()->text().contains(kOffline));
        // The refused year must stay absent from the map. An empty entry would look like a year
        // without employees and let the figures be drawn.
        QVERIFY(!shell->clientes().front()->pessoalPorAno().contains(kAnterior));

        m_backend->clearYearSelectFailures();
        // The retry is made on the dashboard, not on the budget page that failed first. The staff
        // it brings in belongs to the shell's client, which both pages read.
        QTest::mouseClick(dashboard->loadLine()->retryButton(), Qt::LeftButton);
        waitLine(dashboard->loadLine());
        QCOMPARE(dashboard->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        dashboard->setSelectedMonth(9);
        QVERIFY2(dashboard->kpiCard(5)->subtitle().endsWith(QStringLiteral("Caixa YTD: € 25534.69")),
                 qPrintable(dashboard->kpiCard(5)->subtitle()));

        // Back on the budget page of another visit: the staff is in memory now.
        Shown shown;
        readBudget2026(*shell, shown);
        QCOMPARE(shown.value(QStringLiteral("budget kpiPessoalMesValue")), QStringLiteral("2 962,81 €"));
        QCOMPARE(shown.value(QStringLiteral("budget kpiCaixaFimMesValue")), QStringLiteral("25 534,69 €"));
        QVERIFY(m_backend->writes().isEmpty());
    }

    // The budget page's own retry reads the missing year.
    void theBudgetPagesRetryReadsTheEarlierStaffYear()
    {
        const ClientePtr typed = storedYearsWithTheRaiseIn2026Only();
        // Storing 2025 is enough here: 2026 is the same in both sets of data, and init() has
        // already stored it.
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAnterior), QString());
        m_backend->clearWrites();
        m_backend->setYearSelectFailure(QStringLiteral("pessoal_por_ano"), kAnterior, kOffline);
        auto shell = signIn();
        auto *budget = openTool<PressupostosPage>(*shell, kAno, QStringLiteral("Pressupostos"));
        QVERIFY(budget);
        QTRY_VERIFY(budget->sync() && budget->sync()->isLoaded());
        waitLine(budget->staffLoadLine());
        budget->setSelectedMonth(9);
        QCOMPARE(budget->staffLoadLine()->state(), ClienteAnoLoadLine::State::Failed);
        m_backend->clearYearSelectFailures();
        QTest::mouseClick(budget->staffLoadLine()->retryButton(), Qt::LeftButton);
        waitLine(budget->staffLoadLine());
        QCOMPARE(budget->staffLoadLine()->state(), ClienteAnoLoadLine::State::Done);
        // Once the load has succeeded the line hides itself, so a visible line means that
        // something is under way or has failed.
        QVERIFY(!budget->staffLoadLine()->isVisible());
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalMesValue")), QStringLiteral("2 962,81 €"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiCaixaFimMesValue")), QStringLiteral("25 534,69 €"));
        QCOMPARE(fmtEur(FluxoCaixa::calcular(*budget->cliente(), kAno, 9).caixaFinal), QStringLiteral("25 534,69 €"));
        QVERIFY(m_backend->writes().isEmpty());
    }

    void aFailedReadOfTheEarlierYearIsShownWritesNothingAndTheRetryWorks()
    {
        // Budget and staff are read from separate tables, and the diagnosis needs both for 2025,
        // so both are refused.
        m_backend->setYearSelectFailure(QStringLiteral("pressupostos_por_ano"), kAnterior, kOffline);
        m_backend->setYearSelectFailure(QStringLiteral("pessoal_por_ano"), kAnterior, kOffline);
        auto shell = signIn();
        auto *diag = openTool<DiagnosticoPage>(*shell, kAno, QStringLiteral("Diagnóstico"));
        QVERIFY(diag);
        waitLine(diag->loadLine());
        ClienteAnoLoadLine *line = diag->loadLine();
        QCOMPARE(line->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(line->isVisible());
        QVERIFY(line->retryButton()->isVisible());
        // The page wraps the store's error in its own sentence, so the start of the message and
        // the cause are checked apart.
        QVERIFY2(line->text().startsWith(QStringLiteral("Não foi possível carregar os dados guardados (")),
                 qPrintable(line->text()));
        QVERIFY(line->text().contains(kOffline));
        grabToPng(shell.get(), QStringLiteral("two_years_diagnosis_2025_failed"));

        // The planner meets the same refusal.
        auto *planner = openTool<FuturePlannerPage>(*shell, kAno, QStringLiteral("Projetar o Futuro"));
        QVERIFY(planner);
        waitLine(planner->loadLine());
        QCOMPARE(planner->loadLine()->state(), ClienteAnoLoadLine::State::Failed);
        // With 2025 unread the planner shows zero for the year before, where the budget page shows
        // a dash; the failure line is what tells the user that this is not a real zero.
        QCOMPARE(labelText(planner, QStringLiteral("yoy_0_anterior")), QStringLiteral("0,00 €"));

        // Back online: the retry brings 2025 in.
        m_backend->clearYearSelectFailures();
        QTest::mouseClick(planner->loadLine()->retryButton(), Qt::LeftButton);
        waitLine(planner->loadLine());
        QCOMPARE(planner->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        QVERIFY(!planner->loadLine()->isVisible());
        checkPlanner(planner);
        QVERIFY(!QTest::currentTestFailed());

        // The diagnosis is opened again without touching its own retry button: the years that the
        // planner's retry brought in have to be enough for it.
        diag = openTool<DiagnosticoPage>(*shell, kAno, QStringLiteral("Diagnóstico"));
        waitLine(diag->loadLine());
        QCOMPARE(diag->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        checkDiagnosis(diag);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(m_backend->writes().isEmpty());
    }

    void aFailedStaffReadLeavesTheBudgetsPayrollUndrawnUntilTheRetry()
    {
        // The staff of 2025 alone is refused, so the page opened for that year gets its budget but
        // not its payroll.
        m_backend->setYearSelectFailure(QStringLiteral("pessoal_por_ano"), kAnterior, kOffline);
        auto shell = signIn();
        auto *budget = openTool<PressupostosPage>(*shell, kAnterior, QStringLiteral("Pressupostos"));
        QVERIFY(budget);
        QTRY_VERIFY(budget->sync() && budget->sync()->isLoaded());
        waitLine(budget->staffLoadLine());
        // December makes the year-to-date labels cover the whole year, which gives the 12 × 2 000
        // = 24 000 € of collections expected below.
        budget->setSelectedMonth(12);
        ClienteAnoLoadLine *line = budget->staffLoadLine();
        QCOMPARE(line->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(line->isVisible());
        QVERIFY(line->text().contains(kOffline));
        // No payroll and no cash drawn from a year whose staff is missing.
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalMesValue")), QStringLiteral("—"));
        // Cash and outflows both contain the payroll, so they stay undrawn with it, while the
        // collections do not depend on staff and are shown.
        QCOMPARE(labelText(budget, QStringLiteral("kpiCaixaFimMesValue")), QStringLiteral("—"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiSaidasYtdValue")), QStringLiteral("—"));
        // The budget itself was read and can be worked on.
        QCOMPARE(labelText(budget, QStringLiteral("kpiEntradasYtdValue")), QStringLiteral("24 000,00 €"));
        grabToPng(shell.get(), QStringLiteral("two_years_budget_staff_failed"));

        m_backend->clearYearSelectFailures();
        QTest::mouseClick(line->retryButton(), Qt::LeftButton);
        // The page stays open through the retry, so the same line object is followed from Failed
        // to Done and no new visit is needed for the figures to appear.
        waitLine(line);
        QCOMPARE(line->state(), ClienteAnoLoadLine::State::Done);
        QVERIFY(!line->isVisible());
        checkBudget2025December(budget);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(m_backend->writes().isEmpty());
    }
};

FOLVARIN_QTEST_MAIN(tst_two_stored_years, TestTwoStoredYears)

} // namespace tst_two_stored_years
#include "tst_two_stored_years.moc"
