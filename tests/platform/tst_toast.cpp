/*
 * Checks the short messages shown over a window: where they appear, how they replace or queue
 * behind one another, when they expire and what becomes of their action button. showToast replaces
 * the message on screen and empties the queue, while queueToast waits for its turn. The
 * currentToast functions read the state back through any widget of the window. Each test builds
 * its own window and waits until it is exposed, because a message asked for from a widget that is
 * not visible is dropped.
 */
#include "platform/ui/toast.h"
#include "screenshot.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_toast {

using namespace folvarin;

class TestToast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsAtBottomOfWindow()
    {
        QWidget window;
        window.resize(640, 420);
        auto *layout = new QVBoxLayout(&window);
        auto *page = new QLabel(QStringLiteral("Página"), &window);
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));

        showToast(page, QStringLiteral("Cliente guardado"));
        QCOMPARE(currentToastText(&window), QStringLiteral("Cliente guardado"));
        QCOMPARE(currentToastText(page), QStringLiteral("Cliente guardado")); // any widget of the window
        auto *overlay = window.findChild<QWidget *>(QStringLiteral("toast"));
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->geometry().bottom() < window.height());
        // The message must lie fully inside the window and in its lower half: at a height of 420,
        // its top is below 210 and its bottom above 420.
        QVERIFY(overlay->geometry().top() > window.height() / 2);
        test::grabToPng(&window, QStringLiteral("toast"));
    }

    void actionRunsOnceAndClosesTheMessage()
    {
        QWidget window;
        window.resize(640, 420);
        auto *page = new QLabel(QStringLiteral("Página"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));
        int runs = 0;
        showToastWithAction(page, QStringLiteral("Input eliminado."), QStringLiteral("Anular"), [&runs] { ++runs; });
        // Waits behind the action message, so the click has something to bring up.
        queueToast(page, QStringLiteral("depois"));
        QAbstractButton *action = currentToastAction(&window);
        QVERIFY(action);
        QCOMPARE(action->objectName(), QStringLiteral("toastAction"));
        QCOMPARE(action->text(), QStringLiteral("Anular"));
        QCOMPARE(currentToastDurationMs(&window), kActionToastMs);
        test::grabToPng(&window, QStringLiteral("toast_with_action"));
        // Runs the callback and ends the message at once, without waiting for its time to run out.
        action->click();
        QCOMPARE(runs, 1);
        // The next message has no action of its own.
        QCOMPARE(currentToastText(&window), QStringLiteral("depois"));
        QVERIFY(!currentToastAction(&window));
        // Clicks the old button again through the kept pointer, so the button has to outlive its
        // message. Its callback must be spent by now, and runs stays at 1.
        action->click();
        QCOMPARE(runs, 1);

        // Replaced by a plain message, or its page gone: the action goes.
        showToastWithAction(page, QStringLiteral("outra"), QStringLiteral("Anular"), [&runs] { ++runs; });
        showToast(page, QStringLiteral("simples"));
        QVERIFY(!currentToastAction(&window));
        showToastWithAction(page, QStringLiteral("outra"), QStringLiteral("Undo"), [&runs] { ++runs; });
        QVERIFY(currentToastAction(&window));
        // The callback may refer to the page, so it has to go when the page is deleted, even
        // though the window lives on.
        delete page;
        QVERIFY(!currentToastAction(&window));
        // Neither of the two later actions ran: being replaced or losing its page discards an
        // action, it does not trigger it.
        QCOMPARE(runs, 1);
    }

    // A page covered by another (or left) takes its message with its action along; a plain
    // message stays, and the page shown again has no undo waiting.
    void aCoveredPageTakesItsActionMessageAlong()
    {
        QWidget window;
        window.resize(640, 420);
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new QStackedWidget(&window);
        layout->addWidget(stack);
        auto *page = new QLabel(QStringLiteral("Página"));
        auto *above = new QLabel(QStringLiteral("Por cima"));
        stack->addWidget(page);
        stack->addWidget(above);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));
        int runs = 0;
        showToastWithAction(page, QStringLiteral("Input eliminado."), QStringLiteral("Anular"), [&runs] { ++runs; });
        QVERIFY(currentToastAction(&window));
        // QStackedWidget hides the page it leaves, and the message is tied to its page being
        // visible.
        stack->setCurrentWidget(above);
        QVERIFY(!currentToastAction(&window));
        QCOMPARE(currentToastText(&window), QString());
        // Coming back must not revive the action, as the user may have moved on from what it would
        // undo.
        stack->setCurrentWidget(page);
        QVERIFY(!currentToastAction(&window));
        QCOMPARE(runs, 0);

        // Without an action there is nothing that belongs to the page, so the message survives the
        // switch.
        showToast(page, QStringLiteral("Guardado."));
        stack->setCurrentWidget(above);
        QCOMPARE(currentToastText(&window), QStringLiteral("Guardado."));

        // A message whose context is the window itself still follows its size and closes on its own.
        showToastWithAction(&window, QStringLiteral("Input eliminado."), QStringLiteral("Anular"), [&runs] { ++runs; });
        window.resize(800, 600);
        QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("toast"))->geometry().top() > 300);
        currentToastAction(&window)->click();
        QCOMPARE(runs, 1);
    }

    void newerReplacesOlder()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));
        showToast(&window, QStringLiteral("primeira"));
        queueToast(&window, QStringLiteral("em espera"));
        QCOMPARE(pendingToastCount(&window), 1);
        // Drops the waiting message as well as the visible one, so "em espera" is never shown.
        showToast(&window, QStringLiteral("segunda"));
        QCOMPARE(currentToastText(&window), QStringLiteral("segunda"));
        QCOMPARE(pendingToastCount(&window), 0);
        // Replacing must leave a single overlay in the window, not stack a second one over the
        // first.
        QCOMPARE(window.findChildren<QWidget *>(QStringLiteral("toast")).size(), 1);
    }

    void hiddenOrGoneContextShowsNothing()
    {
        QWidget window;
        // The window is not shown yet, so its child is not visible either and the first message is
        // dropped.
        auto *page = new QWidget(&window);
        // Never shown.
        showToast(page, QStringLiteral("x"));
        QCOMPARE(currentToastText(&window), QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));
        page->hide(); // closed page inside a live window
        showToast(page, QStringLiteral("y"));
        // Queueing follows the same rule: a hidden page's message is dropped, not kept for later.
        queueToast(page, QStringLiteral("z"));
        QCOMPARE(currentToastText(&window), QString());
        // Turns null when the page is deleted, so the call below passes a null context, which must
        // be accepted and ignored.
        QPointer<QWidget> gone(page);
        delete page;
        showToast(gone, QStringLiteral("w"));
        QCOMPARE(currentToastText(&window), QString());
        QCOMPARE(currentToastText(nullptr), QString());
    }

    void queuedWaitsAndEverythingExpires()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));
        queueToast(&window, QStringLiteral("um"));
        QCOMPARE(currentToastText(&window), QStringLiteral("um")); // nothing on screen: shown at once
        queueToast(&window, QStringLiteral("dois"));
        QCOMPARE(currentToastText(&window), QStringLiteral("um"));
        // The queued message comes up by itself when the first expires; the extra 1500 ms allow
        // for timer delays on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(&window), QStringLiteral("dois"), kToastDurationMs + 1500);
        QCOMPARE(pendingToastCount(&window), 0);
        // The second message gets a full duration of its own, counted from when it appears, and
        // leaves an empty text behind.
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(&window), QString(), kToastDurationMs + 1500);
    }

    void followsWindowResize()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, folvarin::test::kWorkWaitMs));
        showToast(&window, QStringLiteral("redimensionar"));
        window.resize(800, 600);
        // While the window was 300 high, a message inside it had its top above 300. Getting past
        // that value shows that it moved down with the window.
        QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("toast"))->geometry().top() > 300);
    }
};

FOLVARIN_QTEST_MAIN(tst_toast, TestToast)

} // namespace tst_toast
#include "tst_toast.moc"
