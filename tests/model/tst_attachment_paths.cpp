/*
 * Turns user names, addresses and folder settings into attachment folders and compares the exact
 * paths. The text rules come first (cleaning, joining, normalising), then the folders that are
 * resolved with them: the user's root, and below it one folder per client and year. ctxFor builds
 * the context that the resolvers take, so the results don't depend on the account or the documents
 * folder of the machine. Tests that touch the disk make their own temporary folders, share no
 * state and need no order between them.
 */
#include "model/export/attachment_paths.h"
#include "test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_attachment_paths {

using namespace folvarin;

namespace {

// The home and profile folders keep their defaults; documentsFallBackToHome sets them afterwards.
// An empty setting stands for no backup folder chosen.
UserFileContext ctxFor(const QString &email, const QString &documents, const QString &setting = QString())
{
    UserFileContext c;
    c.email = email;
    c.documentsDir = documents;
    c.backupFolderSetting = setting;
    return c;
}

} // namespace

// Helpers with a leading underscore are called directly as well, so a mistake in one shows apart
// from the folders that are built with it.
class TestAttachmentPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sanitize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<QString>("name");
        // The slash becomes "_" and the two blanks together become a single "_", so the result has
        // no double underscore.
        QTest::newRow("slash and double space") << QStringLiteral("A/B  Lda") << 80 << QStringLiteral("A_B_Lda");
        // Blanks at the ends are dropped rather than turned into "_", and accents stay.
        QTest::newRow("case kept") << QStringLiteral(" Café Central ") << 80 << QStringLiteral("Café_Central");
        QTest::newRow("empty") << QString() << 80 << QStringLiteral("item");
        // Text with nothing usable in it ends like empty text, as "item", and not as "_" or "__",
        // so the folder still gets a readable name.
        QTest::newRow("only bad") << QStringLiteral("?*") << 80 << QStringLiteral("item");
        QTest::newRow("cut") << QString(60, QLatin1Char('s')) << 50 << QString(50, QLatin1Char('s'));
        QTest::newRow("control") << QStringLiteral("a\tb\u0002c") << 80 << QStringLiteral("a_b_c");
    }
    void sanitize()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLen);
        QFETCH(QString, name);
        QCOMPARE(AttachmentPaths::sanitizeForPath(text, maxLen), name);
    }

    void userTag()
    {
        QCOMPARE(AttachmentPaths::userTag(ctxFor(QStringLiteral(" Joe@X.com "), QString())), QStringLiteral("joe@x.com"));
        QCOMPARE(AttachmentPaths::userTag(ctxFor(QString(), QString())), QStringLiteral("unknown_user"));
        QCOMPARE(AttachmentPaths::currentUserEmailLower(ctxFor(QString(), QString())), QString());
    }

    void join_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("joined");
        QTest::newRow("plain") << QStringLiteral("/x") << QStringLiteral("y") << QStringLiteral("/x/y");
        // Separators of both kinds are dropped from the end of a and the start of b, then a single
        // "/" is put between them.
        QTest::newRow("separators") << QStringLiteral("/x//") << QStringLiteral("\\/y") << QStringLiteral("/x/y");
        QTest::newRow("empty a") << QString() << QStringLiteral("y") << QStringLiteral("y");
        // An empty b adds nothing, and the slash at the end of a goes too.
        QTest::newRow("empty b") << QStringLiteral("/x/") << QString() << QStringLiteral("/x");
        // Here a is nothing but a separator; dropping it like the others would turn an absolute
        // path into the relative "y".
        QTest::newRow("root keeps root") << QStringLiteral("/") << QStringLiteral("y") << QStringLiteral("/y");
    }
    void join()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, joined);
        QCOMPARE(AttachmentPaths::_join(a, b), joined);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base");
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("base") << QStringLiteral("/d/base") << QStringLiteral("/d/base");
        QTest::newRow("own tag") << QStringLiteral("/d/base/joe@x.com") << QStringLiteral("/d/base");
        // The tag is recognised whatever its case and with a slash after it.
        QTest::newRow("own tag, final slash") << QStringLiteral("/d/base/JOE@x.com/") << QStringLiteral("/d/base");
        QTest::newRow("backslashes") << QStringLiteral("C:\\d\\base\\") << QStringLiteral("C:/d/base");
        // Taking the tag off here would leave no folder but the root, so the path stays whole.
        QTest::newRow("tag at root") << QStringLiteral("/joe@x.com") << QStringLiteral("/joe@x.com");
    }
    void normalize()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        QCOMPARE(AttachmentPaths::_normalizeBackupBaseFolder(setting, QStringLiteral("joe@x.com")), base);
    }

    void rootWithoutSetting()
    {
        QTemporaryDir docs;
        const FileResult r = AttachmentPaths::resolveUserAnexosRoot(ctxFor(QStringLiteral("joe@x.com"), docs.path()));
        QVERIFY2(r.ok, qPrintable(r.error));
        // Under documents the user's tag comes last, after Folvarin/Anexos; with a backup folder
        // set it comes first, before Anexos.
        QCOMPARE(r.path, docs.path() + QStringLiteral("/Folvarin/Anexos/joe@x.com"));
        QVERIFY(QFileInfo(r.path).isDir());
    }

    // The base folder and the user's folder inside it, even with a slash at the end, must lead to
    // the same root, or attachments would be split over two places.
    void rootWithSettingSameWhetherBaseOrOwnFolder()
    {
        QTemporaryDir docs, base;
        const FileResult a =
            AttachmentPaths::resolveUserAnexosRoot(ctxFor(QStringLiteral("joe@x.com"), docs.path(), base.path()));
        QVERIFY(a.ok);
        QCOMPARE(a.path, base.path() + QStringLiteral("/joe@x.com/Anexos"));
        const FileResult b = AttachmentPaths::resolveUserAnexosRoot(
            ctxFor(QStringLiteral("joe@x.com"), docs.path(), base.path() + QStringLiteral("/joe@x.com/")));
        QCOMPARE(b.path, a.path);
    }

    // A backup folder that isn't there is no failure: the root moves to documents and the result
    // is still ok. The empty address also brings in unknown_user.
    void settingThatDoesNotExistFallsBack()
    {
        QTemporaryDir docs;
        const FileResult r = AttachmentPaths::resolveUserAnexosRoot(
            ctxFor(QString(), docs.path(), QStringLiteral("/nonexistent/folvarin-anexos")));
        QVERIFY(r.ok);
        QCOMPARE(r.path, docs.path() + QStringLiteral("/Folvarin/Anexos/unknown_user"));
    }

    // Takes the candidates away one by one to show their order: documents, home, profile, then the
    // current folder.
    void documentsFallBackToHome()
    {
        QTemporaryDir tmp;
        // A plain file stands where the documents folder should be, so that path can't be used as
        // a folder whatever rights the user running the test has.
        QFile blocker(tmp.filePath(QStringLiteral("docs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserFileContext c = ctxFor(QStringLiteral("joe@x.com"), blocker.fileName());
        c.homeDir = tmp.filePath(QStringLiteral("home"));
        const FileResult d = AttachmentPaths::_documentsBaseDir(c);
        QVERIFY(d.ok);
        QCOMPARE(d.path, c.homeDir);
        c.documentsDir.clear();
        QCOMPARE(AttachmentPaths::_documentsBaseDir(c).path, c.homeDir);
        c.homeDir.clear();
        c.userProfileDir = tmp.filePath(QStringLiteral("profile"));
        QCOMPARE(AttachmentPaths::_documentsBaseDir(c).path, c.userProfileDir);
        c.userProfileDir.clear();
        QCOMPARE(AttachmentPaths::_documentsBaseDir(c).path, QStringLiteral("."));
    }

    void clientYearFolders()
    {
        QTemporaryDir docs;
        const UserFileContext c = ctxFor(QStringLiteral("joe@x.com"), docs.path());
        // The root is spelled out here rather than asked of resolveUserAnexosRoot, so a mistake in
        // that method can't hide in both sides of the comparison.
        const QString root = docs.path() + QStringLiteral("/Folvarin/Anexos/joe@x.com");
        const FileResult year = AttachmentPaths::resolveClientAnoDir(c, 2026, QStringLiteral("id:7"),
                                                                     QStringLiteral("A/B  Lda"));
        QVERIFY(year.ok);
        // The id is cleaned like the name: "A/B  Lda" and "id:7" give A_B_Lda and id_7, joined by
        // "_", and the year is a level of its own.
        QCOMPARE(year.path, root + QStringLiteral("/A_B_Lda_id_7/2026"));
        QVERIFY(QFileInfo(year.path).isDir());
        const FileResult blank = AttachmentPaths::resolveClientAnoDir(c, 2026, QStringLiteral("id"), QString(),
                                                                      QStringLiteral("   "));
        // An empty client name becomes "item", but a subfolder of blanks adds no level at all
        // instead of a folder called "item".
        QCOMPARE(blank.path, root + QStringLiteral("/item_id/2026"));
        const FileResult sub = AttachmentPaths::resolveClientAnoDir(c, 2026, QStringLiteral("id"), QStringLiteral("X"),
                                                                    QStringLiteral("ENI_vs_LDA"));
        QCOMPARE(sub.path, root + QStringLiteral("/X_id/2026/ENI_vs_LDA"));
        QVERIFY(QFileInfo(sub.path).isDir());
        const FileResult longSub = AttachmentPaths::resolveClientAnoDir(c, 2026, QStringLiteral("id"),
                                                                        QStringLiteral("X"), QString(60, QLatin1Char('s')));
        // Subfolder names are cut at 50 characters, so 60 letters leave 50.
        QCOMPARE(QFileInfo(longSub.path).fileName(), QString(50, QLatin1Char('s')));
    }

    void clientFolderFailureReachesCaller()
    {
        QTemporaryDir docs;
        const UserFileContext c = ctxFor(QStringLiteral("joe@x.com"), docs.path());
        // Resolving the root also creates it, which the blocker below needs in order to be opened
        // inside it.
        const QString root = AttachmentPaths::resolveUserAnexosRoot(c).path;
        // This file takes the name X_id that the client's folder needs, so the folder can't be
        // made and the failure has to come back with a text.
        QFile blocker(root + QStringLiteral("/X_id"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const FileResult r = AttachmentPaths::resolveClientAnoDir(c, 2026, QStringLiteral("id"), QStringLiteral("X"));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_attachment_paths, TestAttachmentPaths)

} // namespace tst_attachment_paths
#include "tst_attachment_paths.moc"
