#include "backup/client_attachments_page.h"
#include "backup_page_fixture.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "screenshot.h"
#include "test_main.h"

#include <QtTest>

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
// the attachments page lists them before and after and each lies in one place.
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
        if (!QTest::qWaitFor([&] { return !page.loading(); }))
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

    bool importPicking(const QString &backupFolder, bool useBackupFolder)
    {
        BackupRestorePage *page = m_fx->page;
        const QString path = m_fx->writeFile(QStringLiteral("folvarin_backup_%1.folvarin.json").arg(++m_round),
                                             backupWithFolder(backupFolder));
        QSignalSpy finished(page, &BackupRestorePage::importFinished);
        QSignalSpy moved(page, &BackupRestorePage::userFoldersMoved);
        page->_importBackupFromPath(path);
        if (QTest::qWaitFor([] { return visibleDialog(QStringLiteral("backupImportDialog")) != nullptr; }, 20000))
            grabToPng(visibleDialog(QStringLiteral("backupImportDialog")), QStringLiteral("backup_import_both_folders"));
        if (!BackupPageFixture::answerImport(true, true, nullptr, nullptr, useBackupFolder))
            return false;
        if (!(finished.count() || finished.wait(20000)))
            return false;
        return !useBackupFolder || moved.count() || moved.wait(20000);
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
        QVERIFY(moved.count() || moved.wait(20000));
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
    }
};

FOLVARIN_QTEST_MAIN(tst_base_folder_change, TestBaseFolderChange)

} // namespace tst_base_folder_change
#include "tst_base_folder_change.moc"
