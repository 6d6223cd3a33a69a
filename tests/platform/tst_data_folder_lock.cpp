// One program per data folder: the lock between two objects, two processes, and after a crash.
#include "platform/data_folder_lock.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

#include <sys/stat.h>

namespace tst_data_folder_lock {

using namespace folvarin;

// The tests that need a second process start this same binary again with --hold. The main at the
// end then takes the holder branch and runs no tests.
class TestDataFolderLock : public QObject
{
    Q_OBJECT

    // This test program started again as the other process: it takes the lock and waits to be killed.
    bool startHolder(QProcess &p, const QString &folder)
    {
        p.setProgram(QCoreApplication::applicationFilePath());
        // The holder branch of main compares the flag first and reads the folder after it, so
        // these two go last and in this order.
        p.setArguments(test::selfArguments() << QStringLiteral("--hold") << folder);
        p.start();
        if (!p.waitForStarted(folvarin::test::kWorkWaitMs))
            return false;
        // The child prints "held" only once the lock is its own, so waiting for that word keeps
        // the caller from racing it. A child that exits early, for example with code 2, ends the
        // wait too.
        while (p.state() == QProcess::Running && !p.readAllStandardOutput().contains("held")) {
            if (!p.waitForReadyRead(folvarin::test::kWorkWaitMs))
                return false;
        }
        // The loop also ends when the child has died, so its state is what tells a holder from a
        // failed start.
        return p.state() == QProcess::Running;
    }

private Q_SLOTS:
    void secondHolderInTheSameProcessIsRefused()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        DataFolderLock first;
        DataFolderLock second;
        QCOMPARE(first.acquire(folder), DataFolderLock::Outcome::Acquired);
        // Nothing here made the folder beforehand: acquire creates it.
        QVERIFY(QDir(folder).exists());
        QVERIFY(QFile::exists(DataFolderLock::lockFilePath(folder)));
        // The user's alone, like the rest of the folder.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(DataFolderLock::lockFilePath(folder)).constData(), &st), 0);
        // The mask drops the file type bits, so a regular file's 0100600 compares as 0600.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(first.acquire(folder), DataFolderLock::Outcome::Acquired); // again: still ours
        // Both objects live in one process, so the recorded pid is the caller's own and cannot by
        // itself decide who holds the lock.
        QCOMPARE(second.acquire(folder), DataFolderLock::Outcome::HeldElsewhere);
        QVERIFY(!second.isHeld());
        QCOMPARE(DataFolderLock::holderPid(folder), QCoreApplication::applicationPid());
        first.release();
        QVERIFY(!QFile::exists(DataFolderLock::lockFilePath(folder)));
        QCOMPARE(second.acquire(folder), DataFolderLock::Outcome::Acquired);
        // Another folder is another lock.
        DataFolderLock third;
        QCOMPARE(third.acquire(dir.filePath(QStringLiteral("other"))), DataFolderLock::Outcome::Acquired);
    }

    void anotherProcessHoldsItUntilItDies()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QProcess holder;
        QVERIFY(startHolder(holder, folder));
        DataFolderLock mine;
        QCOMPARE(mine.acquire(folder), DataFolderLock::Outcome::HeldElsewhere);
        QCOMPARE(DataFolderLock::holderPid(folder), holder.processId());
        // Killed without a chance to clean up, as in a crash: its lock file stays and is taken over.
        holder.kill();
        // Waiting also reaps the child. Until then a killed process keeps its pid, and a check for
        // a living holder could still find it.
        QVERIFY(holder.waitForFinished(folvarin::test::kWorkWaitMs));
        QVERIFY(QFile::exists(DataFolderLock::lockFilePath(folder)));
        // The object refused above is used again: a refusal leaves it able to acquire later.
        QCOMPARE(mine.acquire(folder), DataFolderLock::Outcome::Acquired);
        QCOMPARE(DataFolderLock::holderPid(folder), QCoreApplication::applicationPid());
    }

    void heldForHoursIsNotStale()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QProcess holder;
        QVERIFY(startHolder(holder, folder));
        // An old lock of a running holder stays its own, however long ago it was taken.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-6 * 3600);
        QFile f(DataFolderLock::lockFilePath(folder));
        // ReadWrite does not truncate, so what the holder wrote stays in place and only the
        // modification time changes.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        f.close();
        DataFolderLock mine;
        QCOMPARE(mine.acquire(folder), DataFolderLock::Outcome::HeldElsewhere);
        holder.kill();
        holder.waitForFinished(folvarin::test::kWorkWaitMs);
    }

    void unusableFolderFails()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a-file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DataFolderLock lock;
        // A plain file stands where the folder should be. The answer must be Failed, since
        // HeldElsewhere would point to another holder that does not exist.
        QCOMPARE(lock.acquire(file), DataFolderLock::Outcome::Failed);
        QCOMPARE(lock.acquire(QString()), DataFolderLock::Outcome::Failed);
        QVERIFY(!lock.isHeld());
    }
};

FOLVARIN_TEST_MAIN(tst_data_folder_lock)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        DataFolderLock lock;
        if (lock.acquire(QString::fromLocal8Bit(argv[2])) != DataFolderLock::Outcome::Acquired)
            return 2;
        std::puts("held");
        // Standard output is a pipe here and so fully buffered. Without the flush the word would
        // sit in the buffer during the sleep and startHolder would time out.
        std::fflush(stdout);
        // Long enough for the parent to finish its checks and kill the holder, yet bounded, so a
        // child left behind ends by itself.
        QThread::sleep(120);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDataFolderLock t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_data_folder_lock
#include "tst_data_folder_lock.moc"
