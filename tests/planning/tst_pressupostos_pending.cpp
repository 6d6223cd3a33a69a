/*
 * Follows one budget save from the moment it is scheduled until it ends, and checks at each stage
 * whether PendingSaves counts it as pending. The Fixture signs in to a fake backend, opens the
 * 2026 sync through a registry and starts its load; tests that edit first wait for acceptsEdits.
 * An edit goes straight into the cliente's month list and is then announced with _scheduleSave.
 * Stored, failed and session-less saves must all leave the pending set, though only the first
 * counts as saved.
 */
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_sync.h"

#include "budget_fake_backend.h"
#include "model/aggregations.h"
#include "platform/pending_saves.h"
#include "test_main.h"

#include <QPointer>
#include <QtTest>

#include <optional>

namespace tst_pressupostos_pending {

using namespace folvarin;
using folvarin::test::BudgetFakeBackend;

namespace {

ClientePtr makeCliente()
{
    return std::make_shared<Cliente>(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa"), .anos = {2026}});
}

struct Fixture {
    BudgetFakeBackend backend;
    ClientePtr cliente = makeCliente();
    // Takes the address of backend, so it must stay declared after it: built later and destroyed
    // first.
    PressupostosLoadRegistry registry{&backend};
    QPointer<PressupostosSync> sync;
    PendingSaves *saves = nullptr;
    Fixture()
    {
        backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        sync = f_open(cliente, 2026);
        saves = PendingSaves::of(&backend);
        sync->_loadPressupostosAnoFromDb();
    }
    PressupostosSync *f_open(const ClientePtr &c, int ano)
    {
        PressupostosSync *made = registry.syncFor(c, ano);
        made->attach();
        return made;
    }
    // Pushes into the list behind the sync's back, so nothing would be saved without the
    // _scheduleSave call. The id doubles as the description.
    void change(const QString &id)
    {
        _pressupostosMes(*cliente, 2026, 1).push_back(
            PressupostoItem(id, PressupostoTipo::fse, id, 10, Timestamp::fromParts(2026, 1, 1, 9)));
        sync->_scheduleSave();
    }
    // Returns an empty optional if the callback never ran. The extra second lets waitAllFor reach
    // its own time limit and report before the event loop stops waiting.
    std::optional<PendingSaves::Outcome> waitAll(int ms = folvarin::test::kWorkWaitMs)
    {
        std::optional<PendingSaves::Outcome> out;
        saves->waitAllFor(&backend, ms, [&](const PendingSaves::Outcome &o) { out = o; });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, ms + 1000);
        return out;
    }
};

} // namespace

// A budget save due or on its way is known to the backend's PendingSaves until it has ended.
class TestPressupostosPending : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aChangeIsPendingUntilStored()
    {
        Fixture f;
        QTRY_VERIFY(f.sync->acceptsEdits());
        QVERIFY(!f.saves->isPending(f.sync));
        f.change(QStringLiteral("a"));
        QVERIFY(f.saves->isPending(f.sync)); // the 700 ms timer counts
        const auto out = f.waitAll();
        QVERIFY(out.has_value());
        QVERIFY(out->allSaved());
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1);
        QVERIFY(!f.saves->isPending(f.sync));
    }

    void followUpsStayPendingToTheLast()
    {
        Fixture f;
        QTRY_VERIFY(f.sync->acceptsEdits());
        f.backend.setHold(true);
        f.change(QStringLiteral("a"));
        // Waits until the first upsert is out and held; "b" added any earlier would travel in the
        // same save and there would be no follow-up.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        f.change(QStringLiteral("b"));
        f.sync->release(); // the follow-up waits behind the first upsert
        QVERIFY(f.saves->isPending(f.sync));
        f.backend.releaseOne();
        // The first upsert has ended, but the follow-up with "b" takes its place, so the sync must
        // not drop out of the pending set in between.
        QVERIFY(f.saves->isPending(f.sync));
        f.backend.releaseAll();
        QTRY_VERIFY(!f.sync->saveInFlight());
        QCOMPARE(f.saves->pendingCount(), 0);
    }

    void aFailedSaveSettlesUnsavedWithItsError()
    {
        Fixture f;
        QTRY_VERIFY(f.sync->acceptsEdits());
        f.backend.setUpsertResult(Result<Json>::failure({QStringLiteral("permission denied"), 401, QString()}));
        f.change(QStringLiteral("a"));
        const auto out = f.waitAll();
        QVERIFY(out.has_value());
        QCOMPARE(out->unsaved, 1);
        QCOMPARE(out->firstError, QStringLiteral("permission denied"));
        // Pending means still to be settled, not unsaved: a failed save leaves the set although
        // its item was not stored.
        QVERIFY(!f.saves->isPending(f.sync));
    }

    void aSaveThatFindsNoSessionIsUnsaved()
    {
        Fixture f;
        QTRY_VERIFY(f.sync->acceptsEdits());
        f.change(QStringLiteral("a"));
        // The session ends while the save timer still runs, so the save comes due without one and
        // no upsert goes out.
        f.backend.clearSession();
        const auto out = f.waitAll();
        QVERIFY(out.has_value());
        QCOMPARE(out->unsaved, 1);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
    }

    void afterAFailedLoadNothingIsPending()
    {
        Fixture f;
        // The load already went out; a second sync meets the failing select.
        f.backend.setSelectResult(Result<Json>::failure({QStringLiteral("timeout"), 0, QString()}));
        ClientePtr otherCliente = makeCliente();
        // Another cliente object and another year give a separate sync, whose load meets the
        // failure set above.
        QPointer<PressupostosSync> other = f.f_open(otherCliente, 2025);
        other->_loadPressupostosAnoFromDb();
        QTRY_COMPARE(other->loadState(), PressupostosSync::LoadState::Ended);
        QCOMPARE(other->failure(), PressupostosSync::Failure::Load);
        QVERIFY(!other->acceptsEdits());
        // The year was never read, so scheduling must not put a save in the pending set, and
        // neither may the release below.
        other->_scheduleSave();
        QVERIFY(!f.saves->isPending(other));
        other->release();
        // Lets the event loop run briefly, so that work queued by release() would show up in the
        // last check.
        QTest::qWait(20);
        QVERIFY(!f.saves->isPending(other));
    }
};

FOLVARIN_TEST_MAIN(tst_pressupostos_pending)
{
    QCoreApplication app(argc, argv);
    TestPressupostosPending t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_pressupostos_pending
#include "tst_pressupostos_pending.moc"
