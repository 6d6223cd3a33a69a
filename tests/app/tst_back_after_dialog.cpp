/*
 * Drives the real shell and its pages to check that Escape or Alt+Left leads back to the hub after
 * a dialog is dismissed, a month is chosen or the focus is moved. Each test, and each data row,
 * gets a fresh fixture from init(), opens a page by tool number, and where the page loads its data
 * waits until it accepts edits. Most tests then finish in leavesByKey, which checks the focus,
 * sends the key and waits for the hub to top the section stack. Windows and focus settle through
 * the event loop, so such states are mostly polled for rather than read once.
 */
#include "app/lang_pill.h"
#include "backup/client_attachments_page.h"
#include "model/export/attachment_paths.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/user_file_context.h"
#include "hub_shell_fixture.h"
#include "test_main.h"
#include "wallet/carteira_digital_page.h"
#include "wallet/carteira_symbol_picker.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_back_after_dialog {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Searches all descendants of the page and skips hidden dialogs, since a closed one can remain a
// child for a while. The tests use it both to find a dialog and, by its null result, to see that
// none is left.
QDialog *shownDialog(QWidget *page)
{
    for (QDialog *d : page->findChildren<QDialog *>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// The dialog up and holding the keyboard, as it is by the time a user answers it.
QDialog *activeDialog(QWidget *page)
{
    QDialog *d = nullptr;
    // The lambda assigns d at each poll, so it holds the dialog once the wait succeeds. A timeout
    // in either wait returns null, which callers check before they use the result.
    if (!QTest::qWaitFor([&] { return (d = shownDialog(page)) != nullptr; }, folvarin::test::kWorkWaitMs))
        return nullptr;
    // windowHandle() is null until the native window exists, and focusWindow() is null when no
    // window has the focus. Without the first test two nulls would compare equal and end the wait
    // too early.
    if (!QTest::qWaitFor([d] { return d->windowHandle() && QGuiApplication::focusWindow() == d->windowHandle(); }, folvarin::test::kWorkWaitMs))
        return nullptr;
    return d;
}

} // namespace

// A dialog of a page, cancelled, hands the window and the keyboard back to the page: Escape and
// Alt+Left then leave it as its back arrow does, wherever in the window the focus sits.
class TestBackAfterDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the fixture directories under the one temporary directory: "1", "2" and so on, so no
    // round starts on files left by another.
    int m_round = 0;
    std::unique_ptr<HubShellFixture> m_f;
    // Borrowed from the fixture, like m_hub; both dangle after cleanup() until the next init()
    // sets them again.
    AppShell *m_shell = nullptr;
    ClienteHubPage *m_hub = nullptr;

    QWidget *openTool(int number) { return m_f->openTool(number); }

    // The page has the window and the keyboard, and the key leaves it for the hub.
    void leavesByKey(QWidget *page, const QKeySequence &key)
    {
        // A failed check returns from this helper only, not from the calling test, which is why
        // the tests call it as their last step.
        QTRY_VERIFY(m_shell->window()->isActiveWindow());
        QTRY_VERIFY(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()));
        QTest::keySequence(m_shell->window(), key);
        QTRY_COMPARE(m_shell->sectionStack()->top(), static_cast<QWidget *>(m_hub));
    }

