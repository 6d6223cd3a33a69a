// The user's files moved to a folder on another file system (here /dev/shm, a tmpfs) and on the same
// one: each arrives whole with its dates and permissions, a link stays a link, and a file written to
// while it is copied is never removed unless its copy has every change.
#include "folder_move_files.h"
#include "model/export/user_folder_move.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tst_folder_move_across_disks {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Within a stretch of 4099 bytes the values repeat every 97 bytes, and i / 4099 shifts them by one
// more at each new stretch, so blocks that are lost, repeated or swapped in a copy tend to show up
// in a comparison. With seed 'k', byte 0 is 'k' and byte 1 is 'k' + 31.
QByteArray pattern(qint64 size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(seed + (i * 31 + i / 4099) % 97);
    return b;
}

void appendTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::Append))
        f.write(bytes);
}

} // namespace

// The first two tests move a whole tree with moveTree and compare the facts of each entry taken
// before and after. The last one uses the two steps planTrees and run, because it needs the place
// of a file in the journal and an observer that writes to that file in the middle of the copy.
class TestFolderMoveAcrossDisks : public QObject
{
    Q_OBJECT

    bool m_otherDisk = false;
    // Empty when a second file system can be used; otherwise the reason, shown as the skip
    // message.
    QString m_whyNot;

    // The folder the files go to: on this disk, or on the other one.
    std::unique_ptr<QTemporaryDir> target(bool otherDisk)
    {
        // The caller owns the folder, and QTemporaryDir deletes it with its contents when the
        // pointer goes, so it has to outlive the checks on the moved files.
        return std::make_unique<QTemporaryDir>((otherDisk ? kOtherDisk : QDir::tempPath())
                                               + QStringLiteral("/folvarin-move-XXXXXX"));
    }

    // Not a slot, so Qt Test does not take it for a test; the _data slots call it to share the
    // rows.
    void disks_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("same disk") << false;
        QTest::newRow("other disk") << true;
    }

    // Only answers the question, because QSKIP returns from the function it stands in: used here
    // it would leave this helper and let the test go on.
    bool skipWithoutOtherDisk(bool otherDisk)
    {
        return otherDisk && !m_otherDisk;
    }

