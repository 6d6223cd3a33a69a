/*
 * Drives the account page through its widgets, found by object name, and checks the texts, the
 * toasts and what the backend recorded. One backend with a single account serves the whole run:
 * init() signs in again if the last test ended the session and zeroes the counters, buildPage()
 * makes a fresh page, and cleanup() destroys it. The password and deletion flows go on after the
 * click, so tests wait for a signal or a backend state before comparing. A test that changes the
 * password has to put it back, because later tests sign in with it.
 */
#include "account_store_backend.h"
#include "app/account_export_flow.h"
#include "app/account_legal_dialog.h"
#include "app/account_legal_docs.h"
#include "app/account_password_dialog.h"
#include "app/app_shell.h"
#include "app/app_theme.h"
#include "app/client_area_page.h"
#include "app/contactos_page.h"
#include "await_signal.h"
#include "fake_file_actions.h"
#include "platform/backend/embedded_backend.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "shell_password_step.h"
#include "shell_ui_helpers.h"
#include "test_main.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include "platform/preferences.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_client_area_page {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Other expectations are derived from this address: the deletion row holds it in lowercase, and
// the export file name holds it as marta_example_com.
const QString kEmail = QStringLiteral("marta@example.com");
const QString kPassword = QStringLiteral("segredo123");

} // namespace

class TestClientAreaPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the window and its page go first, then the UI
    // state, then this backend, and the temporary folder last. Keep the order when adding members
    // the page points to.
    std::unique_ptr<AccountStoreBackend> m_backend;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the layout hands the page to m_window. It has to be nulled whenever the
    // window is reset.
    ClientAreaPage *m_page = nullptr;
    // The three counters are raised by the callbacks that buildPage() hands to the page.
    int m_contacts = 0;
    int m_backups = 0;
    int m_exports = 0;
    // What init() signs in with. It differs from kPassword just while changePassword() has a new
    // password in place, so a check failing at that point still leaves later tests able to sign
    // in.
    QString m_password = kPassword;

    // Returns a new struct of borrowed pointers, so a test can add a service to its copy, as
    // shellHostsThePages() does, without touching the others.
    Services services() const
    {
        Services s;
        s.backend = m_backend.get();
        s.ui = m_ui.get();
        return s;
    }

    // withBackups decides whether the backups callback is set at all; the page shows that card
    // just when it is.
    void buildPage(bool pt, bool withBackups = true)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 900);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ClientAreaPage::Callbacks cb;
        cb.onGoContacts = [this] { ++m_contacts; };
        cb.onExportAccountData = [this](std::function<void()> done) {
            ++m_exports;
            // Calls done from the event loop and not at once. Otherwise the export would be over
            // before click() returned, and linksCallTheShell() could not see exportsRunning() at
            // 1.
            QTimer::singleShot(0, [done] { done(); });
        };
        if (withBackups)
            cb.onOpenBackups = [this] { ++m_backups; };
        // Created without a parent; addWidget() below gives it to m_window, which then deletes it.
        m_page = new ClientAreaPage(services(), pt, std::move(cb));
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
    }

    // Looks among the buttons first, then the labels. An absent widget yields a text such as
    // "<missing accountEmail>", so the comparison fails with the name in its message instead of
    // dereferencing null.
    QString text(const QString &name) const
    {
        if (auto *b = m_page->findChild<QAbstractButton *>(name))
            return b->text();
        if (auto *l = m_page->findChild<QLabel *>(name))
            return l->text();
        return QStringLiteral("<missing %1>").arg(name);
    }

    void click(const QString &name)
    {
        // The check stops before a null button is used, and the failure names the widget.
        auto *b = m_page->findChild<QAbstractButton *>(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }

    // Turns the callback into a plain answer by running the event loop until it arrives. The
    // optional tells "no answer yet" from "refused"; a timeout counts as false.
    bool canSignIn(const QString &password)
    {
        QObject ctx;
        std::optional<bool> ok;
        m_backend->inner()->signInWithPassword(kEmail, password, &ctx, [&ok](Result<Session> r) { ok = r.ok(); });
        if (!QTest::qWaitFor([&ok] { return ok.has_value(); }, folvarin::test::kWorkWaitMs))
            return false;
        return ok.value_or(false);
    }

    // Polls until the dialog is visible and returns null on a timeout or if the dialog has another
    // type, so callers have to check the result.
    AccountPasswordDialog *waitPasswordDialog()
    {
        if (!QTest::qWaitFor([] { return visibleDialog(QStringLiteral("accountPasswordDialog")) != nullptr; }, folvarin::test::kWorkWaitMs))
            return nullptr;
        return qobject_cast<AccountPasswordDialog *>(visibleDialog(QStringLiteral("accountPasswordDialog")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The export writes under the home folder: keep it inside the test's folder.
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        // Drops a folder left in the preferences by an earlier run, so the tests do not start from
        // its value.
        Preferences::open()->remove(QStringLiteral("backup_folder"));
        AppTheme::apply(true);
        m_ui = std::make_unique<UiState>();
        QString why;
        // A null result means failure, with the reason in why, which the next check prints.
        m_backend = AccountStoreBackend::create(m_dir.path(), &why);
        QVERIFY2(m_backend, qPrintable(why));
        QVERIFY2(m_backend->addUser(kEmail, kPassword, &why), qPrintable(why));
    }

    void init()
    {
        // True after tests that end in a sign-out or a deletion request; the others leave the
        // session in place.
        if (!m_backend->currentSession()) {
            QString why;
            QVERIFY2(m_backend->signInNow(kEmail, m_password, &why), qPrintable(why));
        }
        m_backend->setSessionEmail(QString());
        m_backend->clearFailures();
        m_backend->inserts.clear();
        // Zeroed after the sign-in above, so whatever that adds cannot spoil tests expecting
        // exactly 0 or 1.
        m_backend->signIns = 0;
        m_backend->signOuts = 0;
        m_backend->passwordUpdates = 0;
        m_contacts = m_backups = m_exports = 0;
        // Undoes the switch to English made by followsTheLanguage() and screenshots().
        m_ui->setLang(AppLang::pt);
    }

    void cleanup()
    {
        // Cleared before the window deletes the page, so no dangling pointer is left for the next
        // test.
        m_page = nullptr;
        m_window.reset();
        // A dialog still open would be picked up by the next test's lookup by name, so it is
        // reported here, in the test that left it.
        QVERIFY(noDialog(QString(), 2000));
    }

    void showsTheAccountInBothLanguages_data()
    {
        QTest::addColumn<bool>("pt");
        QTest::newRow("pt") << true;
        QTest::newRow("en") << false;
    }

    void showsTheAccountInBothLanguages()
    {
        QFETCH(bool, pt);
        buildPage(pt);
        // Picks the expected text for the row's language. fromUtf8 is needed because the
        // Portuguese literals hold accented letters.
        auto t = [pt](const char *a, const char *b) { return QString::fromUtf8(pt ? a : b); };
        QCOMPARE(text(QStringLiteral("accountHeading")), t("Conta", "Account"));
        QCOMPARE(text(QStringLiteral("accountEmail")), kEmail);
        QCOMPARE(text(QStringLiteral("securityCardTitle")), t("Segurança", "Security"));
        QCOMPARE(text(QStringLiteral("changePasswordButton")), t("Alterar palavra-passe", "Change password"));
        QCOMPARE(text(QStringLiteral("signOutButton")), t("Terminar sessão", "Sign out"));
        QCOMPARE(text(QStringLiteral("privacyCardTitle")), t("Privacidade e Dados", "Privacy & Data"));
        QCOMPARE(text(QStringLiteral("exportDataButton")), t("Exportar os meus dados", "Export my data"));
        QCOMPARE(text(QStringLiteral("deleteAccountButton")), t("Eliminar conta", "Delete account"));
        QCOMPARE(text(QStringLiteral("legalDocsLabel")), t("Documentos legais", "Legal documents"));
        QCOMPARE(text(QStringLiteral("contactsButton")), t("Contactos", "Contacts"));
        QCOMPARE(text(QStringLiteral("backupsCardTitle")), t("Backups e Restauro", "Backups & Restore"));
        QCOMPARE(text(QStringLiteral("openBackupsButton")), t("Abrir backups", "Open backups"));
        QCOMPARE(text(QStringLiteral("backupsNote")),
                 t("Os backups/exportações são ficheiros locais criados quando tu pedes.",
                   "Backups/exports are local files created when you request them."));
        const QStringList keys = {"privacy", "terms", "dpa"};
        for (const QString &k : keys) {
            QWidget *tile = m_page->findChild<QWidget *>(QStringLiteral("legalTile_") + k);
            QVERIFY(tile);
            QCOMPARE(tile->findChild<QPushButton *>(QStringLiteral("legalView_") + k)->text(), t("Ver", "View"));
        }
        // The tiles reuse the names legalTitle and legalSubtitle, so the search starts from one
        // tile; from the page it would return just the first match.
        auto *privacy = m_page->findChild<QWidget *>(QStringLiteral("legalTile_privacy"));
        QCOMPARE(privacy->findChild<QLabel *>(QStringLiteral("legalTitle"))->text(), t("Política de Privacidade", "Privacy Policy"));
        QCOMPARE(privacy->findChild<QLabel *>(QStringLiteral("legalSubtitle"))->text(), t("Versão completa na app", "Full version in-app"));
        auto *dpa = m_page->findChild<QWidget *>(QStringLiteral("legalTile_dpa"));
        // This title is the same in both languages, hence no t() here.
        QCOMPARE(dpa->findChild<QLabel *>(QStringLiteral("legalTitle"))->text(), QStringLiteral("DPA (B2B)"));
        QCOMPARE(dpa->findChild<QLabel *>(QStringLiteral("legalSubtitle"))->text(),
                 t("Para clientes empresariais (responsável/subcontratante)", "For business customers (controller/processor)"));
        auto *terms = m_page->findChild<QWidget *>(QStringLiteral("legalTile_terms"));
        QCOMPARE(terms->findChild<QLabel *>(QStringLiteral("legalTitle"))->text(), t("Termos de Utilização", "Terms of Service"));
    }

    // init() has set Portuguese, so switching to English is a real change. There is no wait before
    // the comparisons: the texts must be new by the time setLang() returns.
    void followsTheLanguage()
    {
        buildPage(true);
        m_ui->setLang(AppLang::en);
        QCOMPARE(text(QStringLiteral("accountHeading")), QStringLiteral("Account"));
        QCOMPARE(text(QStringLiteral("signOutButton")), QStringLiteral("Sign out"));
        m_ui->setLang(AppLang::pt);
        QCOMPARE(text(QStringLiteral("accountHeading")), QStringLiteral("Conta"));
    }

    void backupsCardOnlyWithItsCallback()
    {
        buildPage(true, false);
        // findChild also finds hidden widgets, so this requires that the card was not created, not
        // merely that it is invisible.
        QVERIFY(!m_page->findChild<QWidget *>(QStringLiteral("backupsCard")));
        QVERIFY(!m_page->findChild<QWidget *>(QStringLiteral("openBackupsButton")));
    }

    void linksCallTheShell()
    {
        buildPage(true);
        click(QStringLiteral("contactsButton"));
        QCOMPARE(m_contacts, 1);
        click(QStringLiteral("openBackupsButton"));
        QCOMPARE(m_backups, 1);
        QSignalSpy finished(m_page, &ClientAreaPage::exportFinished);
        click(QStringLiteral("exportDataButton"));
        QCOMPARE(m_exports, 1);
        // Still 1, because the callback queued its done call and the event loop has not run since
        // the click.
        QCOMPARE(m_page->exportsRunning(), 1);
        QVERIFY(folvarin::test::awaitSignal(finished));
        QCOMPARE(m_page->exportsRunning(), 0);
        // Nothing of this touches the backend.
        QVERIFY(m_backend->inserts.isEmpty());
        QCOMPARE(m_backend->signOuts, 0);
    }

    // signIns tells where a row stops: 0 when the new password is refused before the backend is
    // asked, 1 when the current password is put to the test.
    void changePassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("signIns");
        // Thirteen characters, but seven without the outer blanks, so the minimum of 8 is measured
        // on the trimmed text.
        const QString tooShort = QStringLiteral("   abcdefg   ");
        QTest::newRow("seven characters with blanks around") << kPassword << tooShort << tooShort << true
            << QStringLiteral("A nova password deve ter pelo menos 8 caracteres.") << false << 0;
        QTest::newRow("too short, English") << kPassword << QStringLiteral("abc") << QStringLiteral("abc") << false
            << QStringLiteral("New password must be at least 8 characters.") << false << 0;
        // The confirmation is compared untrimmed: 11 characters against 12 is a mismatch.
        QTest::newRow("confirmation differs by a trailing blank") << kPassword << QStringLiteral("novaSenha99")
            << QStringLiteral("novaSenha99 ") << true << QStringLiteral("As passwords não coincidem.") << false << 0;
        QTest::newRow("mismatch, English") << kPassword << QStringLiteral("novaSenha99") << QStringLiteral("outra12345")
            << false << QStringLiteral("Passwords do not match.") << false << 0;
        QTest::newRow("wrong current password") << QStringLiteral("errada000") << QStringLiteral("novaSenha99")
            << QStringLiteral("novaSenha99") << true
            << QStringLiteral("Não foi possível atualizar a password. Confirma a password atual.") << false << 1;
        QTest::newRow("wrong current password, English") << QStringLiteral("errada000") << QStringLiteral("novaSenha99")
            << QStringLiteral("novaSenha99") << false
            << QStringLiteral("Unable to update password. Please check current password.") << false << 1;
        QTest::newRow("right current password") << kPassword << QStringLiteral("novaSenha99")
            << QStringLiteral("novaSenha99") << true << QStringLiteral("Password atualizada com sucesso.") << true << 1;
        // The blanks are ignored for the length but belong to the password: the test later signs
        // in with the text including them.
        QTest::newRow("right current password, English, blanks kept") << kPassword << QStringLiteral(" outraSenha7 ")
            << QStringLiteral(" outraSenha7 ") << false << QStringLiteral("Password updated successfully.") << true << 1;
    }

    void changePassword()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(bool, pt);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        QFETCH(int, signIns);
        buildPage(pt);
        QSignalSpy finished(m_page, &ClientAreaPage::passwordChangeFinished);
        click(QStringLiteral("changePasswordButton"));
        AccountPasswordDialog *dialog = waitPasswordDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), pt ? QStringLiteral("Alterar palavra-passe") : QStringLiteral("Change password"));
        dialog->currentField()->setText(current);
        dialog->newField()->setText(fresh);
        dialog->confirmField()->setText(confirmation);
        dialog->saveButton()->click();
        QVERIFY(folvarin::test::awaitSignal(finished));
        QCOMPARE(finished.at(0).at(0).toBool(), changed);
        QCOMPARE(currentToastText(m_page), message);
        // Read before the canSignIn() calls further down, so it covers the page's own sign-ins and
        // not the test's.
        QCOMPARE(m_backend->signIns, signIns);
        QCOMPARE(m_backend->passwordUpdates, changed ? 1 : 0);
        // The dialog does not come back after a refusal.
        QVERIFY(noDialog(QStringLiteral("accountPasswordDialog"), 500));
        if (changed) {
            QVERIFY(canSignIn(fresh));
            QVERIFY(!canSignIn(kPassword));
            // Set before the password is restored, so if a later check fails, init() can still
            // sign in.
            m_password = fresh;
            // Back to the fixture's password for the next rows.
            QObject ctx;
            // Turns true on success alone; a refused restore therefore runs into the timeout and
            // fails.
            bool back = false;
            m_backend->inner()->updatePassword(kPassword, &ctx, [&back](Result<Unit> r) { back = r.ok(); });
            QVERIFY(QTest::qWaitFor([&back] { return back; }, folvarin::test::kWorkWaitMs));
            m_password = kPassword;
        }
        // Runs for each row: after a refusal it shows the old password still works, after a change
        // that the restore did.
        QVERIFY(canSignIn(kPassword));
        QVERIFY(m_backend->currentSession());
    }

    void passwordFieldsStartHiddenAndShowTogether()
    {
        buildPage(true);
        click(QStringLiteral("changePasswordButton"));
        AccountPasswordDialog *dialog = waitPasswordDialog();
        QVERIFY(dialog);
        dialog->newField()->setText(QStringLiteral("abc"));
        for (QLineEdit *f : {dialog->currentField(), dialog->newField(), dialog->confirmField()})
            QCOMPARE(f->echoMode(), QLineEdit::Password);
        // One toggle governs the three fields, and a second trigger hides them again.
        dialog->visibilityToggle()->trigger();
        for (QLineEdit *f : {dialog->currentField(), dialog->newField(), dialog->confirmField()})
            QCOMPARE(f->echoMode(), QLineEdit::Normal);
        dialog->visibilityToggle()->trigger();
        QCOMPARE(dialog->confirmField()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->newField()->text(), QStringLiteral("abc"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("passwordTip"))->text(),
                 QStringLiteral("Dica: usa pelo menos 8 caracteres."));
        grabToPng(dialog, QStringLiteral("account_password_dialog"));
        dialog->cancelButton()->click();
        QVERIFY(noDialog(QStringLiteral("accountPasswordDialog")));
        // Nothing is expected to happen after Cancel, so there is no signal to await. The short
        // pause gives queued work a chance to run before the test claims there was no sign-in and
        // no toast.
        QTest::qWait(50);
        QCOMPARE(m_backend->signIns, 0);
        QCOMPARE(currentToastText(m_page), QString());
    }

    void passwordChangeWithoutSession()
    {
        // Comes before buildPage(), so the page is built without a session and shows an empty
        // address. init() signs in again for the next test.
        m_backend->signOutNow();
        buildPage(false);
        QCOMPARE(text(QStringLiteral("accountEmail")), QString());
        click(QStringLiteral("changePasswordButton"));
        QCOMPARE(currentToastText(m_page), QStringLiteral("No active session."));
        QVERIFY(!visibleDialog(QStringLiteral("accountPasswordDialog")));
        // Nor does a deletion request start.
        click(QStringLiteral("deleteAccountButton"));
        QTest::qWait(50);
        QVERIFY(!visibleDialog(QStringLiteral("actionWarningDialog")));
    }

    void signOutAtOnce()
    {
        buildPage(true);
        // Sign-out asks for no confirmation; the final check makes sure no dialog appeared.
        click(QStringLiteral("signOutButton"));
        QVERIFY(QTest::qWaitFor([this] { return !m_backend->currentSession(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(m_backend->signOuts, 1);
        QVERIFY(!visibleDialog(QString()));
    }

    void deletionRequestThenSignOut_data()
    {
        QTest::addColumn<bool>("pt");
        QTest::newRow("pt") << true;
        QTest::newRow("en") << false;
    }

    void deletionRequestThenSignOut()
    {
        QFETCH(bool, pt);
        // The account's address as the session shows it, with capitals.
        m_backend->setSessionEmail(QStringLiteral("  Marta@Example.COM "));
        // Read now because the flow ends the session, and the id is needed later for the expected
        // row.
        const QString userId = m_backend->currentSession()->userId;
        buildPage(pt);
        // Connected before the click, as the signal is the one sign that the dialogs and the
        // insert are done.
        QSignalSpy finished(m_page, &ClientAreaPage::deletionRequestFinished);
        click(QStringLiteral("deleteAccountButton"));
        QVERIFY(answerDialog(QStringLiteral("actionWarningDialog"), QStringLiteral("actionWarningContinue")));
        QVERIFY(passwordDialogShown());
        QCOMPARE(passwordDialogMessage(), pt ? QStringLiteral("Para confirmar, escreve a tua password.")
                                             : QStringLiteral("To confirm, enter your password."));
        m_backend->setSessionEmail(QString()); // the confirmation signs in with the store's own address
        QVERIFY(answerPassword(kPassword));
        QVERIFY(folvarin::test::awaitSignal(finished));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(m_backend->inserts.size(), 1);
        QCOMPARE(m_backend->inserts.at(0).table, QStringLiteral("folvarin_requests"));
        // The address set above has capitals and outer blanks, while the expected row holds it
        // trimmed and in lowercase. The reason is sent as an explicit null, not left out.
        const Json expected = Json{{"email", "marta@example.com"}, {"user_id", toStd(userId)},
                                   {"type", "account_delete"}, {"reason", nullptr}};
        QCOMPARE(m_backend->inserts.at(0).rows.dump(), expected.dump());
        QCOMPARE(currentToastText(m_window.get()), pt ? QStringLiteral("Pedido enviado. Vamos tratar por email.")
                                                      : QStringLiteral("Request sent. We will handle by email."));
        // The finished signal is not taken as proof that the session is over, so the test polls
        // for that separately.
        QVERIFY(QTest::qWaitFor([this] { return !m_backend->currentSession(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(m_backend->signOuts, 1);

        // The row is stored.
        QString why;
        // The flow has signed the account out, so the test signs in again before reading the
        // table.
        QVERIFY2(m_backend->signInNow(kEmail, kPassword, &why), qPrintable(why));
        const Json rows = m_backend->selectNow(TableQuery(QStringLiteral("folvarin_requests"))).value;
        QVERIFY(rows.is_array() && !rows.empty());
        // The last row is the one just written. The table keeps rows from earlier data rows and
        // tests, so the first would not do.
        const Json &row = rows.back();
        QCOMPARE(fromStd(row["email"].get<std::string>()), QStringLiteral("marta@example.com"));
        QCOMPARE(fromStd(row["type"].get<std::string>()), QStringLiteral("account_delete"));
        QVERIFY(row["reason"].is_null());
    }

    // Leaving the section between the password check and the write: the request is still written
    // and the session still ends; only the messages are gone with the page.
    void deletionFinishesAfterThePageCloses()
    {
        buildPage(true);
        click(QStringLiteral("deleteAccountButton"));
        QVERIFY(answerDialog(QStringLiteral("actionWarningDialog"), QStringLiteral("actionWarningContinue")));
        QVERIFY(answerPassword(kPassword));
        QCOMPARE(m_backend->inserts.size(), 0); // the check is still on its way
        m_page = nullptr;
        m_window.reset();
        // The page that would emit the signal is gone, so progress can be followed just through
        // the backend: first the insert, then the end of the session.
        QVERIFY(QTest::qWaitFor([this] { return m_backend->inserts.size() == 1; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(m_backend->inserts.at(0).table, QStringLiteral("folvarin_requests"));
        QVERIFY(QTest::qWaitFor([this] { return !m_backend->currentSession(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(m_backend->signOuts, 1);
    }

    void passwordChangeFinishesAfterThePageCloses()
    {
        buildPage(true);
        click(QStringLiteral("changePasswordButton"));
        AccountPasswordDialog *dialog = waitPasswordDialog();
        QVERIFY(dialog);
        const QString fresh = QStringLiteral("novaSenha99");
        dialog->currentField()->setText(kPassword);
        dialog->newField()->setText(fresh);
        dialog->confirmField()->setText(fresh);
        dialog->saveButton()->click();
        // Zero right after the click shows that the update has not been sent yet, so the page
        // really closes in the middle of the flow.
        QCOMPARE(m_backend->passwordUpdates, 0);
        m_page = nullptr;
        m_window.reset();
        QVERIFY(QTest::qWaitFor([this] { return m_backend->passwordUpdates == 1; }, folvarin::test::kWorkWaitMs));
        // A count of 1 says the update was requested, not that the new password is in force. Each
        // poll therefore makes a full sign-in attempt until one succeeds.
        QVERIFY(QTest::qWaitFor([this, fresh] { return canSignIn(fresh); }, folvarin::test::kWorkWaitMs));
        // Back to the fixture's password.
        QObject ctx;
        bool back = false;
        m_backend->inner()->updatePassword(kPassword, &ctx, [&back](Result<Unit> r) { back = r.ok(); });
        QVERIFY(QTest::qWaitFor([&back] { return back; }, folvarin::test::kWorkWaitMs));
        QVERIFY(canSignIn(kPassword));
    }

    // The rows follow the order of the flow: warning, password prompt, password check, insert.
    // Each ends with finished(false) and the session intact.
    void deletionRequestRefused_data()
    {
        QTest::addColumn<QString>("step"); // where the user stops
        QTest::newRow("warning cancelled") << QStringLiteral("warning");
        QTest::newRow("password prompt cancelled") << QStringLiteral("password");
        QTest::newRow("wrong password") << QStringLiteral("wrong");
        QTest::newRow("insert refused") << QStringLiteral("insert");
    }

    void deletionRequestRefused()
    {
        QFETCH(QString, step);
        // Makes the backend refuse inserts into this table; init() clears the failure before the
        // next row.
        if (step == QLatin1String("insert"))
            m_backend->setFailure(QStringLiteral("insert"), QStringLiteral("folvarin_requests"), QStringLiteral("denied"));
        buildPage(true);
        QSignalSpy finished(m_page, &ClientAreaPage::deletionRequestFinished);
        click(QStringLiteral("deleteAccountButton"));
        QVERIFY(answerDialog(QStringLiteral("actionWarningDialog"),
                             step == QLatin1String("warning") ? QStringLiteral("actionWarningCancel")
                                                              : QStringLiteral("actionWarningContinue")));
        // An empty answer stands for cancelling the prompt. The "warning" row matches no branch,
        // because after that refusal no prompt is due.
        if (step == QLatin1String("password"))
            QVERIFY(answerPassword(QString()));
        else if (step == QLatin1String("wrong"))
            QVERIFY(answerPassword(QStringLiteral("nao-e-esta")));
        else if (step == QLatin1String("insert"))
            QVERIFY(answerPassword(kPassword));
        QVERIFY(folvarin::test::awaitSignal(finished));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // A sign-out started by mistake could arrive after the signal, so the loop gets a moment
        // before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_backend->signOuts, 0);
        QVERIFY(m_backend->currentSession());
        if (step == QLatin1String("insert")) {
            // A refused insert is still recorded, which shows the request was attempted; in the
            // other rows it never gets that far.
            QCOMPARE(m_backend->inserts.size(), 1);
            QCOMPARE(currentToastText(m_page), QStringLiteral("Não foi possível enviar o pedido."));
        } else {
            QVERIFY(m_backend->inserts.isEmpty());
        }
        if (step == QLatin1String("wrong"))
            QCOMPARE(currentToastText(m_page), QStringLiteral("Password inválida."));
    }

    void legalDocumentsAreCarried()
    {
        // Walks the enum by number, so it relies on the documents having consecutive values from
        // Privacy to Dpa. One added outside that range would not be checked.
        for (int d = AccountLegalDocs::Privacy; d <= AccountLegalDocs::Dpa; ++d) {
            const auto doc = AccountLegalDocs::Doc(d);
            const QString pt = AccountLegalDocs::markdown(doc, true);
            const QString en = AccountLegalDocs::markdown(doc, false);
            QVERIFY2(pt.startsWith(QStringLiteral("# ")), qPrintable(AccountLegalDocs::resourcePath(doc, true)));
            QVERIFY(pt.contains(QStringLiteral("Última atualização")));
            QVERIFY(pt.contains(QStringLiteral("\n## 1. ")));
            QVERIFY(pt.contains(QStringLiteral("\n## 2. ")));
            // The first line, which holds the title. The English texts are marked as summaries
            // there and have no second-level sections, unlike the Portuguese ones.
            const QString enTitle = en.section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(enTitle.startsWith(QStringLiteral("# ")) && enTitle.endsWith(QStringLiteral("(summary)")), qPrintable(enTitle));
            QVERIFY(en.contains(QStringLiteral("Last updated")));
            QVERIFY(!en.contains(QStringLiteral("\n## ")));
        }
    }

    // title is the window's title and heading the document's own first line. They can differ: "DPA
    // (B2B)" opens a text headed "Acordo de Tratamento de Dados (DPA)".
    void legalDialogShowsTheDocument_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::newRow("privacy pt") << "privacy" << true << QStringLiteral("Política de Privacidade") << QStringLiteral("Política de Privacidade");
        QTest::newRow("privacy en") << "privacy" << false << QStringLiteral("Privacy Policy") << QStringLiteral("Privacy Policy (summary)");
        QTest::newRow("terms pt") << "terms" << true << QStringLiteral("Termos de Utilização") << QStringLiteral("Termos de Utilização");
        QTest::newRow("terms en") << "terms" << false << QStringLiteral("Terms of Service") << QStringLiteral("Terms of Service (summary)");
        QTest::newRow("dpa pt") << "dpa" << true << QStringLiteral("DPA (B2B)") << QStringLiteral("Acordo de Tratamento de Dados (DPA)");
        QTest::newRow("dpa en") << "dpa" << false << QStringLiteral("DPA (B2B)") << QStringLiteral("Data Processing Agreement (summary)");
    }

    void legalDialogShowsTheDocument()
    {
        QFETCH(QString, key);
        QFETCH(bool, pt);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        buildPage(pt);
        click(QStringLiteral("legalView_") + key);
        // Looked up with no wait, so the dialog must already be visible when click() returns. The
        // cast passes null through, and the check below catches both a missing dialog and one of
        // another type.
        auto *dialog = qobject_cast<AccountLegalDialog *>(visibleDialog(QStringLiteral("accountLegalDialog")));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->browser()->width(), 720);
        // The text as rendered, so the heading is expected without its Markdown "# ".
        const QString shown = dialog->browser()->toPlainText();
        QVERIFY2(shown.startsWith(heading), qPrintable(shown.left(80)));
        QVERIFY(!shown.contains(QStringLiteral("## "))); // rendered, not raw Markdown
        QVERIFY(dialog->browser()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(dialog->closeButton()->text(), pt ? QStringLiteral("Fechar") : QStringLiteral("Close"));
        dialog->closeButton()->click();
        QVERIFY(noDialog(QStringLiteral("accountLegalDialog")));
    }

    void legalDialogClosesOnAClickOutside()
    {
        buildPage(true);
        click(QStringLiteral("legalView_terms"));
        QVERIFY(visibleDialog(QStringLiteral("accountLegalDialog")));
        // The heading belongs to the page and not to the dialog, which makes this a click outside.
        QTest::mouseClick(m_page->findChild<QLabel *>(QStringLiteral("accountHeading")), Qt::LeftButton);
        QVERIFY(noDialog(QStringLiteral("accountLegalDialog")));
    }

    void shellHostsThePages()
    {
        // Declared before the shell that borrows it, so it outlives the shell.
        FakeFileActions files;
        Services s = services();
        s.files = &files;
        auto shell = std::make_unique<AppShell>(s);
        shell->resize(1100, 800);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get(), folvarin::test::kWorkWaitMs));
        shell->railButton(AppShell::Account)->click();
        auto *page = qobject_cast<ClientAreaPage *>(shell->sectionPage());
        QVERIFY(page);
        QVERIFY(page->isPt());
        // The export through the shell: a file in the user's export folder, shown in the file manager.
        QSignalSpy exported(page, &ClientAreaPage::exportFinished);
        page->findChild<QPushButton *>(QStringLiteral("exportDataButton"))->click();
        QVERIFY(folvarin::test::awaitSignal(exported));
        QCOMPARE(files.count(QStringLiteral("reveal")), 1);
        // The path handed to the file manager is the only trace of where the export went, so the
        // file checks start from it.
        const QString path = files.targets(QStringLiteral("reveal")).at(0);
        QVERIFY(QFile::exists(path));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("folvarin_export_marta_example_com_")));
        QCOMPARE(currentToastText(shell.get()), AccountExportFlow::completedText(true));
        // Its links select the other sections.
        page->findChild<QPushButton *>(QStringLiteral("openBackupsButton"))->click();
        QCOMPARE(shell->selectedIndex(), int(AppShell::Backups));
        shell->railButton(AppShell::Account)->click();
        // Fetched again after leaving the section and coming back; the earlier pointer is not
        // assumed to be still valid.
        page = qobject_cast<ClientAreaPage *>(shell->sectionPage());
        QVERIFY(page);
        page->findChild<QPushButton *>(QStringLiteral("contactsButton"))->click();
        QCOMPARE(shell->selectedIndex(), int(AppShell::Contacts));
        QVERIFY(qobject_cast<ContactosPage *>(shell->sectionPage()));
        QVERIFY(!grabToPng(shell.get(), QStringLiteral("shell_contacts_dark")).isEmpty());
        shell->railButton(AppShell::Account)->click();
        // The name of the image says dark, which relies on the theme applied by initTestCase() and
        // put back by the tests that change it.
        QVERIFY(!grabToPng(shell.get(), QStringLiteral("shell_account_dark")).isEmpty());
    }

    void followsTheTheme()
    {
        AppTheme::apply(true);
        buildPage(true);
        auto *subtitle = m_page->findChild<QLabel *>(QStringLiteral("legalSubtitle"));
        const QColor darkText = subtitle->palette().color(QPalette::WindowText);
        AppTheme::apply(false);
        // Lets the loop deliver the palette change to the existing label before its colour is read
        // again.
        QTest::qWait(20);
        const QColor lightText = subtitle->palette().color(QPalette::WindowText);
        // rgb() leaves out the alpha, so the colours themselves have to differ and not just their
        // opacity.
        QVERIFY(darkText.rgb() != lightText.rgb());
        QCOMPARE(lightText.rgb(), AppTheme::palette(false).color(QPalette::WindowText).rgb());
        // The theme belongs to the application and not to the page, so cleanup() does not undo it
        // and the test has to.
        AppTheme::apply(true);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        AppTheme::apply(dark);
        // The theme and the UI state each hold a dark setting, so both are set for the page and
        // the images to agree.
        m_ui->setDark(dark);
        buildPage(true);
        m_window->resize(900, 1000);
        // Time for the new size to be laid out and painted before the grab.
        QTest::qWait(30);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(!grabToPng(m_window.get(), QStringLiteral("account_page_") + suffix).isEmpty());
        click(QStringLiteral("legalView_privacy"));
        auto *dialog = visibleDialog(QStringLiteral("accountLegalDialog"));
        QVERIFY(dialog);
        QTest::qWait(30);
        QVERIFY(!grabToPng(dialog, QStringLiteral("account_legal_dialog_") + suffix).isEmpty());
        // Closed before the next grab, and so that cleanup() finds no open dialog.
        dialog->close();
        // The same page is switched to English in place, which also puts its layout with the other
        // texts into an image.
        m_ui->setLang(AppLang::en);
        QTest::qWait(30);
        QVERIFY(!grabToPng(m_window.get(), QStringLiteral("account_page_en_") + suffix).isEmpty());
        AppTheme::apply(true);
    }
};

// The class has Q_OBJECT inside a .cpp, so the generated .moc has to be included after it, at the
// end of the file.
FOLVARIN_QTEST_MAIN(tst_client_area_page, TestClientAreaPage)

} // namespace tst_client_area_page
#include "tst_client_area_page.moc"
