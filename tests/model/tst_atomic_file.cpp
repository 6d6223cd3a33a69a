// New files that never take the place of another: numbered names, and one name per writer when
// several write at once.
#include "model/export/atomic_file.h"
#include "test_main.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <latch>
#include <thread>
#include <vector>

namespace tst_atomic_file {

using namespace folvarin;

namespace {

QByteArray contents(const QString &path)
{
    // A path that can't be opened gives the marker <unreadable> instead of an empty array, so a
    // missing file can't pass for one with no bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every entry of the folder, hidden ones (a temporary left behind) included.
QStringList entries(const QString &folder)
{
    // Only files are listed, so a folder made by a test doesn't count; the names come sorted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot named before that ending.
class TestAtomicFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("numbered");
        // Counting starts at 1, which stands for the bare name, so the first name with a number in
        // it is "a (2).pdf".
        QTest::newRow("first is the name") << "a.pdf" << 1 << "a.pdf";
        QTest::newRow("before the extension") << "a.pdf" << 2 << "a (2).pdf";
        // Only the last point starts the extension: the one after "Lda" stays in the stem, and "
        // (12)" goes in just before ".pdf".
        QTest::newRow("points in the name") << "ENI_vs_LDA_Alfa, Lda._2026_20260314_0905.pdf" << 12
                                            << "ENI_vs_LDA_Alfa, Lda._2026_20260314_0905 (12).pdf";
        QTest::newRow("no extension") << "relatorio" << 3 << "relatorio (3)";
        // A point at the very start begins no extension; treating it as one would give "
        // (2).nota".
        QTest::newRow("only a leading point") << ".nota" << 2 << ".nota (2)";
    }
    void numberedNames()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, numbered);
        QCOMPARE(numberedFileName(name, n), numbered);
    }

    void anExistingFileIsNeverReplaced()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("ENI_vs_LDA_Alfa Lda_2026_20260314_0905.pdf");
        const FileResult first = writeNewFileAtomically(dir.path(), name, "first");
        const FileResult second = writeNewFileAtomically(dir.path(), name, "second");
        const FileResult third = writeNewFileAtomically(dir.path(), name, "third");
        QVERIFY(first.ok && second.ok && third.ok);
        QCOMPARE(first.path, dir.filePath(name));
        QCOMPARE(second.path, dir.filePath(QStringLiteral("ENI_vs_LDA_Alfa Lda_2026_20260314_0905 (2).pdf")));
        QCOMPARE(third.path, dir.filePath(QStringLiteral("ENI_vs_LDA_Alfa Lda_2026_20260314_0905 (3).pdf")));
        // The files are read back only after the third write, so a later write that replaced an
        // earlier file would show here.
        QCOMPARE(contents(first.path), QByteArray("first"));
        QCOMPARE(contents(second.path), QByteArray("second"));
        QCOMPARE(contents(third.path), QByteArray("third"));
        QCOMPARE(entries(dir.path()).size(), 3); // no temporary left behind

        // Taken by a folder is taken too.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.pdf")));
        const FileResult beside = writeNewFileAtomically(dir.path(), QStringLiteral("x.pdf"), "x");
        QVERIFY(beside.ok);
        QCOMPARE(beside.path, dir.filePath(QStringLiteral("x (2).pdf")));
    }

    // Writers that start together each get a name of their own and keep their own bytes.
    void writersAtOnceTakeNamesOfTheirOwn()
    {
        QTemporaryDir dir;
        constexpr int kWriters = 12;
        const QString name = QStringLiteral("r.pdf");
        // Sized before a thread starts, so the vector never reallocates and each thread assigns
        // its own element without a lock.
        std::vector<FileResult> results(kWriters);
        std::latch start(kWriters);
        std::vector<std::thread> threads;
        for (int i = 0; i < kWriters; ++i) {
            // The index is captured by value because the loop goes on changing it; what is
            // captured by reference outlives the threads, which are joined below.
            threads.emplace_back([&, i] {
                // The bytes are built before the latch so that this work doesn't spread the writes
                // out in time. Writer 3 gets 50000 times "3", writer 11 gets 100000 bytes, so
                // mixed contents would be noticed.
                const QByteArray bytes = QByteArray::number(i).repeated(50000);
                start.arrive_and_wait();
                results[size_t(i)] = writeNewFileAtomically(dir.path(), name, bytes);
            });
        }
        // Joining comes before the checks: a failed QVERIFY or QCOMPARE returns from the method,
        // and destroying a thread not yet joined ends the program.
        for (std::thread &t : threads)
            t.join();
        QSet<QString> paths;
        for (int i = 0; i < kWriters; ++i) {
            const FileResult &r = results[size_t(i)];
            QVERIFY2(r.ok, qPrintable(r.error));
            paths.insert(r.path);
            QCOMPARE(contents(r.path), QByteArray::number(i).repeated(50000));
        }
        // The set drops duplicates, so 12 paths mean that no two writers were given the same one.
        // The folder count then rules out extra files.
        QCOMPARE(paths.size(), kWriters);
        QCOMPARE(entries(dir.path()).size(), kWriters);
    }

    // Covers a folder that doesn't exist, a name with a separator in it and an empty name; each
    // must be refused, and the first must also say why.
    void failureLeavesNothing()
    {
        QTemporaryDir dir;
        const FileResult missing =
            writeNewFileAtomically(dir.filePath(QStringLiteral("no/such")), QStringLiteral("a.pdf"), "x");
        QVERIFY(!missing.ok);
        QVERIFY(!missing.error.isEmpty());
        QVERIFY(!writeNewFileAtomically(dir.path(), QStringLiteral("a/b.pdf"), "x").ok);
        QVERIFY(!writeNewFileAtomically(dir.path(), QString(), "x").ok);
        QCOMPARE(entries(dir.path()), QStringList());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_atomic_file, TestAtomicFile)

} // namespace tst_atomic_file
#include "tst_atomic_file.moc"
