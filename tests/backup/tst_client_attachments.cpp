/*
 * Runs the attachment code against real files in temporary directories, first through the static
 * functions of ClientAttachments, then through a ClientAttachmentsPage driven by its buttons, menu
 * actions and dialogs. The page finds its folder by way of the backup_folder preference, while
 * opening, printing, revealing and copying land in one FakeFileActions that records them and can
 * be told to fail. The page tests share that fake and one home directory, which init() puts back
 * in order before each of them. Listing and deleting end later on the event loop, so the tests
 * wait for the page to settle before they read its files or labels.
 */
#include "backup/client_attachments.h"
#include "backup/client_attachments_page.h"
#include "fake_file_actions.h"
#include "platform/preferences.h"
#include "platform/ui/confirm_dialog.h"
#include "platform/ui/toast.h"
#include "screenshot.h"
#include "folder_move_files.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace tst_client_attachments {

using namespace folvarin;
using folvarin::test::FakeFileActions;

namespace {

// Makes the parent folders too, so a test can name a nested path at once. A failed check in here
// returns from this helper only: the test is marked failed but runs on.
void writeFile(const QString &path, qint64 size, qint64 mtimeSecs)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    // Closed before the time is set: bytes still in the buffer would be written afterwards and
    // move the modification time to now, which would upset the newest-first order.
    f.close();
    struct utimbuf times {time_t(mtimeSecs), time_t(mtimeSecs)};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

// Needs no page, services or preferences: each test hands its own paths to the static functions.
class TestAttachmentListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on the edges where the unit changes: 1023 is still bytes, 1024 is already KB.
    // Units step by 1024, so 1536 / 1024 gives 1.5. KB and MB carry one decimal, GB two.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB");
        QTest::newRow("1 MiB") << qint64(1048576) << QStringLiteral("1.0 MB");
        QTest::newRow("1 GiB") << qint64(1073741824) << QStringLiteral("1.00 GB");
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ClientAttachments::_fmtSize(bytes), text);
    }

    // Upper-case extensions must match as well, and a file named just "pdf" has no extension, so
    // it gets the generic icon although its name ends in those letters.
    void icons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("icon");
        QTest::newRow("pdf") << QStringLiteral("Relatório.PDF") << int(AttachmentIcon::pdf);
        QTest::newRow("csv") << QStringLiteral("a.csv") << int(AttachmentIcon::table);
        QTest::newRow("xls") << QStringLiteral("a.xls") << int(AttachmentIcon::table);
        QTest::newRow("JPEG") << QStringLiteral("foto.JPEG") << int(AttachmentIcon::image);
        QTest::newRow("webp") << QStringLiteral("x.webp") << int(AttachmentIcon::image);
        QTest::newRow("md") << QStringLiteral("notas.md") << int(AttachmentIcon::text);
        QTest::newRow("other") << QStringLiteral("arquivo.zip") << int(AttachmentIcon::generic);
        QTest::newRow("no extension") << QStringLiteral("pdf") << int(AttachmentIcon::generic);
    }
    void icons()
    {
        QFETCH(QString, name);
        QFETCH(int, icon);
        QCOMPARE(int(ClientAttachments::_iconFor(name)), icon);
    }

    // A backslash path is split even where the system's own separator is a slash. A file outside
    // the given root has no relative path, so its bare name is the fallback. Dates put the day
    // first and pad with zeros: 7 March, 9:05 becomes 07/03/2025 09:05.
    void paths()
    {
        QCOMPARE(ClientAttachments::_fileNameFromPath(QStringLiteral("C:\\a\\b\\c.pdf")), QStringLiteral("c.pdf"));
        QCOMPARE(ClientAttachments::_relFrom(QStringLiteral("/r/2025"), QStringLiteral("/r/2025/ENI_vs_LDA/x.pdf")),
                 QStringLiteral("ENI_vs_LDA/x.pdf"));
        QCOMPARE(ClientAttachments::_relFrom(QStringLiteral("/r/2025"), QStringLiteral("/other/x.pdf")),
                 QStringLiteral("x.pdf"));
        QCOMPARE(ClientAttachments::fmtDate(QDateTime(QDate(2025, 3, 7), QTime(9, 5))),
                 QStringLiteral("07/03/2025 09:05"));
    }

    // The entries that must stay out are given the newest times, +900 for the lock file and +999
    // for the link's target, so one let in by mistake would come ahead of the three expected at
    // +300, +100 and +0.
    void listsNestedFilesNewestFirstWithoutFoldersLinksOrLockFiles()
    {
        QTemporaryDir tmp;
        const QString root = tmp.filePath(QStringLiteral("2025"));
        writeFile(root + QStringLiteral("/old.txt"), 10, 1700000000);
        writeFile(root + QStringLiteral("/ENI_vs_LDA/relatorio.pdf"), 2048, 1700000300);
        writeFile(root + QStringLiteral("/a/b/deep.csv"), 5, 1700000100);
        writeFile(root + QStringLiteral("/~$lock.docx"), 1, 1700000900);
        writeFile(tmp.filePath(QStringLiteral("outside.pdf")), 1, 1700000999);
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("outside.pdf")), root + QStringLiteral("/link.pdf")));
        // This link points at the parent of the root, so a walk that followed it would come back
        // into the root and also find outside.pdf.
        QVERIFY(QFile::link(tmp.path(), root + QStringLiteral("/looplink")));

        const ClientAttachments::Listing l = ClientAttachments::list(root);
        QVERIFY(l.ok);
        QStringList rel;
        for (const _AttachmentFile &f : l.files)
            rel << f.relPath;
        QCOMPARE(rel, (QStringList{QStringLiteral("ENI_vs_LDA/relatorio.pdf"), QStringLiteral("a/b/deep.csv"),
                                   QStringLiteral("old.txt")}));
        QCOMPARE(l.files[0].name, QStringLiteral("relatorio.pdf"));
        QCOMPARE(l.files[0].size, qint64(2048));
        QCOMPARE(l.files[0].modified.toSecsSinceEpoch(), qint64(1700000300));
    }

    // A folder that does not exist yet counts as an empty listing, not as a failure; ok is false
    // only for a folder that could not be read, as in the next test.
    void missingOrEmptyFolderListsNothing()
    {
        QTemporaryDir tmp;
        QVERIFY(ClientAttachments::list(tmp.filePath(QStringLiteral("none"))).ok);
        QVERIFY(ClientAttachments::list(tmp.filePath(QStringLiteral("none"))).files.empty());
        QVERIFY(ClientAttachments::list(tmp.path()).ok);
    }

    // One closed sub-folder fails the whole listing, so a list that is short of files is not taken
    // for a complete one.
    void unreadableSubFolderFailsTheListing()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        QTemporaryDir tmp;
        writeFile(tmp.filePath(QStringLiteral("closed/x.pdf")), 1, 1700000000);
        QFile::setPermissions(tmp.filePath(QStringLiteral("closed")), QFileDevice::WriteOwner);
        const ClientAttachments::Listing l = ClientAttachments::list(tmp.path());
        // Given back before the checks, since a failed check returns at once and the temporary
        // directory could then not be cleared away.
        QFile::setPermissions(tmp.filePath(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!l.ok);
        QVERIFY(!l.error.isEmpty());
    }

    // Covers three ways a path under the root can lead to something that must not be deleted: a
    // link to a file elsewhere, a climb through "..", and a folder. Each is answered with outside
    // and removes nothing.
    void deletesOnlyRegularFilesInsideTheFolder()
    {
        QTemporaryDir tmp;
        const QString root = tmp.filePath(QStringLiteral("2025"));
        writeFile(root + QStringLiteral("/sub/in.pdf"), 1, 1700000000);
        writeFile(tmp.filePath(QStringLiteral("precious.pdf")), 1, 1700000000);
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("precious.pdf")), root + QStringLiteral("/swapped.pdf")));

        using O = ClientAttachments::DeleteOutcome;
        QCOMPARE(ClientAttachments::remove(root, root + QStringLiteral("/swapped.pdf")), O::outside);
        // As text this path does begin with the root, so comparing prefixes would let it through;
        // it has to be resolved first.
        QCOMPARE(ClientAttachments::remove(root, root + QStringLiteral("/../precious.pdf")), O::outside);
        QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("precious.pdf"))));
        QCOMPARE(ClientAttachments::remove(root, root + QStringLiteral("/sub")), O::outside);
        QCOMPARE(ClientAttachments::remove(root, root + QStringLiteral("/sub/in.pdf")), O::deleted);
        QVERIFY(!QFile::exists(root + QStringLiteral("/sub/in.pdf")));
        // The same call a second time: a file already gone is told apart from one that is refused.
        QCOMPARE(ClientAttachments::remove(root, root + QStringLiteral("/sub/in.pdf")), O::missing);
    }
};

