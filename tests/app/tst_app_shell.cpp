#include "dashboard/dashboard_page.h"
#include "app/app_shell.h"
#include "app/app_theme.h"
#include "app/cliente_anos_page.h"
#include "app/cliente_hub_page.h"
#include "app/clientes_page.h"
#include "backup/backup_restore_page.h"
#include "backup/backup_settings_store.h"
#include "dashboard/home_page.h"
#include "help/manual_book_screen.h"
#include "platform/backend/embedded_backend.h"
#include "platform/preferences.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "await_signal.h"
#include "screenshot.h"
#include "shell_password_step.h"
#include "shell_store_backend.h"
#include "shell_ui_helpers.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_app_shell {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("marta@example.com");
const QString kPassword = QStringLiteral("palavra-passe-9");

ClientePtr makeCliente(const QString &id, const QString &nome, const QString &nif, const QString &resp,
                       std::vector<int> anos)
{
    ClienteFields f;
    f.id = id;
    f.nome = nome;
    f.nif = nif;
    f.responsavel = resp;
    f.anos = std::move(anos);
    return std::make_shared<Cliente>(std::move(f));
}

Json storedAnos(ShellStoreBackend &backend, const QString &id)
{
    auto r = backend.selectNow(TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("id"), toStd(id)));
    return r.ok() && r.value.is_array() && !r.value.empty() ? r.value.at(0).at("anos") : Json(nullptr);
}

QAbstractButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TestAppShell : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<ShellStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;

    Services services() const
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        return s;
    }

    // Stores clients as an earlier session would have.
    void seed(const QList<ClientePtr> &clientes)
    {
        const QString uid = m_backend->currentSession()->userId;
        for (const ClientePtr &c : clientes) {
            bool done = false;
            QObject ctx;
            m_backend->inner()->upsert(QStringLiteral("clientes"), c->toDb(uid), QStringLiteral("id"), &ctx,
                                       [&](Result<Json> r) {
                                           QVERIFY(r.ok());
                                           done = true;
                                       });
            QTRY_VERIFY(done);
            QTest::qWait(3);
        }
    }

    std::unique_ptr<AppShell> openShell()
    {
        auto shell = std::make_unique<AppShell>(services());
        shell->resize(1280, 800);
        shell->show();
        return shell;
    }

    void applyTheme(bool dark)
    {
        m_ui->setDark(dark);
        AppTheme::apply(dark);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        AppTheme::apply(true);
    }

    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)), kEmail, kPassword, &error);
        QVERIFY2(m_backend, qPrintable(error));
        m_ui = std::make_unique<UiState>();
    }

    void cleanup()
    {
        m_ui.reset();
        m_backend.reset();
    }

    void startsAtHomeAndLoadsClients()
    {
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QStringLiteral("501234567"), QStringLiteral("Ana"), {2026}),
              makeCliente(QStringLiteral("2"), QStringLiteral("Beta SA"), QStringLiteral("502345678"), QString(), {2025, 2026})});
        auto shell = openShell();
        QSignalSpy changed(shell.get(), &AppShell::clientesChanged);
        QCOMPARE(shell->selectedIndex(), int(AppShell::Home));
        QVERIFY(shell->clientes().empty()); // until the load ends
        QVERIFY(qobject_cast<HomePage *>(shell->sectionPage()));
        QTRY_COMPARE(shell->clientes().size(), size_t(2));
        QCOMPARE(shell->clientes().at(0)->nome(), QStringLiteral("Alfa Lda"));
        QVERIFY(changed.count() >= 1);
        // The weekly backup check runs on a 6-hour timer.
        QVERIFY(shell->autoBackupTimer().isActive());
        QCOMPARE(shell->autoBackupTimer().interval(), 21600000);
        QVERIFY(!shell->autoBackupRunning());
    }

    // The Backups section is the backup page over the shell's own list; an import reloads it.
    void backupsSectionImportsIntoTheShellList()
    {
        ScopedTestPreferences prefs;
        QTemporaryDir base;
        Preferences::open()->setValue(BackupSettingsStore::kFolder, base.path());
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QStringLiteral("501234567"), QStringLiteral("Ana"), {2023, 2026})});
        auto shell = openShell();
        QTRY_COMPARE(shell->clientes().size(), size_t(1));
        shell->railButton(AppShell::Backups)->click();
        auto *page = qobject_cast<BackupRestorePage *>(shell->sectionPage());
        QVERIFY(page);
        QCOMPARE(page->availableYears(), (std::vector<int>{2023, 2026}));
        QTRY_VERIFY(page->settingsLoaded());

        const QString path = base.filePath(QStringLiteral("folvarin_backup_x.folvarin.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"schema": 1, "clientes": [{"id": "9", "nome": "Importado Lda", "anos": [2024]}]})");
        f.close();
        QSignalSpy done(page, &BackupRestorePage::importFinished);
        page->_importBackupFromPath(path);
        QVERIFY(answerDialog(QStringLiteral("backupImportDialog"), QStringLiteral("backupImportConfirm"), 10000));
        QVERIFY(folvarin::test::awaitSignal(done));
        QCOMPARE(shell->clientes().size(), size_t(2));
        QCOMPARE(shell->clientes().at(1)->nome(), QStringLiteral("Importado Lda"));
        QCOMPARE(shell->clientes().at(1)->anos(), std::vector<int>{2024});
    }

    // With the weekly switch on and nothing recorded, the shell's first check writes a backup.
    void weeklyBackupAtStart()
    {
        ScopedTestPreferences prefs;
        QTemporaryDir base;
        Preferences::open()->setValue(BackupSettingsStore::kFolder, base.path());
        Preferences::open()->setValue(BackupSettingsStore::kAutoWeekly, true);
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QString(), QString(), {2026})});
        auto shell = openShell();
        const QString folder = base.filePath(kEmail);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList({QStringLiteral("folvarin_auto_backup_*")}, QDir::Files).size() == 1, folvarin::test::kWorkWaitMs);
        QTRY_VERIFY(!shell->autoBackupRunning());
        QVERIFY(BackupSettingsStore::storedLastAutoMs() > 0);
        QCOMPARE(BackupSettingsStore::readAutoOutcome().kind, AutoBackupOutcome::Kind::Written);
        // The next check within the week writes nothing.
        shell->_maybeRunAutoBackup();
        QVERIFY(shell->autoBackupRunning());
        QTRY_VERIFY(!shell->autoBackupRunning());
        QCOMPARE(QDir(folder).entryList({QStringLiteral("folvarin_auto_backup_*")}, QDir::Files).size(), 1);
    }

    void railLabelsAndTopBarTexts_data()
    {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("themeTip");
        QTest::newRow("pt") << int(AppLang::pt)
                            << QStringList{"Início", "Dashboard", "Clientes", "Ajuda", "Contactos", "Conta", "Backups"}
                            << QStringLiteral("Claro/Escuro");
        QTest::newRow("en") << int(AppLang::en)
                            << QStringList{"Home", "Dashboard", "Clients", "Help", "Contacts", "Account", "Backups"}
                            << QStringLiteral("Light/Dark");
    }
    void railLabelsAndTopBarTexts()
    {
        QFETCH(int, lang);
        QFETCH(QStringList, labels);
        QFETCH(QString, themeTip);
        auto shell = openShell();
        m_ui->setLang(AppLang(lang));
        QStringList shown;
        for (int i = 0; i < AppShell::SectionCount; ++i)
            shown << shell->railButton(i)->text();
        QCOMPARE(shown, labels);
        QCOMPARE(shell->themeButton()->toolTip(), themeTip);
        QCOMPARE(shell->logoutButton()->toolTip(), QStringLiteral("Terminar sessão"));
        QCOMPARE(shell->findChild<QLabel *>(QStringLiteral("shellSubtitle"))->text(), QStringLiteral("Financial Management"));
        QCOMPARE(shell->findChild<QLabel *>(QStringLiteral("footerMaker"))->text(),
                 QStringLiteral("Desenvolvido por Sorvani (2026)"));
        QVERIFY(qobject_cast<HomePage *>(shell->sectionPage()));
        shell->railButton(AppShell::Dashboard)->click();
        QVERIFY(qobject_cast<DashboardPage *>(shell->sectionPage()));
    }

    void switchingSectionResetsItsPage()
    {
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QStringLiteral("501234567"), QStringLiteral("Ana"), {2026})});
        auto shell = openShell();
        QTRY_COMPARE(shell->clientes().size(), size_t(1));
        shell->railButton(AppShell::Clients)->click();
        QCOMPARE(shell->selectedIndex(), int(AppShell::Clients));
        QPointer<QWidget> first = shell->sectionPage();
        QVERIFY(qobject_cast<ClientesPage *>(first));
        // A half-filled create form is open when the user leaves the section.
        first->findChild<QPushButton *>(QStringLiteral("criarClienteButton"))->click();
        QCOMPARE(shell->sectionStack()->depth(), 2);
        shell->sectionStack()->top()->findChild<QLineEdit *>(QStringLiteral("nomeField"))->setText(QStringLiteral("Meio"));

        shell->railButton(AppShell::Help)->click();
        QCOMPARE(shell->selectedIndex(), int(AppShell::Help));
        QVERIFY(qobject_cast<AjudaPage *>(shell->sectionPage()));
        shell->railButton(AppShell::Clients)->click();
        QTRY_VERIFY(!first);
        QCOMPARE(shell->sectionStack()->depth(), 1);
        QVERIFY(qobject_cast<ClientesPage *>(shell->sectionPage()));
        QCOMPARE(shell->clientes().size(), size_t(1));
    }

    // The page a click opens is shown, laid out and told so in the click's own turn, not on a later
    // one beside whatever else arrives then (at a start, the client list).
    void aSectionOpensInTheClicksTurn()
    {
        auto shell = openShell();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get(), folvarin::test::kWorkWaitMs));
        shell->railButton(AppShell::Dashboard)->click();
        auto *page = qobject_cast<DashboardPage *>(shell->sectionPage());
        QVERIFY(page);
        QVERIFY(page->isVisible());
        QVERIFY(page->width() > 0);
    }

    void languageSwitchKeepsSectionListAndPage()
    {
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QStringLiteral("501234567"), QStringLiteral("Ana"), {2026})});
        auto shell = openShell();
        QTRY_COMPARE(shell->clientes().size(), size_t(1));
        shell->selectSection(AppShell::Clients);
        QWidget *page = shell->sectionPage();
        page->findChild<QPushButton *>(QStringLiteral("criarClienteButton"))->click();
        QWidget *form = shell->sectionStack()->top();
        form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->setText(QStringLiteral("Meio escrito"));
        const ClientePtr before = shell->clientes().front();

        m_ui->setLang(AppLang::en);
        QCOMPARE(shell->selectedIndex(), int(AppShell::Clients));
        QCOMPARE(shell->sectionPage(), page);
        QCOMPARE(shell->sectionStack()->top(), form);
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->text(), QStringLiteral("Meio escrito"));
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("saveButton"))->text(), QStringLiteral("Save Client"));
        QCOMPARE(shell->clientes().front(), before);
        QCOMPARE(shell->railButton(AppShell::Clients)->text(), QStringLiteral("Clients"));
    }

    void themeButtonSwitchesTheme()
    {
        auto shell = openShell();
        QVERIFY(m_ui->isDark());
        shell->themeButton()->click();
        QVERIFY(!m_ui->isDark());
        shell->themeButton()->click();
        QVERIFY(m_ui->isDark());
    }

    // A year added on the years page is written with the client's row at once, so a reload (the
    // next sign-in) still has it; back on the list the tile shows it.
    void yearChangesReachTheRowAtOnce()
    {
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QStringLiteral("501234567"), QStringLiteral("Ana"), {2026})});
        auto shell = openShell();
        QTRY_COMPARE(shell->clientes().size(), size_t(1));
        shell->selectSection(AppShell::Clients);
        const ClientePtr c = shell->clientes().front();
        QWidget *tile = shell->sectionPage()->findChild<QWidget *>(QStringLiteral("clienteTile_1"));
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 20));
        auto *years = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
        QVERIFY(years);
        QCOMPARE(years->cliente(), c);

        years->findChild<QPushButton *>(QStringLiteral("criarAnoButton"))->click();
        QDialog *dialog = visibleDialog(QStringLiteral("anoDialog"));
        QVERIFY(dialog);
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("anoDialogCombo"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("2030")));
        QVERIFY(answerDialog(QStringLiteral("anoDialog"), QStringLiteral("anoDialogCreate")));
        QCOMPARE(c->anos(), (std::vector<int>{2026, 2030}));
        QTRY_COMPARE(shell->clientRepository()->pendingWriteCount(), 0);
        QCOMPARE(storedAnos(*m_backend, QStringLiteral("1")), Json({2026, 2030}));

        // Deleting a year goes through the password step and is written at once too.
        QWidget *yearTile = years->findChild<QWidget *>(QStringLiteral("anoTile_2026"));
        yearTile->findChild<QToolButton *>(QStringLiteral("deleteAnoButton"))->click();
        QVERIFY(answerDialog(QStringLiteral("confirmDialog"), QStringLiteral("confirmYes")));
        QVERIFY(answerPassword(kPassword));
        QTRY_COMPARE(c->anos(), std::vector<int>{2030});
        QTRY_COMPARE(shell->clientRepository()->pendingWriteCount(), 0);
        QCOMPARE(storedAnos(*m_backend, QStringLiteral("1")), Json({2030}));

        years->findChild<QAbstractButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(shell->sectionStack()->depth(), 1);
        QTRY_COMPARE(shell->sectionPage()->findChild<QLabel *>(QStringLiteral("clienteSubtitle"))->text(),
                     QStringLiteral("NIF: 501234567 • Ana\nAnos: 2030"));

        bool loaded = false;
        shell->_loadClientesFromDb([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QCOMPARE(shell->clientes().front()->anos(), std::vector<int>{2030});
    }

    void refusedAddIsReportedInTheShell()
    {
        auto shell = openShell();
        QTRY_VERIFY(shell->isVisible());
        QTest::qWait(20);
        m_backend->setFailure(QStringLiteral("upsert"), QStringLiteral("clientes"), QStringLiteral("serviço indisponível"));
        shell->selectSection(AppShell::Clients);
        shell->sectionPage()->findChild<QPushButton *>(QStringLiteral("criarClienteButton"))->click();
        QWidget *form = shell->sectionStack()->top();
        form->findChild<QLineEdit *>(QStringLiteral("nifField"))->setText(QStringLiteral("501234567"));
        form->findChild<QLineEdit *>(QStringLiteral("nomeField"))->setText(QStringLiteral("Recusado"));
        form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        QCOMPARE(shell->clientes().size(), size_t(1));
        QTRY_VERIFY(shell->clientes().empty());
        QTRY_COMPARE(currentToastText(shell.get()),
                     QStringLiteral("Erro a guardar cliente (Supabase): serviço indisponível"));
    }

    void refusedLoadIsReported()
    {
        m_backend->setFailure(QStringLiteral("select"), QStringLiteral("clientes"), QStringLiteral("sem rede"));
        auto shell = openShell();
        QTRY_COMPARE(currentToastText(shell.get()),
                     QStringLiteral("Não foi possível carregar clientes (Supabase): sem rede"));
        QVERIFY(shell->clientes().empty());
    }

    // One stored client whose years nest too deep to read: the others are listed on the Clients
    // page and the shell says one row could not be read.
    void anUnreadableClientRowHidesOnlyItself()
    {
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Alfa Lda"), QStringLiteral("501234567"), QStringLiteral("Ana"), {2026}),
              makeCliente(QStringLiteral("3"), QStringLiteral("Gama Lda"), QStringLiteral("503456789"), QString(), {2026})});
        Json bad = makeCliente(QStringLiteral("2"), QStringLiteral("Beta SA"), QStringLiteral("502345678"), QString(), {2026})
                       ->toDb(m_backend->currentSession()->userId);
        bad["anos"] = Json::parse(std::string(400, '[') + "2026" + std::string(400, ']'));
        QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), bad, QStringLiteral("id")).ok());
        auto shell = openShell();
        shell->selectSection(AppShell::Clients);
        QTRY_COMPARE(shell->clientes().size(), size_t(2));
        QCOMPARE(shell->clientes().at(0)->nome(), QStringLiteral("Alfa Lda"));
        QCOMPARE(shell->clientes().at(1)->nome(), QStringLiteral("Gama Lda"));
        QTRY_COMPARE(currentToastText(shell.get()),
                     QStringLiteral("Não foi possível ler 1 cliente guardado; os restantes estão na lista."));
        QTest::qWait(50);
        grabToPng(shell.get(), QStringLiteral("shell_clients_one_unreadable_row"));
    }

    void logoutAsksFirst()
    {
        auto shell = openShell();
        QSignalSpy auth(m_backend.get(), &Backend::authStateChanged);
        shell->logoutButton()->click();
        QDialog *dialog = visibleDialog(QString());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Terminar sessão"));
        // A second press while the question is open starts nothing new.
        shell->_handleLogout();
        int open = 0;
        for (QWidget *w : QApplication::allWidgets())
            open += (qobject_cast<QDialog *>(w) && w->isVisible()) ? 1 : 0;
        QCOMPARE(open, 1);
        QAbstractButton *no = buttonWithText(dialog, QStringLiteral("Cancelar"));
        QVERIFY(no);
        no->click();
        QTest::qWait(50);
        QVERIFY(m_backend->currentSession());

        shell->logoutButton()->click();
        dialog = visibleDialog(QString());
        QVERIFY(dialog);
        QAbstractButton *yes = buttonWithText(dialog, QStringLiteral("Sair"));
        QVERIFY(yes);
        yes->click();
        QTRY_VERIFY(!m_backend->currentSession());
    }

    void screenshots()
    {
        seed({makeCliente(QStringLiteral("1"), QStringLiteral("Padaria Conceição Lda"), QStringLiteral("501234567"), QStringLiteral("Maria Conceição"), {2025, 2026}),
              makeCliente(QStringLiteral("2"), QStringLiteral("Oficina Lopes & Filhos"), QStringLiteral("502345678"), QStringLiteral("Rui Lopes"), {2026}),
              makeCliente(QStringLiteral("3"), QStringLiteral("Studio Norte"), QStringLiteral("503456789"), QString(), {})});
        auto shell = openShell();
        QTRY_COMPARE(shell->clientes().size(), size_t(3));
        for (bool dark : {true, false}) {
            applyTheme(dark);
            const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
            shell->selectSection(AppShell::Home);
            grabToPng(shell.get(), QStringLiteral("shell_home_") + suffix);
            shell->selectSection(AppShell::Clients);
            QTest::qWait(20);
            grabToPng(shell.get(), QStringLiteral("shell_clients_") + suffix);
            shell->openCliente(shell->clientes().front());
            QTest::qWait(20);
            grabToPng(shell.get(), QStringLiteral("shell_years_") + suffix);
            auto *years = qobject_cast<ClienteAnosPage *>(shell->sectionStack()->top());
            QVERIFY(years);
            years->openHub(2026);
            QTest::qWait(20);
            grabToPng(shell.get(), QStringLiteral("shell_hub_") + suffix);
            shell->sectionStack()->popToRoot();
            shell->sectionPage()->findChild<QPushButton *>(QStringLiteral("criarClienteButton"))->click();
            QWidget *form = shell->sectionStack()->top();
            form->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
            grabToPng(shell.get(), QStringLiteral("shell_create_") + suffix);
            shell->sectionStack()->popToRoot();
            shell->selectSection(AppShell::Home);
        }
        // Every rail destination in its selected (filled) form, side by side.
        for (bool dark : {true, false}) {
            applyTheme(dark);
            QWidget *rail = shell->findChild<QWidget *>(QStringLiteral("navigationRail"));
            QImage strip(rail->width() * AppShell::SectionCount, rail->height(), QImage::Format_ARGB32);
            QPainter painter(&strip);
            for (int i = 0; i < AppShell::SectionCount; ++i) {
                shell->selectSection(i);
                QCoreApplication::processEvents();
                painter.drawPixmap(i * rail->width(), 0, rail->grab());
            }
            painter.end();
            const QString dir = qEnvironmentVariable("FOLVARIN_SHOTS", QDir::temp().filePath(QStringLiteral("folvarin-shots")));
            QDir().mkpath(dir);
            strip.save(QDir(dir).filePath(dark ? QStringLiteral("shell_rail_dark.png") : QStringLiteral("shell_rail_light.png")));
        }

        // A page already open follows a theme switch.
        applyTheme(true);
        shell->selectSection(AppShell::Clients);
        shell->sectionPage()->findChild<QPushButton *>(QStringLiteral("criarClienteButton"))->click();
        shell->sectionStack()->top()->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        m_ui->setLang(AppLang::en);
        applyTheme(false);
        grabToPng(shell.get(), QStringLiteral("shell_create_switched_light_en"));
        applyTheme(true);
    }
};

FOLVARIN_QTEST_MAIN(tst_app_shell, TestAppShell)

} // namespace tst_app_shell
#include "tst_app_shell.moc"
