/*
 * Runs ClientRepository against a ShellStoreBackend and compares what the repository lists, what
 * it reports and what ends up stored. List changes are expected at once while writes land later,
 * so the tests let pendingWriteCount fall to 0, or wait for a message, before they read rows back.
 * Each test gets a fresh signed-in backend in its own folder, and its switches make a chosen
 * operation fail or keep upserts in flight. The repositories are locals of the tests, so they are
 * gone before cleanup drops the backend they point to.
 */
#include "app/client_repository.h"
#include "platform/backend/embedded_backend.h"
#include "shell_store_backend.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_client_repository {

using namespace folvarin;
using folvarin::test::ShellStoreBackend;

namespace {

// Builds a new object on every call, so two calls with the same id give different pointers;
// failedUpdateKeepsNewObject needs that to tell the edited client from the old one. The fields not
// set here keep their ClienteFields defaults.
ClientePtr makeCliente(const QString &id, const QString &nome, std::vector<int> anos = {2026})
{
    ClienteFields f;
    f.id = id;
    f.nome = nome;
    f.nif = QStringLiteral("123456789");
    f.anos = std::move(anos);
    return std::make_shared<Cliente>(std::move(f));
}

// Asks the backend directly, so the result shows what was stored and not what a repository has in
// memory. A failed select gives an empty array, the same as a table without rows.
Json storedRows(ShellStoreBackend &backend)
{
    TableQuery q(QStringLiteral("clientes"));
    q.order(QStringLiteral("created_at"));
    auto r = backend.selectNow(q);
    return r.ok() ? r.value : Json::array();
}

// Gives a null Json when no row has the id, so callers check is_null() for an absent row and
// is_object() for a present one.
Json storedRow(ShellStoreBackend &backend, const QString &id)
{
    for (const Json &row : storedRows(backend)) {
        if (row.value("id", std::string()) == toStd(id))
            return row;
    }
    return nullptr;
}

// Keeps the order of the list, so comparing the result checks the order of the clients as well as
// which ones are there.
QStringList ids(const ClienteList &list)
{
    QStringList out;
    for (const ClientePtr &c : list)
        out << c->id();
    return out;
}

} // namespace

// QtTest runs init before and cleanup after each test function, and again for each data row, so
// the two rows of unreadableRowsLeaveTheOthersListed do not share a store.
class TestClientRepository : public QObject
{
    Q_OBJECT

private:
    // Declared before m_backend: members are destroyed in reverse order, so the folder is removed
    // only after the backend that keeps its files there.
    QTemporaryDir m_dir;
    std::unique_ptr<ShellStoreBackend> m_backend;
    // Names the backend's folder, "1" for the first round, "2" for the next, so no row is carried
    // from one test to another.
    int m_round = 0;

    // Spins the event loop until the repository has no write left. A timeout is recorded as a
    // failure but returns only from this helper, so the calling test still runs on.
    void waitIdle(ClientRepository &repo)
    {
        QTRY_COMPARE_WITH_TIMEOUT(repo.pendingWriteCount(), 0, folvarin::test::kWorkWaitMs);
    }
    void load(ClientRepository &repo)
    {
        // The callback marks the end of the load, not its success: failedLoadKeepsPreviousList
        // goes through here too and needs it to run when the select fails.
        bool done = false;
        repo._loadClientesFromDb([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, folvarin::test::kWorkWaitMs);
    }

private Q_SLOTS:
    // Test mode moves the QStandardPaths locations away from the user's real folders, so it has to
    // be on before the first backend is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QString error;
        m_backend = ShellStoreBackend::signedIn(m_dir.filePath(QString::number(++m_round)),
                                                QStringLiteral("ana@example.com"), QStringLiteral("segredo123"),
                                                &error);
        // A null backend means the sign-in failed. QtTest skips the test function when init fails,
        // so the tests can use m_backend without checking it.
        QVERIFY2(m_backend, qPrintable(error));
    }
    void cleanup() { m_backend.reset(); }

    void emptyUserLoadsEmptyListWithoutMessage()
    {
        ClientRepository repo(m_backend.get());
        QSignalSpy messages(&repo, &ClientRepository::message);
        QSignalSpy changed(&repo, &ClientRepository::clientesChanged);
        load(repo);
        QVERIFY(repo.clientes().empty());
        QCOMPARE(messages.count(), 0);
        // An empty result still counts as a load: listeners hear about it once, and the user sees
        // no message.
        QCOMPARE(changed.count(), 1);
    }

