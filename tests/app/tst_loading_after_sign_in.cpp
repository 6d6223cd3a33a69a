/*
 * Checks that the figures a user sees after signing in come from the stored rows without any input
 * page being opened first. The init step stores one client with a typed year; most tests then
 * visit the input pages once to collect reference figures, throw that shell away, and start a new
 * one whose memory is empty. A shared reader walks Home, the Dashboard and the income statement,
 * and its result is compared field by field with the reference. The backend records selects and
 * writes and can be told to refuse a table, so the tests also fix how often each table is read and
 * that loading writes nothing. Those records have to be cleared at the right moment, after the
 * setup and before the step being counted.
 */
#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "dashboard/dashboard_page.h"
#include "dashboard/home_page.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/demonstracoes_financeiras_page.h"
#include "planning/demonstracoes_table.h"
#include "planning/dr_natureza_page.h"
#include "planning/pessoal_page.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include "model_fixtures.h"
#include "screenshot.h"
#include "shell_store_backend.h"
#include "stored_years.h"
#include "test_theme.h"
#include "planning/pressupostos_resumo_cache.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace tst_loading_after_sign_in {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr int kAno = 2026;
const QString kEmail = QStringLiteral("sara@contas.pt");
const QString kPassword = QStringLiteral("palavra-passe-9");

// A year as a consultant types it: a budget over the first months and two employees, one hired
// in October.
ClientePtr typedYear()
{
    using T = PressupostoTipo;
    // Revenue and receipts differ from month to month, so a figure taken from the wrong month does
    // not match by chance: revenue runs from 6100 in January to 7200 in December, and receipts
    // stay 200 below it.
    ClienteYearBuilder b(kAno, QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"));
    for (int m = 1; m <= 12; ++m) {
        b.item(m, T::receita, 6000 + 100 * m)
            .item(m, T::mercadorias, 1500)
            .item(m, T::fse, 700)
            .item(m, T::recebimentoClientes, 5800 + 100 * m)
            .item(m, T::pagamentoFornecedores, 2100);
    }
    // One-off entries for the lines the monthly ones leave out: an asset and the financing for it
    // in February, a depreciation in June.
    b.item(2, T::ativo, 4000).item(2, T::financiamentoEntrada, 5000).item(6, T::depreciacao, 300);
    // This one started in the year before and the next one in October, so December, the month the
    // statement is read for, has both on the staff.
    b.funcionario(QStringLiteral("f1"), 1200, 150, kAno - 1, 6);
    b.funcionario(QStringLiteral("f2"), 1500, 0, kAno, 10);
    return b.build();
}

// Everything the three places show for the year, copied by value, so it outlives the shell it was
// read from and can be compared with a later one.
struct Figures {
    HomeFigures::Snapshot home;
    DashboardSnapshot dashboard;
    QStringList statement;
};

// Turns the statement's table into "name=text" lines. A missing table gives one marker line, so it
// cannot pass for a table without labels.
QStringList tableTexts(QWidget *page)
{
    auto *table = page->findChild<DemonstracoesTable *>(QStringLiteral("table"));
    QStringList out;
    if (!table)
        return {QStringLiteral("<no table>")};
    QList<QLabel *> labels = table->findChildren<QLabel *>();
    // findChildren returns labels in the order of the widget tree; sorting by name makes two
    // separately built pages comparable. Unnamed labels are left out below, as nothing would tell
    // them apart.
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->objectName() < b->objectName(); });
    for (QLabel *l : labels) {
        if (!l->objectName().isEmpty())
            out << l->objectName() + QLatin1Char('=') + l->text();
    }
    return out;
}

// Waits until the line is no longer loading, whatever the outcome: a failed load or one that never
// started also ends the wait, so callers that care compare the state afterwards. It returns
// nothing because the QtTest macros leave the function with a bare return, and a failure here ends
// this helper but not the test that called it.
void waitLine(ClienteAnoLoadLine *line)
{
    QVERIFY(line);
    // A page starts its load when shown, which may come just after the call that opened it; a page
    // whose year is in memory starts none.
    QTest::qWait(50);
    QTRY_VERIFY_WITH_TIMEOUT(line->state() != ClienteAnoLoadLine::State::Loading, folvarin::test::kWorkWaitMs);
    QTest::qWait(20); // the queued redraw
}

} // namespace

