// The checks that keep a moved file in one place, whole, each tried at the moment it is for: a copy
// spoilt on its way to the disk, an original written to just after its copy took its name, a file of
// the same name put into the new folder while the copy is made, and a second move asked for while
// one runs. Across file systems the move copies, so those run with the new folder in /dev/shm.
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "folder_move_files.h"
#include "model/export/attachment_paths.h"
#include "model/export/user_folder_move.h"
#include "platform/preferences.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tst_folder_move_guards {

using namespace folvarin;
using namespace folvarin::test;

namespace {

constexpr qint64 kSize = 3 * 1024 * 1024 + 5;

QByteArray pattern(qint64 size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(seed + (i * 13 + i / 4093) % 89);
    return b;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

bool writeInto(const QString &path, qint64 at, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), at) == bytes.size();
    return ::close(fd) == 0 && ok;
}

} // namespace

class TestFolderMoveGuards : public QObject
{
    Q_OBJECT

    QString m_whyNot;

private Q_SLOTS:
    void initTestCase() { m_whyNot = whyNoOtherDisk(); }

    // Each moment, what is done to the files then, and where each version must end.
    void aFileTouchedAtEachMomentOfItsCopy_data()
    {
        QTest::addColumn<QString>("moment");
        // The copy's last bytes reach the disk wrong: read back, it differs, so the original stays.
        QTest::newRow("the copy spoilt before it is read back") << QStringLiteral("spoilt");
        // Written to just after the copy took its name: the copy goes and a new one has the change.
        QTest::newRow("the original written to after the copy took its name") << QStringLiteral("changed");
        // Another program saves a file of that name into the new folder while the copy is made.
        QTest::newRow("a file of the same name put in the new folder meanwhile") << QStringLiteral("clash");
    }
    void aFileTouchedAtEachMomentOfItsCopy()
    {
        QFETCH(QString, moment);
        if (!m_whyNot.isEmpty())
            QSKIP(qPrintable(m_whyNot));
        QTemporaryDir home;
        QTemporaryDir there(kOtherDisk + QStringLiteral("/folvarin-guards-XXXXXX"));
        QVERIFY(there.isValid());
        const QString from = home.filePath(QStringLiteral("Anexos"));
        const QString to = there.filePath(QStringLiteral("Anexos"));
        const QString original = from + QStringLiteral("/c1/2026/extrato.csv");
        const QString target = to + QStringLiteral("/c1/2026/extrato.csv");
        const QByteArray bytes = pattern(kSize, 'a');
        makeFile(original, bytes, 0640, 1700000000);
        const FileFacts before = factsOf(original);

        UserFolderMove::Plan plan = UserFolderMove::planTrees({{from, to}});
        QCOMPARE(plan.refusal, UserFolderMove::Refusal::none);
        QCOMPARE(plan.journal.files.size(), size_t(1));
        const QString copy = UserFolderMove::temporaryPath(target, 0);
        int touched = 0;
        UserFolderMove::Options options;
        options.observer = [&](const UserFolderMove::Step &s) {
            if (touched)
                return;
            if (moment == QLatin1String("spoilt") && s.stage == UserFolderMove::Stage::copying && s.bytes == kSize) {
                ++touched;
                QVERIFY(writeInto(copy, 0, "X"));
            } else if (moment == QLatin1String("changed") && s.stage == UserFolderMove::Stage::committed) {
                ++touched;
                QVERIFY(writeInto(QFileInfo(original).canonicalFilePath(), 0, "Y"));
            } else if (moment == QLatin1String("clash") && s.stage == UserFolderMove::Stage::copying) {
                ++touched;
                QFile other(target);
                QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
                QCOMPARE(other.write("de outro programa"), qint64(17));
            }
        };
        const UserFolderMove::Outcome out = UserFolderMove::run(plan.journal, QString(), options);
        QCOMPARE(touched, 1);
        QCOMPARE(moveLeftovers(there.path()), QStringList());
        const QString resolvedOriginal = QFileInfo(from).canonicalFilePath() + QStringLiteral("/c1/2026/extrato.csv");
        if (moment == QLatin1String("spoilt")) {
            QCOMPARE(out.moved, 0);
            QCOMPARE(out.kept.size(), size_t(1));
            QCOMPARE(out.kept[0].path, resolvedOriginal);
            QCOMPARE(out.kept[0].why, UserFolderMove::KeptReason::failed);
            QCOMPARE(out.kept[0].detail, QStringLiteral("the copy differs from the original"));
            QCOMPARE(factsOf(original), before);
            QVERIFY(!factsOf(target).exists);
        } else if (moment == QLatin1String("changed")) {
            QCOMPARE(out.moved, 1);
            QVERIFY(out.kept.empty());
            QVERIFY(!factsOf(original).exists);
            QByteArray changed = bytes;
            changed[0] = 'Y';
            QCOMPARE(contentOf(target), changed);
        } else {
            // Neither is lost: the other program's file is as it wrote it, the original stays and is named.
            QCOMPARE(out.moved, 0);
            QCOMPARE(out.kept.size(), size_t(1));
            QCOMPARE(out.kept[0].path, resolvedOriginal);
            QCOMPARE(out.kept[0].why, UserFolderMove::KeptReason::nameTaken);
            QCOMPARE(contentOf(target), QByteArray("de outro programa"));
            QCOMPARE(factsOf(original), before);
        }
    }

