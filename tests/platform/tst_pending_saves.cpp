/*
 * Checks a registry of objects whose save is still on its way, and the callback it makes once they
 * are done. An object is entered with markPending and leaves through settle or by being destroyed,
 * while a time limit ends the wait for those that do neither. The outcome counts what was not
 * saved and keeps the first error. Callbacks store into an optional, where empty means not called
 * yet; only the time limit test has to run the event loop to see it filled.
 */
#include "platform/pending_saves.h"

#include "budget_fake_backend.h"
#include "test_main.h"

#include <QtTest>

#include <memory>
#include <optional>

namespace tst_pending_saves {

using namespace folvarin;

// Waiting for the saves still on their way before signing out.
class TestPendingSaves : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingPendingAnswersAtOnce()
    {
        PendingSaves saves;
        QObject ctx;
        std::optional<bool> all;
        saves.waitAll(&ctx, 1000, [&](bool ok) { all = ok; });
        // No event loop runs between these lines, so the callback has to be made inside waitAll
        // itself.
        QVERIFY(all.has_value());
        QVERIFY(*all);
    }

    void settlingEveryPendingSaverEndsTheWait_data()
    {
        QTest::addColumn<bool>("firstSaved");
        QTest::addColumn<bool>("secondSaved");
        QTest::addColumn<int>("unsaved");
        QTest::addColumn<QString>("firstError");
        QTest::newRow("both stored") << true << true << 0 << QString();
        QTest::newRow("first failed") << false << true << 1 << QStringLiteral("e1");
        QTest::newRow("second failed") << true << false << 1 << QStringLiteral("e2");
        // Both errors are reported, but a settles first, so its "e1" is kept and "e2" only raises
        // the count to 2.
        QTest::newRow("both failed") << false << false << 2 << QStringLiteral("e1");
    }
    void settlingEveryPendingSaverEndsTheWait()
    {
        QFETCH(bool, firstSaved);
        QFETCH(bool, secondSaved);
        QFETCH(int, unsaved);
        QFETCH(QString, firstError);
        PendingSaves saves;
        QObject a, b, ctx;
        saves.markPending(&a);
        saves.markPending(&b);
        saves.markPending(&a); // twice is still one
        QCOMPARE(saves.pendingCount(), 2);
        std::optional<PendingSaves::Outcome> out;
        saves.waitAllFor(&ctx, 5000, [&](const PendingSaves::Outcome &o) { out = o; });
        // One settled saver must not end the wait while b is still pending, which the empty
        // outcome on the next line shows.
        saves.settle(&a, firstSaved, QStringLiteral("e1"));
        QVERIFY(!out.has_value());
        saves.settle(&b, secondSaved, QStringLiteral("e2"));
        QVERIFY(out.has_value());
        QCOMPARE(out->unsaved, unsaved);
        QCOMPARE(out->allSaved(), unsaved == 0);
        QCOMPARE(out->firstError, firstError);
        QCOMPARE(saves.pendingCount(), 0);
    }

    void aSaverThatDiesPendingCountsAsUnsaved()
    {
        PendingSaves saves;
        QObject ctx;
        auto saver = std::make_unique<QObject>();
        saves.markPending(saver.get());
        std::optional<PendingSaves::Outcome> out;
        saves.waitAllFor(&ctx, 5000, [&](const PendingSaves::Outcome &o) { out = o; });
        // Destroying the saver stands in for a settle that can no longer come. The wait ends at
        // once, with one unsaved and an error text that the registry supplies itself.
        saver.reset();
        QVERIFY(out.has_value());
        QCOMPARE(out->unsaved, 1);
        QVERIFY(!out->firstError.isEmpty());
    }

    void theWaitIsBounded()
    {
        PendingSaves saves;
        QObject slow, ctx;
        saves.markPending(&slow);
        std::optional<PendingSaves::Outcome> out;
        QElapsedTimer clock;
        clock.start();
        saves.waitAllFor(&ctx, 200, [&](const PendingSaves::Outcome &o) { out = o; });
        QTRY_VERIFY_WITH_TIMEOUT(out.has_value(), folvarin::test::kWorkWaitMs);
        // Qt's coarse timers may fire up to 5% early, which is 10 ms of the 200, hence 190.
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(out->unsaved, 1);
        QCOMPARE(out->firstError, QStringLiteral("timeout"));
        // The late save still settles without calling anyone twice.
        saves.settle(&slow, true);
        QCOMPARE(saves.pendingCount(), 0);
    }

    void aGoneContextIsNotCalled()
    {
        PendingSaves saves;
        QObject saver;
        saves.markPending(&saver);
        bool called = false;
        {
            // The inner scope destroys the context while the wait is still open, so the settle
            // after it completes a wait whose owner is gone.
            QObject ctx;
            saves.waitAll(&ctx, 5000, [&](bool) { called = true; });
        }
        saves.settle(&saver, true);
        QVERIFY(!called);
    }

    void oneRegistryPerBackend()
    {
        QVERIFY(!PendingSaves::of(nullptr));
        test::BudgetFakeBackend backend;
        PendingSaves *first = PendingSaves::of(&backend);
        QVERIFY(first);
        // As a child of the backend, the registry is deleted along with it, and the test must not
        // delete it.
        QCOMPARE(first->parent(), &backend);
        QCOMPARE(PendingSaves::of(&backend), first);
        test::BudgetFakeBackend other;
        QVERIFY(PendingSaves::of(&other) != first);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_pending_saves, TestPendingSaves)

} // namespace tst_pending_saves
#include "tst_pending_saves.moc"
