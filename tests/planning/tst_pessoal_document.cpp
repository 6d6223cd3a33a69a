#include "planning/pessoal_document.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pessoal_write_queue.h"

#include "staff_backend.h"
#include "test_main.h"

#include <QStandardPaths>
#include <QtTest>

namespace tst_pessoal_document {

using namespace folvarin;
using namespace folvarin::test;
using Op = StaffScriptedBackend::Op;

namespace {

FuncionarioPtr emp(const QString &id, double base = 1000)
{
    auto f = std::make_shared<Funcionario>();
    f->id = id;
    f->nome = QStringLiteral("Nome ") + id;
    f->funcao = QStringLiteral("Técnico");
    f->entradaAno = 2025;
    f->entradaMes = 3;
    f->precoBase = base;
    return f;
}

ClientePtr cliente(const QString &id = QStringLiteral("cli-1"))
{
    return std::make_shared<Cliente>(ClienteFields{.id = id, .nome = QStringLiteral("Alfa Lda"), .anos = {2026}});
}

} // namespace

// The row, its reading and the failure texts.
class TestPessoalDocumentRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowKeysInOrder()
    {
        const Json data = PessoalDocument::buildData({emp(QStringLiteral("F-1")), emp(QStringLiteral("F-2"))});
        const Json row = PessoalDocument::buildRow(QStringLiteral("u1"), QStringLiteral("c1"), 2026, data,
                                                   Timestamp::fromParts(2026, 3, 4, 5, 6, 7, 8));
        QStringList keys;
        for (auto it = row.begin(); it != row.end(); ++it)
            keys << fromStd(it.key());
        QCOMPARE(keys, QStringList({"owner_id", "cliente_id", "ano", "data", "updated_at"}));
        QVERIFY(row["ano"].is_number_integer());
        QCOMPARE(row["data"].size(), std::size_t(2));
        QCOMPARE(fromStd(row["data"][1]["id"].get<std::string>()), QStringLiteral("F-2"));
        // Local time without a zone.
        QCOMPARE(fromStd(row["updated_at"].get<std::string>()), QStringLiteral("2026-03-04T05:06:07.008"));
    }

    void emptyListIsAnEmptyArray()
    {
        const Json data = PessoalDocument::buildData({});
        QVERIFY(data.is_array());
        QVERIFY(data.empty());
    }

