// A change of the base folder cut short (here stopped after its first file, as when the program
// closes) is finished when the window next opens: the setting then names the new base, and the
// window says so, with a dialog naming the files that stayed behind.
#include "app/app_start_up.h"
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "model/export/attachment_paths.h"
#include "platform/preferences.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "stopped_folder_move.h"
#include "test_main.h"
#include "test_preferences.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace tst_folder_move_at_start {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Creates the missing parent folders first, since opening a file for writing does not. A failed
// mkpath shows up as a failed open, and a short write also gives false.
bool writeAt(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so the checks compare with contents
// that are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds the dialog by its object name among the visible top-level widgets. It is null until the
// dialog shows, so it serves both to wait for it and to read it; each call searches again and
// keeps no pointer.
QMessageBox *report()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("folderMoveReport") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    }
    return nullptr;
}

} // namespace

class TestFolderMoveAtStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aMoveCutShortIsFinishedWhenTheWindowOpens_data()
    {
        QTest::addColumn<bool>("clash");
        QTest::newRow("every file moves") << false;
        QTest::newRow("a file of that name is already there") << true;
    }
    void aMoveCutShortIsFinishedWhenTheWindowOpens()
    {
        QFETCH(bool, clash);
        ScopedTestPreferences prefs;
        QTemporaryDir work;
        const QString oldBase = work.filePath(QStringLiteral("copias"));
        const QString newBase = work.filePath(QStringLiteral("nova"));
        QVERIFY(QDir().mkpath(oldBase));
        QVERIFY(QDir().mkpath(newBase));
        // The base is written here as well as in ctx below. The start-up call receives only the
        // window and the UI state, so it has to find the folders in what was stored.
        Preferences::open()->setValue(BackupSettingsStore::kFolder, oldBase);
        UserFileContext ctx;
        ctx.email = QStringLiteral("marta@example.com");
        ctx.homeDir = work.filePath(QStringLiteral("home"));
        ctx.documentsDir = work.filePath(QStringLiteral("home/Documents"));
        ctx.backupFolderSetting = oldBase;
        const QString year = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"), QStringLiteral("Alfa")).path;
        // Each file holds its own name as contents, so a file moved under the wrong name would be
        // noticed.
        QStringList names{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")};
        for (const QString &n : names)
            QVERIFY(writeAt(year + QLatin1Char('/') + n, n.toUtf8()));
        // The same place under the new base: the old base's length is cut from the front, so
        // ".../copias/rest" becomes ".../nova/rest". This needs year to begin with oldBase exactly
        // as spelled above.
        const QString there = newBase + year.mid(oldBase.size());
        // Other contents than the "c.pdf" to be moved, so that the end of the test can tell which
        // file lies where.
        if (clash)
            QVERIFY(writeAt(there + QStringLiteral("/c.pdf"), "outro c"));

        // Stopped after its first file: the old base still holds the setting, the move is on record.
        const BaseFolderMove::Result stopped = moveStoppedAfterFirstFile(ctx, newBase);
        QCOMPARE(int(stopped.status), int(BaseFolderMove::Status::stopped));
        QCOMPARE(stopped.outcome.moved, 1);
        QVERIFY(BaseFolderMove::pending());
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), oldBase);

        QWidget window;
        window.resize(800, 600);
        window.show();
        UiState ui;
        AppStartUp::finishFolderMove(&window, &ui);
        // The move goes on after the call returns. Both conditions are needed: the record must be
        // gone and no move may still be running.
        QVERIFY(QTest::qWaitFor([] { return !BaseFolderMove::pending() && !BaseFolderMove::running(); }, folvarin::test::kWorkWaitMs));
        // Holds in both rows: a file that stays behind does not keep the setting on the old base.
        QCOMPARE(Preferences::open()->value(BackupSettingsStore::kFolder).toString(), newBase);
        QCOMPARE(readAll(there + QStringLiteral("/a.pdf")), QByteArray("a.pdf"));
        QCOMPARE(readAll(there + QStringLiteral("/b.pdf")), QByteArray("b.pdf"));
        if (!clash) {
            // The count covers the whole move, not just this run: one file moved before the stop
            // and two now make 3.
            QTRY_COMPARE_WITH_TIMEOUT(currentToastText(&window),
                                      QStringLiteral("A mudança de pasta interrompida foi concluída. Os anexos e as "
                                                     "exportações passaram para a nova pasta: 3 ficheiros."),
                                      folvarin::test::kWorkWaitMs);
            QCOMPARE(readAll(there + QStringLiteral("/c.pdf")), QByteArray("c.pdf"));
            // Once emptied, the old year folder itself must be gone too.
            QVERIFY(!QFileInfo::exists(year));
            return;
        }
        // With a file left behind the outcome is told in a dialog, which shows some time after the
        // move has ended.
        QVERIFY(QTest::qWaitFor([] { return report() != nullptr; }, folvarin::test::kWorkWaitMs));
        const QString text = report()->text();
        QVERIFY2(text.startsWith(QStringLiteral("A mudança de pasta interrompida foi concluída. A pasta base passou a ser ")),
                 qPrintable(text));
        // The dialog names the resolved path, which can differ from the temporary directory's path
        // where that runs through a link. canonicalFilePath() gives an empty string for a missing
        // path; here the year folder still exists because c.pdf stayed in it.
        QVERIFY2(text.contains(QDir::toNativeSeparators(QFileInfo(year).canonicalFilePath() + QStringLiteral("/c.pdf"))
                               + QStringLiteral(" — a nova pasta já tem um ficheiro com este nome")),
                 qPrintable(text));
        // Neither of the two files of that name is lost.
        QCOMPARE(readAll(year + QStringLiteral("/c.pdf")), QByteArray("c.pdf"));
        QCOMPARE(readAll(there + QStringLiteral("/c.pdf")), QByteArray("outro c"));
        // Once closed it is no longer visible, so a later report() would not find it.
        report()->close();
    }
};

FOLVARIN_QTEST_MAIN(tst_folder_move_at_start, TestFolderMoveAtStart)

} // namespace tst_folder_move_at_start
#include "tst_folder_move_at_start.moc"
