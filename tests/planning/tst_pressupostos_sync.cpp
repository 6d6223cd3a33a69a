/*
 * Checks how the sync of one client's budget year loads, saves and recovers, without widgets and
 * against a fake backend that records calls, returns chosen results and can hold answers back. A
 * test changes the year in memory, schedules a save or asks for one, and then counts the selects
 * and upserts and looks at their contents. The rule behind most cases is that a year whose row
 * could not be read must not be written. The load therefore comes first in nearly every test, and
 * results are set before the call that will use them. Three test classes cover the load, the save
 * and the failures, and one main runs them in turn.
 */
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_sync.h"

#include "budget_fake_backend.h"
#include "model/aggregations.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

namespace tst_pressupostos_sync {

using namespace folvarin;
using folvarin::test::BudgetFakeBackend;

namespace {

// Starts with no budget months in memory, so a test puts in what it wants to see kept or replaced.
ClientePtr makeCliente()
{
    return std::make_shared<Cliente>(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa"), .anos = {2026}});
}

// The id doubles as the description. The day sets the creation time, so items made with rising
// days have rising times and a clear order in the saved list.
PressupostoItem item(const QString &id, double valor, int day = 1)
{
    return PressupostoItem(id, PressupostoTipo::fse, id, valor, Timestamp::fromParts(2026, 1, day, 9));
}

// The answer as a single object with a "data" field, which is how a select for at most one row
// gives it. The text must be valid JSON, since parse() throws otherwise.
Json storedRow(const char *data)
{
    Json row = Json::object();
    row["data"] = Json::parse(data);
    return row;
}

// Keeps the order of the entries, so comparisons check order as well as content. Each entry must
// have a string "id": reading a const Json does not add a missing key.
QStringList idsIn(const Json &data)
{
    QStringList out;
    for (const Json &e : data)
        out << QString::fromStdString(e["id"].get<std::string>());
    return out;
}

// The backend is declared before the registry, which holds its address, and so is destroyed after
// it. The sync is handed out by the registry and only watched here through a guarded pointer.
struct Fixture {
    BudgetFakeBackend backend;
    ClientePtr cliente = makeCliente();
    PressupostosLoadRegistry registry{&backend};
    QPointer<PressupostosSync> sync;
    // Without a session there is no owner for the row; passing false gives the tests of the
    // signed-out case.
    Fixture(bool signedIn = true)
    {
        if (signedIn)
            backend.setSession(QStringLiteral("u1"), QStringLiteral("ana@alfa.pt"));
        // As a page opens it.
        sync = registry.syncFor(cliente, 2026);
        // Stands for one open page; release() is its counterpart and plays the page being closed.
        sync->attach();
    }
    // Ended means that the load is over, not that it worked: a failed answer gets here too, so the
    // tests look at failure() or isLoaded() afterwards.
    void loadAndWait()
    {
        sync->_loadPressupostosAnoFromDb();
        QTRY_COMPARE(sync->loadState(), PressupostosSync::LoadState::Ended);
    }
    // Does what the page does for an edit: alters the shared client first and then reports it. It
    // does not ask acceptsEdits(), so a test can also force a change the page would refuse.
    void change(int mes, const PressupostoItem &it)
    {
        _pressupostosMes(*cliente, 2026, mes).push_back(it);
        sync->_scheduleSave();
    }
};

} // namespace

// The one load of the year when the page opens.
class TestPressupostosLoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selectsTheYearRowAndReplacesTheEntry()
    {
        Fixture f;
        // Put in May while the stored row has only February, to tell replacing the year from
        // merging into it.
        _pressupostosMes(*f.cliente, 2026, 5).push_back(item(QStringLiteral("stale"), 1));
        f.backend.setSelectResult(Result<Json>::success(storedRow(
            R"([{"mes":2,"id":"a","tipo":"receita","valor":10,"criadoEm":"2026-02-01T09:00:00.000"},
                {"mes":2,"id":"_AUTO_CARTEIRA_VALOR","tipo":"ativoFinanceiro","valor":1500}])")));
        // Created before the load starts, so the one signal cannot be missed.
        QSignalSpy loaded(f.sync.data(), &PressupostosSync::loaded);
        QVERIFY(!f.sync->acceptsEdits());
        f.loadAndWait();
        QCOMPARE(loaded.count(), 1);

        const auto selects = f.backend.callsOf(QStringLiteral("select"));
        QCOMPARE(selects.size(), 1);
        const TableQuery &q = selects[0].query;
        QCOMPARE(q.table, QStringLiteral("pressupostos_por_ano"));
        QCOMPARE(q.columns, QStringLiteral("data"));
        // No row and one row are both normal answers to this select, since a year that was never
        // saved has none.
        QVERIFY(q.maybeSingle);
        QCOMPARE(int(q.filters.size()), 3);
        QCOMPARE(q.filters[0].column, QStringLiteral("owner_id"));
        QCOMPARE(q.filters[0].value, Json("u1"));
        QCOMPARE(q.filters[1].column, QStringLiteral("cliente_id"));
        QCOMPARE(q.filters[1].value, Json("c1"));
        QCOMPARE(q.filters[2].column, QStringLiteral("ano"));
        QCOMPARE(q.filters[2].value, Json(2026));

        const PressupostosDoAno &year = f.cliente->pressupostosPorAnoMes().at(2026);
        // May is gone, and of the row's two February entries one is left: the automatic wallet
        // item is dropped on reading, as it is on saving.
        QCOMPARE(year.keys(), std::vector<int>{2});
        QCOMPARE(year.at(2).size(), std::size_t(1));
        QCOMPARE(year.at(2)[0].id(), QStringLiteral("a"));
        QVERIFY(f.sync->syncEnabled());
        // Loading again within the same opening does nothing.
        f.sync->_loadPressupostosAnoFromDb();
        QTest::qWait(20);
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 1);
    }