    void readAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("hasList");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no row") << "null" << true << false << QStringList();
        QTest::newRow("no row, as a list") << "[]" << true << false << QStringList();
        QTest::newRow("data null") << R"({"data": null})" << true << false << QStringList();
        // Anything else is a failed load: read as "nothing stored", the next write would replace the year.
        QTest::newRow("data an object") << R"({"data": {"a": 1}})" << false << false << QStringList();
        QTest::newRow("data a text (text column)") << QString::fromStdString(Json{{"data", R"([{"id": "A"}])"}}.dump()) << false << false << QStringList();
        QTest::newRow("data a number") << R"({"data": 3})" << false << false << QStringList();
        QTest::newRow("data missing") << R"({"x": 1})" << false << false << QStringList();
        QTest::newRow("a message") << R"({"message": "ok"})" << false << false << QStringList();
        QTest::newRow("a foreign row") << R"([{"foo": 1}])" << false << false << QStringList();
        QTest::newRow("numbers") << "[1, 2]" << false << false << QStringList();
        QTest::newRow("one number") << "[1]" << false << false << QStringList();
        QTest::newRow("a text") << R"("ok")" << false << false << QStringList();
        QTest::newRow("empty array") << R"({"data": []})" << true << true << QStringList();
        QTest::newRow("non-objects skipped")
            << R"({"data": [1, "x", null, {"id": "A"}, [2], {"id": "B"}]})" << true << true << QStringList({"A", "B"});
        QTest::newRow("rejected element fails all")
            << R"({"data": [{"id": "A"}, {"id": "B", "precoBase": "1200"}]})" << false << false << QStringList();
        QTest::newRow("one-row array") << R"([{"data": [{"id": "A"}]}])" << true << true << QStringList({"A"});
        QTest::newRow("two rows fail") << R"([{"data": []}, {"data": []}])" << false << false << QStringList();
    }
    void readAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(bool, hasList);
        QFETCH(QStringList, ids);
        const PessoalDocument::LoadResult r = PessoalDocument::readAnswer(Json::parse(toStd(answer)));
        QCOMPARE(r.ok(), ok);
        QCOMPARE(r.hasList, hasList);
        QStringList got;
        for (const auto &f : r.lista)
            got << f->id;
        QCOMPARE(got, ids);
    }

    void fallbackTrigger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("postgres") << "there is no unique or exclusion constraint matching the ON CONFLICT specification" << true;
        QTest::newRow("unique constraint") << "Unique Constraint missing" << true;
        QTest::newRow("no unique") << "NO UNIQUE index" << true;
        QTest::newRow("network") << "Network unreachable" << false;
        QTest::newRow("duplicate key") << "duplicate key value violates" << false;
    }
    void fallbackTrigger()
    {
        QFETCH(QString, text);
        QFETCH(bool, fallback);
        QCOMPARE(PessoalDocument::needsDeleteInsertFallback(text), fallback);
    }

    void humanize_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("pt");
        QTest::addColumn<QString>("expected");
        const QString sessionPt = QStringLiteral("Sessão expirada/ inválida. Faz logout e login e tenta novamente.");
        const QString sessionEn = QStringLiteral("Session expired/invalid. Sign out and sign in again, then try again.");
        QTest::newRow("JWT capitals") << "JWT expired" << true << sessionPt;
        QTest::newRow("unauthorized en") << "401 Unauthorized" << false << sessionEn;
        QTest::newRow("relation pt") << R"(relation "public.pessoal_por_ano" does not exist)" << true
                                     << QStringLiteral("A tabela \"pessoal_por_ano\" não existe no Supabase (ou não tens permissões).");
        QTest::newRow("relation en") << R"(relation "pessoal_por_ano" does not exist)" << false
                                     << QStringLiteral("The table \"pessoal_por_ano\" does not exist in Supabase (or you lack permissions).");
        QTest::newRow("on conflict pt")
            << "there is no unique or exclusion constraint matching the ON CONFLICT specification" << true
            << QStringLiteral("A tabela \"pessoal_por_ano\" precisa de uma UNIQUE em (owner_id, cliente_id, ano) para o upsert funcionar.");
        QTest::newRow("on conflict en") << "no unique key" << false
                                        << QStringLiteral("Table \"pessoal_por_ano\" needs a UNIQUE constraint on (owner_id, cliente_id, ano) for upsert to work.");
        QTest::newRow("relation of another table, unique") << R"(relation "x" has no unique constraint)" << false
                                                           << QStringLiteral("Table \"pessoal_por_ano\" needs a UNIQUE constraint on (owner_id, cliente_id, ano) for upsert to work.");
        QTest::newRow("relation only, unchanged") << R"(Relation "Outra" Broken)" << true << R"(Relation "Outra" Broken)";
        QTest::newRow("other unchanged") << "Connection Refused" << true << "Connection Refused";
    }
    void humanize()
    {
        QFETCH(QString, error);
        QFETCH(bool, pt);
        QFETCH(QString, expected);
        QCOMPARE(PessoalDocument::_humanizePessoalSyncError(error, pt ? AppLang::pt : AppLang::en), expected);
    }

    void secretsNeverShown_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("secret");
        QTest::newRow("bearer") << "request failed: Authorization: Bearer abc.def-123_secret" << "abc.def-123_secret";
        QTest::newRow("jwt") << "bad token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl here"
                             << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl";
        QTest::newRow("apikey query") << "GET /rest/v1/x?apikey=sk_live_1234567890abcdef failed" << "sk_live_1234567890abcdef";
        QTest::newRow("json key") << R"(echo {"access_token": "tok-9876543210"})" << "tok-9876543210";
        QTest::newRow("supabase key") << "key sb_secret_AbCdEf0123456789 refused" << "sb_secret_AbCdEf0123456789";
    }
    void secretsNeverShown()
    {
        QFETCH(QString, error);
        QFETCH(QString, secret);
        const QString shown = PessoalDocument::_humanizePessoalSyncError(error, AppLang::pt);
        QVERIFY2(!shown.contains(secret), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("***")));
    }

    void knownSecretsMasked()
    {
        const QString text = PessoalDocument::redactSecrets(QStringLiteral("echo opaque-session-token-42 and short ab"),
                                                            {QStringLiteral("opaque-session-token-42"), QStringLiteral("ab")});
        QCOMPARE(text, QStringLiteral("echo *** and short ab"));
    }
};

