/*
 * Signs a user in to a store under the data directory, points the backup folder preference at a
 * directory beside it and shows the page over both. Tests then drive the page through runAndWait()
 * and the dialog helpers, and use seed() and storedRows() to reach the rows behind it. Setup
 * failures only warn, so ok() has to be checked before the backend is used, and open() has to run
 * before anything that needs `page`. The waits run the event loop, so the page keeps working
 * during them.
 */
#pragma once

// The backup page on a signed-in embedded store, with its file dialogs, secret store and
// preferences under the test's control (header only: the backup tests link the backup layer).

#include "backup/backup_restore_page.h"
#include "backup/backup_settings_store.h"
#include "fake_backup_file_dialogs.h"
#include "fake_file_actions.h"
#include "fake_secret_store.h"
#include "model/json_text.h"
#include "platform/backend/embedded_backend.h"
#include "platform/preferences.h"
#include "platform/ui/ui_state.h"
#include "platform/user_file_context.h"
#include "shell_password_step.h"
#include "shell_store_backend.h"
#include "shell_ui_helpers.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace folvarin::test {

// The page is given raw pointers to these members and lambdas that capture `this`, so the fixture
// must stay in place for as long as its window exists.
class BackupPageFixture
{
public:
    static QString email() { return QStringLiteral("marta@example.com"); }
    static QString password() { return QStringLiteral("conta-da-marta-1"); }

    explicit BackupPageFixture(const QString &dataDir)
    {
        QString error;
        // On failure `backend` stays null and the rest is still set up, which leaves ok() as the
        // sign of it.
        backend = ShellStoreBackend::signedIn(dataDir, email(), password(), &error);
        if (!backend)
            qWarning("backup fixture: %s", qPrintable(error));
        base = QDir(dataDir).filePath(QStringLiteral("copias"));
        QDir().mkpath(base);
        // Written before open() builds the page; folder() reads the same key back.
        Preferences::open()->setValue(BackupSettingsStore::kFolder, base);
        ui = std::make_unique<UiState>();
    }

    ~BackupPageFixture()
    {
        // The window goes first and takes its child page with it, because the page was handed the
        // backend as a raw pointer.
        window.reset();
        backend.reset();
    }

    bool ok() const { return backend != nullptr; }
    // Needs a signed-in session; neither the backend nor the session is checked.
    QString userId() const { return backend->currentSession()->userId; }

    Services services()
    {
        Services s;
        s.backend = backend.get();
        s.files = &files;
        s.secrets = &secrets;
        s.ui = ui.get();
        return s;
    }

    // Builds and shows the page; waits for its settings and its first history.
    BackupRestorePage *open(AppLang lang = AppLang::pt)
    {
        // A second open() deletes the earlier window together with its page, so pointers returned
        // before are no longer valid.
        window = std::make_unique<QWidget>();
        window->resize(980, 1400);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The page gets the client list by reference, so a test can change `clientes` after
        // opening. The reload callback only counts and reports completion at once; it does not
        // refill the list.
        page = new BackupRestorePage(
            services(), [this]() -> const std::vector<ClientePtr> & { return clientes; }, lang,
            [this](std::function<void()> done) {
                ++reloads;
                done();
            },
            window.get());
        page->setFileDialogs(&dialogs);
        layout->addWidget(page);
        // The spy is in place before the window is shown, or a history refresh set off by showing
        // it could be missed.
        QSignalSpy history(page, &BackupRestorePage::historyRefreshed);
        window->show();
        // After a timeout the page is still returned, so the test goes on and fails at its own
        // checks.
        if (!QTest::qWaitFor([&] { return page->settingsLoaded() && history.count() > 0; }, folvarin::test::kWorkWaitMs))
            qWarning("backup fixture: the page did not load its settings");
        return page;
    }