private Q_SLOTS:
    // Qt Test runs this once before the tests, so m_otherDisk is settled before a row reads it.
    void initTestCase()
    {
        m_whyNot = whyNoOtherDisk();
        m_otherDisk = m_whyNot.isEmpty();
    }

    void filesKeepContentDatesAndModes_data() { disks_data(); }
    void filesKeepContentDatesAndModes()
    {
        QFETCH(bool, otherDisk);
        if (skipWithoutOtherDisk(otherDisk))
            QSKIP(qPrintable(m_whyNot));
        QTemporaryDir home;
        const std::unique_ptr<QTemporaryDir> there = target(otherDisk);
        QVERIFY(there->isValid());
        const QString from = home.filePath(QStringLiteral("Anexos"));
        const QString to = there->filePath(QStringLiteral("Anexos"));
        // The sizes cover an empty file, a very small one and one of 3145745 bytes, which is 17
        // past a whole number of megabytes, so a short last block has to be copied too. The 0444
        // file has to arrive although its own mode forbids writing to it.
        const struct {
            const char *rel;
            qint64 size;
            int mode;
            qint64 secs;
        } files[] = {
            {"Padaria_c1/2024/privado.pdf", 40000, 0600, 1700000000},
            {"Padaria_c1/2024/grupo.xlsx", 3 * 1024 * 1024 + 17, 0640, 1700000100},
            {"Padaria_c1/2025/so_leitura.txt", 12, 0444, 1600000000},
            {"Padaria_c1/2025/vazio.txt", 0, 0644, 1500000000},
            {"Talho_c2/2025/ENI_vs_LDA/relatorio.pdf", 70001, 0750, 1710000000},
        };
        QHash<QString, FileFacts> before;
        char seed = 'a';
        for (const auto &f : files) {
            // Each file gets the next seed, so two files whose contents were exchanged would not
            // compare equal.
            makeFile(from + QLatin1Char('/') + QLatin1String(f.rel), pattern(f.size, seed++), f.mode, f.secs);
            // The facts are read back from the disk and not taken from the table, so the
            // comparison is with what the file system really stored.
            before.insert(QLatin1String(f.rel), factsOf(from + QLatin1Char('/') + QLatin1String(f.rel)));
        }

        const UserFolderMove::Outcome out = UserFolderMove::moveTree(from, to);
        QCOMPARE(out.moved, int(std::size(files)));
        QVERIFY(out.kept.empty());
        QVERIFY(out.error.isEmpty());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QCOMPARE(factsOf(to + QLatin1Char('/') + it.key()), it.value());
            QVERIFY(!QFileInfo::exists(from + QLatin1Char('/') + it.key()));
        }
        // With its last file gone the source folder itself has to go, empty subfolders included.
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(moveLeftovers(there->path()), QStringList());
    }

    // A link is moved as the link it is: never followed, never turned into a copy of what it names.
    void linksMoveAsLinks_data() { disks_data(); }
    void linksMoveAsLinks()
    {
        QFETCH(bool, otherDisk);
        if (skipWithoutOtherDisk(otherDisk))
            QSKIP(qPrintable(m_whyNot));
        QTemporaryDir home;
        const std::unique_ptr<QTemporaryDir> there = target(otherDisk);
        const QString outside = home.filePath(QStringLiteral("fora/contrato.pdf"));
        makeFile(outside, "contrato", 0600, 1650000000);
        const FileFacts outsideBefore = factsOf(outside);
        const QString from = home.filePath(QStringLiteral("Anexos"));
        const QString to = there->filePath(QStringLiteral("Anexos"));
        makeFile(from + QStringLiteral("/c1/2025/fatura.pdf"), "fatura", 0644, 1650000100);
        // Creating a link does not create its parent folder, so c1/2026 has to exist first.
        QDir().mkpath(from + QStringLiteral("/c1/2026"));
        QVERIFY(QFile::link(outside, from + QStringLiteral("/c1/2026/contrato.pdf")));
        // The target is relative to the folder of the link: from c1/2026 it leads to
        // c1/2025/fatura.pdf, and it still does after the move because both move together.
        QCOMPARE(::symlink("../2025/fatura.pdf", QFile::encodeName(from + QStringLiteral("/c1/2026/relativo.pdf")).constData()), 0);
        // Leads nowhere, so a mover that opened the target or asked whether it exists would fail
        // on this link or pass it over.
        QCOMPARE(::symlink("/nao/existe", QFile::encodeName(from + QStringLiteral("/c1/2026/partido")).constData()), 0);
        // A link to a folder outside the tree: following it would carry the contents of fora
        // along, or remove them from where they are.
        QCOMPARE(::symlink(QFile::encodeName(home.filePath(QStringLiteral("fora"))).constData(),
                           QFile::encodeName(from + QStringLiteral("/c1/pasta_fora")).constData()), 0);
        const QStringList links{QStringLiteral("c1/2026/contrato.pdf"), QStringLiteral("c1/2026/relativo.pdf"),
                                QStringLiteral("c1/2026/partido"), QStringLiteral("c1/pasta_fora")};
        QHash<QString, FileFacts> before;
        for (const QString &l : links)
            before.insert(l, factsOf(from + QLatin1Char('/') + l));

        const UserFolderMove::Outcome out = UserFolderMove::moveTree(from, to);
        // One regular file and four links; the link to a folder counts as one entry.
        QCOMPARE(out.moved, 5);
        QVERIFY(out.kept.empty());
        for (const QString &l : links) {
            const FileFacts moved = factsOf(to + QLatin1Char('/') + l);
            QVERIFY2(moved.link, qPrintable(l));
            QCOMPARE(moved.linkTo, before.value(l).linkTo);
            // QFileInfo::exists follows links and would call a broken one absent even while it is
            // still there, so the link itself is asked for.
            QVERIFY(!QFileInfo(from + QLatin1Char('/') + l).isSymLink());
        }
        // The link between two moved files still leads to its file; what lies outside is untouched.
        QCOMPARE(QFileInfo(to + QStringLiteral("/c1/2026/relativo.pdf")).canonicalFilePath(),
                 QFileInfo(to + QStringLiteral("/c1/2025/fatura.pdf")).canonicalFilePath());
        QCOMPARE(factsOf(outside), outsideBefore);
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("fora"))));
        QCOMPARE(moveLeftovers(there->path()), QStringList());
    }

    // Bytes written to a file while it is copied: the original goes only with a copy that has them.
    void aFileWrittenWhileCopied_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("moves");
        QTest::newRow("grows once") << QStringLiteral("append") << 1 << true;
        QTest::newRow("rewritten once, same size") << QStringLiteral("rewrite") << 1 << true;
        // 100 is more writes than the mover is expected to make copies, so each attempt finds the
        // file changed until it gives up.
        QTest::newRow("grows at every copy") << QStringLiteral("append") << 100 << false;
    }
    void aFileWrittenWhileCopied()
    {
        // The observer acts on the copying stage of a move to another file system, so without one
        // no row can run.
        if (!m_otherDisk)
            QSKIP(qPrintable(m_whyNot));
        QFETCH(QString, change);
        QFETCH(int, times);
        QFETCH(bool, moves);
        QTemporaryDir home;
        const std::unique_ptr<QTemporaryDir> there = target(true);
        const QString from = home.filePath(QStringLiteral("Anexos"));
        const QString to = there->filePath(QStringLiteral("Anexos"));
        const QString big = from + QStringLiteral("/c1/2025/extrato.csv");
        makeFile(big, pattern(5 * 1024 * 1024, 'k'), 0640, 1690000000);
        makeFile(from + QStringLiteral("/c1/2025/nota.txt"), "nota", 0644, 1690000100);

        UserFolderMove::Plan plan = UserFolderMove::planTrees({{from, to}});
        QCOMPARE(plan.refusal, UserFolderMove::Refusal::none);
        // Resolved while the file still exists, since canonicalFilePath gives an empty string for
        // a missing file; the path in out.kept is later compared with it.
        const QString bigResolved = QFileInfo(big).canonicalFilePath();
        int bigIndex = -1;
        // The journal holds paths relative to the moved folder, and the observer names a file by
        // its position in this list, so the position is looked up before the run starts.
        for (int i = 0; i < int(plan.journal.files.size()); ++i) {
            if (plan.journal.files[size_t(i)].path == QByteArray("c1/2025/extrato.csv"))
                bigIndex = i;
        }
        QVERIFY(bigIndex >= 0);
        int changes = 0;
        UserFolderMove::Options options;
        // Once a megabyte of the file is copied, another program writes to it.
        options.observer = [&](const UserFolderMove::Step &s) {
            // Acts at a single point of each copy, when exactly 1048576 bytes are reported, so
            // changes goes up by at most one per attempt and stops at times.
            if (s.stage != UserFolderMove::Stage::copying || s.index != bigIndex || s.bytes != 1024 * 1024
                || changes >= times)
                return;
            ++changes;
            if (change == QLatin1String("append")) {
                appendTo(bigResolved, QByteArray("linha acrescentada ") + QByteArray::number(changes) + '\n');
            } else {
                QFile f(bigResolved);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // Byte 0 lies in the part already copied and the size stays the same, so this copy
                // is out of date in a way that comparing sizes would not reveal.
                QVERIFY(f.seek(0));
                // A failed check in here returns from the lambda alone: the failure is recorded,
                // but the move goes on.
                QCOMPARE(f.write("Z"), qint64(1));
            }
        };
        // Holds just the name; it is opened after the run, so the test keeps no handle on the file
        // while it is being moved.
        QFile original(bigResolved);
        const UserFolderMove::Outcome out = UserFolderMove::run(plan.journal, QString(), options);
        // Without this a move that never reported the expected step would pass the first row's
        // counts with nothing having been written.
        QVERIFY(changes > 0);
        QCOMPARE(moveLeftovers(there->path()), QStringList());
        QCOMPARE(moveLeftovers(home.path()), QStringList());
        if (moves) {
            QCOMPARE(out.moved, 2);
            QVERIFY(out.kept.empty());
            QVERIFY(!QFileInfo::exists(bigResolved));
            // The copy holds what the file held last, change included.
            QFile moved(to + QStringLiteral("/c1/2025/extrato.csv"));
            QVERIFY(moved.open(QIODevice::ReadOnly));
            const QByteArray bytes = moved.readAll();
            if (change == QLatin1String("append"))
                QVERIFY(bytes.endsWith("linha acrescentada 1\n"));
            else
                QCOMPARE(bytes.at(0), 'Z');
            // The appended line "linha acrescentada 1" has 20 characters and a line break, hence
            // 21 more bytes: 5242901 in all. The rewrite leaves the size at 5242880.
            QCOMPARE(bytes.size(), qint64(5 * 1024 * 1024) + (change == QLatin1String("append") ? 21 : 0));
        } else {
            // A file that is kept does not stop the others: nota.txt still moves and is the one
            // counted.
            QCOMPARE(out.moved, 1);
            QCOMPARE(out.kept.size(), size_t(1));
            QCOMPARE(out.kept[0].path, bigResolved);
            QCOMPARE(out.kept[0].why, UserFolderMove::KeptReason::changing);
            // Whole where it was, with every change; nothing of it in the new folder.
            QVERIFY(original.open(QIODevice::ReadOnly));
            // changes holds the number of the last write, so the original must end with that very
            // line.
            QVERIFY(original.readAll().endsWith(QByteArray("linha acrescentada ") + QByteArray::number(changes) + '\n'));
            QVERIFY(!QFileInfo::exists(to + QStringLiteral("/c1/2025/extrato.csv")));
            QVERIFY(QFileInfo::exists(to + QStringLiteral("/c1/2025/nota.txt")));
        }
    }
};

FOLVARIN_QTEST_MAIN(tst_folder_move_across_disks, TestFolderMoveAcrossDisks)

} // namespace tst_folder_move_across_disks
#include "tst_folder_move_across_disks.moc"