// Reading and writing the row against the embedded store.
class TestPessoalDocumentStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<StaffStore> m_store;
    std::unique_ptr<QObject> m_ctx;

    PessoalDocument::WriteOutcome write(const Json &data, PessoalDocument::EmptyYear empty = PessoalDocument::EmptyYear::WriteEmptyArray)
    {
        std::optional<PessoalDocument::WriteOutcome> out;
        PessoalDocument::write(m_store->backend(), QStringLiteral("cli-1"), 2026, data, empty, m_ctx.get(),
                               [&](PessoalDocument::WriteOutcome o) { out = o; });
        staffWaitFor([&] { return out.has_value(); });
        return out.value_or(PessoalDocument::WriteOutcome{PessoalDocument::WriteOutcome::Status::Failed, {}});
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<StaffStore>();
        QVERIFY(m_store->ok());
        m_ctx = std::make_unique<QObject>();
    }
    void cleanup()
    {
        m_ctx.reset();
        m_store.reset();
    }

    void loadWithoutRowStoresNothing()
    {
        std::optional<PessoalDocument::LoadResult> r;
        QVERIFY(PessoalDocument::load(m_store->backend(), QStringLiteral("cli-1"), 2026, m_ctx.get(),
                                      [&](PessoalDocument::LoadResult x) { r = x; }));
        QVERIFY(staffWaitFor([&] { return r.has_value(); }));
        QVERIFY(r->ok());
        QVERIFY(!r->hasList);
        const auto &call = m_store->backend().calls.front();
        QCOMPARE(call.columns, QStringLiteral("data"));
        QCOMPARE(call.filters.size(), std::size_t(3));
    }

    void loadReadsTheStoredList()
    {
        QVERIFY(m_store->putRow(QStringLiteral("cli-1"), 2026,
                                PessoalDocument::buildData({emp(QStringLiteral("A"), 1200), emp(QStringLiteral("B"))})));
        std::optional<PessoalDocument::LoadResult> r;
        PessoalDocument::load(m_store->backend(), QStringLiteral("cli-1"), 2026, m_ctx.get(),
                              [&](PessoalDocument::LoadResult x) { r = x; });
        QVERIFY(staffWaitFor([&] { return r.has_value(); }));
        QVERIFY(r->ok());
        QVERIFY(r->hasList);
        QCOMPARE(r->lista.size(), std::size_t(2));
        QCOMPARE(r->lista[0]->precoBase, 1200.0);
        QCOMPARE(*r->lista[1], *emp(QStringLiteral("B")));
    }

    void loadFailureCarriesTheError()
    {
        m_store->backend().failNext(Op::Select, QStringLiteral("JWT expired"));
        std::optional<PessoalDocument::LoadResult> r;
        PessoalDocument::load(m_store->backend(), QStringLiteral("cli-1"), 2026, m_ctx.get(),
                              [&](PessoalDocument::LoadResult x) { r = x; });
        QVERIFY(staffWaitFor([&] { return r.has_value(); }));
        QVERIFY(!r->ok());
        QCOMPARE(r->error->message, QStringLiteral("JWT expired"));
    }

    void noUserLoadsAndWritesNothing()
    {
        m_store->signOut();
        bool called = false;
        QVERIFY(!PessoalDocument::load(m_store->backend(), QStringLiteral("cli-1"), 2026, m_ctx.get(),
                                       [&](PessoalDocument::LoadResult) { called = true; }));
        const auto o = write(PessoalDocument::buildData({emp(QStringLiteral("A"))}));
        QCOMPARE(o.status, PessoalDocument::WriteOutcome::Status::NoUser);
        QVERIFY(!called);
        QVERIFY(m_store->backend().calls.empty());
    }

    void upsertWritesTheRow()
    {
        const auto o = write(PessoalDocument::buildData({emp(QStringLiteral("A"))}));
        QVERIFY(o.written());
        const auto &c = m_store->backend().calls.back();
        QCOMPARE(c.op, Op::Upsert);
        QCOMPARE(c.onConflict, QStringLiteral("owner_id,cliente_id,ano"));
        QCOMPARE(fromStd(c.payload["owner_id"].get<std::string>()), m_store->userId());
        const Json row = m_store->row(QStringLiteral("cli-1"), 2026);
        QCOMPARE(row["data"].size(), std::size_t(1));
        // Writing again replaces the row rather than adding one.
        QVERIFY(write(PessoalDocument::buildData({})).written());
        QCOMPARE(m_store->rowCount(), 1);
        QVERIFY(m_store->row(QStringLiteral("cli-1"), 2026)["data"].empty());
    }

    void missingUniqueKeyFallsBackToDeleteAndInsert()
    {
        QVERIFY(m_store->putRow(QStringLiteral("cli-1"), 2026, PessoalDocument::buildData({emp(QStringLiteral("OLD"))})));
        m_store->backend().noUniqueKey = true;
        const auto o = write(PessoalDocument::buildData({emp(QStringLiteral("NEW"))}));
        QVERIFY(o.written());
        auto &calls = m_store->backend().calls;
        QCOMPARE(calls.size(), std::size_t(3));
        QCOMPARE(calls[0].op, Op::Upsert);
        QCOMPARE(calls[1].op, Op::Remove);
        QCOMPARE(calls[1].filters.size(), std::size_t(3));
        QCOMPARE(calls[2].op, Op::Insert);
        QStringList keys;
        for (auto it = calls[2].payload.begin(); it != calls[2].payload.end(); ++it)
            keys << fromStd(it.key());
        QCOMPARE(keys, QStringList({"owner_id", "cliente_id", "ano", "data", "updated_at"}));
        QCOMPARE(m_store->rowCount(), 1);
        QCOMPARE(fromStd(m_store->row(QStringLiteral("cli-1"), 2026)["data"][0]["id"].get<std::string>()),
                 QStringLiteral("NEW"));
    }

    void fallbackFailures_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("delete fails") << int(Op::Remove) << 1;
        QTest::newRow("insert fails after delete") << int(Op::Insert) << 0;
    }
    void fallbackFailures()
    {
        QFETCH(int, failing);
        QFETCH(int, rowsAfter);
        QVERIFY(m_store->putRow(QStringLiteral("cli-1"), 2026, PessoalDocument::buildData({emp(QStringLiteral("OLD"))})));
        m_store->backend().noUniqueKey = true;
        m_store->backend().failNext(Op(failing), QStringLiteral("connection reset"));
        const auto o = write(PessoalDocument::buildData({emp(QStringLiteral("NEW"))}));
        QVERIFY(o.failed());
        QCOMPARE(o.error.message, QStringLiteral("connection reset"));
        QCOMPARE(m_store->rowCount(), rowsAfter);
    }

    void otherUpsertErrorIsAFailureWithoutFallback()
    {
        m_store->backend().failNext(Op::Upsert, QStringLiteral("permission denied for table pessoal_por_ano"));
        const auto o = write(PessoalDocument::buildData({emp(QStringLiteral("A"))}));
        QVERIFY(o.failed());
        QCOMPARE(m_store->backend().calls.size(), std::size_t(1));
    }

    void deleteRowModeRemovesAnEmptyYear()
    {
        QVERIFY(m_store->putRow(QStringLiteral("cli-1"), 2026, PessoalDocument::buildData({emp(QStringLiteral("A"))})));
        const auto o = write(PessoalDocument::buildData({}), PessoalDocument::EmptyYear::DeleteRow);
        QVERIFY(o.written());
        QCOMPARE(m_store->backend().calls.back().op, Op::Remove);
        QCOMPARE(m_store->rowCount(), 0);
    }
};

