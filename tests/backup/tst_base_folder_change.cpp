#include "backup/base_folder_move.h"
#include "backup/client_attachments_page.h"
#include "await_signal.h"
#include "backup_page_fixture.h"
#include "folder_move_files.h"
#include "platform/ui/confirm_dialog.h"
#include "stopped_folder_move.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "model/json_text.h"
#include "screenshot.h"
#include "test_main.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace tst_base_folder_change {

using namespace folvarin;
using namespace folvarin::test;

namespace {

QByteArray backupWithFolder(const QString &folder)
{
    Json b = Json::object();
    b["schema"] = 1;
    b["app"] = "Folvarin";
    b["exported_at"] = "2026-05-04T10:11:12.000";
    b["mode"] = "full";
    b["since"] = nullptr;
    b["years"] = Json::array({2026});
    b["owner_email"] = "marta@example.com";
    b["settings"] = Json{{"backup_folder", toStd(folder)}, {"auto_weekly", false}, {"auto_cleanup", true},
                         {"keep_last_n", 20}, {"encrypt_enabled", false}, {"remember_password", false}};
    b["clientes"] = Json::array({Json{{"id", "c1"}, {"nome", "Padaria Alfa Lda"}, {"anos", Json::array({2026})}}});
    return QByteArray::fromStdString(b.dump(2));
}

} // namespace

