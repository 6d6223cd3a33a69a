// The folvarin program itself started with a change of the base folder cut short: it finishes the
// move as it starts, so the setting it stores names the new base, every file is there, and it says so.
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "folder_move_files.h"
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

private Q_SLOTS:
    void theProgramFinishesAMoveCutShortAsItStarts()
    {
        if (RealProgram::path().isEmpty())
            QSKIP("the folvarin program is not built next to the tests");
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        const QString config = sandbox.filePath(QStringLiteral("config"));
        // The program's own preferences in its sandbox, as it will read them.
        Preferences::applyIdentity();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        auto back = qScopeGuard([] {
            const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg);
        });
        const QString prefsFile = Preferences::open()->fileName();
        QVERIFY2(prefsFile.startsWith(config), qPrintable(prefsFile));

        const QString oldBase = sandbox.filePath(QStringLiteral("copias"));
        const QString newBase = sandbox.filePath(QStringLiteral("nova"));
        QVERIFY(QDir().mkpath(oldBase));
        QVERIFY(QDir().mkpath(newBase));
        Preferences::open()->setValue(BackupSettingsStore::kFolder, oldBase);
        const UserFileContext ctx = userFilesIn(sandbox.path(), oldBase, kEmail);
        const QString year = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        const QStringList names{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")};
        for (const QString &name : names)
            makeFile(year + QLatin1Char('/') + name, name.toUtf8(), 0644, 1700000000);

        // Stopped after its first file, as when the program closed during it.
        const BaseFolderMove::Result stopped = moveStoppedAfterFirstFile(ctx, newBase);
        QCOMPARE(int(stopped.status), int(BaseFolderMove::Status::stopped));
        QVERIFY(BaseFolderMove::pending());
        Preferences::open()->sync();

        RealProgram program;
        QVERIFY2(program.start(sandbox.path()), qPrintable(program.error()));
        const QString said = QStringLiteral("A mudança de pasta interrompida foi concluída. Os anexos e as exportações "
                                            "passaram para a nova pasta: 3 ficheiros.");
        // Read from the program's file, as the next start will.
        const auto storedSetting = [&prefsFile] {
            return QSettings(prefsFile, QSettings::IniFormat).value(BackupSettingsStore::kFolder).toString();
        };
        // A slow, sanitised machine starts the program slowly.
        (void)QTest::qWaitFor([&] { return program.errors().contains(said) || !program.isRunning(); }, kWorkWaitMs);
        QVERIFY2(program.errors().contains(said), qPrintable(program.errors()));
        QVERIFY2(program.isRunning(), qPrintable(program.errors()));
        QCOMPARE(storedSetting(), newBase);
        QVERIFY(QSettings(prefsFile, QSettings::IniFormat).value(BaseFolderMove::kPendingKey).toString().isEmpty());
        const QString there = newBase + year.mid(oldBase.size());
        for (const QString &name : names) {
            QCOMPARE(contentOf(there + QLatin1Char('/') + name), name.toUtf8());
            QVERIFY(!QFileInfo::exists(year + QLatin1Char('/') + name));
        }
        QVERIFY(!QFileInfo::exists(stopped.journalPath));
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