// One write per client-year at a time, the newest list last.
class TestPessoalWriteQueue : public QObject
{
    Q_OBJECT
    std::unique_ptr<StaffStore> m_store;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<StaffStore>();
        QVERIFY(m_store->ok());
    }
    void cleanup() { m_store.reset(); }

    void newestSnapshotGoesLast()
    {
        PessoalWriteQueue queue;
        ClientePtr c = cliente();
        QObject ctx;
        m_store->backend().hold(Op::Upsert, true);
        std::vector<QString> outcomes;
        auto submit = [&](const QString &id) {
            queue.submit(&m_store->backend(), c, 2026, PessoalDocument::buildData({emp(id)}),
                         PessoalDocument::EmptyYear::WriteEmptyArray, &ctx,
                         [&outcomes, id](const PessoalDocument::WriteOutcome &o) {
                             outcomes.push_back(id + (o.written() ? QStringLiteral(":ok") : QStringLiteral(":fail")));
                         });
        };
        submit(QStringLiteral("A"));
        submit(QStringLiteral("B"));
        submit(QStringLiteral("C"));
        QTest::qWait(20);
        // Only the first is on its way; B was replaced by C while waiting.
        QCOMPARE(m_store->backend().count(Op::Upsert), 1);
        QVERIFY(queue.busy(*c, 2026));
        QCOMPARE(queue.activeCount(), 2);
        m_store->backend().releaseOne();
        QVERIFY(staffWaitFor([&] { return m_store->backend().heldCount() == 1; }));
        QCOMPARE(m_store->backend().count(Op::Upsert), 2);
        QCOMPARE(fromStd(m_store->backend().calls.back().payload["data"][0]["id"].get<std::string>()), QStringLiteral("C"));
        m_store->backend().releaseAll();
        QVERIFY(staffWaitFor([&] { return outcomes.size() == 3; }));
        QCOMPARE(outcomes, std::vector<QString>({"A:ok", "B:ok", "C:ok"}));
        QCOMPARE(fromStd(m_store->row(QStringLiteral("cli-1"), 2026)["data"][0]["id"].get<std::string>()), QStringLiteral("C"));
        QVERIFY(!queue.busy(*c, 2026));
    }

    void yearsOfDifferentClientsDoNotWait()
    {
        PessoalWriteQueue queue;
        ClientePtr a = cliente(QStringLiteral("a"));
        ClientePtr b = cliente(QStringLiteral("b"));
        m_store->backend().hold(Op::Upsert, true);
        queue.submit(&m_store->backend(), a, 2026, Json::array(), PessoalDocument::EmptyYear::WriteEmptyArray, nullptr, {});
        queue.submit(&m_store->backend(), b, 2026, Json::array(), PessoalDocument::EmptyYear::WriteEmptyArray, nullptr, {});
        queue.submit(&m_store->backend(), a, 2025, Json::array(), PessoalDocument::EmptyYear::WriteEmptyArray, nullptr, {});
        QTest::qWait(20);
        QCOMPARE(m_store->backend().count(Op::Upsert), 3);
        m_store->backend().releaseAll();
        QVERIFY(staffWaitFor([&] { return queue.activeCount() == 0; }));
    }

    void callbackOfAClosedCallerIsDroppedButTheWriteGoesOn()
    {
        PessoalWriteQueue queue;
        ClientePtr c = cliente();
        bool called = false;
        {
            QObject page;
            queue.submit(&m_store->backend(), c, 2026, PessoalDocument::buildData({emp(QStringLiteral("Z"))}),
                         PessoalDocument::EmptyYear::WriteEmptyArray, &page,
                         [&](const PessoalDocument::WriteOutcome &) { called = true; });
        }
        QVERIFY(staffWaitFor([&] { return queue.activeCount() == 0; }));
        QVERIFY(!called);
        QCOMPARE(fromStd(m_store->row(QStringLiteral("cli-1"), 2026)["data"][0]["id"].get<std::string>()), QStringLiteral("Z"));
    }
};