// The attachments and the exports follow the base backup folder: an import keeps the folder
// unless the backup's is picked, and whichever way the folder changes, the files go with it, so
// the attachments page lists them before and after and each lies in one place. A folder that
// cannot take them, or a second one chosen while they move, is refused before anything changes.
class TestBaseFolderChange : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<ScopedTestPreferences> m_prefs;
    std::unique_ptr<BackupPageFixture> m_fx;

    QString anexosDir() const
    {
        return AttachmentPaths::resolveClientAnoDir(currentUserFileContext(m_fx->services()), 2026, QStringLiteral("c1"),
                                                    QStringLiteral("Padaria Alfa Lda"))
            .path;
    }

    // The files the attachments page of the client-year lists, opened afresh (and grabbed as `shot`
    // if named); none if it never finished loading.
    std::optional<std::vector<_AttachmentFile>> pageFiles(const QString &shot = QString())
    {
        ClientAttachmentsPage page(m_fx->services(), QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"), 2026,
                                   QStringLiteral("pt"));
        page.resize(900, 600);
        page.show();
        if (!QTest::qWaitFor([&] { return !page.loading(); }, folvarin::test::kWorkWaitMs))
            return std::nullopt;
        if (!shot.isEmpty())
            grabToPng(&page, shot);
        return page.files();
    }

    // The names the page lists.
    QStringList listed()
    {
        const std::optional<std::vector<_AttachmentFile>> files = pageFiles();
        if (!files)
            return {QStringLiteral("<still loading>")};
        QStringList names;
        for (const auto &f : *files)
            names << f.relPath;
        return names;
    }

    void writeAt(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString storedFolder() const { return Preferences::open()->value(BackupSettingsStore::kFolder).toString(); }

    // Attachments of the client-year and an export, by where they are.
    QMap<QString, QByteArray> someFiles(int count)
    {
        QMap<QString, QByteArray> files;
        const QString anexos = anexosDir();
        for (int i = 0; i < count; ++i)
            files.insert(anexos + QStringLiteral("/fatura_%1.pdf").arg(i, 2, 10, QLatin1Char('0')), QByteArray("fatura ") + QByteArray::number(i));
        files.insert(anexos + QStringLiteral("/ENI_vs_LDA/comparacao.pdf"), "%PDF-1.4 c");
        files.insert(_resolveExportDir(currentUserFileContext(m_fx->services())).path + QStringLiteral("/planeador.csv"), "a;b");
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeAt(it.key(), it.value());
        return files;
    }

    static QByteArray contentOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Chooses `folder` with the page's button; true once the move has ended (or been refused).
    bool choose(const QString &folder)
    {
        QSignalSpy moved(m_fx->page, &BackupRestorePage::userFoldersMoved);
        m_fx->dialogs.folderAnswer = folder;
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        return folvarin::test::awaitSignal(moved);
    }

    bool importPicking(const QString &backupFolder, bool useBackupFolder)
    {
        BackupRestorePage *page = m_fx->page;
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_%1.folvarin.json").arg(++m_round),
                                             backupWithFolder(backupFolder));
        QSignalSpy finished(page, &BackupRestorePage::importFinished);
        QSignalSpy moved(page, &BackupRestorePage::userFoldersMoved);
        page->_importBackupFromPath(path);
        if (QTest::qWaitFor([] { return visibleDialog(QStringLiteral("backupImportDialog")) != nullptr; }, folvarin::test::kWorkWaitMs))
            grabToPng(visibleDialog(QStringLiteral("backupImportDialog")), QStringLiteral("backup_import_both_folders"));
        if (!BackupPageFixture::answerImport(true, true, nullptr, nullptr, useBackupFolder))
            return false;
        if (!(folvarin::test::awaitSignal(finished)))
            return false;
        return !useBackupFolder || folvarin::test::awaitSignal(moved);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_prefs = std::make_unique<ScopedTestPreferences>();
        m_fx = std::make_unique<BackupPageFixture>(m_dir.filePath(QString::number(++m_round)));
        QVERIFY(m_fx->ok());
        m_fx->seed(QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"), Json::array({2026}));
        m_fx->open();
    }
    void cleanup()
    {
        m_fx.reset();
        m_prefs.reset();
    }

    void importKeepsTheFolderUnlessTheBackupsIsPicked()
    {
        const QString before = anexosDir();
        writeAt(before + QStringLiteral("/ENI_vs_LDA/comparacao.pdf"), "%PDF-1.4 a");
        QCOMPARE(listed(), QStringList{QStringLiteral("ENI_vs_LDA/comparacao.pdf")});

        // The backup names another folder of this computer; kept, nothing moves.
        QTemporaryDir elsewhere;
        QVERIFY(importPicking(elsewhere.path(), false));
        QCOMPARE(anexosDir(), before);
        QCOMPARE(listed(), QStringList{QStringLiteral("ENI_vs_LDA/comparacao.pdf")});

        // Picked: the files go with the folder and are listed from there, in one place.
        QVERIFY(importPicking(elsewhere.path(), true));
        const QString after = anexosDir();
        QVERIFY2(after.startsWith(QDir(elsewhere.path()).canonicalPath()) || after.startsWith(elsewhere.path()),
                 qPrintable(after));
        QCOMPARE(listed(), QStringList{QStringLiteral("ENI_vs_LDA/comparacao.pdf")});
        QVERIFY(QFileInfo::exists(after + QStringLiteral("/ENI_vs_LDA/comparacao.pdf")));
        QVERIFY(!QFileInfo::exists(before + QStringLiteral("/ENI_vs_LDA/comparacao.pdf")));
        QCOMPARE(currentToastText(m_fx->page), QStringLiteral("Os anexos e as exportações passaram para a nova pasta: 1 ficheiro."));
    }

    // The folder chosen on this disk, or on another device (a disk of its own, where each file is copied).
    void choosingAFolderMovesAttachmentsAndExports_data()
    {
        QTest::addColumn<bool>("otherDevice");
        QTest::newRow("on the same disk") << false;
        QTest::newRow("on another device") << true;
    }
    void choosingAFolderMovesAttachmentsAndExports()
    {
        QFETCH(bool, otherDevice);
        QTemporaryDir chosenDir;
        std::optional<OtherDevice> device;
        if (otherDevice) {
            device.emplace(chosenDir.filePath(QStringLiteral("disco")));
            if (!device->whyNot().isEmpty())
                QSKIP(qPrintable(device->whyNot()));
        }
        const QString chosen = device ? device->path() : chosenDir.path();
        const QString before = anexosDir();
        const QString exportsBefore = _resolveExportDir(currentUserFileContext(m_fx->services())).path;
        struct stat oldDisk {};
        struct stat newDisk {};
        QCOMPARE(::stat(QFile::encodeName(before).constData(), &oldDisk), 0);
        QCOMPARE(::stat(QFile::encodeName(chosen).constData(), &newDisk), 0);
        QCOMPARE(oldDisk.st_dev != newDisk.st_dev, otherDevice);
        writeAt(before + QStringLiteral("/fatura.pdf"), "fatura");
        writeAt(before + QStringLiteral("/recibo.pdf"), "recibo antigo");
        writeAt(exportsBefore + QStringLiteral("/planeador.csv"), "a;b");

        // The new folder already holds a receipt of that name: it stays put, and so does the old one.
        UserFileContext there = currentUserFileContext(m_fx->services());
        there.backupFolderSetting = chosen;
        const QString clash = AttachmentPaths::resolveClientAnoDir(there, 2026, QStringLiteral("c1"),
                                                                   QStringLiteral("Padaria Alfa Lda")).path;
        writeAt(clash + QStringLiteral("/recibo.pdf"), "recibo novo");

        QSignalSpy moved(m_fx->page, &BackupRestorePage::userFoldersMoved);
        m_fx->dialogs.folderAnswer = chosen;
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        QVERIFY(folvarin::test::awaitSignal(moved));
        QCOMPARE(moved.at(0).at(0).toInt(), 2);
        QCOMPARE(moved.at(0).at(1).toInt(), 1);
        QCOMPARE(storedFolder(), chosen);
        QVERIFY(!BaseFolderMove::pending());

        const QString after = anexosDir();
        QCOMPARE(after, clash);
        QStringList names = listed();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("fatura.pdf"), QStringLiteral("recibo.pdf")}));
        QVERIFY(!QFileInfo::exists(before + QStringLiteral("/fatura.pdf")));
        QVERIFY(QFileInfo::exists(before + QStringLiteral("/recibo.pdf")));
        QCOMPARE(contentOf(after + QStringLiteral("/fatura.pdf")), QByteArray("fatura"));
        QCOMPARE(contentOf(after + QStringLiteral("/recibo.pdf")), QByteArray("recibo novo"));
        QCOMPARE(contentOf(before + QStringLiteral("/recibo.pdf")), QByteArray("recibo antigo"));
        QCOMPARE(contentOf(_resolveExportDir(there).path + QStringLiteral("/planeador.csv")), QByteArray("a;b"));
        QVERIFY(!QFileInfo::exists(exportsBefore + QStringLiteral("/planeador.csv")));
        QCOMPARE(moveLeftovers(chosen), QStringList());
        // The page names what stayed behind, so the user finds it.
        QVERIFY2(m_fx->page->statusMessage().contains(QDir::toNativeSeparators(QDir(before).canonicalPath() + QStringLiteral("/recibo.pdf"))),
                 qPrintable(m_fx->page->statusMessage()));
        QVERIFY2(m_fx->page->statusMessage().contains(QStringLiteral(" — a nova pasta já tem um ficheiro com este nome")),
                 qPrintable(m_fx->page->statusMessage()));
        if (!otherDevice)
            grabToPng(m_fx->page, QStringLiteral("base_folder_files_stayed"));
    }

    // A base folder inside the folders that would move: refused before anything changes, in the
    // page's language; the setting stays and every file stays listed where it is.
    void aBaseInsideTheFoldersToMoveIsRefused_data()
    {
        QTest::addColumn<bool>("documentsLayout");
        QTest::newRow("inside the attachments folder") << false;
        QTest::newRow("the documents folder's attachments folder") << true;
    }
    void aBaseInsideTheFoldersToMoveIsRefused()
    {
        QFETCH(bool, documentsLayout);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
        if (documentsLayout)
            Preferences::open()->setValue(BackupSettingsStore::kFolder, QString());
        const QString setting = storedFolder();
        const QString anexos = anexosDir();
        QVERIFY(!documentsLayout || anexos.startsWith(home.path()));
        const QMap<QString, QByteArray> files = someFiles(14);
        const QStringList before = listed();
        QCOMPARE(before.size(), 15);

        const QString chosen = documentsLayout
            ? anexos.left(anexos.indexOf(QStringLiteral("/Folvarin/Anexos/")) + 16)
            : anexos.left(anexos.indexOf(QStringLiteral("/Anexos/")) + 7) + QStringLiteral("/arquivo");
        QVERIFY(QDir().mkpath(chosen));
        QSignalSpy moved(m_fx->page, &BackupRestorePage::userFoldersMoved);
        QVERIFY(choose(QDir::cleanPath(chosen)));
        QCOMPARE(moved.at(0).at(0).toInt(), 0);
        const QString status = m_fx->page->statusMessage();
        QVERIFY2(status.startsWith(QStringLiteral("A pasta escolhida (")) && status.contains(QStringLiteral("ficam uma dentro da outra"))
                     && status.endsWith(QStringLiteral("A pasta base não mudou e nada foi movido.")),
                 qPrintable(status));
        QCOMPARE(storedFolder(), setting);
        QCOMPARE(anexosDir(), anexos);
        QCOMPARE(listed(), before);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(contentOf(it.key()), it.value());
        QVERIFY(!BaseFolderMove::pending());
        grabToPng(m_fx->page, QStringLiteral("base_folder_refused_inside"));
    }

    // While a move runs, another folder chosen and an import that takes the backup's folder are
    // refused with the reason; the first move ends with every file in its folder and listed there.
    void aSecondChoiceWaitsForTheMoveThatRuns()
    {
        const QMap<QString, QByteArray> files = someFiles(6);
        const QStringList before = listed();
        const QString setting = storedFolder();
        QTemporaryDir first;
        QTemporaryDir second;
        QSemaphore entered;
        QSemaphore gate;
        std::atomic<bool> held{false};
        UserFolderMove::Options options;
        // The first move stops after its first file until the test lets it go on.
        options.observer = [&](const UserFolderMove::Step &s) {
            if (s.stage == UserFolderMove::Stage::moved && !held.exchange(true)) {
                entered.release();
                gate.acquire();
            }
        };
        m_fx->page->setFolderMoveOptions(options);
        auto release = qScopeGuard([&] { gate.release(); });

        QSignalSpy moved(m_fx->page, &BackupRestorePage::userFoldersMoved);
        m_fx->dialogs.folderAnswer = first.path();
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        QVERIFY(QTest::qWaitFor([&] { return entered.available() > 0; }, folvarin::test::kWorkWaitMs));
        QVERIFY(BaseFolderMove::running());
        QCOMPARE(storedFolder(), setting); // not before every file is in place

        const int asked = int(m_fx->dialogs.asked.size());
        QVERIFY(choose(second.path()));
        QCOMPARE(m_fx->page->statusMessage(), BaseFolderMove::busyText(true));
        QCOMPARE(int(m_fx->dialogs.asked.size()), asked); // refused before a folder is even asked for
        QVERIFY(importPickingRefused(second.path()));
        QVERIFY2(m_fx->page->statusMessage().contains(BaseFolderMove::busyText(true)), qPrintable(m_fx->page->statusMessage()));
        QCOMPARE(storedFolder(), setting);
        grabToPng(m_fx->page, QStringLiteral("base_folder_busy"));

        const int ended = int(moved.size());
        gate.release();
        release.dismiss();
        QVERIFY(QTest::qWaitFor([&] { return int(moved.size()) > ended && !m_fx->page->folderMoveBusy(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(moved.last().at(0).toInt(), int(files.size()));
        QCOMPARE(storedFolder(), first.path());
        QCOMPARE(listed(), before);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString there = first.path() + it.key().mid(m_fx->base.size());
            QCOMPARE(contentOf(there), it.value());
            QVERIFY(!QFileInfo::exists(it.key()));
        }
        QDirIterator none(second.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY(!none.hasNext());
        m_fx->page->setFolderMoveOptions({});
    }

    // A chosen folder where the user's folders cannot be made (a file of that name is there): the
    // files do not go to the documents folder instead; the setting stays; the page says why.
    void aBaseThatCannotHoldTheFoldersIsRefused()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
        const QMap<QString, QByteArray> files = someFiles(3);
        const QStringList before = listed();
        const QString setting = storedFolder();
        QTemporaryDir chosen;
        writeAt(chosen.filePath(BackupPageFixture::email()), "um ficheiro, não uma pasta");

        QVERIFY(choose(chosen.path()));
        QCOMPARE(m_fx->page->statusMessage(),
                 QStringLiteral("Não é possível criar as pastas dos anexos e das exportações em %1. A pasta base não mudou e "
                                "nada foi movido.")
                     .arg(QDir::toNativeSeparators(chosen.path())));
        QCOMPARE(storedFolder(), setting);
        QCOMPARE(m_fx->page->baseFolder(), BackupSettingsStore::baseFolder(setting, currentUserFileContext(m_fx->services())));
        QCOMPARE(listed(), before);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(contentOf(it.key()), it.value());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Documents/Folvarin"))));
        grabToPng(m_fx->page, QStringLiteral("base_folder_refused_not_writable"));
    }

    // A move to a disk that is then taken away waits on its record. The page names the folder it waits
    // for; another folder chosen meanwhile tries that move first and, its disk still away, asks to
    // give it up, never leaving both half done; giving it up leaves every file where it is, nothing
    // deleted, the file already on the disk listed from there once the disk is back; and the base
    // folder can change again.
    // The notice of a waiting move is laid out with the rest of its card: the frame that shows it
    // shows every line of it, with the buttons under it.
    void theWaitingNoticeShowsWholeInItsFirstFrame()
    {
        const std::unique_ptr<WaitingMove> w = moveWaitingOnDisk();
        QVERIFY(w);
        m_fx->open();
        auto *text = m_fx->page->findChild<QLabel *>(QStringLiteral("backupMoveWaitingText"));
        QVERIFY(text && text->isVisible());
        // One turn of the event loop, as the next frame gets.
        QCoreApplication::processEvents();
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
        auto *retarget = m_fx->page->findChild<QPushButton *>(QStringLiteral("backupMoveRetarget"));
        QVERIFY(retarget->mapTo(m_fx->page, QPoint(0, 0)).y() >= text->mapTo(m_fx->page, QPoint(0, text->height())).y());
    }

    void aMoveWaitingForItsDiskIsGivenUpOnThePage()
    {
        const std::unique_ptr<WaitingMove> w = moveWaitingOnDisk();
        QVERIFY(w);
        auto &[files, before, setting, place, disk] = *w;
        const QString onDisk = disk.mountPoint() + anexosDir().mid(m_fx->base.size());

        m_fx->open();
        QWidget *waiting = m_fx->page->findChild<QWidget *>(QStringLiteral("backupMoveWaiting"));
        QVERIFY(waiting && waiting->isVisible());
        const QString notice = m_fx->page->findChild<QLabel *>(QStringLiteral("backupMoveWaitingText"))->text();
        QVERIFY2(notice.contains(disk.mountPoint()), qPrintable(notice));
        grabToPng(m_fx->page, QStringLiteral("base_folder_move_waiting"));

        // Another folder chosen: the earlier move is tried first, its disk is still away, and the page
        // asks before anything else; no folder is asked for yet.
        QTemporaryDir other;
        m_fx->dialogs.folderAnswer = other.path();
        const int asked = int(m_fx->dialogs.asked.size());
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        ConfirmDialog *question = giveUpQuestion();
        QVERIFY(question);
        const QString asking = question->findChild<QLabel *>(QStringLiteral("confirmText"))->text();
        QVERIFY2(asking.startsWith(QStringLiteral("A mudança anterior, para %1, ainda não terminou").arg(disk.mountPoint())),
                 qPrintable(asking));
        QVERIFY2(asking.contains(QStringLiteral("ficam lá, e a página de anexos continua a mostrá-los"))
                     && asking.endsWith(QStringLiteral("Nada é apagado.")),
                 qPrintable(asking));
        QCOMPARE(question->yesButton()->text(), QStringLiteral("Desistir e escolher outra pasta"));
        QCOMPARE(m_fx->page->statusMessage(),
                 QStringLiteral("A pasta base não mudou: a mudança anterior, para %1, ainda não terminou porque essa pasta "
                                "não está acessível. Indica onde está agora essa pasta ou desiste dessa mudança antes "
                                "de escolher outra.")
                     .arg(disk.mountPoint()));
        QCOMPARE(int(m_fx->dialogs.asked.size()), asked);
        grabToPng(question, QStringLiteral("base_folder_give_up_question"));
        question->noButton()->click();
        QVERIFY(BaseFolderMove::pending());
        QCOMPARE(storedFolder(), setting);
        // An import that takes a folder is refused before anything is restored, with the same truth.
        QVERIFY(importPickingRefused(other.path()));
        QVERIFY2(m_fx->page->statusMessage().contains(
                     QStringLiteral("a mudança anterior, para %1, ainda não terminou").arg(disk.mountPoint())),
                 qPrintable(m_fx->page->statusMessage()));
        QVERIFY(BaseFolderMove::pending());

        // Given up with the page's own button, after its question.
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupMoveGiveUp"))->click();
        question = giveUpQuestion();
        QVERIFY(question);
        QCOMPARE(question->yesButton()->text(), QStringLiteral("Desistir da mudança"));
        QSignalSpy ended(m_fx->page, &BackupRestorePage::userFoldersMoved);
        question->yesButton()->click();
        QVERIFY(folvarin::test::awaitSignal(ended));
        QVERIFY(!BaseFolderMove::pending());
        QCOMPARE(storedFolder(), setting);
        QVERIFY2(m_fx->page->statusMessage().startsWith(QStringLiteral("Desististe da mudança para %1. A pasta base não mudou.")
                                                             .arg(disk.mountPoint())),
                 qPrintable(m_fx->page->statusMessage()));
        QVERIFY(!waiting->isVisible());
        grabToPng(m_fx->page, QStringLiteral("base_folder_move_given_up"));
        // Nothing deleted: the files that had not moved are where they were.
        int stayed = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            stayed += contentOf(it.key()) == it.value() ? 1 : 0;
        QCOMPARE(stayed, int(files.size()) - 1);

        // The disk back: the file already there is listed from there, with every other one.
        QVERIFY(disk.putBack());
        QStringList now = listed();
        now.sort();
        QStringList all = before;
        all.sort();
        QCOMPARE(now, all);
        QCOMPARE(listedElsewhere(QStringLiteral("attachments_listed_elsewhere")), QStringList{onDisk});

        // The base folder changes again, without a word of a move running.
        QVERIFY(choose(other.path()));
        QCOMPARE(storedFolder(), other.path());
        QVERIFY2(!m_fx->page->statusMessage().contains(BaseFolderMove::busyText(true)), qPrintable(m_fx->page->statusMessage()));
        now = listed();
        now.sort();
        QCOMPARE(now, all);
        QCOMPARE(listedElsewhere(), QStringList{onDisk});
    }

    // Another folder chosen while a move waits for a disk that is back meanwhile: that move is
    // finished first, then the new folder is asked for and every file goes there.
    void aChoiceWhileAMoveWaitsFinishesItFirstWhenItsDiskIsBack()
    {
        const std::unique_ptr<WaitingMove> w = moveWaitingOnDisk();
        QVERIFY(w);
        auto &[files, before, setting, place, disk] = *w;
        m_fx->open();
        QVERIFY(disk.putBack());

        QTemporaryDir other;
        QSignalSpy moved(m_fx->page, &BackupRestorePage::userFoldersMoved);
        m_fx->dialogs.folderAnswer = other.path();
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        // The earlier move's end, then the new one's.
        QVERIFY(folvarin::test::awaitSignal(moved, 2));
        QCOMPARE(moved.at(0).at(0).toInt(), int(files.size()));
        QCOMPARE(moved.at(1).at(0).toInt(), int(files.size()));
        QVERIFY(visibleDialog(QStringLiteral("backupGiveUpDialog")) == nullptr);
        QCOMPARE(storedFolder(), other.path());
        QVERIFY(!BaseFolderMove::pending());
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QCOMPARE(contentOf(other.path() + it.key().mid(m_fx->base.size())), it.value());
            QVERIFY(!QFileInfo::exists(disk.mountPoint() + it.key().mid(m_fx->base.size())));
        }
        QCOMPARE(listed(), before);
    }

    // The same waiting move pointed at the folder where the disk is now mounted: a folder that holds
    // none of the move's folders is refused with the reason, the disk's new place finishes the move,
    // also when the disk came back with another device number (the folder the move made is then
    // known by the mark in its journal).
    void aMoveWaitingForItsDiskIsPointedAtItsNewPlace_data()
    {
        QTest::addColumn<bool>("renumbered");
        QTest::newRow("the same device number") << false;
        QTest::newRow("another device number") << true;
    }
    void aMoveWaitingForItsDiskIsPointedAtItsNewPlace()
    {
        QFETCH(bool, renumbered);
        QString whyNot;
        const std::unique_ptr<WaitingMove> w =
            moveWaitingOnDisk(4, renumbered ? RemovableDisk::Kind::renumbered : RemovableDisk::Kind::bindMount, &whyNot);
        if (!w && !whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        QVERIFY(w);
        auto &[files, before, setting, place, disk] = *w;
        const QString newMount = place.filePath(QStringLiteral("disco-1"));
        QVERIFY(disk.putBackAt(newMount));
        struct stat there {};
        QCOMPARE(::stat(QFile::encodeName(newMount).constData(), &there), 0);
        QCOMPARE(quint64(there.st_dev) != recordedMadeDevice(), renumbered);
        m_fx->open(AppLang::en);
        QVERIFY(m_fx->page->findChild<QWidget *>(QStringLiteral("backupMoveWaiting"))->isVisible());
        QCOMPARE(m_fx->page->findChild<QPushButton *>(QStringLiteral("backupMoveRetarget"))->text(),
                 QStringLiteral("Point to where the folder is"));

        QTemporaryDir wrong;
        QVERIFY(retargetTo(wrong.path()));
        QVERIFY2(m_fx->page->statusMessage().startsWith(QStringLiteral("The move was not resumed in %1: it does not hold the folder %2/%3")
                                                             .arg(wrong.path(), QDir(wrong.path()).canonicalPath(), BackupPageFixture::email())),
                 qPrintable(m_fx->page->statusMessage()));
        QVERIFY(BaseFolderMove::pending());
        QCOMPARE(storedFolder(), setting);
        // The whole reason shown, once the page has laid the longer text out.
        QLabel *status = m_fx->page->findChild<QLabel *>(QStringLiteral("backupStatusText"));
        QTRY_VERIFY(status->height() >= status->heightForWidth(status->width()));
        if (!renumbered)
            grabToPng(m_fx->page, QStringLiteral("base_folder_move_wrong_place_en"));

        QVERIFY(retargetTo(newMount));
        QCOMPARE(storedFolder(), newMount);
        QVERIFY(!BaseFolderMove::pending());
        QVERIFY(!m_fx->page->findChild<QWidget *>(QStringLiteral("backupMoveWaiting"))->isVisible());
        QCOMPARE(currentToastText(m_fx->page), QStringLiteral("The interrupted folder move was finished. Attachments and "
                                                              "exports moved to the new folder: 6 files."));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QCOMPARE(contentOf(newMount + it.key().mid(m_fx->base.size())), it.value());
            QVERIFY(!QFileInfo::exists(it.key()));
        }
        QCOMPARE(listed(), before);
        QVERIFY(listedElsewhere().isEmpty());
    }

    // A move of 40 attachments stopped after its first file, its disk away, pointed at folders of the
    // same names that the move did not make (a second disk, one of another device with no journal
    // there, a sub-folder of the old base): refused with the reason and the folder it waits for,
    // nothing moved, the record as it was. The first disk back at another place finishes it there,
    // every file listed once.
    void aLookAlikeOfTheFolderTheMoveMadeIsRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("pt");
        QTest::newRow("a second disk") << QStringLiteral("second disk") << false;
        QTest::newRow("another device") << QStringLiteral("other device") << true;
        QTest::newRow("inside the old base") << QStringLiteral("old base") << true;
    }
    void aLookAlikeOfTheFolderTheMoveMadeIsRefused()
    {
        QFETCH(QString, where);
        QFETCH(bool, pt);
        const std::unique_ptr<WaitingMove> w = moveWaitingOnDisk(39);
        QVERIFY(w);
        auto &[files, before, setting, place, disk] = *w;
        std::optional<OtherDevice> device;
        if (where == QLatin1String("other device")) {
            device.emplace(place.filePath(QStringLiteral("disco-3")));
            if (!device->whyNot().isEmpty())
                QSKIP(qPrintable(device->whyNot()));
            // On another device the inode says nothing: only the mark of a journal there could vouch for it.
            const quint64 made = recordedMadeDevice();
            QVERIFY(made != 0);
            QVERIFY2(device->device() != made, qPrintable(QString::number(made)));
        }
        QCOMPARE(before.size(), 40);
        QStringList onFirstDisk;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (!QFileInfo::exists(it.key()))
                onFirstDisk << it.key();
        }
        QCOMPARE(onFirstDisk.size(), 1);

        RemovableDisk second{place.filePath(QStringLiteral("disco-2"))};
        QVERIFY(second.ok());
        const QString lookAlike = where == QLatin1String("second disk") ? second.at()
            : device                                                   ? device->path()
                                                                       : m_fx->base + QStringLiteral("/antiga");
        const QString user = BackupPageFixture::email();
        for (const char *folder : {"Anexos", "Exports"})
            QVERIFY(QDir().mkpath(QStringLiteral("%1/%2/%3").arg(lookAlike, user, QLatin1String(folder))));
        const QString record = Preferences::open()->value(BaseFolderMove::kRecordKey).toString();
        const QString journal = Preferences::open()->value(BaseFolderMove::kPendingKey).toString();

        m_fx->open(pt ? AppLang::pt : AppLang::en);
        QVERIFY(retargetTo(lookAlike));
        const QString refusal = pt ? QStringLiteral("Esta pasta não é a que a mudança criou: %1 tem pastas com os mesmos nomes")
                                   : QStringLiteral("This is not the folder the move made: %1 holds folders of the same names");
        const QString waits = pt ? QStringLiteral("a mudança continua à espera da pasta %1:")
                                 : QStringLiteral("the move still waits for the folder %1:");
        QVERIFY2(m_fx->page->statusMessage().startsWith(refusal.arg(lookAlike))
                     && m_fx->page->statusMessage().contains(waits.arg(disk.mountPoint())),
                 qPrintable(m_fx->page->statusMessage()));
        QLabel *status = m_fx->page->findChild<QLabel *>(QStringLiteral("backupStatusText"));
        QTRY_VERIFY(status->height() >= status->heightForWidth(status->width()));
        if (!device)
            grabToPng(m_fx->page, pt ? QStringLiteral("base_folder_move_look_alike_pt") : QStringLiteral("base_folder_move_look_alike_en"));
        // Nothing moved, nothing made there, the move still waits as recorded.
        QVERIFY(BaseFolderMove::pending());
        QCOMPARE(storedFolder(), setting);
        QCOMPARE(Preferences::open()->value(BaseFolderMove::kRecordKey).toString(), record);
        QCOMPARE(Preferences::open()->value(BaseFolderMove::kPendingKey).toString(), journal);
        QCOMPARE(moveLeftovers(lookAlike), QStringList());
        QDirIterator inLookAlike(lookAlike, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QVERIFY2(!inLookAlike.hasNext(), qPrintable(inLookAlike.hasNext() ? inLookAlike.next() : QString()));
        QVERIFY(m_fx->page->findChild<QWidget *>(QStringLiteral("backupMoveWaiting"))->isVisible());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(QFileInfo::exists(it.key()), !onFirstDisk.contains(it.key()));

        // The first disk back elsewhere: the move finishes there, the file already on it listed with the rest, once.
        const QString newMount = place.filePath(QStringLiteral("disco-1"));
        QVERIFY(disk.putBackAt(newMount));
        QVERIFY(retargetTo(newMount));
        QCOMPARE(storedFolder(), newMount);
        QVERIFY(!BaseFolderMove::pending());
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QCOMPARE(contentOf(newMount + it.key().mid(m_fx->base.size())), it.value());
            QVERIFY(!QFileInfo::exists(it.key()));
        }
        QStringList now = listed();
        QCOMPARE(now.size(), 40);
        now.removeDuplicates();
        QCOMPARE(now.size(), 40);
        now.sort();
        QStringList all = before;
        all.sort();
        QCOMPARE(now, all);
        QVERIFY(listedElsewhere().isEmpty());
        QDirIterator stillEmpty(lookAlike, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QVERIFY(!stillEmpty.hasNext());
    }

    // The disk away and folders of the same names made at its empty mount point, or on another disk
    // mounted there (another device, with no journal): the next start does not take them for the
    // folder the move made, and the move keeps waiting, its page saying so.
    void aLookAlikeWhereTheDiskWasKeepsTheMoveWaiting_data()
    {
        QTest::addColumn<bool>("otherDevice");
        QTest::newRow("at the empty mount point") << false;
        QTest::newRow("on another device mounted there") << true;
    }
    void aLookAlikeWhereTheDiskWasKeepsTheMoveWaiting()
    {
        QFETCH(bool, otherDevice);
        const std::unique_ptr<WaitingMove> w = moveWaitingOnDisk();
        QVERIFY(w);
        auto &[files, before, setting, place, disk] = *w;
        std::optional<OtherDevice> device;
        if (otherDevice) {
            if (!disk.realMount())
                QSKIP("no bind mount here: the disk is played by a folder renamed away, which leaves no mount point to mount another device on");
            device.emplace(disk.mountPoint());
            if (!device->whyNot().isEmpty())
                QSKIP(qPrintable(device->whyNot()));
            const quint64 made = recordedMadeDevice();
            QVERIFY(made != 0);
            QVERIFY2(device->device() != made, qPrintable(QString::number(made)));
        }
        for (const char *folder : {"Anexos", "Exports"})
            QVERIFY(QDir().mkpath(QStringLiteral("%1/%2/%3").arg(disk.mountPoint(), BackupPageFixture::email(), QLatin1String(folder))));
        const BaseFolderMove::Result r = BaseFolderMove::resumePending();
        QCOMPARE(int(r.status), int(BaseFolderMove::Status::waitingForFolder));
        QVERIFY(BaseFolderMove::pending());
        QCOMPARE(storedFolder(), setting);
        QDirIterator there(disk.mountPoint(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QVERIFY(!there.hasNext());
        m_fx->open();
        QVERIFY(m_fx->page->findChild<QWidget *>(QStringLiteral("backupMoveWaiting"))->isVisible());
        QVERIFY(!BaseFolderMove::waitingRefusal(true).isEmpty());
    }

    // The places moves given up left files in are read only as the program writes them: an entry
    // naming a folder outside the user's own, through a link, with "..", or a list far longer than the
    // program keeps, is neither listed nor deleted from; the user's own files are listed as before.
    // The places of another user of the same computer, in the same preferences, are never this user's.
    void onlyTheProgramsOwnLeftPlacesAreListed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("listedThere");
        QTest::newRow("the program's own") << QStringLiteral("own") << true;
        QTest::newRow("a folder outside the user's") << QStringLiteral("outside") << false;
        QTest::newRow("through a link") << QStringLiteral("link") << false;
        QTest::newRow("with ..") << QStringLiteral("dots") << false;
        QTest::newRow("ten thousand entries") << QStringLiteral("many") << false;
        QTest::newRow("the program's own beside another user's") << QStringLiteral("other user") << true;
    }
    void onlyTheProgramsOwnLeftPlacesAreListed()
    {
        QFETCH(QString, kind);
        QFETCH(bool, listedThere);
        writeAt(anexosDir() + QStringLiteral("/fatura_propria.pdf"), "propria");
        const QStringList own = listed();
        QCOMPARE(own, QStringList{QStringLiteral("fatura_propria.pdf")});

        // Another base that holds the same client-year's folder with a file in it.
        QTemporaryDir elsewhere;
        const QString tag = AttachmentPaths::userTag(currentUserFileContext(m_fx->services()));
        const QString rel = anexosDir().mid(AttachmentPaths::resolveUserAnexosRoot(currentUserFileContext(m_fx->services())).path.size());
        const QString real = elsewhere.filePath(QStringLiteral("disco/%1/Anexos").arg(tag));
        const QString stranger = real + rel + QStringLiteral("/fatura_alheia.pdf");
        writeAt(stranger, "alheia");
        QString entry = real;
        QString others;
        Json left = Json::array();
        if (kind == QLatin1String("outside")) {
            entry = elsewhere.filePath(QStringLiteral("disco/%1").arg(tag));
            writeAt(entry + rel + QStringLiteral("/fatura_alheia.pdf"), "alheia");
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("disco")), elsewhere.filePath(QStringLiteral("atalho"))));
            entry = elsewhere.filePath(QStringLiteral("atalho/%1/Anexos").arg(tag));
        } else if (kind == QLatin1String("dots")) {
            QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("outra"))));
            entry = elsewhere.filePath(QStringLiteral("outra/../disco/%1/Anexos").arg(tag));
        } else if (kind == QLatin1String("other user")) {
            // What another user's give-up left on the same disk, as the program wrote it, holding the same client-year.
            const QString otherTag = QStringLiteral("rui@example.com");
            const QString theirs = elsewhere.filePath(QStringLiteral("disco/%1/Anexos").arg(otherTag));
            others = theirs + rel + QStringLiteral("/fatura_do_rui.pdf");
            writeAt(others, "do rui");
            left.push_back(Json{{"anexos", toStd(theirs)}, {"user_tag", toStd(otherTag)}});
        }
        if (kind == QLatin1String("many")) {
            for (int i = 0; i < 9999; ++i)
                left.push_back(Json{{"anexos", toStd(elsewhere.filePath(QStringLiteral("d%1/%2/Anexos").arg(i).arg(tag)))},
                                    {"user_tag", toStd(tag)}});
        }
        left.push_back(Json{{"anexos", toStd(entry)}, {"user_tag", toStd(tag)}});
        Preferences::open()->setValue(BaseFolderMove::kLeftKey, fromStd(left.dump()));

        QStringList expected = own;
        if (listedThere)
            expected << QStringLiteral("fatura_alheia.pdf");
        expected.sort();
        QStringList now = listed();
        now.sort();
        QCOMPARE(now, expected);
        QCOMPARE(listedElsewhere(), listedThere ? QStringList{QFileInfo(stranger).absolutePath()} : QStringList());
        QVERIFY(QFileInfo::exists(stranger));
        QVERIFY(others.isEmpty() || QFileInfo::exists(others));
    }

