/*
 * Checks that settings are read from one store whichever way they are reached, and that the
 * folders built on them stay where they belong. Two tests work on a scoped preferences file: they
 * store backup_folder through Preferences::open and look for it through plain QSettings, the user
 * file context and the export and attachment folders. The last one changes the application's names
 * by hand, compares the standard folders before and after, and puts the names back. Test mode is
 * switched on before any of them, so the standard paths lead to Qt's test folders.
 */
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "platform/backend/embedded_backend.h"
#include "platform/preferences.h"
#include "platform/services.h"
#include "platform/user_file_context.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_preferences {

using namespace folvarin;

class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every way into the preferences meets the same file once start-up has set its identity.
    void oneStoreForEveryReader()
    {
        test::ScopedTestPreferences prefs;
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Folvarin"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Folvarin"));
        // A QSettings built without arguments finds its file from the application's organisation
        // and name, so equal file names show that start-up set the names that open uses.
        QCOMPARE(QSettings().fileName(), Preferences::open()->fileName());
        QCOMPARE(QSettings(Preferences::organisation(), Preferences::application()).fileName(),
                 Preferences::open()->fileName());

        Preferences::open()->setValue(QStringLiteral("backup_folder"), QStringLiteral("/srv/copias"));
        // QSettings objects on the same file within one process share their data, so the value is
        // seen without a sync in between.
        QCOMPARE(QSettings().value(QStringLiteral("backup_folder")).toString(), QStringLiteral("/srv/copias"));
        // With default-built services the folder has to come from the preferences alone.
        Services none;
        QCOMPARE(currentUserFileContext(none).backupFolderSetting, QStringLiteral("/srv/copias"));
        QVERIFY(prefs.fileText().contains(QStringLiteral("/srv/copias")));
    }

    // The exports and the attachments follow a folder stored in the preferences.
    void foldersFollowTheStoredBackupFolder()
    {
        test::ScopedTestPreferences prefs;
        QTemporaryDir base;
        QVERIFY(base.isValid());
        Preferences::open()->setValue(QStringLiteral("backup_folder"), base.path());
        Services none;
        UserFileContext ctx = currentUserFileContext(none);
        // The empty services bring no user, so the address is filled in by hand; it becomes the
        // folder between the backup folder and "Exports" or "Anexos".
        ctx.email = QStringLiteral("ana@example.pt");

        const FileResult exports = _resolveExportDir(ctx);
        QVERIFY2(exports.ok, qPrintable(exports.error));
        QCOMPARE(exports.path, QDir(base.path()).filePath(QStringLiteral("ana@example.pt/Exports")));
        const FileResult anexos = AttachmentPaths::resolveUserAnexosRoot(ctx);
        QVERIFY2(anexos.ok, qPrintable(anexos.error));
        QCOMPARE(anexos.path, QDir(base.path()).filePath(QStringLiteral("ana@example.pt/Anexos")));
    }

    // Setting the organisation name must not move the data and configuration folders that earlier
    // builds (application name only) used.
    void dataAndConfigFoldersStayPut()
    {
        const QString org = QCoreApplication::organizationName();
        const QString app = QCoreApplication::applicationName();
        // Qt builds these locations as base, organisation, application and leaves out an empty
        // part. Clearing the organisation therefore gives the shorter path, one level less than
        // with both names set.
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(Preferences::application());
        const QString earlierData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString earlierConfig = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);

        Preferences::applyIdentity();
        // Qt's own answer has to have moved here. Otherwise the comparisons below would hold by
        // themselves and prove nothing about dataFolder and configFolder.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) != earlierData);
        QCOMPARE(Preferences::dataFolder(), earlierData);
        QCOMPARE(Preferences::configFolder(), earlierConfig);
        QCOMPARE(EmbeddedBackend::defaultDataDir(QString()), earlierData);

        // The names belong to the whole process, so they are put back for whatever runs next.
        QCoreApplication::setOrganizationName(org);
        QCoreApplication::setApplicationName(app);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_preferences, TestPreferences)

} // namespace tst_preferences
#include "tst_preferences.moc"