    void addWritesRowAndReloadKeepsCreationOrder()
    {
        ClientRepository repo(m_backend.get());
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        // The client is listed before its write has landed, so this check comes ahead of waitIdle
        // while the row is looked up only after it.
        QCOMPARE(ids(repo.clientes()), QStringList{QStringLiteral("1")});
        waitIdle(repo);
        // Keeps the two creation times apart. With equal times the order by created_at would not
        // decide which client comes first.
        QTest::qWait(5);
        repo.addCliente(makeCliente(QStringLiteral("2"), QStringLiteral("Beta")));
        waitIdle(repo);

        const Json row = storedRow(*m_backend, QStringLiteral("1"));
        QVERIFY(row.is_object());
        QCOMPARE(fromStd(row.at("nome").get<std::string>()), QStringLiteral("Alfa"));
        // The owner comes from the signed-in session; makeCliente sets no such field.
        QCOMPARE(fromStd(row.at("owner_id").get<std::string>()), m_backend->currentSession()->userId);

        // A second repository starts with nothing in memory, so whatever it lists after the load
        // must have come from the stored rows.
        ClientRepository fresh(m_backend.get());
        load(fresh);
        QCOMPARE(ids(fresh.clientes()), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(fresh.clientes().front()->nome(), QStringLiteral("Alfa"));
    }

    void loadOrdersByCreatedAtWithMissingTimesLast()
    {
        const QString uid = m_backend->currentSession()->userId;
        auto insert = [&](const char *id, Json createdAt) {
            Json row = makeCliente(QString::fromLatin1(id), QString::fromLatin1(id))->toDb(uid);
            // Sets the time by hand, null included, since rows saved one after another would
            // simply carry rising times.
            row["created_at"] = createdAt;
            bool done = false;
            QObject ctx;
            m_backend->inner()->insert(QStringLiteral("clientes"), row, &ctx, [&](Result<Json> r) {
                // A failing QVERIFY2 leaves only this lambda. done then stays false, and the wait
                // below fails as well instead of passing over the error.
                QVERIFY2(r.ok(), r.ok() ? "" : qPrintable(r.error->message));
                done = true;
            });
            QTRY_VERIFY(done);
        };
        // Stored in the order March, no time, January and expected back as January, March, no
        // time, so neither the insertion order nor its reverse would pass.
        insert("late", "2026-03-01T10:00:00");
        insert("none", nullptr);
        insert("early", "2026-01-01T10:00:00");

        ClientRepository repo(m_backend.get());
        load(repo);
        QCOMPARE(ids(repo.clientes()),
                 (QStringList{QStringLiteral("early"), QStringLiteral("late"), QStringLiteral("none")}));
    }

    // A row whose years nest too deep to be read no longer hides every client: the others are
    // listed and the user is told how many rows were left out. The row itself stays as stored.
    void unreadableRowsLeaveTheOthersListed_data()
    {
        QTest::addColumn<int>("unreadable");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << "Não foi possível ler 1 cliente guardado; os restantes estão na lista.";
        QTest::newRow("two") << 2 << "Não foi possível ler 2 clientes guardados; os restantes estão na lista.";
    }
    void unreadableRowsLeaveTheOthersListed()
    {
        QFETCH(int, unreadable);
        QFETCH(QString, message);
        const QString uid = m_backend->currentSession()->userId;
        // 300 opening and 300 closing brackets around one number are still valid JSON, so the
        // parse succeeds here and the depth matters only when the row is read back.
        const Json deep = Json::parse(std::string(300, '[') + "2026" + std::string(300, ']'));
        auto insert = [&](const QString &id, bool bad) {
            Json row = makeCliente(id, QStringLiteral("Cliente ") + id)->toDb(uid);
            if (bad)
                row["anos"] = deep;
            // Goes past the repository, because a Cliente holds its years as plain ints and could
            // not carry the nested value.
            QVERIFY(m_backend->upsertNow(QStringLiteral("clientes"), row, QString()).ok());
            QTest::qWait(3); // distinct creation times
        };
        insert(QStringLiteral("a"), false);
        insert(QStringLiteral("b"), true);
        insert(QStringLiteral("c"), false);
        // The store holds a, b, c and, in the second case, d, with b and d unreadable. Both cases
        // therefore list a and c and differ only in the count given in the message.
        if (unreadable > 1)
            insert(QStringLiteral("d"), true);

        ClientRepository repo(m_backend.get());
        QSignalSpy messages(&repo, &ClientRepository::message);
        load(repo);
        QCOMPARE(ids(repo.clientes()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        // One message covers the whole load, so two unreadable rows do not produce two messages.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), message);
        // A select that must not leave rows out still fails rather than reading them as missing.
        TableQuery whole(QStringLiteral("clientes"));
        QVERIFY(!m_backend->selectNow(whole).ok());
    }

    // A failed add is taken back out of the list. A failed update and a failed delete are handled
    // differently: they keep the changed list, as the tests further down check.
    void failedAddVanishesAndReports()
    {
        ClientRepository repo(m_backend.get());
        QSignalSpy messages(&repo, &ClientRepository::message);
        // Set before the add so that its upsert meets the failure. The last argument is the error
        // text, which comes back after the repository's own prefix in the message.
        m_backend->setFailure(QStringLiteral("upsert"), QStringLiteral("clientes"), QStringLiteral("sem rede"));
        repo.addCliente(makeCliente(QStringLiteral("9"), QStringLiteral("Gama")));
        QCOMPARE(repo.clientes().size(), size_t(1)); // shown at once
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Erro a guardar cliente (Supabase): sem rede"));
        QVERIFY(repo.clientes().empty());
        QVERIFY(storedRow(*m_backend, QStringLiteral("9")).is_null());
    }

    void failedUpdateKeepsNewObject()
    {
        ClientRepository repo(m_backend.get());
        repo.addCliente(makeCliente(QStringLiteral("5"), QStringLiteral("Antes")));
        waitIdle(repo);
        // Created after the first save has finished, so the count covers the failed update alone.
        QSignalSpy messages(&repo, &ClientRepository::message);
        m_backend->setFailure(QStringLiteral("upsert"), QStringLiteral("clientes"), QStringLiteral("recusado"));
        ClientePtr edited = makeCliente(QStringLiteral("5"), QStringLiteral("Depois"));
        repo.updateCliente(edited);
        // ClientePtr is compared by address: the repository must hold the very object it was
        // given, both before and after the failure.
        QCOMPARE(repo.clientes().front(), edited);
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Erro a guardar cliente (Supabase): recusado"));
        QCOMPARE(repo.clientes().front(), edited);
        // After the failure memory and store differ: the list has "Depois" while the row still
        // says "Antes".
        QCOMPARE(fromStd(storedRow(*m_backend, QStringLiteral("5")).at("nome").get<std::string>()),
                 QStringLiteral("Antes"));
    }

    // An id that is not in the list is neither added to it nor announced, yet its row is still
    // written.
    void updateOfUnknownClientWritesRowOnly()
    {
        ClientRepository repo(m_backend.get());
        QSignalSpy changed(&repo, &ClientRepository::clientesChanged);
        repo.updateCliente(makeCliente(QStringLiteral("77"), QStringLiteral("Fora")));
        waitIdle(repo);
        QVERIFY(repo.clientes().empty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(storedRow(*m_backend, QStringLiteral("77")).is_object());
    }

    void deleteRemovesRowAndReportsFailure()
    {
        ClientRepository repo(m_backend.get());
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        repo.addCliente(makeCliente(QStringLiteral("2"), QStringLiteral("Beta")));
        waitIdle(repo);
        repo.deleteClienteById(QStringLiteral("1"));
        QCOMPARE(ids(repo.clientes()), QStringList{QStringLiteral("2")});
        // The list has already lost the client at this point; the row goes only when the queued
        // remove has run.
        waitIdle(repo);
        QVERIFY(storedRow(*m_backend, QStringLiteral("1")).is_null());

        QSignalSpy messages(&repo, &ClientRepository::message);
        m_backend->setFailure(QStringLiteral("remove"), QStringLiteral("clientes"), QStringLiteral("bloqueado"));
        repo.deleteClienteById(QStringLiteral("2"));
        QVERIFY(repo.clientes().empty());
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Erro a apagar cliente (Supabase): bloqueado"));
        QVERIFY(repo.clientes().empty()); // not put back
    }

    // A select that fails must not be taken for an empty table: the list stays as it was and only
    // a message tells of the failure.
    void failedLoadKeepsPreviousList()
    {
        ClientRepository repo(m_backend.get());
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        waitIdle(repo);
        QSignalSpy messages(&repo, &ClientRepository::message);
        m_backend->setFailure(QStringLiteral("select"), QStringLiteral("clientes"), QStringLiteral("offline"));
        load(repo);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 QStringLiteral("Não foi possível carregar clientes (Supabase): offline"));
        QCOMPARE(ids(repo.clientes()), QStringList{QStringLiteral("1")});
    }

    // The messages carry a short error text with no token in it, whatever the server answered.
    void errorTextsAreShortAndMasked()
    {
        ClientRepository repo(m_backend.get());
        QSignalSpy messages(&repo, &ClientRepository::message);
        const QString token = m_backend->currentSession()->accessToken;
        // Makes sure the session has a token at all, otherwise the masking checks below would have
        // nothing to look for.
        QVERIFY(!token.isEmpty());
        // The made-up answer has the session's token, a key and 20000 filler characters, so one
        // message tests both the masking and the cut to length.
        m_backend->setFailure(QStringLiteral("upsert"), QStringLiteral("clientes"),
                              QStringLiteral("proxy echo: Authorization: Bearer %1\napikey: sb_publishable_abcDEF123 %2")
                                  .arg(token, QString(20000, u'x')));
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        waitIdle(repo);
        QCOMPARE(messages.count(), 1);
        const QString shown = messages.at(0).at(0).toString();
        QVERIFY(shown.startsWith(QStringLiteral("Erro a guardar cliente (Supabase): proxy echo: Authorization: Bearer ***")));
        QVERIFY(!shown.contains(token));
        QVERIFY(!shown.contains(QStringLiteral("sb_publishable_abcDEF123")));
        // The filler alone is 20000 characters, so staying under 400 proves the text was cut, and
        // the closing ellipsis shows that the cut is marked.
        QVERIFY(shown.size() < 400);
        QVERIFY(shown.endsWith(QStringLiteral("…")));
    }

    // Two quick saves of one client: the second goes out only after the first has landed, so
    // the stored row always ends with the newest data.
    void writesOfOneClientGoOutInOrder()
    {
        ClientRepository repo(m_backend.get());
        ClientePtr c = makeCliente(QStringLiteral("1"), QStringLiteral("Alfa"), {2025});
        repo.addCliente(c);
        waitIdle(repo);
        // Forgets the write made by the add, so the sizes and positions below count only the
        // updates.
        m_backend->clearWrites();
        // With upserts held, the first update stays in flight and the later ones have something to
        // wait for.
        m_backend->setHoldUpserts(true);

        // The years are changed in place on the shared object, so each updateCliente call passes
        // the same pointer with one more year: two, three, then four.
        c->anos().push_back(2026);
        repo.updateCliente(c);
        c->anos().push_back(2027);
        repo.updateCliente(c);
        c->anos().push_back(2028);
        repo.updateCliente(c);
        QCoreApplication::processEvents();
        QCOMPARE(m_backend->writes().size(), 1); // one on its way, the rest wait in the repository
        // c has four years by now, but the write under way has two, 2025 and 2026: it carries the
        // state at its own call and not the later changes.
        QCOMPARE(m_backend->writes().at(0).rows.at("anos").size(), size_t(2));

        // Holding is switched off before the release; otherwise the follow-up upsert would be held
        // as well and the pending count would not reach 0.
        m_backend->setHoldUpserts(false);
        m_backend->releaseNext();
        QTRY_COMPARE(repo.pendingWriteCount(), 0);
        // The waiting saves were folded into one with the newest years.
        QCOMPARE(m_backend->writes().size(), 2);
        // Three updates gave two writes. The save with three years was never sent by itself; the
        // second write goes straight to all four.
        QCOMPARE(m_backend->writes().at(1).rows.at("anos"), Json({2025, 2026, 2027, 2028}));
        QCOMPARE(storedRow(*m_backend, QStringLiteral("1")).at("anos"), Json({2025, 2026, 2027, 2028}));
    }

    void deleteWaitsForEarlierSaveOfSameClient()
    {
        ClientRepository repo(m_backend.get());
        m_backend->setHoldUpserts(true);
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        repo.deleteClienteById(QStringLiteral("1"));
        QCoreApplication::processEvents();
        // The delete has been asked for but only the upsert is out. Had the remove gone first, the
        // upsert landing after it would have left the row stored.
        QCOMPARE(m_backend->writes().size(), 1);
        QCOMPARE(m_backend->writes().at(0).kind, QStringLiteral("upsert"));
        m_backend->setHoldUpserts(false);
        m_backend->releaseNext();
        QTRY_COMPARE(repo.pendingWriteCount(), 0);
        QCOMPARE(m_backend->writes().size(), 2);
        QCOMPARE(m_backend->writes().at(1).kind, QStringLiteral("remove"));
        QVERIFY(storedRow(*m_backend, QStringLiteral("1")).is_null());
    }

    void writesOfDifferentClientsDoNotWaitForEachOther()
    {
        ClientRepository repo(m_backend.get());
        m_backend->setHoldUpserts(true);
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        repo.addCliente(makeCliente(QStringLiteral("2"), QStringLiteral("Beta")));
        // Both upserts have reached the backend with neither one answered, so the waiting is per
        // client id and not one queue for the whole table.
        QCOMPARE(m_backend->heldCount(), 2);
        m_backend->setHoldUpserts(false);
        m_backend->releaseAll();
        waitIdle(repo);
    }

    // Without a session the list works in memory only: an add is shown, nothing is sent, and no
    // message is given.
    void withoutSessionListChangesButNothingIsWritten()
    {
        QObject ctx;
        bool out = false;
        m_backend->signOut(&ctx, [&](Result<Unit>) { out = true; });
        QTRY_VERIFY(out);
        QVERIFY(!m_backend->currentSession());
        ClientRepository repo(m_backend.get());
        QSignalSpy messages(&repo, &ClientRepository::message);
        repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        QCOMPARE(repo.clientes().size(), size_t(1));
        waitIdle(repo);
        QVERIFY(m_backend->writes().isEmpty());
        bool loaded = false;
        repo._loadClientesFromDb([&] { loaded = true; });
        // Checked with no wait in between: without a session the callback has to run before
        // _loadClientesFromDb returns, and the list keeps its client.
        QVERIFY(loaded);
        QCOMPARE(repo.clientes().size(), size_t(1));
        QCOMPARE(messages.count(), 0);
    }

    void repliesAfterRepositoryIsGoneTouchNothing()
    {
        m_backend->setHoldUpserts(true);
        m_backend->setFailure(QStringLiteral("upsert"), QStringLiteral("other"), QStringLiteral("x"));
        {
            // The block ends the repository's life while its upsert is still held, so the answer
            // arrives when nobody is left to take it.
            ClientRepository repo(m_backend.get());
            repo.addCliente(makeCliente(QStringLiteral("1"), QStringLiteral("Alfa")));
        }
        m_backend->setHoldUpserts(false);
        m_backend->releaseAll(); // the context is gone: the answer is dropped
        QCOMPARE(m_backend->heldCount(), 0);
    }

    void editKeepsObjectYearsAndPerYearData()
    {
        ClienteFields f;
        f.id = QStringLiteral("42");
        f.nome = QStringLiteral("Velho");
        f.tipoCliente = QStringLiteral("software");
        f.idiomaPreferido = AppLang::en;
        f.anos = {2026, 2025};
        Cliente c(std::move(f));
        // operator[] creates the entry for 2026, which gives the edit some per-year data it could
        // lose.
        c.pessoalPorAno()[2026];
        c.pressupostosPorAnoMes()[2026][1];
        auto *pessoal = c.pessoalPorAno().value(2026);

        ClienteFields edited;
        // The id and the years differ from the client's on purpose: applyEdit must ignore both and
        // take over the name, nif and email.
        edited.id = QStringLiteral("other");
        edited.nome = QStringLiteral("Novo");
        edited.nif = QStringLiteral("999999999");
        edited.email = QStringLiteral("n@x.pt");
        edited.anos = {1999};
        ClientRepository::applyEdit(c, edited);

        QCOMPARE(c.id(), QStringLiteral("42"));
        QCOMPARE(c.nome(), QStringLiteral("Novo"));
        QCOMPARE(c.nif(), QStringLiteral("999999999"));
        QCOMPARE(c.email(), QStringLiteral("n@x.pt"));
        // The edited fields leave tipoCliente and idiomaPreferido unset, and the client keeps its
        // own values.
        QCOMPARE(c.tipoCliente(), QStringLiteral("software"));
        QCOMPARE(c.idiomaPreferido(), AppLang::en);
        QCOMPARE(c.anos(), (std::vector<int>{2026, 2025}));
        // Same address as before the edit, so the entry was left in place and not rebuilt with
        // equal contents.
        QCOMPARE(c.pessoalPorAno().value(2026), pessoal);
        QVERIFY(c.pressupostosPorAnoMes().contains(2026));
    }
};

FOLVARIN_QTEST_MAIN(tst_client_repository, TestClientRepository)

} // namespace tst_client_repository
#include "tst_client_repository.moc"
