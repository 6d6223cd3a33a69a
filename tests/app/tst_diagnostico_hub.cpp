/*
 * Walks by mouse clicks from a client's hub to the diagnosis and on to the planner, all on one
 * page stack. Each click should put a new page on top, which is read back from the stack and
 * checked for the same client and year. Popping twice must then uncover the very same page
 * objects. The window, stack and UI state are built anew for each data row.
 */
#include "analysis/diagnostico_page.h"
#include "analysis/future_planner_page.h"
#include "app/cliente_hub_page.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"
#include "statements_fixture.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace tst_diagnostico_hub {

using namespace folvarin;
using namespace folvarin::test;

class TestDiagnosticoHub : public QObject
{
    Q_OBJECT
private:
    // Pages reach this through a plain pointer in Services, so it must outlive the window. Both
    // the member order and cleanup() see to that.
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window as its Qt parent, so it is valid only between init() and cleanup().
    PageStack *m_stack = nullptr;

    // Sets the language before the page is built and then lets pending events run, so that the
    // cards are laid out when the test clicks them. The stack takes the page; the caller only
    // borrows the pointer.
    ClienteHubPage *hub(const ClientePtr &c, AppLang lang)
    {
        m_ui->setLang(lang);
        Services s;
        s.ui = m_ui.get();
        auto *page = new ClienteHubPage(s, c, 2026, lang);
        m_stack->push(page);
        QCoreApplication::processEvents();
        return page;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_ui = std::make_unique<UiState>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new PageStack(m_window.get());
        m_stack->push(new QWidget);
        layout->addWidget(m_stack);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), folvarin::test::kWorkWaitMs));
    }

    void cleanup()
    {
        m_window.reset();
        m_ui.reset();
    }

    void cardOpensTheDiagnosisAndAnActionThePlanner_data()
    {
        QTest::addColumn<int>("lang");
        QTest::newRow("pt") << int(AppLang::pt);
        QTest::newRow("en") << int(AppLang::en);
    }
    void cardOpensTheDiagnosisAndAnActionThePlanner()
    {
        QFETCH(int, lang);
        // The actions offered depend on the month, so the clock is fixed in March for the figures
        // checked below.
        const ScopedClock march(Timestamp::fromParts(2026, 3, 10, 8, 15));
        const ClientePtr c = statementsFixture();
        ClienteHubPage *h = hub(c, AppLang(lang));
        // The point is in the card's own coordinates; without one the click would go to its
        // centre.
        QTest::mouseClick(h->findChild<QWidget *>(QStringLiteral("hubCard_11")), Qt::LeftButton, {}, QPoint(60, 60));
        auto *page = qobject_cast<DiagnosticoPage *>(m_stack->top());
        QVERIFY(page);
        QCOMPARE(page->cliente(), c);
        QCOMPARE(page->ano(), 2026);
        QCoreApplication::processEvents();

        QWidget *action = page->findChild<QWidget *>(QStringLiteral("acao_1"));
        QVERIFY(action);
        QTest::mouseClick(action, Qt::LeftButton);
        auto *planner = qobject_cast<FuturePlannerPage *>(m_stack->top());
        QVERIFY(planner);
        QCOMPARE(planner->cliente(), c);
        QCOMPARE(planner->ano(), 2026);
        QCOMPARE(planner->lang(), AppLang(lang));
        // March's first action is the treasury plan: a tenth of FSE and staff as a saving, AR 23 - 10.
        QVERIFY(std::abs(planner->model()._outrosCustosFixos + 0.10 * (1500 + 4241.5 + 1846.9)) < 1e-9);
        // Whole days compare exactly. The saving above is a sum of doubles, entered as a negative
        // cost: 0.10 * 7588.4 = 758.84, so the field holds -758.84 within 1e-9.
        QCOMPARE(planner->model()._arDias, 13);
        m_stack->pop();
        QCOMPARE(m_stack->top(), page);
        m_stack->pop();
        QCOMPARE(m_stack->top(), h);
    }
};

FOLVARIN_QTEST_MAIN(tst_diagnostico_hub, TestDiagnosticoHub)

} // namespace tst_diagnostico_hub
#include "tst_diagnostico_hub.moc"
