#include "analysis/diagnostico_figures.h"
#include "analysis/diagnostico_format.h"
#include "analysis/diagnostico_page.h"
#include "analysis/diagnostico_report.h"
#include "analysis/future_planner_page.h"
#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "model/formats.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/fluxo_caixa.h"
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

constexpr int kAnterior = 2025;
constexpr int kAno = 2026;
const QString kEmail = QStringLiteral("rita@contas.pt");
const QString kPassword = QStringLiteral("palavra-passe-7");
const QString kOffline = QStringLiteral("could not connect to server");

// Ana, hired in January 2025 at 1 000 € + 100 € of meal allowance (1 580,17 € a month), earns
// 1 200 € + 150 € from January 2026 (1 933,63 €), kept as the overrides of 2026's months; the staff
// page stores her alike in both years. Rui joins in October 2026 (1 485,08 € a month).
Funcionario ana()
{
    Funcionario f{.id = QStringLiteral("F-1"), .nome = QStringLiteral("Ana"), .funcao = QStringLiteral("Contabilista"),
                  .entradaAno = kAnterior, .entradaMes = 1, .precoBase = 1000, .subsidioRefeicaoMensal = 100};
    for (int m = 1; m <= 12; ++m)
        f.fixosPorMes.insert_or_assign(YearMonth(kAno, m),
                                       FuncionarioFixosMensais{.precoBase = 1200, .subsidioRefeicaoMensal = 150});
    return f;
}

Funcionario rui()
{
    return Funcionario{.id = QStringLiteral("F-2"), .nome = QStringLiteral("Rui"), .funcao = QStringLiteral("Técnico"),
                       .entradaAno = kAno, .entradaMes = 10, .precoBase = 1000, .outrosMensal = 29.66};
}