private:
    struct WaitingMove
    {
        explicit WaitingMove(RemovableDisk::Kind kind) : disk(place.filePath(QStringLiteral("disco")), kind) {}
        QMap<QString, QByteArray> files;
        QStringList before;
        QString setting;
        QTemporaryDir place;
        RemovableDisk disk;
    };

    // `count` files (and two more) whose move to a disk stopped after its first file, then the disk
    // taken away and the start's resume left waiting for it; null if any of that failed (`whyNot`
    // says when the disk cannot be had here).
    std::unique_ptr<WaitingMove> moveWaitingOnDisk(int count = 4, RemovableDisk::Kind kind = RemovableDisk::Kind::bindMount,
                                                   QString *whyNot = nullptr)
    {
        auto w = std::make_unique<WaitingMove>(kind);
        if (!w->disk.ok()) {
            if (whyNot)
                *whyNot = w->disk.whyNot();
            return nullptr;
        }
        w->files = someFiles(count);
        w->before = listed();
        w->setting = storedFolder();
        const BaseFolderMove::Result stopped =
            moveStoppedAfterFirstFile(currentUserFileContext(m_fx->services()), w->disk.mountPoint());
        if (stopped.status != BaseFolderMove::Status::stopped || !w->disk.takeAway()
            || BaseFolderMove::resumePending().status != BaseFolderMove::Status::waitingForFolder)
            return nullptr;
        return w;
    }

    // The disk of the folder the move made, as the move's record has it.
    static quint64 recordedMadeDevice()
    {
        const Json record = Json::parse(toStd(Preferences::open()->value(BaseFolderMove::kRecordKey).toString()), nullptr, false);
        const Json *device = record.is_object() ? jsonMember(record, "made_device") : nullptr;
        return device && device->is_string() ? fromStd(device->get<std::string>()).toULongLong() : 0;
    }

    static ConfirmDialog *giveUpQuestion()
    {
        if (!QTest::qWaitFor([] { return visibleDialog(QStringLiteral("backupGiveUpDialog")) != nullptr; }, kWorkWaitMs))
            return nullptr;
        return qobject_cast<ConfirmDialog *>(visibleDialog(QStringLiteral("backupGiveUpDialog")));
    }

    // The page's "point to where the folder is" answered with `folder`; true once that has ended.
    bool retargetTo(const QString &folder)
    {
        QSignalSpy ended(m_fx->page, &BackupRestorePage::userFoldersMoved);
        m_fx->dialogs.folderAnswer = folder;
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupMoveRetarget"))->click();
        return folvarin::test::awaitSignal(ended);
    }

    // The folders the attachments page lists files from other than the client-year's own (the page
    // grabbed as `shot` if named).
    QStringList listedElsewhere(const QString &shot = QString())
    {
        const std::optional<std::vector<_AttachmentFile>> files = pageFiles(shot);
        if (!files)
            return {QStringLiteral("<still loading>")};
        QStringList out;
        for (const auto &f : *files) {
            if (!f.elsewhere.isEmpty())
                out << f.elsewhere;
        }
        out.removeDuplicates();
        return out;
    }

    // An import that takes the backup's folder `backupFolder`; true once it has been refused.
    bool importPickingRefused(const QString &backupFolder)
    {
        BackupRestorePage *page = m_fx->page;
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_%1.folvarin.json").arg(++m_round),
                                             backupWithFolder(backupFolder));
        const int reloads = m_fx->reloads;
        QSignalSpy finished(page, &BackupRestorePage::importFinished);
        page->_importBackupFromPath(path);
        if (!BackupPageFixture::answerImport(true, true, nullptr, nullptr, true))
            return false;
        if (!(folvarin::test::awaitSignal(finished)))
            return false;
        // Nothing of it was restored: no rows stored, so no reload of the list.
        return page->statusMessage().startsWith(QStringLiteral("Falhou a importação: ")) && m_fx->reloads == reloads;
    }
};

FOLVARIN_QTEST_MAIN(tst_base_folder_change, TestBaseFolderChange)

} // namespace tst_base_folder_change
#include "tst_base_folder_change.moc"
