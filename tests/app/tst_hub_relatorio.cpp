/*
 * Opens the digital report the way a user would, by a click on the hub's card or by walking from
 * the client list, and checks what the page shows, mails and prints. Each test gets a new store
 * and a new window with a page stack; the file actions are a fake that records the addresses and
 * paths it is asked to open, and the tests read the outcome from those records. Two tests push a
 * hub straight onto the stack, while the one about the stored month runs a whole shell over rows
 * saved beforehand. Pages borrow the backend, file actions and UI state by raw pointer, so they
 * have to be destroyed before these are.
 */
#include "analysis/relatorio_digital_page.h"
#include "analysis/relatorio_digital_tile.h"
#include "app/app_shell.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "fake_file_actions.h"
#include "model_fixtures.h"
#include "planning/cliente_ano_load_line.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "shell_store_backend.h"
#include "stored_years.h"
#include "test_main.h"
#include "test_theme.h"

#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_hub_relatorio {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// The first test spells this account out again in the mail's author line and in the printed file's
// name, and the maker test passes it as the maker, so a change here has to be repeated there.
const QString kEmail = QStringLiteral("rui.lopes@example.com");
const QString kPassword = QStringLiteral("chave-forte-1");

} // namespace

// The hub's Report card opens the digital report on the shell's own client object, and its mail
// and print carry the signed-in account.
class TestHubRelatorio : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before each use, so every test opens its store in a subfolder of its own ("1", "2",
    // ...) and finds no rows from the test before.
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    FakeFileActions m_files;
    UiState m_ui;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child; the pointer dangles between cleanup() and the next init().
    PageStack *m_stack = nullptr;

    // The returned struct holds raw pointers to the fixture's members, so whatever is built from
    // it has to go before m_backend is reset. With no argument the maker account stays empty.
    Services services(const QString &maker = QString())
    {
        Services s;
        s.backend = m_backend.get();
        s.files = &m_files;
        s.ui = &m_ui;
        s.config.makerAccountEmail = maker;
        return s;
    }

    // Pushes a hub for 2026 and clicks its report card, then returns what lies on top of the
    // stack. The cast gives null when the click opened nothing or another kind of page, which is
    // why callers check the result first.
    RelatorioDigitalPage *openReport(const Services &s, const ClientePtr &c)
    {
        auto *hub = new ClienteHubPage(s, c, 2026, m_ui.lang());
        m_stack->push(hub);
        QWidget *card = hub->findChild<QWidget *>(QStringLiteral("hubCard_9"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 60));
        return qobject_cast<RelatorioDigitalPage *>(m_stack->top());
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QString error;
        // A failed sign-in yields a null backend and leaves its reason in `error`, which the next
        // check prints.
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_files.clear();
        m_ui.setLang(AppLang::pt);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new PageStack(m_window.get());
        // A blank page lies at the bottom, so the hub and the report are pushed over something, as
        // in the shell.
        m_stack->push(new QWidget);
        layout->addWidget(m_stack);
        m_window->show();
        // The card is opened by a simulated mouse click and the window is grabbed as a picture, so
        // it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
    }

    void cleanup()
    {
        // The window goes first: its pages were given a pointer to the backend.
        m_window.reset();
        m_backend.reset();
    }

    void reportCardOpensTheReport()
    {
        const ClientePtr c = ClienteYearBuilder::sample(2026);
        RelatorioDigitalPage *page = openReport(services(), c);
        QVERIFY(page);
        // Compares the pointers: the page must work on the very object it was given, not on an
        // equal copy.
        QCOMPARE(page->cliente(), c);
        QCOMPARE(page->ano(), 2026);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Alfa Lda • 2026 • Relatório"));

        page->findChild<QToolButton *>(QStringLiteral("emailButton"))->click();
        const QStringList urls = m_files.targets(QStringLiteral("openUrl"));
        QCOMPARE(urls.size(), 1);
        // Takes what follows "&body=" and undoes the percent-encoding, so the check can be written
        // as plain text with real line breaks.
        const QString body = QUrl::fromPercentEncoding(urls[0].section(QStringLiteral("&body="), 1).toLatin1());
        QVERIFY(body.startsWith(QStringLiteral("Autor: rui.lopes@example.com\n\n")));

        page->findChild<QToolButton *>(QStringLiteral("printButton"))->click();
        const QStringList opened = m_files.targets(QStringLiteral("open"));
        QCOMPARE(opened.size(), 1);
        // In the file name "@" becomes "_at_" and the dots become "_", which keeps the account
        // readable in a plain name.
        QVERIFY(opened[0].contains(QStringLiteral("/relatorio_rui_lopes_at_example_com_")));
        QFile::remove(opened[0]);

        // Let the layout settle before looking at it.
        QTest::qWait(50);
        grabToPng(m_window.get(), QStringLiteral("hub_relatorio"));
        // One pop must lead back to the hub, so the report was pushed above it and did not take
        // its place.
        m_stack->pop();
        QVERIFY(qobject_cast<ClienteHubPage *>(m_stack->top()));
    }

    void opensOnTheStoredLastMonthAfterSignIn()
    {
        // A month that is not the clock's, so the first guess (the current month) is not it.
        const int mes = Timestamp::now().month() % 12 + 1;
        // December wraps to January (12 % 12 + 1 = 1), and March gives 4. As the year's single
        // entry, this item makes its month the last one with data.
        const ClientePtr typed = ClienteYearBuilder(2026, QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"))
                                     .item(mes, PressupostoTipo::receita, 900)
                                     .build();
        const QString userId = m_backend->currentSession()->userId;
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), typed->toDb(userId), QStringLiteral("id")).ok());
        // The helper answers with an error text, so an empty string means the rows were stored.
        QCOMPARE(storeClienteYear(*m_backend, *typed, 2026), QString());
        // Drops the setup's own writes, so the check further down sees just what the pages wrote.
        m_backend->clearWrites();

        // A fresh shell, as after signing in: nothing of the year is in memory yet.
        auto shell = std::make_unique<AppShell>(services());
        shell->selectSection(AppShell::Clients);
        shell->resize(1300, 900);
        shell->show();
        QTRY_COMPARE(shell->clientes().size(), std::size_t(1));
        QVERIFY(shell->clientes().front()->pressupostosPorAnoMes().empty());
        shell->openCliente(shell->clientes().front());
        auto *anos = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
        QVERIFY(anos);
        anos->openHub(2026);
        auto *hub = qobject_cast<ClienteHubPage *>(shell->sectionStack()->top());
        QVERIFY(hub);
        hub->_open(QStringLiteral("Relatório"));
        auto *page = qobject_cast<RelatorioDigitalPage *>(shell->sectionStack()->top());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->loadLine()->state() == ClienteAnoLoadLine::State::Done, folvarin::test::kWorkWaitMs);
        // Retried because the page may move to the stored month a moment after its load reports
        // Done.
        QTRY_COMPARE(page->selectedMonth(), mes);
        QCOMPARE(page->findChild<RelatorioDigitalTile *>(QStringLiteral("kpiTile_1"))->value(),
                 QStringLiteral("900,00 €"));
        QVERIFY(m_backend->writes().isEmpty());

        // Once the user picks a month, a later load leaves it alone.
        page->selectMonth(mes == 1 ? 2 : 1);
        // The pick differs from the stored month in every case: with mes 4 it is 1, with mes 1 it
        // is 2. A reload that chose the month again would therefore show up in the comparison
        // below.
        page->loadLine()->retry();
        QTRY_VERIFY(page->loadLine()->state() == ClienteAnoLoadLine::State::Done);
        QCOMPARE(page->selectedMonth(), mes == 1 ? 2 : 1);
        // The shell holds a pointer to m_backend and has to go while that still exists.
        shell.reset();
    }

    void makerAccountIsBranded()
    {
        // The maker account equals the signed-in one, and that match is what turns the Folvarin
        // branding on.
        RelatorioDigitalPage *page = openReport(services(QStringLiteral("rui.lopes@example.com")), ClienteYearBuilder(2026).build());
        QVERIFY(page);
        QTemporaryDir assets;
        const QString logo = assets.filePath(QStringLiteral("logo.png"));
        QFile f(logo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The same bytes are expected again below in base64, so the two literals have to change
        // together.
        f.write(QByteArrayLiteral("\x89PNG\r\n\x1a\nlogo"));
        f.close();
        page->setLogoPath(logo);

        page->findChild<QToolButton *>(QStringLiteral("emailButton"))->click();
        // value(0) gives an empty string when nothing was opened, so a missing call fails the
        // check below and does not index past the end.
        const QString url = m_files.targets(QStringLiteral("openUrl")).value(0);
        QVERIFY(url.startsWith(QStringLiteral("mailto:?subject=Relat%C3%B3rio%20Folvarin%20%E2%80%A2%20")));
        QVERIFY(url.contains(QStringLiteral("&body=Relat%C3%B3rio%20copiado")));

        page->findChild<QToolButton *>(QStringLiteral("printButton"))->click();
        const QString path = m_files.targets(QStringLiteral("open")).value(0);
        QVERIFY(path.contains(QStringLiteral("/folvarin_relatorio_")));
        QFile printed(path);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(printed.readAll());
        QVERIFY(html.contains(QStringLiteral("<img src=\"data:image/png;base64,")
                              + QString::fromLatin1(QByteArrayLiteral("\x89PNG\r\n\x1a\nlogo").toBase64())));
        QVERIFY(html.contains(QStringLiteral("<h1>Relatório Folvarin</h1>")));
        QVERIFY(html.contains(QStringLiteral(" • Autor: rui.lopes@example.com • Pedido: ")));
        // Closed before removal because Windows refuses to delete a file that is still open.
        printed.close();
        QFile::remove(path);
    }
};

FOLVARIN_QTEST_MAIN(tst_hub_relatorio, TestHubRelatorio)

} // namespace tst_hub_relatorio
#include "tst_hub_relatorio.moc"