// 2025: 4 000 € of revenue in January, 2 000 € collected every month, EBITDA of January about
// -1 000 €. 2026: 5 000 € of revenue in January, 5 800 € collected every month, EBITDA of January
// 2 000 €.
ClientePtr storedYears()
{
    using T = PressupostoTipo;
    ClienteYearBuilder b(kAno, QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"));
    b.itemInYear(kAnterior, 1, T::receita, 4000).itemInYear(kAnterior, 1, T::fse, 3419.83);
    b.item(1, T::receita, 5000).item(1, T::fse, 1066.375);
    for (int m = 1; m <= 12; ++m) {
        b.itemInYear(kAnterior, m, T::recebimentoClientes, 2000);
        b.item(m, T::recebimentoClientes, 5800);
    }
    b.funcionario(ana(), kAnterior).funcionario(ana()).funcionario(rui());
    ClientePtr c = b.build();
    c->anos() = {kAnterior, kAno};
    return c;
}

void waitLine(ClienteAnoLoadLine *line)
{
    QVERIFY(line);
    // A page starts its load when shown (or just after its first frame).
    QTest::qWait(50);
    QTRY_VERIFY_WITH_TIMEOUT(line->state() != ClienteAnoLoadLine::State::Loading, 10000);
    QTest::qWait(20); // the queued redraw
}

QString labelText(QWidget *page, const QString &name)
{
    auto *l = page ? page->findChild<QLabel *>(name) : nullptr;
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
}

// The PDF the diagnosis saves, read back as text (empty when poppler's reader is not installed).
QString pdfText(const QString &reportText)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diagnostico.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(DiagnosticoReport::_simplePdfFromText(reportText)) < 0)
        return {};
    file.close();
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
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
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;

    std::unique_ptr<AppShell> signIn()
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        auto shell = std::make_unique<AppShell>(s);
        shell->selectSection(AppShell::Clients);
        shell->resize(1300, 950);
        shell->show();
        [&] { QTRY_COMPARE(shell->clientes().size(), std::size_t(1)); }();
        return shell;
    }

    template<typename P>
    P *top(AppShell &shell)
    {
        return qobject_cast<P *>(shell.sectionStack()->top());
    }

    // Clients, the client, its year and one tool of the hub, as a user taps them.
    template<typename P>
    P *openTool(AppShell &shell, int ano, const QString &tool)
    {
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

    void checkDiagnosis(DiagnosticoPage *diag)
    {
        QVERIFY(diag);
        diag->selectMonth(1);
        QTRY_COMPARE(diag->resultado().n.mes, 1);
        QTRY_COMPARE(labelText(diag, QStringLiteral("miniValue_receita")), QStringLiteral("25,0%"));
        QCOMPARE(labelText(diag, QStringLiteral("miniValue_ebitda")), QStringLiteral("300,0%"));
        // Collected less the staff paid: 5 800 - 1 933,63 against 2 000 - 1 580,17.
        const double cash26 = 5800 - 1933.625;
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
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }

    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_ui = std::make_unique<UiState>();
        const ClientePtr typed = storedYears();
        const QString userId = m_backend->currentSession()->userId;
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), typed->toDb(userId), QStringLiteral("id")).ok());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAnterior), QString());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAno), QString());
        m_backend->clearWrites();
    }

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
            PressupostosPage *budget = openBudget(*shell, kAno, 9);
            QCOMPARE(budget->staffLoadLine()->state(), ClienteAnoLoadLine::State::Done);
            checkBudget2026September(budget);
        QVERIFY(!QTest::currentTestFailed());
            QVERIFY(!QTest::currentTestFailed());
            grabToPng(shell.get(), QStringLiteral("two_years_budget_2026_september"));

            // The staff page counts Rui from October, as the statements do.
            auto *staff = openTool<PessoalPage>(*shell, kAno, QStringLiteral("Pessoal"));
            QVERIFY(staff);
            QTest::qWait(50); // its load starts after the first frame
            QTRY_VERIFY(!staff->loading());
            staff->setSelMonth(9);
            QCOMPARE(labelText(staff, QStringLiteral("pessoalSummaryLine")),
                     QStringLiteral("Funcionários: 2  •  Custo total do mês: 1933.63 €"));
            QWidget *ruiTile = staff->findChild<QWidget *>(QStringLiteral("pessoalTile_1"));
            QVERIFY(ruiTile);
            QVERIFY2(labelText(ruiTile, QStringLiteral("pessoalTileLine2")).startsWith(QStringLiteral("Custo mês: 0.00 €")),
                     qPrintable(labelText(ruiTile, QStringLiteral("pessoalTileLine2"))));
            QCOMPARE(labelText(ruiTile, QStringLiteral("pessoalTileDesde")), QStringLiteral("Conta a partir de 10/2026"));
            QWidget *anaTile = staff->findChild<QWidget *>(QStringLiteral("pessoalTile_0"));
            QVERIFY(anaTile && !anaTile->findChild<QLabel *>(QStringLiteral("pessoalTileDesde")));
            grabToPng(shell.get(), QStringLiteral("two_years_staff_2026_september"));
            staff->setSelMonth(10);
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

    void aFailedReadOfTheEarlierYearIsShownWritesNothingAndTheRetryWorks()
    {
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
        QVERIFY2(line->text().startsWith(QStringLiteral("Não foi possível carregar os dados guardados (")),
                 qPrintable(line->text()));
        QVERIFY(line->text().contains(kOffline));
        grabToPng(shell.get(), QStringLiteral("two_years_diagnosis_2025_failed"));

        // The planner meets the same refusal.
        auto *planner = openTool<FuturePlannerPage>(*shell, kAno, QStringLiteral("Projetar o Futuro"));
        QVERIFY(planner);
        waitLine(planner->loadLine());
        QCOMPARE(planner->loadLine()->state(), ClienteAnoLoadLine::State::Failed);
        QCOMPARE(labelText(planner, QStringLiteral("yoy_0_anterior")), QStringLiteral("0,00 €"));

        // Back online: the retry brings 2025 in.
        m_backend->clearYearSelectFailures();
        QTest::mouseClick(planner->loadLine()->retryButton(), Qt::LeftButton);
        waitLine(planner->loadLine());
        QCOMPARE(planner->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        QVERIFY(!planner->loadLine()->isVisible());
        checkPlanner(planner);
        QVERIFY(!QTest::currentTestFailed());

        diag = openTool<DiagnosticoPage>(*shell, kAno, QStringLiteral("Diagnóstico"));
        waitLine(diag->loadLine());
        QCOMPARE(diag->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        checkDiagnosis(diag);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(m_backend->writes().isEmpty());
    }

    void aFailedStaffReadLeavesTheBudgetsPayrollUndrawnUntilTheRetry()
    {
        m_backend->setYearSelectFailure(QStringLiteral("pessoal_por_ano"), kAnterior, kOffline);
        auto shell = signIn();
        auto *budget = openTool<PressupostosPage>(*shell, kAnterior, QStringLiteral("Pressupostos"));
        QVERIFY(budget);
        QTRY_VERIFY(budget->sync() && budget->sync()->isLoaded());
        waitLine(budget->staffLoadLine());
        budget->setSelectedMonth(12);
        ClienteAnoLoadLine *line = budget->staffLoadLine();
        QCOMPARE(line->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(line->isVisible());
        QVERIFY(line->text().contains(kOffline));
        // No payroll and no cash drawn from a year whose staff is missing.
        QCOMPARE(labelText(budget, QStringLiteral("kpiPessoalMesValue")), QStringLiteral("—"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiCaixaFimMesValue")), QStringLiteral("—"));
        QCOMPARE(labelText(budget, QStringLiteral("kpiSaidasYtdValue")), QStringLiteral("—"));
        // The budget itself was read and can be worked on.
        QCOMPARE(labelText(budget, QStringLiteral("kpiEntradasYtdValue")), QStringLiteral("24 000,00 €"));
        grabToPng(shell.get(), QStringLiteral("two_years_budget_staff_failed"));

        m_backend->clearYearSelectFailures();
        QTest::mouseClick(line->retryButton(), Qt::LeftButton);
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
