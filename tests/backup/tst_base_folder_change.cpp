#include "backup/base_folder_move.h"
#include "backup/client_attachments_page.h"
#include "await_signal.h"
#include "backup_page_fixture.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "screenshot.h"
#include "test_main.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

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

    // What the attachments page of the client-year lists, opened afresh.
    QStringList listed()
    {
        ClientAttachmentsPage page(m_fx->services(), QStringLiteral("c1"), QStringLiteral("Padaria Alfa Lda"), 2026,
                                   QStringLiteral("pt"));
        page.show();
        if (!QTest::qWaitFor([&] { return !page.loading(); }, folvarin::test::kWorkWaitMs))
            return {QStringLiteral("<still loading>")};
        QStringList names;
        for (const auto &f : page.files())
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

    void choosingAFolderMovesAttachmentsAndExports()
    {
        const QString before = anexosDir();
        const QString exportsBefore = _resolveExportDir(currentUserFileContext(m_fx->services())).path;
        writeAt(before + QStringLiteral("/fatura.pdf"), "fatura");
        writeAt(before + QStringLiteral("/recibo.pdf"), "recibo antigo");
        writeAt(exportsBefore + QStringLiteral("/planeador.csv"), "a;b");

        // The new folder already holds a receipt of that name: it stays put, and so does the old one.
        QTemporaryDir chosen;
        UserFileContext there = currentUserFileContext(m_fx->services());
        there.backupFolderSetting = chosen.path();
        const QString clash = AttachmentPaths::resolveClientAnoDir(there, 2026, QStringLiteral("c1"),
                                                                   QStringLiteral("Padaria Alfa Lda")).path;
        writeAt(clash + QStringLiteral("/recibo.pdf"), "recibo novo");

        QSignalSpy moved(m_fx->page, &BackupRestorePage::userFoldersMoved);
        m_fx->dialogs.folderAnswer = chosen.path();
        m_fx->page->findChild<QPushButton *>(QStringLiteral("backupChooseFolder"))->click();
        QVERIFY(folvarin::test::awaitSignal(moved));
        QCOMPARE(moved.at(0).at(0).toInt(), 2);
        QCOMPARE(moved.at(0).at(1).toInt(), 1);

        const QString after = anexosDir();
        QCOMPARE(after, clash);
        QStringList names = listed();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("fatura.pdf"), QStringLiteral("recibo.pdf")}));
        QVERIFY(!QFileInfo::exists(before + QStringLiteral("/fatura.pdf")));
        QVERIFY(QFileInfo::exists(before + QStringLiteral("/recibo.pdf")));
        QVERIFY(QFileInfo::exists(_resolveExportDir(there).path + QStringLiteral("/planeador.csv")));
        QVERIFY(!QFileInfo::exists(exportsBefore + QStringLiteral("/planeador.csv")));
        // The page names what stayed behind, so the user finds it.
        QVERIFY2(m_fx->page->statusMessage().contains(QDir::toNativeSeparators(QDir(before).canonicalPath() + QStringLiteral("/recibo.pdf"))),
                 qPrintable(m_fx->page->statusMessage()));
        QVERIFY2(m_fx->page->statusMessage().contains(QStringLiteral(" — a nova pasta já tem um ficheiro com este nome")),
                 qPrintable(m_fx->page->statusMessage()));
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

private:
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