    // The effective folder as the settings in the preferences give it.
    QString folder()
    {
        const UserFileContext ctx = currentUserFileContext(services());
        return BackupSettingsStore::effectiveFolder(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), ctx);
    }

    void seed(const QString &id, const QString &nome, const Json &anos)
    {
        // The row belongs to the signed-in user, and the upsert goes by "id", so seeding the same
        // id twice replaces the row.
        Json row{{"id", toStd(id)}, {"owner_id", toStd(userId())}, {"nome", toStd(nome)}, {"anos", anos}};
        bool done = false;
        // The callback writes to `done` by reference, so its context is a local that ends with
        // this function too.
        QObject ctx;
        backend->inner()->upsert(QStringLiteral("clientes"), row, QStringLiteral("id"), &ctx, [&](Result<Json> r) {
            if (!r.ok())
                qWarning("seed: %s", qPrintable(r.error->message));
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, folvarin::test::kWorkWaitMs))
            qWarning("seed: no answer");
        QTest::qWait(3); // distinct creation times
    }

    Json storedRows(const QString &table = QStringLiteral("clientes"))
    {
        TableQuery q(table);
        q.eq(QStringLiteral("owner_id"), toStd(userId()));
        const Result<Json> r = backend->selectNow(q);
        // A failed read looks the same as a table with no rows for this user.
        return r.ok() ? r.value : Json::array();
    }

    QString writeFile(const QString &name, const QByteArray &bytes, const QString &inFolder = QString())
    {
        // Without `inFolder` the file goes to the folder in effect now. Missing directories are
        // created, and an existing file of that name is overwritten.
        const QString dir = inFolder.isEmpty() ? folder() : inFolder;
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return path;
    }

    // Waits for one of the page's "finished" signals after `start` ran.
    template<typename Signal, typename Start>
    bool runAndWait(Signal signal, Start start, int timeoutMs = kWorkWaitMs)
    {
        // The spy exists before `start` runs, so a signal emitted inside it is caught. The count
        // is tested first because wait() reports only signals that arrive after it begins.
        QSignalSpy spy(page, signal);
        start();
        return spy.count() > 0 || spy.wait(timeoutMs);
    }

    // The backup password dialog: types `answer` and presses OK; with no answer it cancels.
    static bool answerBackupPassword(const std::optional<QString> &answer, QString *title = nullptr)
    {
        if (!QTest::qWaitFor([] { return visibleDialog(QStringLiteral("backupPasswordDialog")) != nullptr; }, folvarin::test::kWorkWaitMs))
            return false;
        QDialog *d = visibleDialog(QStringLiteral("backupPasswordDialog"));
        // Filled as "window title|message", and before the dialog is answered, since its widgets
        // may be gone afterwards.
        if (title)
            *title = d->windowTitle() + QLatin1Char('|')
                + d->findChild<QLabel *>(QStringLiteral("backupPasswordMessage"))->text();
        // No value cancels, but an empty string is an answer: it is typed in and confirmed with
        // OK.
        if (!answer)
            return answerDialog(QStringLiteral("backupPasswordDialog"), QStringLiteral("backupPasswordCancel"));
        d->findChild<QLineEdit *>(QStringLiteral("backupPasswordField"))->setText(*answer);
        // A password being set is typed twice.
        if (auto *repeat = d->findChild<QLineEdit *>(QStringLiteral("backupPasswordRepeat")))
            repeat->setText(*answer);
        return answerDialog(QStringLiteral("backupPasswordDialog"), QStringLiteral("backupPasswordOk"));
    }

    // The import confirmation: its summary text, then confirm (restoring settings or not, taking
    // the backup's folder or not) or cancel. `folderLine` gets the current folder's line,
    // `backupFolderLine` the line that offers the backup's folder (or says it is not here).
    static bool answerImport(bool confirm, bool restoreSettings = false, QString *summary = nullptr,
                             QString *folderLine = nullptr, bool useBackupFolder = false,
                             QString *backupFolderLine = nullptr)
    {
        if (!QTest::qWaitFor([] { return visibleDialog(QStringLiteral("backupImportDialog")) != nullptr; }, folvarin::test::kWorkWaitMs))
            return false;
        QDialog *d = visibleDialog(QStringLiteral("backupImportDialog"));
        if (summary)
            *summary = d->findChild<QLabel *>(QStringLiteral("backupImportSummary"))->text();
        if (folderLine) {
            // A dialog without this label gives an empty string, so a test can tell that the line
            // was not offered.
            auto *l = d->findChild<QLabel *>(QStringLiteral("backupImportFolder"));
            *folderLine = l ? l->text() : QString();
        }
        auto *use = d->findChild<QCheckBox *>(QStringLiteral("backupImportUseBackupFolder"));
        if (backupFolderLine) {
            auto *theirs = d->findChild<QLabel *>(QStringLiteral("backupImportBackupFolder"));
            *backupFolderLine = theirs ? theirs->text() : QString();
        }
        // The boxes are set even when the import is then cancelled, so a test can check that
        // cancelling ignores them.
        if (auto *box = d->findChild<QCheckBox *>(QStringLiteral("backupImportRestoreSettings")))
            box->setChecked(restoreSettings);
        // Asking for the backup's folder when the dialog has no such box returns false with the
        // dialog still open and unanswered.
        if (use)
            use->setChecked(useBackupFolder);
        else if (useBackupFolder)
            return false; // nothing to take

        return answerDialog(QStringLiteral("backupImportDialog"),
                            confirm ? QStringLiteral("backupImportConfirm") : QStringLiteral("backupImportCancel"));
    }

    std::unique_ptr<ShellStoreBackend> backend;
    FakeSecretStore secrets;
    FakeFileActions files;
    FakeBackupFileDialogs dialogs;
    std::unique_ptr<UiState> ui;
    std::vector<ClientePtr> clientes;
    // Goes up each time the page asks for the client list to be reloaded.
    int reloads = 0;
    QString base;
    std::unique_ptr<QWidget> window;
    // Owned by `window`, and null until open() has run.
    BackupRestorePage *page = nullptr;
};

} // namespace folvarin::test
