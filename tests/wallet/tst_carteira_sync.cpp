/*
 * Exercises how one wallet year is read from and written to the store, against a backend that
 * records its calls and can be told to fail or hold them. The fixture ties together a store, the
 * session's load registry, a client and a sync; tests load first, then change the client's record
 * and either let the debounce timer run or ask for a save. What is checked is the number of reads
 * and writes, the stored row, and the state the sync reports. The registry and the client outlive
 * a sync, which is how closing and reopening a page within a session is played out. Two later
 * tests use the write queue and the registry directly.
 */
#include "wallet/carteira_document.h"
#include "wallet/carteira_load_registry.h"
#include "wallet/carteira_sync.h"
#include "wallet/carteira_write_queue.h"

#include "platform/pending_saves.h"
#include "wallet_store.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

namespace tst_carteira_sync {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

constexpr int kAno = 2026;
const QString kTable = QStringLiteral("carteira_digital_por_ano");

// Each call makes a new object with the same id. The test of a reloaded client list relies on
// that: equal ids, different objects.
ClientePtr makeCliente()
{
    return std::make_shared<Cliente>(ClienteFields{.id = QStringLiteral("cli-7"), .nome = QStringLiteral("Alfa"), .anos = {kAno}});
}

// The trade date is fixed, so the positions do not depend on the day the test runs.
CryptoPosicao coin(const QString &id, const QString &simbolo, double q)
{
    CryptoPosicao p;
    p.id = id;
    p.simbolo = simbolo;
    p.quantidade = q;
    p.dataUltimoTrade = Timestamp::fromParts(kAno, 1, 1);
    return p;
}

// The ids s1 and s2 are used by no position made in the tests, so a merged list shows which
// entries came from the store.
Json storedDoc()
{
    return Json::parse(R"({"cripto":[{"id":"s1","simbolo":"BTC","quantidade":0.5}],
                           "acoes":[{"id":"s2","ticker":"AAPL","quantidade":3}],
                           "valorAtualEur":1000.25,"valorAtualAt":"2026-03-01T10:00:00.000"})");
}

// Keeps the order of the list, so comparing the result checks the sequence as well as the members.
// Every entry must have a text id; a null list gives an empty result, which makes this usable
// while polling.
QStringList idsOf(const Json &list)
{
    QStringList out;
    for (const Json &e : list)
        out << QString::fromStdString(e["id"].get<std::string>());
    return out;
}

// Shared by the _data slots, which Qt Test runs ahead of the test of the same name. The column
// name must match the one given to QFETCH.
void impls()
{
    QTest::addColumn<QString>("impl");
    QTest::newRow("embedded") << QStringLiteral("embedded");
    QTest::newRow("rest") << QStringLiteral("rest");
}

// A page's sync on a store of the given kind, with the session registry the shell would own.
struct Fixture {
    // Declared first, so it is built before and destroyed after the registry and the client.
    WalletStore store;
    CarteiraLoadRegistry registry;
    ClientePtr cliente = makeCliente();
    // Becomes null when the sync is deleted, so a test may delete it early and the destructor's
    // delete then does nothing.
    QPointer<CarteiraSync> sync;
    explicit Fixture(const QString &impl) : store(impl) { open(); }
    // Runs before the members are destroyed, so the sync goes while the store and registry it was
    // given still exist.
    ~Fixture() { delete sync.data(); }
    // Plays the page being opened again: the old sync goes and a new one starts, while the
    // registry and the client keep what they hold.
    void open()
    {
        delete sync.data();
        sync = new CarteiraSync(&store.backend(), &registry, cliente, kAno);
    }
    // True means the load has ended, not that it worked: a failed load also lets edits in. Callers
    // that care must look at cloudSync() or failure().
    bool loadAndWait()
    {
        sync->_loadCarteiraAnoFromDb();
        return QTest::qWaitFor([&] { return sync->acceptsEdits(); }, folvarin::test::kWorkWaitMs);
    }
    // Creates an empty record when the year has none, so a test can put a position in memory
    // before the load.
    CarteiraDigitalAno &record() { return cliente->carteiraPorAno()[kAno]; }
    // The record changes first and the save is scheduled after, the order the sync expects: it is
    // not told what changed.
    void add(const CryptoPosicao &p)
    {
        record().cripto.push_back(p);
        sync->_scheduleSave();
    }
    // Gives null both when there is no row and when the row has no data, so a test can tell that
    // nothing was stored.
    Json storedData()
    {
        const Json row = store.row(kTable, cliente->id(), kAno);
        return row.is_object() ? row.value("data", Json()) : Json();
    }
};

} // namespace