private Q_SLOTS:
    // Makes QStandardPaths use separate test locations, and runs before the first fixture is
    // created.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_f = std::make_unique<HubShellFixture>(m_dir.filePath(QString::number(++m_round)));
        QVERIFY(m_f->ok());
        m_shell = m_f->shell.get();
        m_hub = m_f->hub;
    }

    void cleanup() { m_f.reset(); }

    void budgetDialogCancelled_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("alt+left") << QKeySequence(Qt::ALT | Qt::Key_Left);
    }
    void budgetDialogCancelled()
    {
        QFETCH(QKeySequence, key);
        auto *page = qobject_cast<PressupostosPage *>(openTool(2));
        QVERIFY(page);
        // sync() may still be null just after the page opens, so it is tested before
        // acceptsEdits() is asked.
        QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        QPushButton *fab = page->findChild<QPushButton *>(QStringLiteral("addFab"));
        QTest::mouseClick(fab, Qt::LeftButton);
        QDialog *dialog = activeDialog(page);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(page));
        // The button that opened it has the focus again.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(fab));
        leavesByKey(page, key);
    }

    void budgetDialogEscaped()
    {
        auto *page = qobject_cast<PressupostosPage *>(openTool(2));
        QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addFab")), Qt::LeftButton);
        QDialog *dialog = activeDialog(page);
        QVERIFY(dialog);
        // Escape closes the dialog, not the page under it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!shownDialog(page));
        // The first Escape must be used up by the dialog; the second, sent by leavesByKey, is the
        // one that leaves the page.
        QCOMPARE(m_shell->sectionStack()->top(), static_cast<QWidget *>(page));
        leavesByKey(page, QKeySequence(Qt::Key_Escape));
    }

    void monthChipKeepsTheFocusInThePage()
    {
        auto *page = qobject_cast<PressupostosPage *>(openTool(2));
        QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        // Takes the following month, wrapping at the year's end: 5 gives 6 and 12 gives 1. The
        // result differs from the current month, so the click is a real change.
        const int mes = page->selectedMonth() % 12 + 1;
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("monthChip_%1").arg(mes)), Qt::LeftButton);
        QCOMPARE(page->selectedMonth(), mes);
        // The new chip of that month, not the top bar's language button.
        QTRY_VERIFY(QApplication::focusWidget());
        // Compared by object name rather than by pointer, because the chip that was clicked may
        // have been replaced.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("monthChip_%1").arg(mes));
        QVERIFY(!qobject_cast<_LangPill *>(QApplication::focusWidget()));
        leavesByKey(page, QKeySequence(Qt::Key_Escape));
    }

    void wayBackWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("language button") << QStringLiteral("langPill");
        QTest::newRow("month list") << QStringLiteral("monthCombo");
        QTest::newRow("rail") << QStringLiteral("railButton_2");
        // The empty name selects the branch that clears the focus instead of looking up a widget.
        QTest::newRow("nowhere") << QString();
    }
    void wayBackWhereverTheFocusIs()
    {
        QFETCH(QString, where);
        auto *page = qobject_cast<PressupostosPage *>(openTool(2));
        QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        if (where.isEmpty()) {
            if (QWidget *f = QApplication::focusWidget())
                f->clearFocus();
            QVERIFY(!QApplication::focusWidget());
        } else {
            // Searched from the shell rather than the page, so that targets outside the page are
            // found too.
            QWidget *target = m_shell->findChild<QWidget *>(where);
            QVERIFY(target);
            target->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), target);
        }
        // Sent directly because leavesByKey insists on the focus being inside the page, which rows
        // such as "nowhere" break on purpose.
        QTest::keySequence(m_shell->window(), QKeySequence(Qt::Key_Escape));
        QTRY_COMPARE(m_shell->sectionStack()->top(), static_cast<QWidget *>(m_hub));
    }

    void attachmentsDialogCancelled()
    {
        const UserFileContext ctx = currentUserFileContext(m_f->services());
        const FileResult dir = AttachmentPaths::resolveClientAnoDir(ctx, 2026, QStringLiteral("c1"),
                                                                    QStringLiteral("Padaria Alfa Lda"));
        QVERIFY2(dir.ok, qPrintable(dir.error));
        const QString file = dir.path + QStringLiteral("/fatura.pdf");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        auto *page = qobject_cast<ClientAttachmentsPage *>(openTool(10));
        QVERIFY(page);
        // This call has to return while the question is still open, since the lines after it find
        // the dialog and answer it.
        page->_deleteFile(file);
        QDialog *dialog = activeDialog(page);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmNo")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(page));
        // Answering no must leave the file on disk; its content plays no part in the check.
        QVERIFY(QFile::exists(file));
        leavesByKey(page, QKeySequence(Qt::ALT | Qt::Key_Left));
    }

    void walletFormCancelled()
    {
        auto *page = qobject_cast<CarteiraDigitalPage *>(openTool(5));
        QVERIFY(page);
        QTRY_VERIFY(page->editsAllowed());
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("carteiraAddFab")), Qt::LeftButton);
        CarteiraSymbolPicker *picker = nullptr;
        // The lookup is repeated at each poll, and the null test comes before isVisible() because
        // the picker may not exist yet.
        QTRY_VERIFY((picker = m_shell->findChild<CarteiraSymbolPicker *>()) && picker->isVisible());
        // The form to be cancelled comes up after a symbol is chosen, so the test has to pass
        // through the picker first.
        picker->choose(QStringLiteral("ETH"));
        QDialog *form = activeDialog(page);
        QVERIFY(form);
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("formCancel")), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog(page));
        leavesByKey(page, QKeySequence(Qt::Key_Escape));
    }
};

FOLVARIN_QTEST_MAIN(tst_back_after_dialog, TestBackAfterDialog)

} // namespace tst_back_after_dialog
#include "tst_back_after_dialog.moc"