// Each test builds its own page over the shared m_services, after putting the files it needs into
// folder().
class TestClientAttachmentsPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Comes before Preferences is first opened, so that paths taken from QStandardPaths lead
        // to the test locations and not to the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid());
        Preferences::open()->setValue(QStringLiteral("backup_folder"), m_home.path());
        m_services.files = &m_files;
    }
    // The preference is stored outside this object, and would go on naming a temporary directory
    // that is deleted with m_home.
    void cleanupTestCase() { Preferences::open()->remove(QStringLiteral("backup_folder")); }
    // QtTest calls this before each test. The failure switches are turned off because a test that
    // sets them leaves them on, and the folder is removed so that files of an earlier test do not
    // enter the counts.
    void init()
    {
        m_files.clear();
        m_files.failAll = false;
        m_files.failPrinting = false;
        QDir(folder()).removeRecursively();
    }

    void emptyFolderShowsTheFolderRowAndTheEmptyText()
    {
        ClientAttachmentsPage page(m_services, QStringLiteral("c1"), QStringLiteral("Padaria Central"), 2025,
                                   QStringLiteral("pt"));
        page.resize(900, 600);
        page.show();
        // Right after show() the listing is still under way; the waiting check below runs the
        // event loop that lets it finish.
        QVERIFY(page.loading());
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(),
                 QStringLiteral("Anexos — Padaria Central • 2025"));
        QVERIFY(page.dir().has_value());
        // Compared in canonical form, because the temporary directory may itself be reached
        // through a link and so have two spellings.
        QCOMPARE(QDir(*page.dir()).canonicalPath(), QDir(folder()).canonicalPath());
        QTRY_VERIFY(page.findChild<QLabel *>(QStringLiteral("attachmentsEmpty")));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("attachmentsEmpty"))->text().startsWith(
            QStringLiteral("Ainda não há anexos para este cliente/ano.")));
        QTRY_VERIFY(page.findChild<QLabel *>(QStringLiteral("attachmentsFolder")));
        page.findChild<QPushButton *>(QStringLiteral("attachmentsCopy"))->click();
        QCOMPARE(m_files.clipboard, *page.dir());
        QCOMPARE(currentToastText(&page), QStringLiteral("Caminho copiado."));
    }

    // One file lies in a sub-folder and one directly in the year's folder, since only the first
    // has its relative path added to the subtitle.
    void listShowsSubFolderAfterTheSizeAndActionsReportFailures()
    {
        writeFile(folder() + QStringLiteral("/ENI_vs_LDA/Comparacao.pdf"), 1536, 1700000300);
        writeFile(folder() + QStringLiteral("/nota.txt"), 10, 1700000000);
        ClientAttachmentsPage page(m_services, QStringLiteral("c1"), QStringLiteral("Padaria Central"), 2025,
                                   QStringLiteral("en"));
        page.resize(900, 600);
        page.show();
        QTRY_VERIFY(!page.loading());
        QTRY_COMPARE(page.findChildren<QLabel *>(QStringLiteral("attachmentSubtitle")).size(), 2);
        const auto subs = page.findChildren<QLabel *>(QStringLiteral("attachmentSubtitle"));
        QStringList texts;
        for (QLabel *l : subs)
            texts << l->text();
        // The expected date goes through fmtDate from the same seconds, so the check holds in any
        // time zone. The size follows from 1536 bytes, shown as 1.5 KB.
        QVERIFY(texts.contains(ClientAttachments::fmtDate(QDateTime::fromSecsSinceEpoch(1700000300))
                               + QStringLiteral(" • 1.5 KB • ENI_vs_LDA/Comparacao.pdf")));
        QVERIFY(texts.contains(ClientAttachments::fmtDate(QDateTime::fromSecsSinceEpoch(1700000000))
                               + QStringLiteral(" • 10 B")));
        test::grabToPng(&page, QStringLiteral("attachments_list_en"));

        // The list is newest first, so entry 0 is the PDF at 1700000300 and not the note at
        // 1700000000.
        const QString pdf = page.files()[0].file;
        // Printing that fails opens the file; when that fails too the user is told.
        m_files.failPrinting = true;
        page._tryPrintFile(pdf);
        QTRY_COMPARE(m_files.targets(QStringLiteral("open")), QStringList{pdf});
        // Forgets the open just recorded; from here the fallback fails too, which leaves the
        // message as the only sign of what happened.
        m_files.clear();
        m_files.failAll = true;
        page._tryPrintFile(pdf);
        QTRY_COMPARE(currentToastText(&page), QStringLiteral("Could not open file."));
        page._openFolderSelect(pdf);
        QTRY_COMPARE(currentToastText(&page), QStringLiteral("Could not show file in folder."));

        // A file gone after the listing: the not-found messages, the list stays.
        QFile::remove(pdf);
        // Checked without waiting: a missing file is noticed before the call returns. Deleting it
        // gives a message of its own, and neither call lists the folder again, so both entries
        // remain.
        page._openFile(pdf);
        QCOMPARE(currentToastText(&page), QStringLiteral("File not found."));
        page._deleteFile(pdf);
        QCOMPARE(currentToastText(&page), QStringLiteral("File no longer exists."));
        QCOMPARE(page.files().size(), size_t(2));
    }

    void deleteAsksAndCancelKeepsTheFile()
    {
        writeFile(folder() + QStringLiteral("/a.pdf"), 3, 1700000000);
        ClientAttachmentsPage page(m_services, QStringLiteral("c1"), QStringLiteral("Padaria Central"), 2025,
                                   QStringLiteral("pt"));
        page.show();
        QTRY_VERIFY(!page.loading());
        const QString file = page.files().at(0).file;

        page._deleteFile(file);
        auto *dialog = page.findChild<ConfirmDialog *>(QStringLiteral("attachmentDeleteDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Apagar anexo?"));
        dialog->noButton()->click();
        // Lets the event loop run for a moment, so a deletion started in spite of the No button
        // could show itself before the file is looked for.
        QTest::qWait(20);
        QVERIFY(QFile::exists(file));
        QCOMPARE(page.files().size(), size_t(1));

        page._deleteFile(file);
        // Looked up again, as each request asks anew and the pointer from the cancelled one is not
        // relied on.
        dialog = page.findChild<ConfirmDialog *>(QStringLiteral("attachmentDeleteDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->yesButton()->click();
        QTRY_VERIFY(!QFile::exists(file));
        QCOMPARE(currentToastText(&page), QStringLiteral("Anexo apagado."));
        // After a deletion the page lists the folder again, so the wait is for that second listing
        // to end with nothing in it.
        QTRY_VERIFY(!page.loading() && page.files().empty());
    }

    // The path held by the page stays the same while what lies there changes. The question is
    // still asked, and the refusal comes only after Yes, when the link is found to lead to a file
    // outside the folder.
    void deleteRefusesALinkSwappedInAfterTheListing()
    {
        writeFile(folder() + QStringLiteral("/a.pdf"), 3, 1700000000);
        const QString precious = m_home.filePath(QStringLiteral("precious.txt"));
        writeFile(precious, 3, 1700000000);
        ClientAttachmentsPage page(m_services, QStringLiteral("c1"), QStringLiteral("Padaria Central"), 2025,
                                   QStringLiteral("en"));
        page.show();
        QTRY_VERIFY(!page.loading());
        const QString file = page.files().at(0).file;
        QFile::remove(file);
        QVERIFY(QFile::link(precious, file));
        page._deleteFile(file);
        auto *dialog = page.findChild<ConfirmDialog *>(QStringLiteral("attachmentDeleteDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->yesButton()->click();
        QTRY_VERIFY(currentToastText(&page).startsWith(QStringLiteral("Could not delete")));
        QVERIFY(QFile::exists(precious));
    }

    // A file whose name is not UTF-8 (as unpacked from an old Windows archive), made by its bytes:
    // listed under its bytes' best reading, opened, printed and revealed by those bytes, and deleted
    // through the page's own menu.
    void aNameThatIsNotUtf8IsReachedAndDeletedThroughThePage()
    {
        // The paths are put together as bytes from here on, because a QString turned back into a
        // file name would not give these bytes again.
        const QByteArray dir = QFile::encodeName(folder());
        QVERIFY(QDir().mkpath(folder()));
        const QByteArray receipt = dir + "/recibo_\xe7\xe3o.pdf";
        const QByteArray invoice = dir + "/fatura\xff\x81.pdf";
        // Set up before the files are made, so it also runs when a check below returns early. The
        // removal goes by bytes, as these names cannot be reached through their QString form.
        auto tidy = qScopeGuard([&] { test::removeTreeByBytes(dir); });
        for (const QByteArray &path : {receipt, invoice}) {
            QFile f;
            // O_EXCL makes the call fail if the name is already there. QFile then takes over the
            // descriptor and closes it at the end of each round.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0 && f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            // The 9 is the length of the text before the path, its final space included.
            QCOMPARE(f.write("%PDF-1.4 " + path), qint64(9 + path.size()));
        }
        ClientAttachmentsPage page(m_services, QStringLiteral("c1"), QStringLiteral("Padaria Central"), 2025,
                                   QStringLiteral("pt"));
        page.resize(900, 600);
        page.show();
        QTRY_VERIFY(!page.loading());
        QTRY_COMPARE(page.findChildren<QFrame *>(QStringLiteral("attachmentEntry")).size(), 2);
        QStringList shown;
        for (QLabel *name : page.findChildren<QLabel *>(QStringLiteral("attachmentName")))
            shown << name->text();
        // Both files are made within moments of each other, so their newest-first order is not
        // fixed; sorting makes the comparison steady.
        shown.sort();
        // The bytes e7 and e3 read as ç and ã, and ff as ÿ; 81 has no character of its own and
        // shows as the replacement character.
        QCOMPARE(shown, (QStringList{QStringLiteral("fatura\u00ff\ufffd.pdf"), QStringLiteral("recibo_ção.pdf")}));
        test::grabToPng(&page, QStringLiteral("attachments_names_not_utf8"));

        QFrame *row = nullptr;
        for (QFrame *r : page.findChildren<QFrame *>(QStringLiteral("attachmentEntry"))) {
            if (r->findChild<QLabel *>(QStringLiteral("attachmentName"))->text() == QStringLiteral("recibo_ção.pdf"))
                row = r;
        }
        QVERIFY(row);
        auto *menu = row->findChild<QMenu *>(QStringLiteral("attachmentActions"));
        QVERIFY(menu);
        // Finds an entry by the action number it carries, not by its text, which changes with the
        // language. Separators are passed over because one without data would read as 0 and could
        // match an action of that value.
        auto action = [menu](_AttachmentAction which) -> QAction * {
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator() && a->data().toInt() == int(which))
                    return a;
            }
            return nullptr;
        };
        action(_AttachmentAction::open)->trigger();
        action(_AttachmentAction::print)->trigger();
        action(_AttachmentAction::showInFolder)->trigger();
        // Each list must hold exactly one entry. A print that failed would fall back to opening
        // and leave a second entry under "open".
        QCOMPARE(m_files.nativeTargets(QStringLiteral("open")), QList<QByteArray>{receipt});
        QCOMPARE(m_files.nativeTargets(QStringLiteral("print")), QList<QByteArray>{receipt});
        QCOMPARE(m_files.nativeTargets(QStringLiteral("reveal")), QList<QByteArray>{receipt});
        QVERIFY(currentToastText(&page).isEmpty());

        action(_AttachmentAction::delete_)->trigger();
        auto *dialog = page.findChild<ConfirmDialog *>(QStringLiteral("attachmentDeleteDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        dialog->yesButton()->click();
        QTRY_COMPARE(currentToastText(&page), QStringLiteral("Anexo apagado."));
        // lstat takes the name as bytes, so it can tell that exactly the chosen file went and its
        // neighbour stayed.
        struct stat st {};
        QCOMPARE(::lstat(receipt.constData(), &st), -1);
        QCOMPARE(::lstat(invoice.constData(), &st), 0);
        QTRY_VERIFY(!page.loading() && page.files().size() == 1);
        QCOMPARE(page.files().at(0).nativeFile, invoice);
    }

    // No other test uses this client and year, so the folder is not there beforehand. The page is
    // not even shown: the action has to make the folder itself before it hands it over to be
    // opened.
    void openFolderCreatesAndOpensIt()
    {
        ClientAttachmentsPage page(m_services, QStringLiteral("c9"), QStringLiteral("Nova"), 2026,
                                   QStringLiteral("pt"));
        page._openFolderAction();
        QCOMPARE(m_files.count(QStringLiteral("open")), 1);
        QVERIFY(QFileInfo(m_files.targets(QStringLiteral("open")).at(0)).isDir());
    }

private:
    // Spells out where the page for c1 and 2025 looks below backup_folder: the space in the
    // client's name becomes an underscore, the id follows, then the year. If that layout changes,
    // this must change with it, or the tests write files the page does not see.
    QString folder() const { return m_home.path() + QStringLiteral("/unknown_user/Anexos/Padaria_Central_c1/2025"); }

    // These outlive each page, which is local to its test; m_services keeps a pointer to m_files,
    // so the fake must stay in place as long as pages use it.
    QTemporaryDir m_home;
    FakeFileActions m_files;
    Services m_services;
};

// Both test classes run in one process under a single QApplication, which the widgets of the
// second need. Each object has a scope of its own, so the first is gone before the second is made.
FOLVARIN_TEST_MAIN(tst_client_attachments)
{
    QApplication app(argc, argv);
    // qExec returns 0 when all went well. The results are joined with |=, so a clean second run
    // cannot hide failures of the first: 2 and then 0 still gives 2.
    int status = 0;
    {
        TestAttachmentListing t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestClientAttachmentsPage t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_client_attachments
#include "tst_client_attachments.moc"