// The wallet's load, debounced save, save on demand and save on close, on both backends.
class TestCarteiraSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadSelectsTheYearRowOnce_data() { impls(); }
    // Loads a stored year and looks at the single query that did it, then reopens the page and
    // expects no second query.
    void loadSelectsTheYearRowOnce()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedDoc()));
        // A new sync refuses edits until its load has ended, even though nothing is under way yet.
        QVERIFY(!f.sync->acceptsEdits());
        QSignalSpy loaded(f.sync.data(), &CarteiraSync::loaded);
        QVERIFY(f.loadAndWait());
        QCOMPARE(loaded.count(), 1);

        QCOMPARE(f.store.backend().count(Op::Select), 1);
        const auto &call = f.store.backend().calls.front();
        QCOMPARE(call.table, kTable);
        QCOMPARE(call.columns, QStringLiteral("data"));
        // The checks below go by position, so the order owner, client, year is part of what is
        // tested. The size check guards the indexing.
        QCOMPARE(int(call.filters.size()), 3);
        QCOMPARE(call.filters[0].column, QStringLiteral("owner_id"));
        QCOMPARE(call.filters[0].value, Json(toStd(f.store.userId())));
        QCOMPARE(call.filters[1].column, QStringLiteral("cliente_id"));
        QCOMPARE(call.filters[1].value, Json("cli-7"));
        QCOMPARE(call.filters[2].column, QStringLiteral("ano"));
        QCOMPARE(call.filters[2].value, Json(kAno));

        const CarteiraDigitalAno &r = f.record();
        QCOMPARE(int(r.cripto.size()), 1);
        QCOMPARE(r.cripto[0].simbolo, QStringLiteral("BTC"));
        QCOMPARE(r.acoes[0].quantidade, 3.0);
        QCOMPARE(r.valorAtualEur, std::optional<double>(1000.25));
        QVERIFY(f.registry.isLoaded(f.cliente, kAno));
        QVERIFY(f.sync->cloudSync());
        QVERIFY(!f.sync->hasUnsavedChanges());

        // Opening the page again in the session keeps the record: it holds every change since.
        f.record().cripto.push_back(coin(QStringLiteral("n1"), QStringLiteral("ETH"), 2));
        // The new sync knows nothing of the earlier load; the registry has to tell it that the
        // year is in memory.
        f.open();
        QVERIFY(f.loadAndWait());
        QCOMPARE(f.store.backend().count(Op::Select), 1);
        // The stored coin plus the one added without a save. Reading the row again could have lost
        // the second.
        QCOMPARE(int(f.record().cripto.size()), 2);
    }

    void noRowLeavesMemoryAndSavingOn_data()
    {
        impls();
    }
    // A missing row and a row whose data is null must both count as a good load of nothing: the
    // coin in memory stays, saving stays on and the year is marked as loaded.
    void noRowLeavesMemoryAndSavingOn()
    {
        QFETCH(QString, impl);
        // Each pass builds its own fixture, so the second starts with a fresh store and registry.
        for (bool nullData : {false, true}) {
            Fixture f(impl);
            QVERIFY(f.store.ok());
            if (nullData)
                QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, Json(nullptr)));
            f.record().cripto.push_back(coin(QStringLiteral("m1"), QStringLiteral("SOL"), 1));
            QVERIFY(f.loadAndWait());
            QCOMPARE(int(f.record().cripto.size()), 1);
            QVERIFY(f.sync->cloudSync());
            QCOMPARE(f.sync->failure(), CarteiraSync::Failure::None);
            QVERIFY(f.registry.isLoaded(f.cliente, kAno));
        }
    }

    // A stored `data` that is no wallet document (a list, or its text where the column is `text`): a
    // failed load, so the next save never replaces it.
    void wrongDataIsAFailedLoad_data()
    {
        impls();
    }
    void wrongDataIsAFailedLoad()
    {
        QFETCH(QString, impl);
        // A list, a plain string, and a string whose text happens to be a wallet document. The
        // last is the subtle one: dump() quotes it, so it parses back to a string and has to be
        // refused like the others.
        const std::string texts[] = {"[1,2]", Json("texto").dump(), Json(R"({"cripto":[],"acoes":[]})").dump()};
        for (const std::string &stored : texts) {
            Fixture f(impl);
            QVERIFY(f.store.ok());
            QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, Json::parse(stored)));
            // Read back from the store rather than taken from the literal, so the later comparison
            // is between two values that came the same way.
            const Json before = f.storedData();
            f.record().cripto.push_back(coin(QStringLiteral("m1"), QStringLiteral("SOL"), 1));
            QVERIFY(f.loadAndWait());
            QCOMPARE(int(f.record().cripto.size()), 1);
            // The loop is not split into data rows, so the message names the text that failed.
            QVERIFY2(!f.sync->cloudSync(), stored.c_str());
            QCOMPARE(f.sync->failure(), CarteiraSync::Failure::Load);
            QVERIFY(f.sync->loadFailed());
            QVERIFY(!f.registry.isLoaded(f.cliente, kAno));
            f.add(coin(QStringLiteral("m2"), QStringLiteral("ETH"), 2));
            // Waits past the debounce, so a save that was wrongly scheduled would have gone out by
            // now.
            QTest::qWait(CarteiraSync::kDebounceMs + 200);
            // Putting the row in the store at the start is not counted here; the count covers what
            // the sync sends.
            QCOMPARE(f.store.backend().count(Op::Upsert), 0);
            QVERIFY(f.storedData() == before);
        }
    }

    void burstOfChangesGivesOneSaveAfter700ms_data() { impls(); }
    // Makes three changes about 200 ms apart and expects a single write holding all three, no
    // sooner than the debounce after the last one. With changes at 0, 200 and 400 ms, a timer that
    // was not restarted would fire 400 ms too early.
    void burstOfChangesGivesOneSaveAfter700ms()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.loadAndWait());
        QElapsedTimer clock;
        clock.start();
        f.add(coin(QStringLiteral("1"), QStringLiteral("BTC"), 1));
        QTest::qWait(200);
        const qint64 secondChange = clock.elapsed();
        f.add(coin(QStringLiteral("2"), QStringLiteral("ETH"), 2));
        QTest::qWait(200);
        // Taken just before the change, so the measured gap can be a little longer than the real
        // wait but never shorter, and the check on the elapsed time stays fair.
        const qint64 lastChange = clock.elapsed();
        f.add(coin(QStringLiteral("3"), QStringLiteral("SOL"), 3));
        QVERIFY(f.sync->savePending());
        QVERIFY(f.sync->hasUnsavedChanges());
        // A save due on the timer already holds a sign-out back.
        PendingSaves *saves = PendingSaves::of(&f.store.backend());
        QVERIFY(saves->isPending(f.sync.data()));
        // Changes closer together than the wait are one burst: one save, the wait counted from the
        // last. A loaded machine may take longer between them; each quiet spell then saves.
        const bool burst = secondChange < CarteiraSync::kDebounceMs && lastChange - secondChange < CarteiraSync::kDebounceMs;
        QVERIFY(QTest::qWaitFor([&] { return f.store.backend().count(Op::Upsert) >= 1; }, folvarin::test::kWorkWaitMs));
        if (burst)
            QVERIFY(clock.elapsed() - lastChange >= CarteiraSync::kDebounceMs);
        // The first write may be followed by another on a slow machine, so the test waits until
        // nothing is running or scheduled.
        QVERIFY(QTest::qWaitFor([&] { return !f.sync->saveInFlight() && !f.sync->savePending(); },
                                folvarin::test::kWorkWaitMs));
        // One more full debounce, to let a timer that was left running show itself as an extra
        // write.
        QTest::qWait(CarteiraSync::kDebounceMs + 100);
        if (burst)
            QCOMPARE(f.store.backend().count(Op::Upsert), 1);
        QCOMPARE(saves->pendingCount(), 0);

        const auto &up = f.store.backend().calls.back();
        QCOMPARE(up.table, kTable);
        // The upsert matches on these three columns, so saving a year again replaces its row
        // instead of adding one.
        QCOMPARE(up.onConflict, QStringLiteral("owner_id,cliente_id,ano"));
        const Json row = f.store.row(kTable, f.cliente->id(), kAno);
        QCOMPARE(row["owner_id"], Json(toStd(f.store.userId())));
        QCOMPARE(row["cliente_id"], Json("cli-7"));
        QCOMPARE(row["ano"], Json(kAno));
        // The time differs from run to run, so the test asks just for a readable ISO time.
        QVERIFY(Timestamp::parseIso(QString::fromStdString(row["updated_at"].get<std::string>())).has_value());
        QCOMPARE(idsOf(row["data"]["cripto"]), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QVERIFY(!f.sync->hasUnsavedChanges());
    }

    void saveNowCancelsTheTimerAndSavesAtOnce_data() { impls(); }
    // Asks for a save while one is waiting on the timer. The request must take the timer's place,
    // so that one change gives one write and not two.
    void saveNowCancelsTheTimerAndSavesAtOnce()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.loadAndWait());
        f.add(coin(QStringLiteral("1"), QStringLiteral("BTC"), 1));
        QObject context;
        std::optional<bool> answer;
        f.sync->saveNow(&context, [&](bool ok) { answer = ok; });
        // Checked before the event loop runs again, so the timer must have been stopped inside the
        // call itself.
        QVERIFY(!f.sync->savePending());
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*answer);
        QCOMPARE(idsOf(f.storedData()["cripto"]), QStringList{QStringLiteral("1")});
        // Had the timer survived, its write would arrive within this wait and make the count 2.
        QTest::qWait(CarteiraSync::kDebounceMs + 100);
        QCOMPARE(f.store.backend().count(Op::Upsert), 1);
    }

    void failedLoadTurnsSavingOffAndKeepsWhatIsTyped_data() { impls(); }
    // After a failed read the sync cannot know what the row holds, so writing could destroy it.
    // The typed position has to stay in memory, unsaved, until a later opening reads the row and
    // merges the two.
    void failedLoadTurnsSavingOffAndKeepsWhatIsTyped()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedDoc()));
        // Fails the next read alone; the read made after reopening succeeds.
        f.store.backend().failNext(Op::Select, QStringLiteral("connection refused"));
        QVERIFY(f.loadAndWait());
        QVERIFY(!f.sync->cloudSync());
        QVERIFY(f.sync->loadFailed());
        QVERIFY(!f.registry.isLoaded(f.cliente, kAno));
        f.add(coin(QStringLiteral("typed"), QStringLiteral("ADA"), 10));
        QTest::qWait(CarteiraSync::kDebounceMs + 200);
        QCOMPARE(f.store.backend().count(Op::Upsert), 0);
        f.sync->close();

        // The next opening reads the row again, keeps the typed position after the stored ones and
        // stores the result.
        f.open();
        QVERIFY(f.loadAndWait());
        QVERIFY(f.sync->cloudSync());
        // Turns the record into its stored form, so the same helper can read ids from memory and
        // from the store.
        QCOMPARE(idsOf(CarteiraDocument::buildData(f.record())["cripto"]),
                 (QStringList{QStringLiteral("s1"), QStringLiteral("typed")}));
        // No change and no save is asked for after reopening, so the load itself has to schedule
        // the write of the merged wallet.
        QVERIFY(QTest::qWaitFor([&] { return idsOf(f.storedData()["cripto"]).size() == 2; }, folvarin::test::kWorkWaitMs));
        // The write carries the whole document: the stored share is still there, though just a
        // coin was typed.
        QCOMPARE(idsOf(f.storedData()["acoes"]), QStringList{QStringLiteral("s2")});
    }

    void saveNowAfterFailedLoadReadsFirst_data() { impls(); }
    // A save on demand after a failed load must not write straight away. It reads the row again,
    // merges the typed position in after the stored one, and then writes.
    void saveNowAfterFailedLoadReadsFirst()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedDoc()));
        f.store.backend().failNext(Op::Select, QStringLiteral("timeout"));
        QVERIFY(f.loadAndWait());
        f.add(coin(QStringLiteral("typed"), QStringLiteral("ADA"), 10));
        QObject context;
        std::optional<bool> answer;
        f.sync->saveNow(&context, [&](bool ok) { answer = ok; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*answer);
        QVERIFY(f.sync->cloudSync());
        // One read that failed and one made by saveNow.
        QCOMPARE(f.store.backend().count(Op::Select), 2);
        QCOMPARE(idsOf(f.storedData()["cripto"]), (QStringList{QStringLiteral("s1"), QStringLiteral("typed")}));
    }

    void failedSaveTurnsSavingOffUntilSaveNowSucceeds_data() { impls(); }
    // A failed write stops the automatic saves, and later changes collect in memory. A successful
    // save on demand sends them all together and turns saving back on.
    void failedSaveTurnsSavingOffUntilSaveNowSucceeds()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.loadAndWait());
        f.store.backend().failNext(Op::Upsert, QStringLiteral("permission denied"));
        f.add(coin(QStringLiteral("1"), QStringLiteral("BTC"), 1));
        QVERIFY(QTest::qWaitFor([&] { return !f.sync->cloudSync(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.sync->failure(), CarteiraSync::Failure::Save);
        QVERIFY(f.sync->hasUnsavedChanges());
        f.add(coin(QStringLiteral("2"), QStringLiteral("ETH"), 1));
        QTest::qWait(CarteiraSync::kDebounceMs + 200);
        // The failed attempt counts as one call. The second change must not add another, even
        // after its debounce has passed.
        QCOMPARE(f.store.backend().count(Op::Upsert), 1);
        QVERIFY(f.storedData().is_null());

        QObject context;
        std::optional<bool> answer;
        f.sync->saveNow(&context, [&](bool ok) { answer = ok; });
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*answer);
        QVERIFY(f.sync->cloudSync());
        QCOMPARE(f.sync->failure(), CarteiraSync::Failure::None);
        // The first change was not lost with its failed write: the record is sent as a whole, so
        // both coins arrive.
        QCOMPARE(idsOf(f.storedData()["cripto"]), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    void closingWithASavePendingSavesAfterThePageIsGone_data() { impls(); }
    // Closes and deletes the sync while its save is still waiting on the timer. The write has to
    // go out at once and live on without the sync, and the sign-out wait has to know about it.
    void closingWithASavePendingSavesAfterThePageIsGone()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.loadAndWait());
        // Keeps the write unanswered, so the sync is certain to be gone before the answer comes.
        f.store.backend().hold(Op::Upsert, true);
        f.add(coin(QStringLiteral("1"), QStringLiteral("BTC"), 1));
        f.sync->close();
        delete f.sync.data();
        // No event loop has run since the change, so close() must have sent the write itself
        // instead of leaving it to the timer.
        QCOMPARE(f.store.backend().count(Op::Upsert), 1);
        PendingSaves *saves = PendingSaves::of(&f.store.backend());
        QCOMPARE(saves->pendingCount(), 1);
        std::optional<bool> allSaved;
        QObject waiter;
        // Registered while the write is still held, with a limit of ten seconds, so its answer
        // depends on that write ending.
        saves->waitAll(&waiter, 10000, [&](bool ok) { allSaved = ok; });
        f.store.backend().hold(Op::Upsert, false);
        f.store.backend().releaseAll();
        QVERIFY(QTest::qWaitFor([&] { return allSaved.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*allSaved);
        QCOMPARE(idsOf(f.storedData()["cripto"]), QStringList{QStringLiteral("1")});
        // The registry has to learn of the result although the sync that sent the write no longer
        // exists.
        QVERIFY(!f.registry.hasUnsavedChanges(*f.cliente, kAno));
    }

    // A queue that goes while a write is on its way (the app quitting) leaves nothing pending and
    // says the write was not stored.
    void aQueueGoneWithAWriteOnItsWayCountsItUnsaved()
    {
        WalletStore store(QStringLiteral("embedded"));
        QVERIFY(store.ok());
        store.backend().hold(Op::Upsert, true);
        PendingSaves *saves = PendingSaves::of(&store.backend());
        std::optional<PendingSaves::Outcome> outcome;
        QObject waiter;
        bool called = false;
        {
            // Lives in an inner scope, so it is destroyed with its write still held by the
            // backend.
            CarteiraWriteQueue queue;
            queue.submit(&store.backend(), makeCliente(), kAno, storedDoc(), 1, nullptr,
                         [&](const CarteiraDocument::WriteOutcome &) { called = true; });
            QCOMPARE(saves->pendingCount(), 1);
            // Asked before the queue goes. The answer must come from the queue's end, since the
            // backend has not replied.
            saves->waitAllFor(&waiter, 10000, [&](const PendingSaves::Outcome &o) { outcome = o; });
        }
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(outcome->unsaved, 1);
        QCOMPARE(outcome->firstError, QStringLiteral("save abandoned"));
        QCOMPARE(saves->pendingCount(), 0);
        // The backend's late reply now has no queue to return to. The short wait gives it time to
        // arrive, and the submitter's callback must still not run.
        store.backend().releaseAll();
        QTest::qWait(50);
        QVERIFY(!called);
    }

    void newestSnapshotGoesLast_data() { impls(); }
    // Asks for three saves while the first is held up. The first write carries coin 1; the
    // snapshot with 1 and 2 is replaced by the one with 1, 2 and 3 before it is sent. That gives
    // two writes, and the newest state is stored last.
    void newestSnapshotGoesLast()
    {
        QFETCH(QString, impl);
        Fixture f(impl);
        QVERIFY(f.store.ok());
        QVERIFY(f.loadAndWait());
        f.store.backend().hold(Op::Upsert, true);
        f.add(coin(QStringLiteral("1"), QStringLiteral("BTC"), 1));
        QObject context;
        // Counts the replies whatever their result. The caller whose snapshot was replaced has to
        // get an answer too, so three are expected from two writes.
        int answers = 0;
        f.sync->saveNow(&context, [&](bool) { ++answers; });
        f.add(coin(QStringLiteral("2"), QStringLiteral("ETH"), 1));
        f.sync->saveNow(&context, [&](bool) { ++answers; });
        f.add(coin(QStringLiteral("3"), QStringLiteral("SOL"), 1));
        f.sync->saveNow(&context, [&](bool) { ++answers; });
        // One write on its way, the newest waiting in place of the one before it.
        QCOMPARE(f.store.backend().count(Op::Upsert), 1);
        // The write under way and the one waiting both count as active.
        QCOMPARE(f.registry.writes().activeCount(), 2);
        // Holding is switched off before the release, because the waiting write goes out after the
        // first is answered and would otherwise be held in its turn.
        f.store.backend().hold(Op::Upsert, false);
        f.store.backend().releaseAll();
        QVERIFY(QTest::qWaitFor([&] { return answers == 3; }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.store.backend().count(Op::Upsert), 2);
        QCOMPARE(idsOf(f.storedData()["cripto"]), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    // Holds the read up to keep the sync in its loading state, and asks for a save during it. The
    // save has to wait, as the record in memory is still empty.
    void editsWaitForTheLoad()
    {
        Fixture f(QStringLiteral("embedded"));
        QVERIFY(f.store.ok());
        QVERIFY(f.store.putRow(kTable, f.cliente->id(), kAno, storedDoc()));
        f.store.backend().hold(Op::Select, true);
        f.sync->_loadCarteiraAnoFromDb();
        QCOMPARE(f.sync->loadState(), CarteiraSync::LoadState::Loading);
        QVERIFY(!f.sync->acceptsEdits());
        QObject context;
        std::optional<bool> answer;
        // "Save now" meanwhile waits for the stored wallet and saves after it, never over it.
        f.sync->saveNow(&context, [&](bool ok) { answer = ok; });
        // Neither true nor false: the request is parked, not refused.
        QCOMPARE(answer, std::nullopt);
        QCOMPARE(f.store.backend().count(Op::Upsert), 0);
        f.store.backend().hold(Op::Select, false);
        f.store.backend().releaseAll();
        QVERIFY(QTest::qWaitFor([&] { return f.sync->acceptsEdits(); }, folvarin::test::kWorkWaitMs));
        QCOMPARE(f.record().cripto.at(0).id, QStringLiteral("s1"));
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, folvarin::test::kWorkWaitMs));
        QVERIFY(*answer);
        // The save is carried out after the load even though the user changed nothing.
        QCOMPARE(f.store.backend().count(Op::Upsert), 1);
        // Had the empty record been written first, this list would be empty.
        QCOMPARE(idsOf(f.storedData()["cripto"]), QStringList{QStringLiteral("s1")});
    }

    // Signed out, the sync has no owner to read or write for. Edits are allowed in memory straight
    // away, and no call reaches the backend.
    void withoutASessionNothingLoadsOrSaves()
    {
        Fixture f(QStringLiteral("embedded"));
        QVERIFY(f.store.ok());
        f.store.signOut();
        // The fixture made its first sync while still signed in, so a new one is opened after the
        // sign-out.
        f.open();
        f.sync->_loadCarteiraAnoFromDb();
        QVERIFY(f.sync->acceptsEdits());
        QCOMPARE(f.store.backend().count(Op::Select), 0);
        f.add(coin(QStringLiteral("1"), QStringLiteral("BTC"), 1));
        QObject context;
        std::optional<bool> answer;
        f.sync->saveNow(&context, [&](bool ok) { answer = ok; });
        // Checked without waiting: the refusal has to come before saveNow returns.
        QCOMPARE(answer, std::optional<bool>(false));
        QTest::qWait(CarteiraSync::kDebounceMs + 100);
        QCOMPARE(f.store.backend().count(Op::Upsert), 0);
    }

    // The registry goes by the client object and not by its id, so a client read again under the
    // same id counts as not loaded and gets its own read.
    void aReloadedClientListStartsUnloaded()
    {
        Fixture f(QStringLiteral("embedded"));
        QVERIFY(f.store.ok());
        QVERIFY(f.loadAndWait());
        QVERIFY(f.registry.isLoaded(f.cliente, kAno));
        ClientePtr again = makeCliente();
        QVERIFY(!f.registry.isLoaded(again, kAno));
        std::optional<CarteiraLoadRegistry::LoadOutcome> done;
        QObject context;
        f.registry.loadYear(&f.store.backend(), again, kAno, &context, [&](const CarteiraLoadRegistry::LoadOutcome &o) { done = o; });
        // Two callers of the same year share one load.
        std::optional<CarteiraLoadRegistry::LoadOutcome> second;
        f.registry.loadYear(&f.store.backend(), again, kAno, &context, [&](const CarteiraLoadRegistry::LoadOutcome &o) { second = o; });
        // Waits for both callers, since each must be answered although they share one read.
        QVERIFY(QTest::qWaitFor([&] { return done && second; }, folvarin::test::kWorkWaitMs));
        QVERIFY(done->ok() && second->ok());
        // One read for the first client object and one shared by the two calls for the second.
        // Without sharing there would be 3.
        QCOMPARE(f.store.backend().count(Op::Select), 2);
        QVERIFY(f.registry.isLoaded(again, kAno));
    }
};

// These tests create no widgets, so they run without a GUI application; the event loop is still
// needed for the timers and the answers.
FOLVARIN_QTEST_GUILESS_MAIN(tst_carteira_sync, TestCarteiraSync)

} // namespace tst_carteira_sync
#include "tst_carteira_sync.moc"