    // A move held after its first file, and a second one asked for from another thread: refused as
    // busy at once, with nothing changed; the first then ends with every file moved.
    void aSecondMoveWhileOneRunsIsBusy()
    {
        ScopedTestPreferences prefs;
        QTemporaryDir work;
        const QString oldBase = work.filePath(QStringLiteral("copias"));
        const QString first = work.filePath(QStringLiteral("primeira"));
        const QString second = work.filePath(QStringLiteral("segunda"));
        for (const QString &d : {oldBase, first, second})
            QVERIFY(QDir().mkpath(d));
        Preferences::open()->setValue(BackupSettingsStore::kFolder, oldBase);
        const UserFileContext ctx = userFilesIn(work.filePath(QStringLiteral("home")), oldBase, QStringLiteral("marta@example.com"));
        const QString year = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf"})
            makeFile(year + QLatin1Char('/') + QLatin1String(name), name, 0644, 1700000000);

        QSemaphore entered;
        QSemaphore gate;
        std::atomic<bool> held{false};
        UserFolderMove::Options options;
        options.observer = [&](const UserFolderMove::Step &s) {
            if (s.stage == UserFolderMove::Stage::moved && !held.exchange(true)) {
                entered.release();
                gate.acquire();
            }
        };
        BaseFolderMove::Result firstResult;
        std::thread mover([&] { firstResult = BaseFolderMove::move(ctx, first, options); });
        auto release = qScopeGuard([&] {
            gate.release();
            mover.join();
        });
        QVERIFY(entered.tryAcquire(1, kWorkWaitMs));
        QVERIFY(BaseFolderMove::running());

        BaseFolderMove::Result secondResult;
        std::thread asker([&] { secondResult = BaseFolderMove::move(ctx, second); });
        asker.join();
        QCOMPARE(int(secondResult.status), int(BaseFolderMove::Status::busy));
        QCOMPARE(BaseFolderMove::describe(secondResult, true), BaseFolderMove::busyText(true));
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), oldBase);
        QVERIFY(QDir(second).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(BaseFolderMove::running());

        release.dismiss();
        gate.release();
        mover.join();
        QCOMPARE(int(firstResult.status), int(BaseFolderMove::Status::moved));
        QCOMPARE(firstResult.outcome.moved, 3);
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), first);
        QVERIFY(!BaseFolderMove::running());
        QVERIFY(!BaseFolderMove::pending());
    }
};

FOLVARIN_QTEST_MAIN(tst_folder_move_guards, TestFolderMoveGuards)

} // namespace tst_folder_move_guards
#include "tst_folder_move_guards.moc"