    void rowWithoutArrayLeavesMemory_data()
    {
        QTest::addColumn<QString>("value"); // the select's answer
        QTest::newRow("no row") << "null";
        QTest::newRow("no row, as a list") << "[]";
        QTest::newRow("data null") << R"({"data":null})";
    }
    // With nothing stored there is nothing to replace memory with, so the item in May stays. The
    // load still counts as good, and the next save may create the row.
    void rowWithoutArrayLeavesMemory()
    {
        QFETCH(QString, value);
        Fixture f;
        _pressupostosMes(*f.cliente, 2026, 5).push_back(item(QStringLiteral("kept"), 1));
        f.backend.setSelectResult(Result<Json>::success(Json::parse(value.toStdString())));
        f.loadAndWait();
        QCOMPARE(f.cliente->pressupostosPorAnoMes().at(2026).at(5)[0].id(), QStringLiteral("kept"));
        QVERIFY(f.sync->syncEnabled());
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::None);
        QVERIFY(f.sync->acceptsEdits());
    }

    // Anything but no row or a row whose data is a list: taken for "no row", the next save would
    // replace the stored year with the new items alone.
    void wrongShapeIsAFailedLoad_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("data object") << R"({"data":{"mes":1}})";
        QTest::newRow("data as its text (text column)") << QString::fromStdString(Json{{"data", R"([{"mes":1,"id":"a"}])"}}.dump());
        QTest::newRow("data a number") << R"({"data":12})";
        QTest::newRow("no data") << R"({"message":"ok"})";
        QTest::newRow("a foreign row") << R"([{"foo":1}])";
        QTest::newRow("numbers") << "[1,2]";
        QTest::newRow("one number") << "[1]";
        QTest::newRow("a text") << R"("ok")";
    }
    // The counterpart of the test above: memory is kept here too, but the load counts as failed,
    // which blocks edits and saves until the row can be read.
    void wrongShapeIsAFailedLoad()
    {
        QFETCH(QString, value);
        Fixture f;
        _pressupostosMes(*f.cliente, 2026, 5).push_back(item(QStringLiteral("kept"), 1));
        f.backend.setSelectResult(Result<Json>::success(Json::parse(value.toStdString())));
        f.loadAndWait();
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::Load);
        // The sync must supply an error text of its own, because the backend reported success and
        // gave none.
        QVERIFY(!f.sync->lastError().message.isEmpty());
        QVERIFY(!f.sync->acceptsEdits());
        QVERIFY(!f.sync->isLoaded());
        QCOMPARE(f.cliente->pressupostosPorAnoMes().at(2026).at(5)[0].id(), QStringLiteral("kept"));
        // Goes around acceptsEdits() on purpose: neither the timer nor the close afterwards may
        // send an upsert.
        f.sync->_scheduleSave();
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        f.sync->release();
        QTest::qWait(20);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
    }

    void failureTurnsSavingOffAndIsKept()
    {
        Fixture f;
        _pressupostosMes(*f.cliente, 2026, 5).push_back(item(QStringLiteral("kept"), 1));
        f.backend.setSelectResult(Result<Json>::failure({QStringLiteral("relation does not exist"), 404, QString()}));
        f.loadAndWait();
        QVERIFY(!f.sync->syncEnabled());
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::Load);
        QCOMPARE(f.sync->lastError().message, QStringLiteral("relation does not exist"));
        QCOMPARE(f.cliente->pressupostosPorAnoMes().at(2026).at(5)[0].id(), QStringLiteral("kept"));
        QVERIFY(!f.sync->acceptsEdits());
        // Nothing is saved while saving is off.
        f.change(5, item(QStringLiteral("typed"), 2));
        // Waits past the save delay, so a count of zero means the save was refused and not merely
        // still due.
        QTest::qWait(PressupostosSync::kDebounceMs + 200);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
    }

    // A year has one row per owner and client. With two there is no telling which to keep, so
    // neither is taken, even though both lists are empty.
    void moreThanOneRowIsAFailure()
    {
        Fixture f;
        f.backend.setSelectResult(Result<Json>::success(Json::parse(R"([{"data":[]},{"data":[]}])")));
        f.loadAndWait();
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::Load);
    }

    void nobodySignedInLoadsNothing()
    {
        Fixture f(false);
        f.sync->_loadPressupostosAnoFromDb();
        // Signed out, the year lives in memory only. There is no stored row to lose, so edits are
        // open without a load.
        QVERIFY(f.sync->acceptsEdits());
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 0);
        f.change(1, item(QStringLiteral("a"), 1));
        QTest::qWait(PressupostosSync::kDebounceMs + 200);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
        bool answered = false, ok = true;
        // Answered within the call itself, as nothing is sent: the result is checked with no wait.
        // Both flags start at the opposite of what is expected, so a callback that did not run
        // would be noticed.
        f.sync->saveNow(&f.backend, [&](bool r) { answered = true; ok = r; });
        QVERIFY(answered);
        QVERIFY(!ok);
    }

    void closedWhileLoadingStillTakesTheStoredRow()
    {
        Fixture f;
        _pressupostosMes(*f.cliente, 2026, 5).push_back(item(QStringLiteral("stale"), 1));
        // Holds the answer back, so the page can be closed between the request and its result.
        f.backend.setHold(true);
        f.backend.setSelectResult(Result<Json>::success(storedRow(R"([{"mes":1,"id":"x"}])")));
        f.sync->_loadPressupostosAnoFromDb();
        QCOMPARE(f.sync->loadState(), PressupostosSync::LoadState::Loading);
        f.sync->release();
        QCOMPARE(f.sync->pagesOpen(), 0);
        // Nothing could be typed before the row came, so the session keeps it for the next page.
        f.backend.releaseAll();
        // Closing does not cancel the load: the row arrives afterwards and replaces the stale May
        // item with January.
        QTRY_VERIFY(f.sync->isLoaded());
        QCOMPARE(f.cliente->pressupostosPorAnoMes().at(2026).keys(), std::vector<int>{1});
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
        f.sync->attach();
        f.sync->_loadPressupostosAnoFromDb();
        // The second page finds the year already read and sends no select of its own.
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 1);
    }
};