// After signing in, Home, the Dashboard and the statements show the stored figures at once.
class TestLoadingAfterSignIn : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Gives each test a store folder of its own below m_dir.
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;

    // Hands out raw pointers to the fixture's members; each shell is a local of its test or helper
    // and so is gone before cleanup() resets them.
    Services services() const
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        return s;
    }

    // `section` is selected before the client list arrives (Home loads its year as soon as it does).
    std::unique_ptr<AppShell> signIn(int section = AppShell::Home)
    {
        auto shell = std::make_unique<AppShell>(services());
        shell->selectSection(section);
        shell->resize(1400, 1000);
        shell->show();
        // The macro returns without a value when it fails, which a function returning a shell
        // cannot do, so a lambda called on the spot holds it. After a failure the test is marked
        // failed, but the shell is still returned; the same trick is used in the helpers below.
        [&] { QTRY_COMPARE(shell->clientes().size(), std::size_t(1)); }();
        return shell;
    }

    // Gives null when the page on top is of another type, which lets the helpers below stop at the
    // step that did not open.
    template<typename P>
    P *top(AppShell &shell)
    {
        return qobject_cast<P *>(shell.sectionStack()->top());
    }

    // Walks from the client to the years page to the hub, each pushed on the section's stack, and
    // returns null if either step did not arrive. It takes the first client, so the list must have
    // been loaded, which signIn() waits for.
    ClienteHubPage *openHub(AppShell &shell)
    {
        shell.openCliente(shell.clientes().front());
        auto *anos = top<ClienteAnosPage>(shell);
        if (!anos)
            return nullptr;
        anos->openHub(kAno);
        return top<ClienteHubPage>(shell);
    }

    // The income statement of the year, opened from the hub, in December.
    DRNaturezaPage *openStatement(AppShell &shell)
    {
        ClienteHubPage *hub = openHub(shell);
        if (!hub)
            return nullptr;
        hub->_open(QStringLiteral("Demonstrações Financeiras"));
        auto *menu = top<DemonstracoesFinanceirasPage>(shell);
        if (!menu)
            return nullptr;
        // The menu offers its statements as tiles, so this step goes through a real click; the one
        // before it opens the tool by its title.
        QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("tileDRNatureza")), Qt::LeftButton);
        return top<DRNaturezaPage>(shell);
    }

    // Collects the figures in a fixed order: Home, Dashboard, statement. The order matters, as
    // opening the statement can load the year's items into the client that all three share, so
    // Home and the Dashboard are read before that happens.
    Figures readAll(AppShell &shell)
    {
        Figures f;
        // Leaves Home before selecting it, so Home is entered anew even when it was already the
        // current section.
        shell.selectSection(AppShell::Dashboard);
        shell.selectSection(AppShell::Home);
        auto *home = qobject_cast<HomePage *>(shell.sectionPage());
        [&] { waitLine(home->loadLine()); }();
        f.home = home->figures();
        shell.selectSection(AppShell::Dashboard);
        auto *dashboard = qobject_cast<DashboardPage *>(shell.sectionPage());
        [&] { waitLine(dashboard->loadLine()); }();
        f.dashboard = dashboard->figures();
        DRNaturezaPage *dr = openStatement(shell);
        // If the statement did not open, its list stays empty and no longer matches a reference
        // that has rows.
        if (dr) {
            dr->selectMonth(12);
            [&] { waitLine(dr->loadLine()); }();
            f.statement = tableTexts(dr);
        }
        // Ends on Home whatever was open, so a second call starts from the same place.
        shell.selectSection(AppShell::Home);
        return f;
    }

    // What the figures read once the input pages of the year have been opened.
    Figures baseline()
    {
        // Runs in a shell of its own that is destroyed on return; what passes to the test is the
        // copied figures, not a loaded client.
        auto shell = signIn();
        ClienteHubPage *hub = openHub(*shell);
        if (!hub)
            return {};
        hub->_open(QStringLiteral("Pessoal"));
        auto *staff = top<PessoalPage>(*shell);
        // Both employees have to be in the list before the page is left, or the reference would be
        // read from a half-loaded year.
        [&] { QTRY_VERIFY(staff && !staff->loading() && staff->_lista().size() == 2); }();
        shell->sectionStack()->pop();
        hub->_open(QStringLiteral("Pressupostos"));
        auto *budget = top<PressupostosPage>(*shell);
        // The budget has its own sync object, and its loaded flag tells when the items have
        // arrived.
        [&] { QTRY_VERIFY(budget && budget->sync()->isLoaded()); }();
        shell->sectionStack()->pop();
        Figures f = readAll(*shell);
        // Forgets whatever was written during this visit, so the tests' "no writes" checks cover
        // just their own shell.
        m_backend->clearWrites();
        return f;
    }

    // Stops at the first field that differs, and the failure stays recorded for the running test.
    // The counts come before the sums, so a year that was not loaded is reported as missing
    // entries and not as a wrong total.
    static void compare(const Figures &got, const Figures &want)
    {
        QCOMPARE(got.home.funcionarios, want.home.funcionarios);
        QCOMPARE(got.home.pressupostosItens, want.home.pressupostosItens);
        QCOMPARE(got.home.clientesComPessoal, want.home.clientesComPessoal);
        QCOMPARE(got.home.clientesComPressupostos, want.home.clientesComPressupostos);
        QCOMPARE(got.home.stages, want.home.stages);
        QCOMPARE(got.home.mesTotais.resultado, want.home.mesTotais.resultado);
        QCOMPARE(got.home.serieResultado, want.home.serieResultado);
        QCOMPARE(got.dashboard.ano, want.dashboard.ano);
        QCOMPARE(got.dashboard.meses, want.dashboard.meses);
        QCOMPARE(got.dashboard.ytdAgg, want.dashboard.ytdAgg);
        QCOMPARE(got.dashboard.staffCount, want.dashboard.staffCount);
        QCOMPARE(got.dashboard.employeeRevenue, want.dashboard.employeeRevenue);
        QCOMPARE(got.dashboard.pipeline, want.dashboard.pipeline);
        QCOMPARE(got.dashboard.serieCaixaAcumulada, want.dashboard.serieCaixaAcumulada);
        QCOMPARE(got.statement, want.statement);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, so the run does not touch the user's
        // own settings and caches.
        QStandardPaths::setTestModeEnabled(true);
        applyTestTheme(true);
    }

    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_ui = std::make_unique<UiState>();
        const ClientePtr typed = typedYear();
        const QString userId = m_backend->currentSession()->userId;
        // The client and the year's rows are stored separately, so a later sign-in can get the
        // client list without the year.
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), typed->toDb(userId), QStringLiteral("id")).ok());
        QCOMPARE(storeClienteYear(*m_backend, *typed, kAno), QString());
        // From here on a recorded write comes from the program and not from the setup.
        m_backend->clearWrites();
    }

    void cleanup()
    {
        m_backend.reset();
        m_ui.reset();
    }

    void freshSignInShowsTheStoredFigures()
    {
        const Figures want = baseline();
        QVERIFY(want.home.funcionarios == 2);
        // Guards the comparison at the end: two empty statements would be equal and prove nothing.
        QVERIFY(!want.statement.isEmpty());

        // A new shell, as after signing in again: nothing of the year is in memory until Home is shown.
        auto shell = signIn(AppShell::Clients);
        QVERIFY(shell->clientes().front()->pressupostosPorAnoMes().empty());
        QVERIFY(shell->clientes().front()->pessoalPorAno().empty());
        // Cleared after the sign-in and before Home is selected, so the counts below belong to
        // Home's year load.
        m_backend->clearSelects();
        shell->selectSection(AppShell::Home);
        auto *home = qobject_cast<HomePage *>(shell->sectionPage());
        waitLine(home->loadLine());
        QCOMPARE(home->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        QCOMPARE(home->figures().funcionarios, 2);
        QVERIFY(home->figures().pressupostosItens > 0);
        grabToPng(shell.get(), QStringLiteral("loading_home_after_sign_in"));
        // One select per table for the whole year, not one per client.
        QCOMPARE(m_backend->selectCount(QStringLiteral("pressupostos_por_ano")), 1);
        QCOMPARE(m_backend->selectCount(QStringLiteral("pessoal_por_ano")), 1);

        shell->selectSection(AppShell::Dashboard);
        auto *dashboard = qobject_cast<DashboardPage *>(shell->sectionPage());
        waitLine(dashboard->loadLine());
        QVERIFY(dashboard->figures().ytdAgg.receita > 0);
        grabToPng(shell.get(), QStringLiteral("loading_dashboard_after_sign_in"));

        DRNaturezaPage *dr = openStatement(*shell);
        QVERIFY(dr);
        dr->selectMonth(12);
        waitLine(dr->loadLine());
        grabToPng(shell.get(), QStringLiteral("loading_income_statement_after_sign_in"));
        // Back to Home before the full reading, which then goes over a year already in memory.
        shell->selectSection(AppShell::Home);

        compare(readAll(*shell), want);
        // The loads read; they never write.
        QVERIFY(m_backend->writes().isEmpty());
    }

    // A start on Home: the staff of every year goes to the store right behind the client list, before
    // any page has the list, and Home's year load takes that answer: one staff select, the same figures.
    void aStartOnHomeReadsTheStaffAheadOfThePages()
    {
        const Figures want = baseline();
        // Cleared before the sign-in this time, because the staff select to be counted is sent
        // during it.
        m_backend->clearSelects();
        auto shell = signIn(AppShell::Home);
        auto *home = qobject_cast<HomePage *>(shell->sectionPage());
        QVERIFY(home);
        // Waits for the figures as well as for the state, since the count on the page may follow
        // the line's Done by a moment.
        QTRY_VERIFY_WITH_TIMEOUT(home->loadLine()->state() == ClienteAnoLoadLine::State::Done
                                     && home->figures().funcionarios == want.home.funcionarios,
                                 folvarin::test::kWorkWaitMs);
        QStringList order;
        for (const TableQuery &q : m_backend->selects())
            order << q.table;
        // Looks at the first two selects alone: the client list, then the staff, with no budget
        // select between or before them.
        QCOMPARE(order.mid(0, 2), QStringList({QStringLiteral("clientes"), QStringLiteral("pessoal_por_ano")}));
        QCOMPARE(m_backend->selectCount(QStringLiteral("pessoal_por_ano")), 1);
        compare(readAll(*shell), want);
        QVERIFY(m_backend->writes().isEmpty());
    }

    // With the budget's summaries kept, as the program's own store keeps them: the sign-in after the
    // first shows the same figures from the summaries, and the statement reads its items when it opens.
    void aLaterSignInShowsTheKeptSummaries()
    {
        m_backend->keepSummaries(true);
        const Figures want = baseline();
        // What that first visit's Home kept goes: the first sign-in below finds nothing kept.
        const QString kept = PressupostosResumoCache::fileIn(m_backend->localCacheFolder());
        // The summaries are kept in an SQLite file with its write-ahead log and shared-memory file
        // beside it. All three go, since a log left behind could still carry kept rows.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(kept + suffix);
        // Counts the budget selects that ask for the `data` column, which holds the whole
        // document. A select without that column is not counted, so the figure tells a whole read
        // from a lighter one.
        const auto budgetDocumentSelects = [this] {
            int n = 0;
            for (const TableQuery &q : m_backend->selects())
                n += q.table == QLatin1String("pressupostos_por_ano") && q.columns.contains(QLatin1String("data"));
            return n;
        };
        // Each round has its own shell, destroyed at the end of the round; what carries over from
        // the first to the second is what was kept on disk.
        for (int round = 0; round < 2; ++round) {
            auto shell = signIn(AppShell::Clients);
            m_backend->clearSelects();
            shell->selectSection(AppShell::Home);
            auto *home = qobject_cast<HomePage *>(shell->sectionPage());
            waitLine(home->loadLine());
            QCOMPARE(home->loadLine()->state(), ClienteAnoLoadLine::State::Done);
            // The first sign-in reads the year whole and keeps its summary; the next reads only that.
            QCOMPARE(budgetDocumentSelects(), round == 0 ? 1 : 0);
            // Refers to the shell's own client, so the check after the first full reading sees
            // what the statement's load changed in it.
            const Cliente &c = *shell->clientes().front();
            // The year sits in exactly one of the two maps: the items in round 0, the summary in
            // round 1. Held in both, it could be counted twice.
            QCOMPARE(c.pressupostosResumoPorAno().contains(kAno), round == 1);
            QCOMPARE(c.pressupostosPorAnoMes().contains(kAno), round == 0);
            if (round == 1) {
                shell->selectSection(AppShell::Dashboard);
                auto *dashboard = qobject_cast<DashboardPage *>(shell->sectionPage());
                waitLine(dashboard->loadLine());
                grabToPng(shell.get(), QStringLiteral("loading_dashboard_from_summaries"));
                shell->selectSection(AppShell::Home);
            }
            // In round 1 Home and the Dashboard are read here from the summary, and then the
            // statement opens and brings the items.
            compare(readAll(*shell), want);
            // The statement read the items: the figures after it count them once.
            QVERIFY(!c.pressupostosResumoPorAno().contains(kAno));
            // The second reading has the items in memory for all three places and must give the
            // same totals as the one that began with the summary.
            compare(readAll(*shell), want);
            QVERIFY(m_backend->writes().isEmpty());
        }
    }

    void theStatementAloneLoadsItsYear()
    {
        const Figures want = baseline();
        // Straight to the statement, Home never shown: the page reads the year itself.
        m_backend->clearSelects();
        auto shell = signIn(AppShell::Clients);
        DRNaturezaPage *dr = openStatement(*shell);
        QVERIFY(dr);
        dr->selectMonth(12);
        waitLine(dr->loadLine());
        QCOMPARE(tableTexts(dr), want.statement);
        // Without Home's load before it, the statement still needs just one select per table.
        QCOMPARE(m_backend->selectCount(QStringLiteral("pressupostos_por_ano")), 1);
        QCOMPARE(m_backend->selectCount(QStringLiteral("pessoal_por_ano")), 1);
        QVERIFY(m_backend->writes().isEmpty());
    }

    void aFailedLoadIsShownWritesNothingAndTheRetryWorks()
    {
        const Figures want = baseline();
        // Set after the reference was taken, so that visit loads normally. Only the staff table
        // refuses; the client list and the budget can still be read.
        m_backend->setFailure(QStringLiteral("select"), QStringLiteral("pessoal_por_ano"),
                              QStringLiteral("could not connect to server"));
        auto shell = signIn();
        auto *home = qobject_cast<HomePage *>(shell->sectionPage());
        waitLine(home->loadLine());
        ClienteAnoLoadLine *line = home->loadLine();
        QCOMPARE(line->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(line->isVisible());
        QVERIFY(line->retryButton()->isVisible());
        QCOMPARE(line->retryButton()->text(), QStringLiteral("Tentar novamente"));
        // The opening bracket belongs to the fixed part of the message; the store's own reason
        // follows it, as the check after this one shows.
        QVERIFY2(line->text().startsWith(QStringLiteral("Não foi possível carregar os dados guardados (")),
                 qPrintable(line->text()));
        QVERIFY(line->text().contains(QStringLiteral("could not connect to server")));
        // With the staff unread, Home counts nobody.
        QCOMPARE(home->figures().funcionarios, 0);
        grabToPng(shell.get(), QStringLiteral("loading_home_failed"));
        // The line is already on screen and has to change its own text and button in place,
        // without a new load.
        m_ui->setLang(AppLang::en);
        QVERIFY(line->text().startsWith(QStringLiteral("Could not load the saved data (")));
        QCOMPARE(line->retryButton()->text(), QStringLiteral("Try again"));
        m_ui->setLang(AppLang::pt);

        // The statement meets the same refusal.
        DRNaturezaPage *dr = openStatement(*shell);
        QVERIFY(dr);
        waitLine(dr->loadLine());
        QCOMPARE(dr->loadLine()->state(), ClienteAnoLoadLine::State::Failed);
        shell->selectSection(AppShell::Home);
        // Taken again after the section changes, so the checks below work on the page the shell
        // shows now.
        home = qobject_cast<HomePage *>(shell->sectionPage());
        waitLine(home->loadLine());
        QVERIFY(m_backend->writes().isEmpty());

        // Back online: the retry brings the figures.
        m_backend->clearFailures();
        // The retry runs through the button the user would press, on the same page that showed the
        // failure.
        QTest::mouseClick(home->loadLine()->retryButton(), Qt::LeftButton);
        waitLine(home->loadLine());
        QCOMPARE(home->loadLine()->state(), ClienteAnoLoadLine::State::Done);
        // Once the load succeeds the line hides itself, as there is nothing left to report.
        QVERIFY(!home->loadLine()->isVisible());
        QCOMPARE(home->figures().funcionarios, want.home.funcionarios);
        compare(readAll(*shell), want);
        QVERIFY(m_backend->writes().isEmpty());
    }

    // The budget row holds its document as a text (a project whose column is `text`): Home shows the
    // failed load, the budget page opened afterwards reads the year again, refuses edits, and the row
    // is never written over.
    void aRowOfTheWrongKindIsAFailedLoadOnEveryPage()
    {
        const QString table = QStringLiteral("pressupostos_por_ano");
        // Reads back the document as the store returns it, so the altered row carries the same
        // content and differs in its kind alone.
        const Json asStored = m_backend->selectNow(TableQuery(table).eq(QStringLiteral("ano"), kAno)).value.at(0).at("data");
        // dump() gives the document as a string, and Json(...) makes that string the value: an
        // array [1] would be stored as the text "[1]".
        QCOMPARE(storeRow(*m_backend, table, QStringLiteral("c1"), kAno, Json(asStored.dump())), QString());
        // The whole table as text, taken after the row was altered; the last check compares
        // against it, so a rewrite with equal figures but another form would also be noticed.
        const std::string before = m_backend->selectNow(TableQuery(table)).value.dump();
        m_backend->clearWrites();
        // Cleared after the setup's own selects, so the counts of 1 and 2 below are Home's load
        // and the budget page's.
        m_backend->clearSelects();

        auto shell = signIn();
        auto *home = qobject_cast<HomePage *>(shell->sectionPage());
        waitLine(home->loadLine());
        QCOMPARE(home->loadLine()->state(), ClienteAnoLoadLine::State::Failed);
        QVERIFY(home->loadLine()->retryButton()->isVisible());
        // The message names the table, which tells the user which stored data could not be read.
        QVERIFY2(home->loadLine()->text().contains(table), qPrintable(home->loadLine()->text()));
        QCOMPARE(home->figures().pressupostosItens, 0);
        QCOMPARE(m_backend->selectCount(table), 1);

        ClienteHubPage *hub = openHub(*shell);
        QVERIFY(hub);
        hub->_open(QStringLiteral("Pressupostos"));
        auto *budget = top<PressupostosPage>(*shell);
        QVERIFY(budget);
        // The budget page must report a failure of loading, not of saving, which is the case that
        // blocks edits below.
        QTRY_COMPARE(budget->sync()->failure(), PressupostosSync::Failure::Load);
        QCOMPARE(m_backend->selectCount(table), 2); // read again, not taken for read and empty
        QVERIFY(!budget->sync()->acceptsEdits());
        auto *add = budget->findChild<QPushButton *>(QStringLiteral("addFab"));
        // The refusal has to reach the screen too: the add button is disabled and the banner is
        // shown.
        QVERIFY(add && !add->isEnabled());
        QVERIFY(budget->findChild<QLabel *>(QStringLiteral("syncBanner"))->isVisible());
        grabToPng(shell.get(), QStringLiteral("loading_budget_text_column"));
        shell->sectionStack()->pop();
        // Saves are held back for kDebounceMs, so an immediate check could pass with a write still
        // waiting. After the delay plus 100 ms, a save begun on leaving the page would have been
        // recorded.
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        QVERIFY(m_backend->writes().isEmpty());
        QCOMPARE(m_backend->selectNow(TableQuery(table)).value.dump(), before);
    }
};

FOLVARIN_QTEST_MAIN(tst_loading_after_sign_in, TestLoadingAfterSignIn)

} // namespace tst_loading_after_sign_in
#include "tst_loading_after_sign_in.moc"
