/*
 * Exercises the move of a user's files from one base folder to another, on real files in temporary
 * folders. The journal cases feed JSON text to FolderMoveJournal::fromBytes and write an accepted
 * journal out again. The tree cases lay files out with writeFile, call moveTree, and check both
 * the returned Outcome and the disk. The last case goes through moveUserFolders, with
 * AttachmentPaths and _resolveExportDir saying where the files belong. Each move case has its own
 * QTemporaryDir, so the cases share no files.
 */
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "model/export/folder_move_journal.h"
#include "model/export/user_folder_move.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_user_folder_move {

using namespace folvarin;

namespace {

// A failed QVERIFY or QCOMPARE returns from this helper alone: the failure is recorded, but the
// calling test runs on. The parent folders are made first because QFile::open does not create
// them. The file is closed when f goes out of scope, so its bytes are written out before a move
// starts.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives empty bytes both for a file that cannot be opened and for an empty one, so the tests
// compare against contents that are not empty: a missing file then fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUserFolderMove : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The journal is read in one pass straight into its lists: what the program writes comes back
    // whole (a name that is not UTF-8 too, a file listed twice once, members it does not know
    // passed over), and anything else is refused as a whole.
    void aJournalReadsBackAsWrittenAndNothingElse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("files"); // -1: refused
        // Left open after the comma, for a row to add its own files member. It names one tree, so
        // 0 is the one index a file entry can use.
        const QByteArray head = R"({"folvarin_folder_move":1,"place_token":"abc","old_setting":"/a","new_setting":"/b",)"
                                R"("trees":[{"from":"/a/x","to":"/b/x"}],)";
        // Three entries come back as two, since the third repeats the first. The bytes form
        // carries a name as base64: /w== is the single byte 0xFF, which cannot occur in UTF-8.
        QTest::newRow("as written, with a repeat and unknown members")
            << head + R"("files":[[0,"m/n.pdf"],[0,{"bytes":"/w=="}],[0,"m/n.pdf"]],"later":{"a":[1,{"b":2}]}})" << 2;
        QTest::newRow("text after the end") << head + R"("files":[[0,"n.pdf"]]} [])" << -1;
        // A repeated member is refused, not settled by taking the last one, though the second list
        // would be valid by itself.
        QTest::newRow("a member twice") << head + R"("files":[],"files":[[0,"n.pdf"]]})" << -1;
        QTest::newRow("an entry of three") << head + R"("files":[[0,"n.pdf",1]]})" << -1;
        QTest::newRow("a tree out of range") << head + R"("files":[[1,"n.pdf"]]})" << -1;
        // After m, the first .. returns to the tree's root and the second leaves it.
        QTest::newRow("a path that climbs") << head + R"("files":[[0,"m/../../n.pdf"]]})" << -1;
        QTest::newRow("an absolute path") << head + R"("files":[[0,"/etc/passwd"]]})" << -1;
        QTest::newRow("bytes that are not base64") << head + R"("files":[[0,{"bytes":"%%"}]]})" << -1;
        // This row and the next three spell out the whole object, since what they change is in, or
        // right after, the part that head fixes.
        QTest::newRow("a tree without its target") << QByteArray(R"({"folvarin_folder_move":1,"old_setting":"/a","new_setting":"/b",)"
                                                                 R"("trees":[{"from":"/a/x"}],"files":[]})") << -1;
        QTest::newRow("another version") << QByteArray(R"({"folvarin_folder_move":2,"old_setting":"/a","new_setting":"/b",)"
                                                       R"("trees":[],"files":[]})") << -1;
        QTest::newRow("no list of files") << QByteArray(R"({"folvarin_folder_move":1,"old_setting":"/a","new_setting":"/b",)"
                                                        R"("trees":[]})") << -1;
        QTest::newRow("a setting that is a number") << QByteArray(R"({"folvarin_folder_move":1,"old_setting":1,"new_setting":"/b",)"
                                                                  R"("trees":[],"files":[]})") << -1;
        // An unknown member is passed over only to a limited depth: x is refused here, while later
        // in the first row, three levels deep, is skipped.
        QTest::newRow("nested too deep") << head + R"("files":[],"x":[[[[[[[[1]]]]]]]]})" << -1;
    }
    void aJournalReadsBackAsWrittenAndNothingElse()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, files);
        const std::optional<FolderMoveJournal> j = FolderMoveJournal::fromBytes(text);
        // -1 stands for a refused text, so it cannot be mistaken for an accepted journal with an
        // empty list, which would give 0.
        QCOMPARE(j ? int(j->files.size()) : -1, files);
        // What follows is written for the one accepted row. Another accepted row would need the
        // same token, second file and tree target, and at least two files for files[1] to exist.
        if (!j)
            return;
        QCOMPARE(j->placeToken, QStringLiteral("abc"));
        QCOMPARE(j->files[1].path, QByteArray("\xff", 1));
        // Written and read again, the same.
        const std::optional<FolderMoveJournal> again = FolderMoveJournal::fromBytes(j->toBytes());
        QVERIFY(again);
        QCOMPARE(again->files.size(), j->files.size());
        QCOMPARE(again->files[1].path, j->files[1].path);
        QCOMPARE(again->placeToken, j->placeToken);
        QCOMPARE(again->trees.front().to, QStringLiteral("/b/x"));
    }

    // The three files lie at different depths, and .oculto is a dot file, which Qt's folder
    // listings leave out on Unix unless hidden entries are asked for. The folder new does not
    // exist yet, so the move has to make the target's parents too.
    void movesEveryFileAndDropsTheEmptiedFolders()
    {
        QTemporaryDir tmp;
        const QString from = tmp.filePath(QStringLiteral("old/Anexos"));
        const QString to = tmp.filePath(QStringLiteral("new/Anexos"));
        writeFile(from + QStringLiteral("/Padaria_c1/2026/ENI_vs_LDA/relatorio.pdf"), "%PDF-a");
        writeFile(from + QStringLiteral("/Padaria_c1/2025/nota.txt"), "nota");
        writeFile(from + QStringLiteral("/.oculto"), "h");
        const UserFolderMove::Outcome out = UserFolderMove::moveTree(from, to);
        QCOMPARE(out.moved, 3);
        QVERIFY(out.kept.empty());
        QVERIFY(out.error.isEmpty());
        QCOMPARE(readFile(to + QStringLiteral("/Padaria_c1/2026/ENI_vs_LDA/relatorio.pdf")), QByteArray("%PDF-a"));
        QCOMPARE(readFile(to + QStringLiteral("/Padaria_c1/2025/nota.txt")), QByteArray("nota"));
        QCOMPARE(readFile(to + QStringLiteral("/.oculto")), QByteArray("h"));
        // The source goes together with its emptied subfolders, but its parent old stays, even
        // though nothing is left in it.
        QVERIFY(!QFileInfo::exists(from));
        QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("old"))));
    }

    // Two names in the same folder, one free and one taken, show that a clash holds back that file
    // alone and the other still moves.
    void aNameTheNewFolderHasStaysWhereItWas()
    {
        QTemporaryDir tmp;
        const QString from = tmp.filePath(QStringLiteral("a"));
        const QString to = tmp.filePath(QStringLiteral("b"));
        writeFile(from + QStringLiteral("/c1/2026/fatura.pdf"), "old");
        writeFile(from + QStringLiteral("/c1/2026/recibo.pdf"), "recibo");
        writeFile(to + QStringLiteral("/c1/2026/fatura.pdf"), "new");
        const UserFolderMove::Outcome out = UserFolderMove::moveTree(from, to);
        QCOMPARE(out.moved, 1);
        QCOMPARE(out.kept.size(), size_t(1));
        // Kept paths come in canonical form, and the temporary folder may be reached through a
        // symbolic link, so the expected path is built from the canonical one. canonicalPath()
        // gives an empty string for a missing folder; from still exists here because the kept file
        // is in it.
        QCOMPARE(out.kept[0].path, QDir(from).canonicalPath() + QStringLiteral("/c1/2026/fatura.pdf"));
        QCOMPARE(out.kept[0].why, UserFolderMove::KeptReason::nameTaken);
        // Neither copy is lost: the new folder's own file is untouched, the old one stays.
        QCOMPARE(readFile(to + QStringLiteral("/c1/2026/fatura.pdf")), QByteArray("new"));
        QCOMPARE(readFile(from + QStringLiteral("/c1/2026/fatura.pdf")), QByteArray("old"));
        QCOMPARE(readFile(to + QStringLiteral("/c1/2026/recibo.pdf")), QByteArray("recibo"));
    }

    // Tells refusals from moves with nothing to do: overlapping folders set error, while the same
    // folder or a missing source gives zero moved and no error.
    void foldersInsideEachOtherAndNothingToMove()
    {
        QTemporaryDir tmp;
        const QString from = tmp.filePath(QStringLiteral("base"));
        writeFile(from + QStringLiteral("/x.pdf"), "x");
        UserFolderMove::Outcome out = UserFolderMove::moveTree(from, from + QStringLiteral("/inner"));
        QCOMPARE(out.moved, 0);
        QVERIFY(!out.error.isEmpty());
        QVERIFY(QFileInfo::exists(from + QStringLiteral("/x.pdf")));
        // The reverse nesting, with the source directly inside the target, is refused as well.
        out = UserFolderMove::moveTree(from, tmp.path());
        QVERIFY(!out.error.isEmpty());
        // A trailing slash must not make the same folder look like another one.
        out = UserFolderMove::moveTree(from, from + QStringLiteral("/"));
        QCOMPARE(out.moved, 0);
        QVERIFY(out.error.isEmpty());
        out = UserFolderMove::moveTree(tmp.filePath(QStringLiteral("missing")), tmp.filePath(QStringLiteral("elsewhere")));
        QCOMPARE(out.moved, 0);
        QVERIFY(out.error.isEmpty());
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("elsewhere"))));
    }

    // The user's attachments and exports follow a new base folder; backups stay where they are.
    void theUserFoldersFollowTheBase()
    {
        QTemporaryDir tmp;
        const QString oldBase = tmp.filePath(QStringLiteral("old"));
        const QString newBase = tmp.filePath(QStringLiteral("new"));
        QDir().mkpath(oldBase);
        QDir().mkpath(newBase);
        UserFileContext ctx;
        // The address has capitals, while the user's folder is expected in lower case, as in the
        // backup path below.
        ctx.email = QStringLiteral("Marta@Example.com");
        ctx.homeDir = tmp.filePath(QStringLiteral("home"));
        ctx.documentsDir = tmp.filePath(QStringLiteral("home/Documents"));
        ctx.backupFolderSetting = oldBase;
        // Both paths are resolved with the old base in the setting, so after the move they still
        // name the old places.
        const QString anexos = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        const QString exports = _resolveExportDir(ctx).path;
        writeFile(anexos + QStringLiteral("/ENI_vs_LDA/a.pdf"), "a");
        writeFile(exports + QStringLiteral("/planner.csv"), "csv");
        writeFile(oldBase + QStringLiteral("/marta@example.com/folvarin_backup_1.folvarin.json"), "{}");

        const UserFolderMove::Outcome out = UserFolderMove::moveUserFolders(ctx, oldBase, newBase);
        // One attachment and one export; the backup is not counted.
        QCOMPARE(out.moved, 2);
        QVERIFY(out.kept.empty());
        // Resolving again with the new base in the setting shows that the files are where the
        // program will look for them, not merely somewhere under newBase.
        UserFileContext after = ctx;
        after.backupFolderSetting = newBase;
        const QString movedAnexos = AttachmentPaths::resolveClientAnoDir(after, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        QVERIFY(movedAnexos.startsWith(newBase));
        QCOMPARE(readFile(movedAnexos + QStringLiteral("/ENI_vs_LDA/a.pdf")), QByteArray("a"));
        QCOMPARE(readFile(_resolveExportDir(after).path + QStringLiteral("/planner.csv")), QByteArray("csv"));
        QVERIFY(!QFileInfo::exists(anexos + QStringLiteral("/ENI_vs_LDA/a.pdf")));
        QVERIFY(!QFileInfo::exists(exports));
        QVERIFY(QFileInfo::exists(oldBase + QStringLiteral("/marta@example.com/folvarin_backup_1.folvarin.json")));

        // From no setting (the documents layout) to a chosen folder, and the same again: nothing.
        UserFileContext fresh = ctx;
        fresh.backupFolderSetting.clear();
        const QString docsAnexos = AttachmentPaths::resolveClientAnoDir(fresh, 2025, QStringLiteral("c2"), QStringLiteral("Beta")).path;
        QVERIFY(docsAnexos.startsWith(ctx.documentsDir));
        writeFile(docsAnexos + QStringLiteral("/b.pdf"), "b");
        // The empty first folder stands for no setting. ctx still holds oldBase in its own
        // setting, so it is the two folders passed here that decide what moves. The count is 1,
        // Beta's file, as the earlier attachment and export are already under newBase.
        QCOMPARE(UserFolderMove::moveUserFolders(ctx, QString(), newBase).moved, 1);
        QCOMPARE(readFile(newBase + QStringLiteral("/marta@example.com/Anexos/Beta_c2/2025/b.pdf")), QByteArray("b"));
        QCOMPARE(UserFolderMove::moveUserFolders(ctx, newBase, newBase + QStringLiteral("/")).moved, 0);
    }
};

FOLVARIN_QTEST_MAIN(tst_user_folder_move, TestUserFolderMove)

} // namespace tst_user_folder_move
#include "tst_user_folder_move.moc"