// The debounced save, "save now" and the save on close.
class TestPressupostosSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each change restarts the wait, so five changes 100 ms apart end in one upsert that carries
    // all five.
    void fiveChangesGiveOneUpsert()
    {
        Fixture f;
        f.loadAndWait();
        // Changes closer together than the wait are one burst; a loaded machine may take longer
        // between them, and then each quiet spell saves: counts are told for a burst only.
        QElapsedTimer clock;
        clock.start();
        qint64 lastChange = 0;
        bool burst = true;
        for (int i = 1; i <= 5; ++i) {
            const qint64 now = clock.elapsed();
            // A single gap as long as the delay ends the burst for good, since a save may have
            // gone out in between. From then on only the contents of the last upsert are checked,
            // not the number.
            burst = burst && (i == 1 || now - lastChange < PressupostosSync::kDebounceMs);
            lastChange = now;
            f.change(1, item(QStringLiteral("i%1").arg(i), i, i));
            QTest::qWait(100);
        }
        const int upsertsNow = f.backend.countOf(QStringLiteral("upsert"));
        // The clock is read after the count was taken. If the delay has not passed even now, it
        // had not passed then either, and zero is certain.
        if (burst && clock.elapsed() - lastChange < PressupostosSync::kDebounceMs)
            QCOMPARE(upsertsNow, 0);
        QTRY_VERIFY(f.backend.countOf(QStringLiteral("upsert")) >= 1 && !f.sync->hasUnsavedChanges());
        // A further full delay, to catch a second upsert that should not come.
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        if (burst)
            QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1);
        // The last upsert holds the full year whether or not the changes were one burst, so these
        // checks hold on a slow machine too.
        const auto up = f.backend.callsOf(QStringLiteral("upsert")).back();
        QCOMPARE(up.table, QStringLiteral("pressupostos_por_ano"));
        QCOMPARE(up.onConflict, QStringLiteral("owner_id,cliente_id,ano"));
        QCOMPARE(up.rows["owner_id"], Json("u1"));
        QCOMPARE(up.rows["cliente_id"], Json("c1"));
        QCOMPARE(up.rows["ano"], Json(2026));
        QCOMPARE(idsIn(up.rows["data"]), (QStringList{"i1", "i2", "i3", "i4", "i5"}));
        QVERIFY(Timestamp::parseIso(QString::fromStdString(up.rows["updated_at"].get<std::string>())).has_value());
        QVERIFY(!f.sync->hasUnsavedChanges());
    }

    // The wallet item is worked out from other data and put into all twelve months, so storing it
    // would keep an old value. Only the item the user added may reach the row.
    void walletItemIsNeverStored()
    {
        Fixture f;
        f.loadAndWait();
        PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*f.cliente, 2026, 1500);
        f.change(3, item(QStringLiteral("mine"), 7));
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        QCOMPARE(idsIn(f.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"]), QStringList{"mine"});
    }

    // The empty list has to be written: if an empty year were skipped, the stored items would come
    // back at the next load.
    void clearedYearWritesAnEmptyArray()
    {
        Fixture f;
        f.loadAndWait();
        _pressupostosMes(*f.cliente, 2026, 1).clear();
        f.sync->_scheduleSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        QCOMPARE(f.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"], Json::array());
    }

    void changeThenSaveNowGiveOneUpsert()
    {
        Fixture f;
        f.loadAndWait();
        f.change(1, item(QStringLiteral("a"), 1));
        // Shorter than the delay, so the timed save is still due when save-now is called.
        QTest::qWait(200);
        std::optional<bool> result;
        f.sync->saveNow(&f.backend, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        // Save-now takes the place of the save that was due; if the timer were left running there
        // would be a second, identical upsert.
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1);
    }

    void closeWithPendingSaveSavesAtOnceAndOutlivesThePage()
    {
        Fixture f;
        f.loadAndWait();
        f.backend.setHold(true);
        f.change(1, item(QStringLiteral("a"), 1));
        QTest::qWait(300);
        // Closes 300 ms into the wait with answers held, so the next two checks see the upsert
        // sent but not answered.
        f.sync->release();
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1); // at once, not 400 ms later
        QVERIFY(f.sync->saveInFlight()); // still waiting for its answer
        f.backend.releaseAll();
        QTRY_VERIFY(!f.sync->saveInFlight());
        QVERIFY(!f.sync->hasUnsavedChanges());
        QCOMPARE(idsIn(f.backend.callsOf(QStringLiteral("upsert"))[0].rows["data"]), QStringList{"a"});
    }

    // The timed save has already gone out, so the close finds nothing unsaved and must not write
    // the same year again.
    void closeWithoutPendingSaveSavesNothing()
    {
        Fixture f;
        f.loadAndWait();
        f.change(1, item(QStringLiteral("a"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        f.sync->release();
        QTest::qWait(20);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1);
    }

    // Upserts replace the whole row, so two travelling at once could arrive in the wrong order and
    // leave the older year stored. One is sent at a time, and later changes wait for its answer.
    void oneUpsertOnItsWayAndTheNewestGoesLast()
    {
        Fixture f;
        f.loadAndWait();
        f.backend.setHold(true);
        f.change(1, item(QStringLiteral("a"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf(QStringLiteral("upsert")), 1, folvarin::test::kWorkWaitMs);
        QVERIFY(f.sync->saveInFlight());
        // Two more changes and a save-now while the first upsert travels: nothing new goes out yet.
        f.change(1, item(QStringLiteral("b"), 2, 2));
        std::optional<bool> result;
        f.sync->saveNow(&f.backend, [&](bool ok) { result = ok; });
        f.change(1, item(QStringLiteral("c"), 3, 3));
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1);
        // The running upsert left before "b" was added, so its answer cannot settle this save-now.
        QVERIFY(!result.has_value());
        f.backend.releaseOne(); // the first answer: the follow-up starts with the newest snapshot
        // Compared without waiting: the follow-up is sent while the first answer is being handled.
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 2);
        QCOMPARE(idsIn(f.backend.callsOf(QStringLiteral("upsert"))[1].rows["data"]), (QStringList{"a", "b", "c"}));
        f.backend.releaseAll();
        QTRY_VERIFY(result.has_value());
        // Save-now reports the outcome of the follow-up, the upsert that really holds its change.
        QVERIFY(*result);
        QVERIFY(!f.sync->hasUnsavedChanges());
        QTest::qWait(50);
        // Three changes and one save-now come to two upserts in all, the first with "a" and the
        // second with everything.
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 2);
    }
};

// A failed save is shown, retried by "save now", and cloud saving comes back on success.
class TestPressupostosFailure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failedSaveThenRetry()
    {
        Fixture f;
        f.loadAndWait();
        // The result stays in force until another is set, so the retry below fails as well.
        f.backend.setUpsertResult(Result<Json>::failure({QStringLiteral("permission denied"), 401, QString()}));
        f.change(1, item(QStringLiteral("a"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(f.sync->failure(), PressupostosSync::Failure::Save, folvarin::test::kWorkWaitMs);
        QVERIFY(!f.sync->syncEnabled());
        QCOMPARE(f.sync->lastError().message, QStringLiteral("permission denied"));
        // The failed year stays marked as unsaved, which is what lets a later save-now or close
        // send it again.
        QVERIFY(f.sync->hasUnsavedChanges());

        // Off: a change and 700 ms of quiet send nothing.
        f.change(1, item(QStringLiteral("b"), 2, 2));
        QTest::qWait(PressupostosSync::kDebounceMs + 200);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 1);

        // Save now retries; while it still fails, it says so.
        std::optional<bool> result;
        f.sync->saveNow(&f.backend, [&](bool ok) { result = ok; });
        // Save-now is let through although saving is off, and its answer decides whether saving
        // comes back on.
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 2);
        QVERIFY(!f.sync->syncEnabled());

        f.backend.setUpsertResult(Result<Json>::success(Json::array()));
        result.reset();
        f.sync->saveNow(&f.backend, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QVERIFY(f.sync->syncEnabled());
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::None);
        // "b" was typed while saving was off and was not sent then, but the retry takes the year
        // as it is now and includes it.
        QCOMPARE(idsIn(f.backend.callsOf(QStringLiteral("upsert")).last().rows["data"]), (QStringList{"a", "b"}));

        // Back on: the debounce saves again.
        f.change(1, item(QStringLiteral("c"), 3, 3));
        // The fourth upsert: the failed timed save, the failed save-now, the good save-now, and
        // this timed one.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.countOf(QStringLiteral("upsert")), 4, folvarin::test::kWorkWaitMs);
    }

    // A failed save differs from a failed load: the row had been read, so memory holds the full
    // year and sending it again on close loses nothing.
    void closeAfterFailedSaveTriesOnceMore()
    {
        Fixture f;
        f.loadAndWait();
        f.backend.setUpsertResult(Result<Json>::failure({QStringLiteral("offline"), 0, QString()}));
        f.change(1, item(QStringLiteral("a"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(f.sync->failure(), PressupostosSync::Failure::Save, folvarin::test::kWorkWaitMs);
        f.backend.setUpsertResult(Result<Json>::success(Json::array()));
        // Saving is off at this point, and the close still makes one attempt, sent at once.
        f.sync->release();
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 2);
        QTRY_VERIFY(!f.sync->hasUnsavedChanges());
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::None);
    }

    // The failed load lasts only until retryLoad() reads the row; after that the sync behaves as
    // if the first load had worked.
    void failedLoadIsReadAgainOnRetry()
    {
        Fixture f;
        f.backend.setSelectResult(Result<Json>::failure({QStringLiteral("timeout"), 0, QString()}));
        f.loadAndWait();
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::Load);
        QVERIFY(!f.sync->acceptsEdits());

        // "Tentar novamente": the row can be read now and the year takes edits again.
        f.backend.setSelectResult(Result<Json>::success(storedRow(
            R"([{"mes":2,"id":"stored","tipo":"receita","valor":10,"criadoEm":"2026-01-01T09:00:00.000"}])")));
        f.sync->retryLoad();
        QTRY_VERIFY(f.sync->acceptsEdits());
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 2);
        QVERIFY(f.sync->syncEnabled());
        QCOMPARE(f.sync->failure(), PressupostosSync::Failure::None);
        const auto &feb = f.cliente->pressupostosPorAnoMes().at(2026).at(2);
        QCOMPARE(feb.size(), std::size_t(1));
        QCOMPARE(feb[0].id(), QStringLiteral("stored"));
        // Reading again must not write: memory now equals the stored row and nothing was changed.
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
        // Once read, a retry reads nothing more.
        f.sync->retryLoad();
        QTest::qWait(20);
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 2);
    }

    // Until the row is read, "save now" waits for its load (starting it when none has), and says
    // "saved" once the row is in memory: nothing failed and nothing is written over the row.
    void saveNowBeforeTheRowIsReadWaitsForIt_data()
    {
        QTest::addColumn<bool>("loadOnItsWay");
        QTest::newRow("a load on its way") << true;
        QTest::newRow("no load yet") << false;
    }
    void saveNowBeforeTheRowIsReadWaitsForIt()
    {
        QFETCH(bool, loadOnItsWay);
        Fixture f;
        f.backend.setSelectResult(Result<Json>::success(storedRow(
            R"([{"mes":2,"id":"stored","tipo":"receita","valor":10,"criadoEm":"2026-01-01T09:00:00.000"}])")));
        f.backend.setHold(true);
        if (loadOnItsWay)
            f.sync->_loadPressupostosAnoFromDb();
        std::optional<bool> result;
        f.sync->saveNow(&f.backend, [&](bool ok) { result = ok; });
        // Both cases meet here with one select sent: save-now joins the load that is running, or
        // starts it when there is none.
        QCOMPARE(f.sync->loadState(), PressupostosSync::LoadState::Loading);
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 1);
        QTest::qWait(50);
        // No answer while the row is still held back, since it is not yet known what a save would
        // overwrite.
        QVERIFY(!result.has_value());
        f.backend.releaseAll();
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QVERIFY(f.sync->acceptsEdits());
        QCOMPARE(f.cliente->pressupostosPorAnoMes().at(2026).at(2).at(0).id(), QStringLiteral("stored"));
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
    }

    // Save-now doubles as a retry here: it sends a second select first and would write only if
    // there were changes.
    void saveNowAfterAFailedLoadReadsFirst()
    {
        Fixture f;
        f.backend.setSelectResult(Result<Json>::failure({QStringLiteral("timeout"), 0, QString()}));
        f.loadAndWait();
        f.backend.setSelectResult(Result<Json>::success(storedRow(
            R"([{"mes":2,"id":"stored","tipo":"receita","valor":10,"criadoEm":"2026-01-01T09:00:00.000"}])")));
        std::optional<bool> result;
        f.sync->saveNow(&f.backend, [&](bool ok) { result = ok; });
        // Success means that the year is read and has nothing left to save, even though no upsert
        // was sent.
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QCOMPARE(f.backend.countOf(QStringLiteral("select")), 2);
        // Nothing was changed: the stored row stays as it is.
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
        QVERIFY(f.sync->acceptsEdits());
    }

    // The close sends what is unsaved only if the row was read. This load failed, so memory holds
    // just "typed", and sending that would replace the whole stored year.
    void failedLoadIsNeverSavedOverOnClose()
    {
        Fixture f;
        f.backend.setSelectResult(Result<Json>::failure({QStringLiteral("timeout"), 0, QString()}));
        f.loadAndWait();
        f.change(2, item(QStringLiteral("typed"), 5));
        f.sync->release();
        QTest::qWait(PressupostosSync::kDebounceMs + 100);
        QCOMPARE(f.backend.countOf(QStringLiteral("upsert")), 0);
        // Kept, unsaved, for the next page of the year, whose load reads the row again first.
        QVERIFY(f.sync->hasUnsavedChanges());
        // The registry lists the year as unsaved after the page has closed, so the change is not
        // lost from sight.
        QCOMPARE(f.registry.unsaved({f.cliente}).size(), std::size_t(1));
    }
};

FOLVARIN_TEST_MAIN(tst_pressupostos_sync)
{
    QCoreApplication app(argc, argv);
    // Joined with OR, so all three classes run even when one fails, and the exit code is zero only
    // if each of them passed.
    int status = 0;
    {
        TestPressupostosLoad t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosSave t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosFailure t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pressupostos_sync
#include "tst_pressupostos_sync.moc"
