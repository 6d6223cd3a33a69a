#include "app/window_close_guard.h"
#include "budget_page_driver.h"
#include "hub_shell_fixture.h"
#include "planning/pressupostos_page.h"
#include "planning/pressupostos_sync.h"
#include "platform/pending_saves.h"
#include "test_main.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_window_close {

using namespace folvarin;
using namespace folvarin::test;

namespace {

const QString kBudget = QStringLiteral("pressupostos_por_ano");

// Notes, as the window hides, whether the store had answered the save by then.
class HideWatch : public QObject
{
public:
    HideWatch(QWidget *window, const bool *answered) : QObject(window), m_answered(answered)
    {
        window->installEventFilter(this);
    }
    bool hidden = false;
    bool hiddenBeforeTheAnswer = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == parent() && !hidden) {
            hidden = true;
            hiddenBeforeTheAnswer = !*m_answered;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const bool *m_answered;
};

} // namespace

// Closing the window while pages are open above a section: it closes at the first request once
// the saves due have ended.
class TestWindowClose : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<HubShellFixture> m_f;

    AppShell *shell() const { return m_f->shell.get(); }

    QStringList storedDescricoes()
    {
        TableQuery q(kBudget);
        q.eq(QStringLiteral("owner_id"), toStd(m_f->backend->currentSession()->userId))
            .eq(QStringLiteral("cliente_id"), toStd(HubShellFixture::clienteId()))
            .eq(QStringLiteral("ano"), HubShellFixture::kAno);
        const Result<Json> rows = m_f->backend->selectNow(q);
        QStringList out;
        if (rows.ok() && rows.value.is_array() && !rows.value.empty()) {
            for (const Json &e : rows.value.at(0).at("data"))
                out << QString::fromStdString(e.value("descricao", std::string()));
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_f = std::make_unique<HubShellFixture>(m_dir.filePath(QString::number(++m_round)));
        QVERIFY(m_f->ok());
    }

    void cleanup() { m_f.reset(); }

    void closesAtTheFirstRequest_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("hubOpen");
        QTest::newRow("a client's years") << 0 << false;
        QTest::newRow("a client-year's hub") << 0 << true;
        QTest::newRow("the budget, nothing due") << 2 << true;
    }
    void closesAtTheFirstRequest()
    {
        QFETCH(int, tool);
        QFETCH(bool, hubOpen);
        PageStack *stack = shell()->sectionStack();
        if (!hubOpen)
            stack->pop(); // the client's years, as a click on the client leaves them
        if (tool) {
            auto *page = qobject_cast<PressupostosPage *>(m_f->openTool(tool));
            QVERIFY(page);
            QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        }
        QVERIFY(stack->depth() > 1);
        auto *guard = new WindowCloseGuard(shell(), m_f->backend.get());
        QCOMPARE(PendingSaves::of(m_f->backend.get())->pendingCount(), 0);

        shell()->close();
        QTRY_VERIFY(!shell()->isVisible());
        QCOMPARE(stack->depth(), 1);
        QVERIFY(!guard->isWaiting());
    }

    // A save still due when the window is asked to close: the page closes, its save goes out, and
    // the window closes once the store has answered it, without a second request.
    void aSaveDueIsAwaitedThenTheWindowCloses()
    {
        auto *page = qobject_cast<PressupostosPage *>(m_f->openTool(2));
        QVERIFY(page);
        QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        page->sync()->setSaveDelayMs(60000); // still due at the close, however slow the machine
        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("addFab")));
        PressupostosItemDialog *d = budgetItemDialog(page);
        QVERIFY(d);
        budgetFillItem(d, QString(), QStringLiteral("Renda"), QStringLiteral("850"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(page));
        QVERIFY(page->sync()->savePending());
        closeWhileTheSaveIsHeld();
    }

    // A failed save leaves nothing due: the retry only starts as the page closes, so the window
    // waits for the save its page's close starts, and the row is stored.
    void aFailedSaveIsTriedAgainThenTheWindowCloses()
    {
        auto *page = qobject_cast<PressupostosPage *>(m_f->openTool(2));
        QVERIFY(page);
        QTRY_VERIFY(page->sync() && page->sync()->acceptsEdits());
        m_f->backend->setFailure(QStringLiteral("upsert"), kBudget, QStringLiteral("disk full"));
        page->sync()->setSaveDelayMs(0);
        budgetClick(budgetWidget<QPushButton>(page, QStringLiteral("addFab")));
        PressupostosItemDialog *d = budgetItemDialog(page);
        QVERIFY(d);
        budgetFillItem(d, QString(), QStringLiteral("Renda"), QStringLiteral("850"));
        budgetClick(d->findChild<QPushButton *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!budgetItemDialog(page));
        QTRY_COMPARE_WITH_TIMEOUT(page->sync()->failure(), PressupostosSync::Failure::Save, kWorkWaitMs);
        QVERIFY(page->sync()->hasUnsavedChanges());
        QCOMPARE(PendingSaves::of(m_f->backend.get())->pendingCount(), 0); // nothing due until the page closes
        m_f->backend->clearFailures();

        closeWhileTheSaveIsHeld();
    }

private:
    // Asks the window to close with the store holding every upsert: the window is held back, the
    // page's close sends its save, and the window closes once the store has answered it, without
    // a second request.
    void closeWhileTheSaveIsHeld()
    {
        auto *guard = new WindowCloseGuard(shell(), m_f->backend.get());
        bool answered = false;
        auto *watch = new HideWatch(shell(), &answered);
        m_f->backend->setHoldUpserts(true);

        QVERIFY(!shell()->close());
        QVERIFY(guard->isWaiting());
        QCOMPARE(shell()->sectionStack()->depth(), 1);
        QTRY_COMPARE(m_f->backend->heldCount(), 1); // the page's close sent its save
        // What the request queued has run: a call queued behind it comes back, three times over (an
        // answer of the guard's wait queues one more step before the window closes).
        for (int round = 0; round < 3; ++round) {
            bool back = false;
            QMetaObject::invokeMethod(this, [&back] { back = true; }, Qt::QueuedConnection);
            QTRY_VERIFY(back);
        }
        QVERIFY(shell()->isVisible()); // held back while the save is on its way

        m_f->backend->setHoldUpserts(false);
        answered = true;
        m_f->backend->releaseAll();
        QTRY_VERIFY(watch->hidden);
        QVERIFY2(!watch->hiddenBeforeTheAnswer, "the window closed before the store answered the save");
        QVERIFY(!guard->isWaiting());
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Renda")});
    }
};

FOLVARIN_QTEST_MAIN(tst_window_close, TestWindowClose)

} // namespace tst_window_close
#include "tst_window_close.moc"
