// The comparison's row on both backends: load, the upsert on its key, the delete-and-insert fallback
// that puts the stored row back when its insert fails, and saves that run one after another.
#include "signed_in_backend.h"

#include "platform/pending_saves.h"
#include "simulators/eni_lda_model.h"
#include "simulators/eni_lda_saved_row.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QTest>

namespace tst_eni_lda_saved_row {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

// Both ids go into every row the tests build, so within one test all saves by the same user fall
// on one key and must leave one row.
const QString kCliente = QStringLiteral("1700000000001");
constexpr int kAno = 2026;

// The document comes from the model itself, so it has the shape the model writes. QString::number
// keeps six significant digits: 123456 passes unchanged, while 1234567 would become 1.23457e+06,
// so amounts used here should fit in six digits.
Json doc(double faturacao)
{
    EniLdaModel m;
    m.setText(EniLdaModel::_faturacao, QString::number(faturacao));
    return m._toJson();
}

// Turns the callback into a return value by waiting up to ten seconds. An empty optional means no
// answer came, which differs from an answer that holds an error. The local context lives until the
// return, so it outlasts the wait.
std::optional<Result<Unit>> saveAndWait(SignedInBackend &fx, const Json &row, QObject *context = nullptr)
{
    QObject own;
    std::optional<Result<Unit>> out;
    EniLdaSavedRow::save(&fx.backend(), row, context ? context : &own, [&](Result<Unit> r) { out = r; });
    staffWaitFor([&] { return out.has_value(); }, 10000);
    return out;
}

// Works like saveAndWait, for the signed-in user and the shared client and year. Callers test the
// optional first and the Result after it.
std::optional<Result<EniLdaSavedRow::Loaded>> loadAndWait(SignedInBackend &fx)
{
    QObject context;
    std::optional<Result<EniLdaSavedRow::Loaded>> out;
    EniLdaSavedRow::load(&fx.backend(), fx.userId(), kCliente, kAno, &context,
                         [&](Result<EniLdaSavedRow::Loaded> r) { out = r; });
    staffWaitFor([&] { return out.has_value(); }, 10000);
    return out;
}

// Reads the table through the fixture and not through EniLdaSavedRow::load, so what a save left
// behind is judged separately from the loading code. It filters on the client alone, so a
// duplicate for another year would show up too.
Json storedRows(SignedInBackend &fx)
{
    auto r = fx.select(TableQuery(EniLdaSavedRow::table()).eq(QStringLiteral("cliente_id"), toStd(kCliente)));
    return r.ok() ? r.value : Json();
}

// Reduces the recorded calls to their kinds, in order, so that a test can compare the exact
// sequence. Tests that store a row first clear the calls before the save they measure.
QList<Op> ops(const StaffScriptedBackend &b)
{
    QList<Op> out;
    for (const auto &c : b.calls)
        out << c.op;
    return out;
}

} // namespace

class TestEniLdaSavedRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode moves the QStandardPaths locations to separate directories, away from the user's
    // own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadNoRow_data() { impls(); }
    // A missing row is a successful load with null data and no time, not an error. The front call
    // can be read as the select because the fixture's sign-in leaves nothing in the recorded
    // calls.
    void loadNoRow()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        auto r = loadAndWait(fx);
        QVERIFY(r && r->ok());
        QVERIFY(r->value.data.is_null());
        QVERIFY(!r->value.updatedAt);
        const auto &select = fx.backend().calls.front();
        QCOMPARE(select.columns, QStringLiteral("data, updated_at"));
        // One filter for each part of the key: owner, client and year.
        QCOMPARE(select.filters.size(), size_t(3));
    }

    // A time without a zone stays as written. One with a zone is converted to UTC, so
    // 10:15:30+01:00 reads back as 09:15:30Z. Text that is no date gives no time, but the document
    // must still load.
    void loadRow_data()
    {
        QTest::addColumn<QString>("impl");
        QTest::addColumn<QString>("updatedAt");
        QTest::addColumn<QString>("readAs");
        for (const char *impl : {"embedded", "rest"}) {
            const QByteArray i(impl);
            QTest::newRow((i + " local time").constData()) << impl << "2026-03-01T10:15:30.123" << "2026-03-01T10:15:30.123";
            QTest::newRow((i + " with a zone").constData()) << impl << "2026-03-01T10:15:30+01:00" << "2026-03-01T09:15:30.000Z";
            QTest::newRow((i + " unreadable").constData()) << impl << "ontem" << "";
            QTest::newRow((i + " empty").constData()) << impl << "" << "";
        }
    }
    void loadRow()
    {
        QFETCH(QString, impl);
        QFETCH(QString, updatedAt);
        QFETCH(QString, readAs);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        const Json data = doc(123456);
        // The row is written directly because buildRow takes a Timestamp and could not produce the
        // unreadable or empty texts.
        QVERIFY(fx.upsert(EniLdaSavedRow::table(),
                          Json{{"owner_id", toStd(fx.userId())}, {"cliente_id", toStd(kCliente)}, {"ano", kAno},
                               {"data", data}, {"updated_at", toStd(updatedAt)}},
                          EniLdaSavedRow::onConflict()).ok());
        auto r = loadAndWait(fx);
        QVERIFY(r && r->ok());
        QVERIFY(r->value.data == data);
        QCOMPARE(r->value.updatedAt ? r->value.updatedAt->toIsoString() : QString(), readAs);
    }

    void loadIgnoresADocumentThatIsNotAnObject_data() { impls(); }
    // Stores the array [1, 2] where an object belongs. The load still succeeds and gives null
    // data, the same answer as for a missing row, so a caller has one case to handle.
    void loadIgnoresADocumentThatIsNotAnObject()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        QVERIFY(fx.upsert(EniLdaSavedRow::table(),
                          Json{{"owner_id", toStd(fx.userId())}, {"cliente_id", toStd(kCliente)}, {"ano", kAno},
                               {"data", Json::array({1, 2})}, {"updated_at", nullptr}},
                          EniLdaSavedRow::onConflict()).ok());
        auto r = loadAndWait(fx);
        QVERIFY(r && r->ok());
        QVERIFY(r->value.data.is_null());
        QVERIFY(!r->value.updatedAt);
    }

    void loadFailure_data() { impls(); }
    // A refused select must arrive as an error. If it came back as an empty success, the caller
    // would take the stored row for absent.
    void loadFailure()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        fx.backend().failNext(Op::Select, QStringLiteral("relation \"public.eni_lda_por_ano\" does not exist"));
        auto r = loadAndWait(fx);
        QVERIFY(r && !r->ok());
    }

    void upsertMergesOnTheKey_data() { impls(); }
    // Saves 100000 and then 200000 under the same key. Two upserts and nothing else must leave a
    // single row with the second amount.
    void upsertMergesOnTheKey()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        // Parts with one digit show the padding: 9:05:07 and 250 ms must be stored as
        // 09:05:07.250, with no zone.
        const Timestamp at = Timestamp::fromParts(2026, 3, 14, 9, 5, 7, 250);
        for (double f : {100000.0, 200000.0}) {
            auto r = saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(f), at));
            QVERIFY2(r && r->ok(), r && r->error ? qPrintable(r->error->message) : "no answer");
        }
        QCOMPARE(ops(fx.backend()), QList<Op>({Op::Upsert, Op::Upsert}));
        QCOMPARE(fx.backend().calls.front().onConflict, QStringLiteral("owner_id,cliente_id,ano"));
        const Json rows = storedRows(fx);
        QCOMPARE(rows.size(), size_t(1));
        const Json &row = rows.front();
        QCOMPARE(row["data"]["faturacao_anual"].get<double>(), 200000.0);
        // A whole amount must come back as a floating-point number and not turn into an integer on
        // its way through either backend.
        QVERIFY(row["data"]["faturacao_anual"].is_number_float());
        QCOMPARE(row["ano"].get<int>(), kAno);
        QCOMPARE(row["updated_at"].get<std::string>(), std::string("2026-03-14T09:05:07.250"));
        std::vector<std::string> keys;
        for (auto it = row.begin(); it != row.end(); ++it)
            keys.push_back(it.key());
        // The expected names are not in alphabetical order, so this fixes the order of the columns
        // as well as their set.
        QCOMPARE(keys, std::vector<std::string>({"owner_id", "cliente_id", "ano", "data", "updated_at"}));
    }

    // A backend without the key refuses the upsert; the row is replaced by a delete and an insert.
    void fallbackReplacesTheRow_data() { impls(); }
    void fallbackReplacesTheRow()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        // The first save runs while the key still exists, so that the fallback finds a row to
        // replace.
        QVERIFY(saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(1), Timestamp::now()))->ok());
        fx.backend().calls.clear();
        fx.backend().noUniqueKey = true;
        auto r = saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(2), Timestamp::now()));
        QVERIFY(r && r->ok());
        // The refused upsert starts the fallback. The select comes before the remove because the
        // copy it reads is what can be put back later.
        QCOMPARE(ops(fx.backend()), QList<Op>({Op::Upsert, Op::Select, Op::Remove, Op::Insert}));
        const Json rows = storedRows(fx);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front()["data"]["faturacao_anual"].get<double>(), 2.0);
    }

    // The insert after the delete fails: the stored row is put back and the save reports failure.
    void fallbackInsertFailureRestoresTheRow_data() { impls(); }
    void fallbackInsertFailureRestoresTheRow()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        // A fixed date in the past lets the last check tell the restored row from the one being
        // saved, which carries the current time.
        const Json before = EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(1), Timestamp::fromParts(2026, 1, 2));
        QVERIFY(saveAndWait(fx, before)->ok());
        fx.backend().calls.clear();
        fx.backend().noUniqueKey = true;
        // Only the next insert fails, so the second insert, which puts the old row back, goes
        // through. That is why the sequence ends with two inserts.
        fx.backend().failNext(Op::Insert, QStringLiteral("new row violates row-level security policy"));
        auto r = saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(2), Timestamp::now()));
        QVERIFY(r && !r->ok());
        QCOMPARE(ops(fx.backend()), QList<Op>({Op::Upsert, Op::Select, Op::Remove, Op::Insert, Op::Insert}));
        const Json rows = storedRows(fx);
        QCOMPARE(rows.size(), size_t(1));
        QVERIFY(rows.front()["data"] == before["data"]);
        QVERIFY(rows.front()["updated_at"] == before["updated_at"]);
    }

    void fallbackStopsBeforeDeletingWhatItCouldNotRead_data() { impls(); }
    // Each failure must end the fallback at that step. Without a copy from the select there would
    // be nothing to restore, so no remove may follow; after a refused remove the old row is still
    // there, so no insert may follow. The amount 1 therefore survives both attempts.
    void fallbackStopsBeforeDeletingWhatItCouldNotRead()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        QVERIFY(saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(1), Timestamp::now()))->ok());
        fx.backend().calls.clear();
        fx.backend().noUniqueKey = true;
        fx.backend().failNext(Op::Select, QStringLiteral("timed out"));
        auto r = saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(2), Timestamp::now()));
        QVERIFY(r && !r->ok());
        QCOMPARE(ops(fx.backend()), QList<Op>({Op::Upsert, Op::Select}));

        fx.backend().calls.clear();
        fx.backend().failNext(Op::Remove, QStringLiteral("permission denied"));
        r = saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(3), Timestamp::now()));
        QVERIFY(r && !r->ok());
        QCOMPARE(ops(fx.backend()), QList<Op>({Op::Upsert, Op::Select, Op::Remove}));
        QCOMPARE(storedRows(fx).front()["data"]["faturacao_anual"].get<double>(), 1.0);
    }

    void fallbackWithoutAStoredRow_data() { impls(); }
    void fallbackWithoutAStoredRow()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        fx.backend().noUniqueKey = true;
        fx.backend().failNext(Op::Insert, QStringLiteral("insert refused"));
        auto r = saveAndWait(fx, EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(2), Timestamp::now()));
        QVERIFY(r && !r->ok());
        // The caller gets the message of the insert, the step that failed last, and not that of
        // the refused upsert before it.
        QCOMPARE(r->error->message, QStringLiteral("insert refused"));
        // Nothing to put back: no second insert.
        QCOMPARE(ops(fx.backend()), QList<Op>({Op::Upsert, Op::Select, Op::Remove, Op::Insert}));
        QCOMPARE(storedRows(fx).size(), size_t(0));
    }

    // Saves run one after another, each to its end, also when the page that asked has gone; signing
    // out waits for them.
    void savesRunInTurnAndOutliveTheirPage_data() { impls(); }
    void savesRunInTurnAndOutliveTheirPage()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        fx.backend().noUniqueKey = true;
        // Held inserts stop a save at its most delicate point: the old row is already deleted and
        // the new one not yet stored.
        fx.backend().hold(Op::Insert, true);
        auto page = std::make_unique<QObject>();
        int answered = 0;
        EniLdaSavedRow::save(&fx.backend(), EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(1), Timestamp::now()),
                             page.get(), [&](Result<Unit>) { ++answered; });
        EniLdaSavedRow::save(&fx.backend(), EniLdaSavedRow::buildRow(fx.userId(), kCliente, kAno, doc(2), Timestamp::now()),
                             page.get(), [&](Result<Unit>) { ++answered; });
        // The first save has gone through upsert, select and remove and now waits in its insert.
        QVERIFY(staffWaitFor([&] { return fx.backend().heldCount() == 1; }));
        // The count covers the save still waiting for its turn as well as the one running.
        // PendingSaves must agree, since signing out relies on it.
        QCOMPARE(EniLdaSavedRow::savesInFlight(&fx.backend()), 2);
        QCOMPARE(PendingSaves::of(&fx.backend())->pendingCount(), 2);
        QCOMPARE(fx.backend().count(Op::Upsert), 1); // the second waits for the first
        page.reset();                                // the page closes between the delete and the insert
        fx.backend().releaseOne();
        // Ending the first save starts the second, which runs its own upsert and stops at its own
        // held insert.
        QVERIFY(staffWaitFor([&] { return fx.backend().heldCount() == 1; }));
        QCOMPARE(fx.backend().count(Op::Upsert), 2);
        fx.backend().releaseOne();
        QVERIFY(staffWaitFor([&] { return EniLdaSavedRow::savesInFlight(&fx.backend()) == 0; }));
        // The callbacks belonged to the page, so neither is called once it is gone, although both
        // saves ran to their end.
        QCOMPARE(answered, 0);
        QCOMPARE(PendingSaves::of(&fx.backend())->pendingCount(), 0);
        const Json rows = storedRows(fx);
        QCOMPARE(rows.size(), size_t(1));
        // The second amount remains because the saves kept the order in which they were asked for.
        QCOMPARE(rows.front()["data"]["faturacao_anual"].get<double>(), 2.0);
    }

    void noSession_data() { impls(); }
    void noSession()
    {
        QFETCH(QString, impl);
        SignedInBackend fx(impl);
        QVERIFY(fx.ok());
        // The id is taken while the session exists, so the row itself is complete and the missing
        // session is the only reason for the failure.
        const QString uid = fx.userId();
        fx.signOut();
        auto r = saveAndWait(fx, EniLdaSavedRow::buildRow(uid, kCliente, kAno, doc(1), Timestamp::now()));
        QVERIFY(r && !r->ok());
        // Signing in again lets storedRows read the table and show that nothing was written.
        QVERIFY(fx.signInAs(QStringLiteral("contabilista@example.pt"), QStringLiteral("segredo-forte-123")));
        QCOMPARE(storedRows(fx).size(), size_t(0));
    }

private:
    // Gives a test one run per backend; the value is passed to SignedInBackend. Each data function
    // that calls this makes its test hold for both backends alike.
    void impls()
    {
        QTest::addColumn<QString>("impl");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("rest") << QStringLiteral("rest");
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_eni_lda_saved_row, TestEniLdaSavedRow)

} // namespace tst_eni_lda_saved_row
#include "tst_eni_lda_saved_row.moc"
