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
        auto *guard = new WindowCloseGuard(shell(), m_f->backend.get());
        m_f->backend->setHoldUpserts(true);

        QVERIFY(!shell()->close());
        QVERIFY(guard->isWaiting());
        QCOMPARE(shell()->sectionStack()->depth(), 1);
        QTRY_COMPARE(m_f->backend->heldCount(), 1); // the page's close sent its save
        QTest::qWait(300);
        QVERIFY(shell()->isVisible()); // held back while the save is on its way

        m_f->backend->setHoldUpserts(false);
        m_f->backend->releaseAll();
        QTRY_VERIFY(!shell()->isVisible());
        QVERIFY(!guard->isWaiting());
        QCOMPARE(storedDescricoes(), QStringList{QStringLiteral("Renda")});
    }
};

FOLVARIN_QTEST_MAIN(tst_window_close, TestWindowClose)

} // namespace tst_window_close
#include "tst_window_close.moc"
