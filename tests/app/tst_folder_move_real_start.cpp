// The folvarin program itself started with a change of the base folder cut short: it finishes the
// move as it starts, so the setting it stores names the new base, every file is there, and it says so.
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "folder_move_files.h"
#include "model/export/folder_move_journal.h"
#include "model/export/attachment_paths.h"
#include "platform/preferences.h"
#include "real_program.h"
#include "stopped_folder_move.h"
#include "test_main.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace tst_folder_move_real_start {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kEmail = QStringLiteral("marta@example.com");

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class TestFolderMoveRealStart : public QObject
{
    Q_OBJECT

    // The program's own preferences in a sandbox, as it will read them, and a stopped move in them.
    struct Sandbox {
        QTemporaryDir dir;
        QString prefsFile;
        QString oldBase;
        QString year;
        QStringList names{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")};
        ~Sandbox()
        {
            const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg);
        }
        QString storedSetting() const { return QSettings(prefsFile, QSettings::IniFormat).value(BackupSettingsStore::kFolder).toString(); }
        bool stillPending() const
        {
            return !QSettings(prefsFile, QSettings::IniFormat).value(BaseFolderMove::kRecordKey).toString().isEmpty();
        }
    };

    // Files of a client-year in the sandbox's old base, and their move to `newBase` stopped after its first file.
    void stoppedMove(Sandbox &sb, const QString &newBase)
    {
        QVERIFY(sb.dir.isValid());
        Preferences::applyIdentity();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, sb.dir.filePath(QStringLiteral("config")));
        sb.prefsFile = Preferences::open()->fileName();
        QVERIFY2(sb.prefsFile.startsWith(sb.dir.filePath(QStringLiteral("config"))), qPrintable(sb.prefsFile));
        sb.oldBase = sb.dir.filePath(QStringLiteral("copias"));
        QVERIFY(QDir().mkpath(sb.oldBase));
        QVERIFY(QDir().mkpath(newBase));
        Preferences::open()->setValue(BackupSettingsStore::kFolder, sb.oldBase);
        const UserFileContext ctx = userFilesIn(sb.dir.path(), sb.oldBase, kEmail);
        sb.year = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        for (const QString &name : sb.names)
            makeFile(sb.year + QLatin1Char('/') + name, name.toUtf8(), 0644, 1700000000);
        // Stopped after its first file, as when the program closed during it.
        const BaseFolderMove::Result stopped = moveStoppedAfterFirstFile(ctx, newBase);
        QCOMPARE(int(stopped.status), int(BaseFolderMove::Status::stopped));
        QVERIFY(BaseFolderMove::pending());
        Preferences::open()->sync();
    }

    // The program started in the sandbox until it says `said` in its log (or ends); true when it did.
    static bool startUntilItSays(RealProgram &program, const Sandbox &sb, const QString &said)
    {
        if (!program.start(sb.dir.path())) {
            qWarning("%s", qPrintable(program.error()));
            return false;
        }
        // A slow, sanitised machine starts the program slowly.
        (void)QTest::qWaitFor([&] { return program.errors().contains(said) || !program.isRunning(); }, kWorkWaitMs);
        if (!program.errors().contains(said) || !program.isRunning()) {
            qWarning("%s", qPrintable(program.errors()));
            return false;
        }
        return true;
    }

    static QString finishedText()
    {
        return QStringLiteral("A mudança de pasta interrompida foi concluída. Os anexos e as exportações "
                              "passaram para a nova pasta: 3 ficheiros.");
    }

    void everyFileIn(const Sandbox &sb, const QString &newBase)
    {
        QCOMPARE(sb.storedSetting(), newBase);
        QVERIFY(!sb.stillPending());
        const QString there = newBase + sb.year.mid(sb.oldBase.size());
        for (const QString &name : sb.names) {
            QCOMPARE(contentOf(there + QLatin1Char('/') + name), name.toUtf8());
            QVERIFY(!QFileInfo::exists(sb.year + QLatin1Char('/') + name));
        }
        QVERIFY(!QFileInfo::exists(newBase + QLatin1Char('/') + kEmail + QLatin1Char('/') + FolderMoveJournal::fileName()));
    }

private Q_SLOTS:
    void theProgramFinishesAMoveCutShortAsItStarts()
    {
        if (RealProgram::path().isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        Sandbox sb;
        const QString newBase = sb.dir.filePath(QStringLiteral("nova"));
        stoppedMove(sb, newBase);
        if (QTest::currentTestFailed())
            return;
        RealProgram program;
        QVERIFY(startUntilItSays(program, sb, finishedText()));
        // Read from the program's file, as the next start will.
        everyFileIn(sb, newBase);
        program.kill();
    }

    // The disk of the new base away as the program starts: it keeps the move on record and the old
    // setting, and says which folder the move waits for and what the user can do; started again
    // once the disk is back, it finishes the move.
    void theProgramWaitsForADiskAwayAndFinishesOnceItIsBack()
    {
        if (RealProgram::path().isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        Sandbox sb;
        QVERIFY(sb.dir.isValid());
        RemovableDisk disk(sb.dir.filePath(QStringLiteral("disco")));
        QVERIFY(disk.ok());
        stoppedMove(sb, disk.mountPoint());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(disk.takeAway());
        {
            RealProgram program;
            QVERIFY(startUntilItSays(program, sb,
                                     QStringLiteral("A mudança de pasta interrompida fica concluída quando a pasta %1 voltar a "
                                                    "estar acessível. Até lá, a pasta base continua a ser a anterior. Em "
                                                    "Backups, nas definições, podes indicar onde está agora essa pasta ou "
                                                    "desistir da mudança.")
                                         .arg(disk.mountPoint())));
            program.kill();
        }
        QCOMPARE(sb.storedSetting(), sb.oldBase);
        QVERIFY(sb.stillPending());
        for (const QString &name : sb.names.mid(1))
            QCOMPARE(contentOf(sb.year + QLatin1Char('/') + name), name.toUtf8());

        QVERIFY(disk.putBack());
        RealProgram program;
        QVERIFY(startUntilItSays(program, sb, finishedText()));
        everyFileIn(sb, disk.mountPoint());
        program.kill();
    }
};

FOLVARIN_TEST_MAIN(tst_folder_move_real_start)
{
    QApplication app(argc, argv);
    TestFolderMoveRealStart t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_folder_move_real_start
#include "tst_folder_move_real_start.moc"
