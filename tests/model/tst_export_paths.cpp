/*
 * Checks how a user's email and folder settings become the folders that backups and exports go to.
 * The email is first turned into a folder name, the chosen base folder is cleaned of that name,
 * and the two are joined again; the export tests then run this whole path on temporary folders and
 * look at what was created. When the chosen base cannot be used, the export folder is expected
 * under the documents folder instead, and an error is expected only when that fails too.
 */
#include "model/export/export_paths.h"
#include "test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_export_paths {

using namespace folvarin;

namespace {

// With an empty home both homeDir and documentsDir stay empty, which is how the tests reach the
// last fallback, the current folder.
UserFileContext ctxFor(const QString &email, const QString &home = QString(), const QString &setting = QString())
{
    UserFileContext c;
    c.email = email;
    c.homeDir = home;
    // A desktop whose documents folder is not called "Documents" and does not exist yet.
    if (!home.isEmpty())
        c.documentsDir = home + QStringLiteral("/Documentos");
    c.backupFolderSetting = setting;
    return c;
}

} // namespace

class TestExportPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userFolderName_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("folder");
        QTest::newRow("trim and lower") << QStringLiteral("  Ana.Silva@Empresa.PT ") << QStringLiteral("ana.silva@empresa.pt");
        // Replaced characters and spaces that touch share one underscore, so the colon gives one
        // and the two spaces give one between them.
        QTest::newRow("colon and double space") << QStringLiteral("a:b  c") << QStringLiteral("a_b_c");
        // The leading < turns into an underscore that is then cut from the end of the name, while
        // >| and ?*" shrink to one underscore each.
        QTest::newRow("reserved characters") << QStringLiteral("<a>|b?*\"c/d\\e") << QStringLiteral("a_b_c_d_e");
        QTest::newRow("control character") << QStringLiteral("a\u0001b") << QStringLiteral("a_b");
        QTest::newRow("underscores at ends") << QStringLiteral("__a__b__") << QStringLiteral("a_b");
        QTest::newRow("no session") << QString() << QStringLiteral("unknown_user");
        // Once the underscores at the ends are cut nothing is left, so the name falls back to the
        // one used without a session; a folder name is never empty in these rows.
        QTest::newRow("only bad characters") << QStringLiteral("::**") << QStringLiteral("unknown_user");
        // A name is cut at 80 characters: 100 go in, 80 come out.
        QTest::newRow("long") << QString(100, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
    }
    void userFolderName()
    {
        QFETCH(QString, email);
        QFETCH(QString, folder);
        // The raw email and the one taken from a context must lead to the same folder name, or a
        // user would end up with two folders.
        QCOMPARE(_sanitizeEmailForWindowsName(email), folder);
        QCOMPARE(_backupUserFolderNameForCurrentUser(ctxFor(email)), folder);
    }

    void currentEmail()
    {
        QCOMPARE(_getCurrentUserEmailLower(ctxFor(QStringLiteral(" Joe@X.com "))), QStringLiteral("joe@x.com"));
        QCOMPARE(_getCurrentUserEmailLower(ctxFor(QString())), QString());
    }

    void normalizeBackupBase_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base");
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        QTest::newRow("plain folder") << QStringLiteral("/data/backups") << QStringLiteral("/data/backups");
        QTest::newRow("trailing separators") << QStringLiteral("/data/backups//") << QStringLiteral("/data/backups");
        QTest::newRow("own folder") << QStringLiteral("/data/backups/joe@x.com") << QStringLiteral("/data/backups");
        QTest::newRow("own folder other case") << QStringLiteral("/data/backups/JOE@X.COM/")
                                               << QStringLiteral("/data/backups");
        QTest::newRow("backslashes") << QStringLiteral("\\data\\backups\\joe@x.com") << QStringLiteral("/data/backups");
        QTest::newRow("other user") << QStringLiteral("/data/ana@x.com") << QStringLiteral("/data/ana@x.com");
        // Dropping the own folder here would leave no base but the root, so the path stays as it
        // is.
        QTest::newRow("own folder at root") << QStringLiteral("/joe@x.com") << QStringLiteral("/joe@x.com");
        QTest::newRow("only separators") << QStringLiteral("///") << QString();
    }
    void normalizeBackupBase()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        QCOMPARE(_normalizeBackupBaseFolder(setting, ctxFor(QStringLiteral("Joe@x.com"))), base);
    }

    void backupFolderForUser()
    {
        const UserFileContext c = ctxFor(QStringLiteral("joe@x.com"));
        QCOMPARE(_backupFolderForCurrentUser(QStringLiteral(" /data/b/ "), c), QStringLiteral("/data/b/joe@x.com"));
        // An empty base gives the bare folder name, a relative path with no leading slash.
        QCOMPARE(_backupFolderForCurrentUser(QString(), c), QStringLiteral("joe@x.com"));
        QCOMPARE(_backupFolderForCurrentUser(QStringLiteral("/data"), ctxFor(QString())),
                 QStringLiteral("/data/unknown_user"));
    }

    void defaultBackupFolder()
    {
        // The email plays no part in this path: the user's folder name is not in it, unlike in the
        // export paths below.
        QCOMPARE(_defaultBackupFolderPath(ctxFor(QString(), QStringLiteral("/home/joe"))),
                 QStringLiteral("/home/joe/Documentos/Folvarin/Backups"));
        // Without a documents folder the home folder stands for it, then the current folder.
        UserFileContext noDocuments = ctxFor(QString(), QStringLiteral("/home/joe"));
        noDocuments.documentsDir.clear();
        QCOMPARE(_defaultBackupFolderPath(noDocuments), QStringLiteral("/home/joe/Folvarin/Backups"));
        QCOMPARE(_defaultBackupFolderPath(ctxFor(QString())), QStringLiteral("./Folvarin/Backups"));
    }

    void ensureBackupFolderCreatesParents()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("a/b/c"));
        const FileResult r = _ensureBackupFolder(path);
        QVERIFY(r.ok);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(_ensureBackupFolder(path).ok); // already there
        QFile blocker(tmp.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent is a regular file, so creating a folder below it fails whatever rights the
        // test runs with, which a test based on permissions could not promise.
        const FileResult bad = _ensureBackupFolder(tmp.filePath(QStringLiteral("file/sub")));
        QVERIFY(!bad.ok);
        QVERIFY(!bad.error.isEmpty());
    }

    void exportDirWithExistingSetting()
    {
        QTemporaryDir home, backups;
        const UserFileContext c = ctxFor(QStringLiteral("Joe@X.com"), home.path(), backups.path() + QStringLiteral("/"));
        const FileResult r = _resolveExportDir(c);
        QVERIFY(r.ok);
        QCOMPARE(r.path, backups.path() + QStringLiteral("/joe@x.com/Exports"));
        QVERIFY(QFileInfo(r.path).isDir());
        // A setting naming the user's own folder gives the same place.
        const FileResult again = _resolveExportDir(
            ctxFor(QStringLiteral("joe@x.com"), home.path(), backups.path() + QStringLiteral("/joe@x.com")));
        QCOMPARE(again.path, r.path);
    }

    void exportDirFallsBackWhenSettingMissing_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("unset") << QString();
        // A chosen folder that is missing, such as one on an unplugged drive, sends the export to
        // the documents folder instead of reporting an error.
        QTest::newRow("folder does not exist") << QStringLiteral("/nonexistent/folvarin-test-folder");
    }
    void exportDirFallsBackWhenSettingMissing()
    {
        QFETCH(QString, setting);
        QTemporaryDir home;
        const FileResult r = _resolveExportDir(ctxFor(QStringLiteral("joe@x.com"), home.path(), setting));
        QVERIFY(r.ok);
        QCOMPARE(r.path, home.path() + QStringLiteral("/Documentos/Folvarin/Exports/joe@x.com"));
        QVERIFY(QFileInfo(r.path).isDir());
        // Guards against a fixed "Documents" name, which would leave a second documents folder on
        // a desktop in another language.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/Documents")));
    }

    void exportDirFallsBackWhenSettingUnwritable()
    {
        QTemporaryDir home, backups;
        // A file where the user folder should go makes the chosen folder's branch fail.
        QFile blocker(backups.filePath(QStringLiteral("joe@x.com")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const FileResult r = _resolveExportDir(ctxFor(QStringLiteral("joe@x.com"), home.path(), backups.path()));
        QVERIFY(r.ok);
        QCOMPARE(r.path, home.path() + QStringLiteral("/Documentos/Folvarin/Exports/joe@x.com"));
    }

    void exportDirFallbackFailureReachesCaller()
    {
        QTemporaryDir tmp;
        QFile blocker(tmp.filePath(QStringLiteral("home")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The home is a regular file and no backup folder is set, so neither branch can create
        // anything and the error has to come back in the result.
        const FileResult r = _resolveExportDir(ctxFor(QStringLiteral("joe@x.com"), blocker.fileName()));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void safeBaseName_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("keeps safe") << QStringLiteral("Plano_2026-v2") << QStringLiteral("Plano_2026-v2");
        // Each character outside plain letters, digits, _ and - gets its own underscore, with no
        // merging as in folder names: ç and ã give the two in Simula__o.
        QTest::newRow("accents space slash") << QStringLiteral("Simulação a/b") << QStringLiteral("Simula__o_a_b");
        QTest::newRow("points") << QStringLiteral("a.b") << QStringLiteral("a_b");
        // This character takes two UTF-16 units in a QString and each unit is replaced, hence two
        // underscores.
        QTest::newRow("outside the basic plane") << QStringLiteral("x\U0001F600y") << QStringLiteral("x__y");
        // Unlike the folder name, an empty base name has no fallback, so a caller has to deal with
        // an empty result.
        QTest::newRow("empty") << QString() << QString();
    }
    void safeBaseName()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(_safeBaseName(in), out);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_export_paths, TestExportPaths)

} // namespace tst_export_paths
#include "tst_export_paths.moc"
