// One documents folder: on a desktop whose documents folder is not "Documents" and does not exist
// yet, every export, report, attachment folder and the default backup folder go under it.
#include "analysis/diagnostico_report.h"
#include "backup/backup_settings_store.h"
#include "fake_file_actions.h"
#include "fake_secret_store.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "platform/files/csv_file_actions.h"
#include "platform/services.h"
#include "platform/user_file_context.h"
#include "shell_store_backend.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace tst_documents_folder {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Sets environment variables for a scope and puts the earlier values back.
class ScopedEnv
{
public:
    // Keeps the earlier value before overwriting it; nullopt marks a variable that was not set,
    // which differs from one set to an empty value. The name is stored as a pointer, not copied,
    // so pass a string literal or something that outlives the scope.
    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
        qputenv(name, value);
    }
    // Undone from last to first, so that a variable set twice ends with its first value. With A
    // changed to B and then to C, the list holds A, B; B is put back first and A last.
    ~ScopedEnv()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    QList<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

} // namespace

class TestDocumentsFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFileGoesUnderTheDesktopsDocumentsFolder()
    {
        // Declared first so that it is removed last, after the backend and the environment that
        // refer to it.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("cfg")));
        {
            // The inner block closes the file, and so flushes it, before the standard paths are
            // looked up.
            QFile dirs(home.filePath(QStringLiteral("cfg/user-dirs.dirs")));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            // A name other than "Documents" makes a path with that word built in fail the checks
            // below.
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
        }
        ScopedEnv env;
        // Both variables are needed: XDG_CONFIG_HOME leads Qt to the user-dirs.dirs written above,
        // and HOME is what its $HOME stands for. With only one of them replaced, the lookup could
        // end in the real user's folders.
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("cfg"))));
        ScopedTestPreferences prefs;

        QString error;
        // The store lies beside the documents folder, not in it, so it cannot create that folder
        // by itself. The account's address comes back below as a folder name.
        std::unique_ptr<ShellStoreBackend> backend =
            ShellStoreBackend::signedIn(home.filePath(QStringLiteral("store")), QStringLiteral("marta@example.com"),
                                        QStringLiteral("conta-da-marta-1"), &error);
        QVERIFY2(backend, qPrintable(error));
        FakeFileActions files;
        FakeSecretStore secrets;
        Services services;
        services.backend = backend.get();
        services.files = &files;
        services.secrets = &secrets;

        const QString documents = home.filePath(QStringLiteral("Documentos"));
        // Working out the context must only name the folder. The check that it is still absent
        // shows that the export below has to create the whole path.
        const UserFileContext ctx = currentUserFileContext(services);
        QCOMPARE(ctx.documentsDir, documents);
        QVERIFY(!QFileInfo::exists(documents));

        // The planner's and the vehicle simulator's CSV export, as their pages call it.
        QWidget page;
        const FileResult csv = CsvFileActions::exportAndReveal(&page, services, AppLang::pt, QStringLiteral("simulador"),
                                                               {QStringLiteral("a")}, {{QStringLiteral("1")}});
        QVERIFY2(csv.ok, qPrintable(csv.error));
        QCOMPARE(QFileInfo(csv.path).absolutePath(), documents + QStringLiteral("/Folvarin/Exports/marta@example.com"));

        // The diagnosis .txt and PDF.
        const FileResult txt = DiagnosticoReport::_saveTxtReport(QStringLiteral("diagnostico_Alfa_2026-03.txt"),
                                                                 QStringLiteral("x\n"), currentUserFileContext(services));
        // Same folder as the .txt; only the extension and the extra client name differ.
        const FileResult pdf = DiagnosticoReport::_savePdfReport(QStringLiteral("diagnostico_Alfa_2026-03.pdf"),
                                                                 QStringLiteral("x\n"), QStringLiteral("Alfa"),
                                                                 currentUserFileContext(services));
        QVERIFY2(txt.ok && pdf.ok, qPrintable(txt.error + pdf.error));
        for (const FileResult &r : {txt, pdf})
            QCOMPARE(QFileInfo(r.path).absolutePath(), documents + QStringLiteral("/Folvarin/Diagnosticos/marta@example.com"));

        // A client-year's attachment folder.
        const FileResult anexos = AttachmentPaths::resolveClientAnoDir(currentUserFileContext(services), 2026,
                                                                      QStringLiteral("c1"), QStringLiteral("Alfa Lda"));
        QVERIFY2(anexos.ok, qPrintable(anexos.error));
        // The space in "Alfa Lda" becomes an underscore and the id is appended, giving
        // Alfa_Lda_c1, with the year as a folder below it.
        QCOMPARE(anexos.path, documents + QStringLiteral("/Folvarin/Anexos/marta@example.com/Alfa_Lda_c1/2026"));

        // The default backup folder, as the backup page and the weekly run read it.
        std::optional<BackupSettings> settings;
        // Goes to load() along with the callback, which fills settings by reference, so settings
        // is declared before it and outlives it.
        QObject context;
        BackupSettingsStore::load(&secrets, currentUserFileContext(services), &context,
                                  [&](BackupSettings s) { settings = std::move(s); });
        // The answer comes through a callback, which may run only after load() has returned.
        QTRY_VERIFY(settings.has_value());
        // The setting holds the base folder without the account; effectiveFolder() adds the
        // address. Both are compared in the platform's own separators.
        QCOMPARE(settings->folder, QDir::toNativeSeparators(documents + QStringLiteral("/Folvarin/Backups")));
        QCOMPARE(BackupSettingsStore::effectiveFolder(settings->folder, currentUserFileContext(services)),
                 QDir::toNativeSeparators(documents + QStringLiteral("/Folvarin/Backups/marta@example.com")));

        // No second documents folder, and nothing straight in the home folder.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));
        // Catches a path built on the home folder when the documents folder was not found.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Folvarin"))));
        // Ends the backend while its folder, the fakes and the changed environment still exist.
        // Services keeps the old pointer, so nothing may use it from here on.
        backend.reset();
    }
};

FOLVARIN_QTEST_MAIN(tst_documents_folder, TestDocumentsFolder)

} // namespace tst_documents_folder
#include "tst_documents_folder.moc"