// Which client-years hold their stored staff.
class TestPessoalLoadRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void marksFollowTheClientObject()
    {
        PessoalLoadRegistry reg;
        ClientePtr a = cliente(QStringLiteral("same"));
        ClientePtr reloaded = cliente(QStringLiteral("same"));
        QVERIFY(!reg.isLoaded(a, 2026));
        reg.markLoaded(a, 2026);
        reg.markLoaded(a, 2025);
        reg.markLoaded(a, 2026);
        QVERIFY(reg.isLoaded(a, 2026));
        QVERIFY(!reg.isLoaded(a, 2024));
        // A reloaded client list brings new objects: same id, nothing loaded.
        QVERIFY(!reg.isLoaded(reloaded, 2026));
        QCOMPARE(reg.loadedYears(*a), std::vector<int>({2026, 2025}));
        reg.unmark(*a, 2026);
        QVERIFY(!reg.isLoaded(a, 2026));
        reg.clear();
        QVERIFY(!reg.isLoaded(a, 2025));
    }

    void aDeadClientMatchesNothing()
    {
        PessoalLoadRegistry reg;
        const Cliente *address = nullptr;
        {
            ClientePtr gone = cliente();
            address = gone.get();
            reg.markLoaded(gone, 2026);
        }
        ClientePtr next = cliente();
        if (next.get() == address)
            QVERIFY(!reg.isLoaded(next, 2026));
        QVERIFY(reg.loadedYears(*next).empty());
    }
};

FOLVARIN_TEST_MAIN(tst_pessoal_document)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPessoalDocumentRules t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPessoalDocumentStore t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPessoalWriteQueue t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPessoalLoadRegistry t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pessoal_document
#include "tst_pessoal_document.moc"
