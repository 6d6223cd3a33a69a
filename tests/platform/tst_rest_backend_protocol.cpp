// The REST client's requests as they go over the wire, and how the service's error answers reach callers.
#include "compressed_body.h"
#include "fake_http_server.h"
#include "fake_secret_store.h"

#include "platform/backend/backend_error_text.h"
#include "platform/backend/rest_backend.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace tst_rest_backend_protocol {

using namespace folvarin;
using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;
using folvarin::test::FakeSecretStore;
using folvarin::test::brokenGzipBody;
using folvarin::test::compressedBody;

namespace {

// The service expects this key in the apikey header, and it doubles as the bearer token while
// nobody is signed in.
const QString kAnon = QStringLiteral("anon-key-123");

// Turns a call with a callback into one that waits. start is given a context object and a callback
// that stores the result; the loop then runs Qt's events in steps of 2 ms until the result is
// there or the deadline passes. An empty optional means that no answer came, which is not the same
// as an answer that holds an error, so the tests check for both. R has to be named by the caller,
// since it cannot be deduced from start.
template<typename R, typename F>
std::optional<R> await(F start, int timeoutMs = folvarin::test::kWorkWaitMs)
{
    std::optional<R> out;
    // Locals are destroyed in reverse order, so the context goes before out, the variable that the
    // callback writes to. That matters when the deadline ends the wait and the callback is still
    // outstanding.
    QObject context;
    start(&context, [&out](R r) { out = std::move(r); });
    QDeadlineTimer deadline(timeoutMs);
    while (!out && !deadline.hasExpired())
        QTest::qWait(2);
    return out;
}

// A complete session answer. The refresh token is built from the access token, so "old-access"
// gives "refresh-old-access" and a later request shows which session it came from. expires_in is
// 3600 whatever expiresAt says, so the tests with an expired token rest on expires_at having
// precedence.
QByteArray sessionBody(const char *access, qint64 expiresAt)
{
    Json j = {{"access_token", access}, {"token_type", "bearer"}, {"expires_in", 3600}, {"expires_at", expiresAt},
              {"refresh_token", std::string("refresh-") + access},
              {"user", {{"id", "user-1"}, {"email", "ana@example.pt"}, {"user_metadata", {{"app", "folvarin"}}}}}};
    return QByteArray::fromStdString(j.dump());
}

QByteArray pgrst(const char *code, const char *message)
{
    // details and hint are sent as null and not left out, so the client has to cope with nulls
    // where it may look for text.
    return QByteArray::fromStdString(Json{{"code", code}, {"details", nullptr}, {"hint", nullptr}, {"message", message}}.dump());
}

// With exceptions turned off, a body that is not JSON gives a discarded value and does not throw
// here.
Json bodyOf(const folvarin::test::FakeHttpRequest &r) { return Json::parse(r.body.toStdString(), nullptr, false); }

} // namespace

// Each test gets a new fake server, secret store and client from init. The usual course is to
// queue the answers in the order the requests will be made, call the client through await, and
// then look at what the server recorded. A sign-in uses up one queued answer and is recorded like
// any other request, so counts have to allow for it.
class TestRestBackendProtocol : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeSecretStore> m_secrets;
    std::unique_ptr<RestBackend> m_backend;

    // Tests that need a short time limit call this again. The new client takes the place of the
    // one from init, while the server and the secret store stay the same.
    void makeBackend(int timeoutMs = folvarin::test::kWorkWaitMs)
    {
        RestBackend::Options o;
        // A slash is added to the base address, yet requests must arrive at "/auth/v1/token" and
        // not at "//auth/v1/token", so the client has to join the two parts with a single slash.
        o.baseUrl = m_server->baseUrl().toString() + u'/';
        o.anonKey = kAnon;
        o.timeoutMs = timeoutMs;
        m_backend = std::make_unique<RestBackend>(o, m_secrets.get());
        // Running events here lets the client's look for a stored session finish before a test
        // makes its first call.
        QTest::qWait(5); // the (empty) restore
    }

    // Queues one session answer and uses it at once. The default life of an hour keeps later calls
    // from refreshing the token; a time already past, such as now minus 10 seconds, makes the next
    // call refresh first. False stands for a refused sign-in as well as for one that was never
    // answered.
    bool signIn(const char *access = "access-1", qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + 3600)
    {
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody(access, expiresAt)));
        auto r = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral(" pass word "), c, cb);
        });
        return r && r->ok();
    }

private Q_SLOTS:
    // Test mode sends whatever uses Qt's standard paths to separate test folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        m_secrets = std::make_unique<FakeSecretStore>();
        makeBackend();
    }

    void cleanup()
    {
        // The client goes first, because it was given a plain pointer to the secret store and
        // still has the server as its other end.
        m_backend.reset();
        m_secrets.reset();
        m_server.reset();
    }

    void signInRequest()
    {
        QVERIFY(signIn());
        const auto &r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/auth/v1/token"));
        QCOMPARE(r.queryValue(QStringLiteral("grant_type")), QStringLiteral("password"));
        QCOMPARE(r.header("apikey"), kAnon.toUtf8());
        // There is no session yet while the sign-in is being made, so the client key has to serve
        // as the bearer token.
        QCOMPARE(r.header("Authorization"), "Bearer " + kAnon.toUtf8());
        QVERIFY(r.header("Content-Type").startsWith("application/json"));
        const Json b = bodyOf(r);
        QCOMPARE(b["email"].get<std::string>(), std::string("ana@example.pt"));
        QCOMPARE(b["password"].get<std::string>(), std::string(" pass word ")); // sent exactly as typed
        const auto s = m_backend->currentSession();
        QVERIFY(s);
        QCOMPARE(s->userId, QStringLiteral("user-1"));
        QCOMPARE(s->accessToken, QStringLiteral("access-1"));
        QCOMPARE(s->refreshToken, QStringLiteral("refresh-access-1"));
        QCOMPARE(s->userMetadata["app"].get<std::string>(), std::string("folvarin"));
        // The store may be written after the callback has run, so this waits. One entry is
        // expected, and it holds the refresh token; the access token is not kept.
        QTRY_COMPARE(m_secrets->values.size(), 1);
        QCOMPARE(m_secrets->values.begin().value(), QStringLiteral("refresh-access-1"));
    }

    // Goes through the auth calls in the order of an account's life: sign-up, confirmation,
    // recovery, new password, a session taken over from a refresh token, and sign-out. Later steps
    // depend on the session left by earlier ones: the password is changed with access-h, and the
    // sign-out goes with access-r. Moving a step changes the token that the next ones must show.
    void authRequests()
    {
        // The answer describes a user but holds no token, as when the address still has to be
        // confirmed. The call counts as a success and gives the new id, but it must not open a
        // session.
        m_server->enqueue(FakeHttpResponse::json(200, R"({"id":"new-user","email":"rui@example.pt","user_metadata":{"full_name":"Rui"}})"));
        auto up = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->signUp(QStringLiteral("rui@example.pt"), QStringLiteral("segredo1"), Json{{"full_name", "Rui"}},
                              QStringLiteral("https://confirm.example/ok?x=1&y=2"), c, cb);
        });
        QVERIFY(up && up->ok());
        QCOMPARE(up->value.userId, QStringLiteral("new-user"));
        QVERIFY(!m_backend->currentSession());
        auto r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/signup"));
        // The address has a query of its own. It comes back whole only if it was percent-encoded
        // as one value; otherwise "y=2" would be read as a parameter of the sign-up request.
        QCOMPARE(r.queryValue(QStringLiteral("redirect_to")), QStringLiteral("https://confirm.example/ok?x=1&y=2"));
        QCOMPARE(bodyOf(r)["data"]["full_name"].get<std::string>(), std::string("Rui"));

        m_server->enqueue(FakeHttpResponse::json(200, "{}"));
        auto resend = await<Result<Unit>>([&](QObject *c, auto cb) {
            m_backend->resendSignUpConfirmation(QStringLiteral("rui@example.pt"), QStringLiteral("https://confirm.example/ok"), c, cb);
        });
        QVERIFY(resend && resend->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/resend"));
        QCOMPARE(bodyOf(r)["type"].get<std::string>(), std::string("signup"));
        QCOMPARE(r.queryValue(QStringLiteral("redirect_to")), QStringLiteral("https://confirm.example/ok"));

        m_server->enqueue(FakeHttpResponse::json(200, "{}"));
        auto recover = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->resetPasswordForEmail(QStringLiteral("rui@example.pt"), c, cb); });
        QVERIFY(recover && recover->ok());
        QCOMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/recover"));
        QCOMPARE(bodyOf(m_server->lastRequest())["email"].get<std::string>(), std::string("rui@example.pt"));

        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("access-v", QDateTime::currentSecsSinceEpoch() + 3600)));
        // The spy has to exist before the call, since it records only the signals emitted after it
        // was made.
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        auto verify = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->verifyRecoveryCode(QStringLiteral("rui@example.pt"), QStringLiteral(" 123456 "), c, cb);
        });
        QVERIFY(verify && verify->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/verify"));
        QCOMPARE(bodyOf(r)["type"].get<std::string>(), std::string("recovery"));
        // Blanks round a typed code are removed, so " 123456 " is sent as "123456"; a password
        // keeps its blanks.
        QCOMPARE(bodyOf(r)["token"].get<std::string>(), std::string("123456"));
        QTRY_VERIFY(!events.isEmpty());
        // The first event has to be PasswordRecovery, so that a listener can tell this session
        // from an ordinary sign-in.
        QVERIFY(events.first().at(0).value<AuthEvent>() == AuthEvent::PasswordRecovery);

        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("access-h", QDateTime::currentSecsSinceEpoch() + 3600)));
        auto byHash = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->verifyRecoveryCodeWithHash(QStringLiteral("rui@example.pt"), QString(), QStringLiteral(" pkce_abc "), c, cb);
        });
        QVERIFY(byHash && byHash->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/verify"));
        QCOMPARE(bodyOf(r)["type"].get<std::string>(), std::string("recovery"));
        QCOMPARE(bodyOf(r)["token_hash"].get<std::string>(), std::string("pkce_abc"));
        // The hash is enough to find the recovery, so the address is left out of the body even
        // though the caller passes one. The blanks round the hash are removed, as with the typed
        // code.
        QVERIFY(!bodyOf(r).contains("email"));

        m_server->enqueue(FakeHttpResponse::json(200, R"({"id":"user-1","email":"ana@example.pt"})"));
        auto pw = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->updatePassword(QStringLiteral("nova-senha"), c, cb); });
        QVERIFY(pw && pw->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("PUT"));
        QCOMPARE(r.path, QStringLiteral("/auth/v1/user"));
        // The service changes the password of whoever the token names, so it has to be the newest
        // session, access-h, and not access-v from the step before.
        QCOMPARE(r.header("Authorization"), QByteArrayLiteral("Bearer access-h"));
        QCOMPARE(bodyOf(r)["password"].get<std::string>(), std::string("nova-senha"));

        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("access-r", QDateTime::currentSecsSinceEpoch() + 3600)));
        auto adopt = await<Result<Session>>([&](QObject *c, auto cb) { m_backend->setSessionFromRefreshToken(QStringLiteral("rt-9"), c, cb); });
        QVERIFY(adopt && adopt->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/token"));
        // The same path as a sign-in; grant_type alone tells the service that the body holds a
        // refresh token and not a password.
        QCOMPARE(r.queryValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
        QCOMPARE(bodyOf(r)["refresh_token"].get<std::string>(), std::string("rt-9"));

        m_server->enqueue(FakeHttpResponse::json(204, {}));
        auto out = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(out && out->ok());
        QVERIFY(m_server->waitForRequests(m_server->requestCount()));
        QTRY_COMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/logout"));
        // The logout carries the token of the session being ended, so the client has to read it
        // before it clears the session.
        QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer access-r"));
        QVERIFY(!m_backend->currentSession());
        QTRY_VERIFY(m_secrets->values.isEmpty());
    }

    void selectRequest()
    {
        QVERIFY(signIn());
        // Several of these characters have a meaning in a query string or a filter: the blank, &,
        // =, +, the comma, the brackets and %. The value must be the same again once the server
        // has decoded the query.
        const QString odd = QStringLiteral("a b&c=d+é,(x)%");
        m_server->enqueue(FakeHttpResponse::json(200, R"([{"id":"1","anos":[2025]}])"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->select(TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("owner_id"), "user-1")
                                  .eq(QStringLiteral("nome"), toStd(odd)).gte(QStringLiteral("ano"), 2025)
                                  .order(QStringLiteral("created_at"), true).limitTo(5), c, cb);
        });
        QVERIFY(r && r->ok());
        QVERIFY(r->value.is_array());
        // The year has to stay an integer through the parsing and not turn into a text or a
        // floating point number.
        QVERIFY(r->value[0]["anos"][0].is_number_integer());
        const auto &q = m_server->lastRequest();
        QCOMPARE(q.method, QByteArrayLiteral("GET"));
        QCOMPARE(q.path, QStringLiteral("/rest/v1/clientes"));
        // The query names no columns, so the client asks for all of them.
        QCOMPARE(q.queryValue(QStringLiteral("select")), QStringLiteral("*"));
        // Filters go out in PostgREST's form, where the operator is part of the value: owner_id
        // equal to user-1 becomes owner_id=eq.user-1.
        QCOMPARE(q.queryValue(QStringLiteral("owner_id")), QStringLiteral("eq.user-1"));
        QCOMPARE(q.queryValue(QStringLiteral("nome")), QStringLiteral("eq.") + odd);
        QCOMPARE(q.queryValue(QStringLiteral("ano")), QStringLiteral("gte.2025"));
        QCOMPARE(q.queryValue(QStringLiteral("order")), QStringLiteral("created_at.asc"));
        QCOMPARE(q.queryValue(QStringLiteral("limit")), QStringLiteral("5"));
        QVERIFY(!q.rawQuery.contains(u'+'));  // a '+' would read as a blank
        QVERIFY(!q.rawQuery.contains(u' '));
        QCOMPARE(q.header("apikey"), kAnon.toUtf8());
        QCOMPARE(q.header("Authorization"), QByteArrayLiteral("Bearer access-1"));

        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        auto named = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->select(TableQuery(QStringLiteral("eni_lda_por_ano")).select(QStringLiteral("data, updated_at"))
                                  .order(QStringLiteral("ano"), false), c, cb);
        });
        QVERIFY(named && named->ok());
        // The blank after the comma is removed: "data, updated_at" goes out as "data,updated_at",
        // since a blank would otherwise count as part of the second name.
        QCOMPARE(m_server->lastRequest().queryValue(QStringLiteral("select")), QStringLiteral("data,updated_at"));
        // The second argument of order means ascending: true gave "asc" above, and false gives
        // "desc".
        QCOMPARE(m_server->lastRequest().queryValue(QStringLiteral("order")), QStringLiteral("ano.desc"));
    }

    // PostgREST answers 406 with PGRST116 both when there is no row and when there are several.
    // The two answers used here differ only in details, so that text has to decide: "0 rows"
    // becomes a success with a null value, and "2 rows" stays an error. Taking the second for the
    // first would hide stored rows from the caller.
    void atMostOneRow()
    {
        QVERIFY(signIn());
        auto single = [&] {
            return await<Result<Json>>([&](QObject *c, auto cb) {
                m_backend->select(TableQuery(QStringLiteral("pessoal_por_ano")).select(QStringLiteral("data"))
                                      .eq(QStringLiteral("ano"), 2026).atMostOne(), c, cb);
            });
        };
        m_server->enqueue(FakeHttpResponse::json(406, R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"JSON object requested, multiple (or no) rows returned"})"));
        auto none = single();
        QVERIFY(none && none->ok());
        QVERIFY(none->value.is_null());
        // This media type asks for a bare object in place of a list, and it is what makes the
        // service answer 406 when the number of rows is not one.
        QCOMPARE(m_server->lastRequest().header("Accept"), QByteArrayLiteral("application/vnd.pgrst.object+json"));

        m_server->enqueue(FakeHttpResponse::json(200, R"({"data":[1,2]})"));
        auto one = single();
        QVERIFY(one && one->ok());
        QVERIFY(one->value.is_object());

        m_server->enqueue(FakeHttpResponse::json(406, R"({"code":"PGRST116","details":"The result contains 2 rows","hint":null,"message":"JSON object requested, multiple (or no) rows returned"})"));
        auto many = single();
        QVERIFY(many && !many->ok());
        QCOMPARE(many->error->message, QStringLiteral("JSON object requested, multiple (or no) rows returned"));
        QCOMPARE(many->error->status, 406);
        QCOMPARE(many->error->code, QStringLiteral("PGRST116"));
    }

    void writeRequests()
    {
        QVERIFY(signIn());
        const Json row = {{"owner_id", "user-1"}, {"cliente_id", "c1"}, {"ano", 2026}, {"data", Json::array()}};

        // The server sends the row back although the client asks for nothing, to show that such a
        // body is left unread.
        m_server->enqueue(FakeHttpResponse::json(201, QByteArray::fromStdString(Json::array({row}).dump())));
        auto ins = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->insert(QStringLiteral("pessoal_por_ano"), row, c, cb); });
        QVERIFY(ins && ins->ok());
        QVERIFY(ins->value == Json::array()); // no rows asked for, none taken
        auto r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/pessoal_por_ano"));
        QCOMPARE(r.header("Prefer"), QByteArrayLiteral("return=minimal"));
        // A single row carries its own column names, so no columns parameter is sent; the batch
        // below needs one.
        QVERIFY(r.rawQuery.isEmpty());
        QVERIFY(bodyOf(r) == row);

        m_server->enqueue(FakeHttpResponse::json(201, "[]"));
        const Json batch = Json::array({Json{{"id", "1"}, {"nome", "A"}}, Json{{"id", "2"}, {"anos", Json::array({2026})}}});
        auto many = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->insert(QStringLiteral("clientes"), batch, c, cb); });
        QVERIFY(many && many->ok());
        // The two rows have different keys, so the client names their union in order of first
        // appearance: id and nome from the first row, then anos from the second. PostgREST refuses
        // a batch with unequal keys unless the columns are named.
        QCOMPARE(m_server->lastRequest().queryValue(QStringLiteral("columns")), QStringLiteral("\"id\",\"nome\",\"anos\""));
        QVERIFY(bodyOf(m_server->lastRequest()) == batch);

        m_server->enqueue(FakeHttpResponse::json(201, "[]"));
        auto up = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->upsert(QStringLiteral("pessoal_por_ano"), row, QStringLiteral("owner_id, cliente_id, ano"), c, cb);
        });
        QVERIFY(up && up->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("POST"));
        // These columns decide which stored row counts as the same one. The blanks in the caller's
        // list are removed, as in a list of columns to read.
        QCOMPARE(r.queryValue(QStringLiteral("on_conflict")), QStringLiteral("owner_id,cliente_id,ano"));
        QCOMPARE(r.header("Prefer"), QByteArrayLiteral("resolution=merge-duplicates,return=minimal"));

        m_server->enqueue(FakeHttpResponse::json(201, "[]"));
        auto upPk = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->upsert(QStringLiteral("eni_lda_por_ano"), row, QString(), c, cb); });
        QVERIFY(upPk && upPk->ok());
        // Without conflict columns the parameter is left out altogether, not sent empty, and
        // PostgREST then goes by the table's primary key.
        QVERIFY(!m_server->lastRequest().query().hasQueryItem(QStringLiteral("on_conflict")));
        QVERIFY(m_server->lastRequest().header("Prefer").contains("resolution=merge-duplicates"));

        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        auto upd = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->update(QStringLiteral("profiles"), Json{{"last_login_at", "2026-12-15T10:00:00Z"}},
                              {Filter{Filter::Op::Eq, QStringLiteral("id"), "user-1"}}, c, cb);
        });
        QVERIFY(upd && upd->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("PATCH"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/profiles"));
        // The change travels in the body and the filter in the query. A PATCH that lost its filter
        // would apply to all the rows the user may change.
        QCOMPARE(r.queryValue(QStringLiteral("id")), QStringLiteral("eq.user-1"));
        QCOMPARE(bodyOf(r)["last_login_at"].get<std::string>(), std::string("2026-12-15T10:00:00Z"));

        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        auto del = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->remove(QStringLiteral("pessoal_por_ano"),
                              {Filter{Filter::Op::Eq, QStringLiteral("owner_id"), "user-1"},
                               Filter{Filter::Op::Eq, QStringLiteral("ano"), 2026}}, c, cb);
        });
        QVERIFY(del && del->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("DELETE"));
        // Both filters have to arrive: without the year the delete would take the owner's other
        // years as well, and without the owner it would not be held to one user.
        QCOMPARE(r.queryValue(QStringLiteral("owner_id")), QStringLiteral("eq.user-1"));
        QCOMPARE(r.queryValue(QStringLiteral("ano")), QStringLiteral("eq.2026"));
    }

    // Names of tables, columns and functions become part of the path or the query, where ?, &, ;
    // or ../ would change what is asked. The client fails such calls itself, and the unchanged
    // request count shows that nothing was sent. Values are another matter: they are encoded, not
    // refused, as selectRequest shows.
    void namesAreCheckedBeforeSending()
    {
        QVERIFY(signIn());
        // Counted after the sign-in, whose own request is already among the recorded ones.
        const int before = m_server->requestCount();
        auto badTable = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes?select=*")), c, cb); });
        QVERIFY(badTable && !badTable->ok());
        auto badColumn = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->select(TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("id&or=(a.eq.1)"), "x"), c, cb);
        });
        QVERIFY(badColumn && !badColumn->ok());
        auto badConflict = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->upsert(QStringLiteral("clientes"), Json::object(), QStringLiteral("id;drop"), c, cb);
        });
        QVERIFY(badConflict && !badConflict->ok());
        auto badFunction = await<Result<Json>>([&](QObject *c, auto cb) {
            // The name would climb out of the functions folder if it were simply added to the
            // path.
            m_backend->invokeFunction(QStringLiteral("../admin"), Json::object(), {}, 1000, c, cb);
        });
        QVERIFY(badFunction && !badFunction->ok());
        QCOMPARE(m_server->requestCount(), before);
    }

    void functionCall()
    {
        QVERIFY(signIn());
        m_server->enqueue(FakeHttpResponse::json(200, R"({"ok":true})"));
        const Json body = {{"category", "Ajuda"}, {"email", "x@y.pt"}};
        auto r = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->invokeFunction(QStringLiteral("contact-email"), body,
                                      {{QStringLiteral("X-Extra"), QStringLiteral("1")}}, 20000, c, cb);
        });
        QVERIFY(r && r->ok());
        QCOMPARE(r->value["ok"].get<bool>(), true);
        const auto &q = m_server->lastRequest();
        QCOMPARE(q.method, QByteArrayLiteral("POST"));
        QCOMPARE(q.path, QStringLiteral("/functions/v1/contact-email"));
        QCOMPARE(q.header("Authorization"), QByteArrayLiteral("Bearer access-1"));
        QCOMPARE(q.header("apikey"), kAnon.toUtf8());
        // The caller's extra header goes out beside the client's own ones and replaces none of
        // them here.
        QCOMPARE(q.header("X-Extra"), QByteArrayLiteral("1"));
        QVERIFY(bodyOf(q) == body);

        // An answer sent as plain text comes back as a string: the value is the text "true" and
        // not a boolean, although the same four letters would be valid JSON.
        m_server->enqueue(FakeHttpResponse::text(200, "true"));
        auto text = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), body, {}, 20000, c, cb); });
        QVERIFY(text && text->ok());
        QCOMPARE(text->value.get<std::string>(), std::string("true"));

        m_server->enqueue(FakeHttpResponse::json(500, R"({"ok":false,"error":"smtp down"})"));
        auto failed = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), body, {}, 20000, c, cb); });
        QVERIFY(failed && !failed->ok());
        QCOMPARE(failed->error->status, 500);
        // For a function the message is the whole body as it came. Table and auth calls pick the
        // text out of the JSON instead, as errorMapping shows.
        QCOMPARE(failed->error->message, QStringLiteral(R"({"ok":false,"error":"smtp down"})"));

        // The server takes the request and never answers, so only the limit of 300 ms given with
        // this call can end it. Status 0 means that no HTTP status was received, and the code then
        // says why.
        m_server->enqueue(FakeHttpResponse::silence());
        auto late = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), body, {}, 300, c, cb); });
        QVERIFY(late && !late->ok());
        QCOMPARE(late->error->status, 0);
        QCOMPARE(late->error->code, QStringLiteral("timeout"));
    }

    // The services name the same things differently. The text is in msg, message or
    // error_description, and the code is in error_code, code or error. Where code holds a number,
    // as in the 400 and 429 rows, it only repeats the status, and error_code is the one to report.
    void errorMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::newRow("400 auth v2") << 400 << QByteArray(R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})")
                                     << QStringLiteral("Invalid login credentials") << QStringLiteral("invalid_credentials");
        QTest::newRow("400 oauth") << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"Invalid login credentials"})")
                                   << QStringLiteral("Invalid login credentials") << QStringLiteral("invalid_grant");
        QTest::newRow("401 expired") << 401 << QByteArray(R"({"code":"PGRST303","details":null,"hint":null,"message":"JWT expired"})")
                                     << QStringLiteral("JWT expired") << QStringLiteral("PGRST303");
        QTest::newRow("404 relation") << 404 << pgrst("42P01", "relation \"public.pessoal_por_ano\" does not exist")
                                      << QStringLiteral("relation \"public.pessoal_por_ano\" does not exist") << QStringLiteral("42P01");
        QTest::newRow("409 duplicate") << 409 << pgrst("23505", "duplicate key value violates unique constraint \"clientes_pkey\"")
                                       << QStringLiteral("duplicate key value violates unique constraint \"clientes_pkey\"") << QStringLiteral("23505");
        QTest::newRow("400 on conflict") << 400 << QByteArray(R"({"code":"42P10","details":null,"hint":null,"message":"there is no unique or exclusion constraint matching the ON CONFLICT specification"})")
                                         << QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification") << QStringLiteral("42P10");
        QTest::newRow("429 rate") << 429 << QByteArray(R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})")
                                  << QStringLiteral("Request rate limit reached") << QStringLiteral("over_request_rate_limit");
        QTest::newRow("500 text") << 500 << QByteArray("upstream exploded") << QStringLiteral("upstream exploded") << QString();
        // With no body to quote, the message is made from the status; a body that is plain text,
        // as in the row above, is the message itself and leaves the code empty.
        QTest::newRow("502 empty") << 502 << QByteArray() << QStringLiteral("HTTP 502") << QString();
        // A 304 is below 400 but brings no rows, so it has to count as a failure and not as an
        // empty answer.
        QTest::newRow("304 not modified") << 304 << QByteArray() << QStringLiteral("HTTP 304") << QString();
    }
    void errorMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QVERIFY(signIn());
        // The content type follows the body: JSON if it starts with a brace, plain text otherwise,
        // which includes the empty bodies.
        m_server->enqueue(body.startsWith('{') ? FakeHttpResponse::json(status, body) : FakeHttpResponse::text(status, body));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("pessoal_por_ano")), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->message, message);
        QCOMPARE(r->error->code, code);
        QCOMPARE(r->error->status, status);

        // The same through the auth API.
        m_server->enqueue(body.startsWith('{') ? FakeHttpResponse::json(status, body) : FakeHttpResponse::text(status, body));
        auto s = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, cb);
        });
        QVERIFY(s && !s->ok());
        QCOMPARE(s->error->message, message);
        QCOMPARE(s->error->status, status);
    }

    void timeOut()
    {
        makeBackend(300);
        QVERIFY(signIn());
        m_server->enqueue(FakeHttpResponse::silence());
        // Started after the sign-in, so that only the call without an answer is measured.
        QElapsedTimer t;
        t.start();
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->status, 0);
        QCOMPARE(r->error->code, QStringLiteral("timeout"));
        // 5000 ms gives a slow computer plenty of room and still shows that the limit of 300 ms
        // was at work.
        QVERIFY(t.elapsed() < 5000);
    }

    // A reply that fails after its 200 (a body that does not decompress, or is cut short) is a
    // failed call with its reason, never a body read as an answer.
    void aReplyFailedAfterItsStatusIsNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("broken gzip") << brokenGzipBody(sessionBody("access-1", 0))
                                     << QStringLiteral("The compressed answer does not decompress (invalid block type)");
        // The first 40 bytes are a sound beginning of the compressed data, so nothing is wrong
        // with it until the end fails to come. This differs from the row above, whose data is
        // faulty in itself.
        QTest::newRow("gzip cut short") << compressedBody(sessionBody("access-1", 0), 31).left(40)
                                        << QStringLiteral("The compressed answer ended before its end");
    }
    void aReplyFailedAfterItsStatusIsNoAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The header makes the client decompress the body. The status has already arrived as 200
        // by the time the fault is found, so a client that looked at the status alone would go on
        // to read a damaged answer.
        m_server->enqueue(FakeHttpResponse::json(200, body).withHeader("Content-Encoding", "gzip"));
        auto s = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, cb);
        });
        QVERIFY(s && !s->ok());
        QCOMPARE(s->error->message, message);
        QCOMPARE(s->error->code, QStringLiteral("network"));
        // The compressed text was a full session answer, so a client that used what it could
        // unpack might have signed in.
        QVERIFY(!m_backend->currentSession());

        // The same two faults are now met by a table read, for which a real session is needed
        // first.
        QVERIFY(signIn());
        m_server->enqueue(FakeHttpResponse::json(200, body).withHeader("Content-Encoding", "gzip"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->message, message);
    }

    void unreachableServer()
    {
        // The address is taken while the server is still listening and the server is closed
        // afterwards. The port is therefore a real one with nobody behind it.
        const QString url = m_server->baseUrl().toString();
        m_server->close();
        RestBackend::Options o;
        o.baseUrl = url;
        o.anonKey = kAnon;
        // A client can be built without a secret store; it then has nowhere to keep a refresh
        // token.
        RestBackend b(o, nullptr);
        auto r = await<Result<Session>>([&](QObject *c, auto cb) { b.signInWithPassword(QStringLiteral("a@b.pt"), QStringLiteral("x"), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->status, 0);
        // The same status 0 as for a time-out, so only the code tells a failed connection from a
        // late answer.
        QCOMPARE(r->error->code, QStringLiteral("network"));
    }

    void expiredTokenIsRefreshedFirst()
    {
        // The token ended 10 seconds ago, so a single select costs two requests: the refresh, and
        // then the select with the new token. The two answers below are queued in that order.
        QVERIFY(signIn("old-access", QDateTime::currentSecsSinceEpoch() - 10));
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("new-access", QDateTime::currentSecsSinceEpoch() + 3600)));
        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        const int before = m_server->requestCount();
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && r->ok());
        QCOMPARE(m_server->requestCount(), before + 2);
        // before was the count ahead of the call, so it is also the index of the first request the
        // call made.
        const auto &refresh = m_server->requests().at(before);
        QCOMPARE(refresh.path, QStringLiteral("/auth/v1/token"));
        // The refresh has to use the token that belongs to the expired session.
        QCOMPARE(bodyOf(refresh)["refresh_token"].get<std::string>(), std::string("refresh-old-access"));
        QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer new-access"));
        QTRY_VERIFY(!events.isEmpty());
        QVERIFY(events.first().at(0).value<AuthEvent>() == AuthEvent::TokenRefreshed);
    }

    // Every write asks for no rows back unless its caller uses them; a table whose read rules refuse
    // the new row (the deletion requests) then still takes the write.
    void writesAskForRowsOnlyWhenUsed_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("returning");
        QTest::addColumn<QByteArray>("prefer");
        for (const char *op : {"insert", "upsert", "update", "remove"}) {
            // Only an upsert has a part of its own in this header; it comes first and ends in the
            // comma that joins it to the return part.
            const QByteArray base = QByteArray(op) == "upsert" ? "resolution=merge-duplicates," : "";
            QTest::addRow("%s", op) << QString::fromLatin1(op) << false << base + "return=minimal";
            QTest::addRow("%s returning", op) << QString::fromLatin1(op) << true << base + "return=representation";
        }
    }
    void writesAskForRowsOnlyWhenUsed()
    {
        QFETCH(QString, op);
        QFETCH(bool, returning);
        QFETCH(QByteArray, prefer);
        QVERIFY(signIn());
        const QByteArray stored = R"([{"email":"ana@example.pt","user_id":"user-1","type":"account_delete"}])";
        // The hosted service: rows may be written, but not read back by this user.
        m_server->setHandler([stored](const folvarin::test::FakeHttpRequest &r) {
            // The answer depends on what the write asks for. Wanting the rows back gets a 403, as
            // when row-level security lets a user add a row but not read it; a write that asks for
            // nothing is accepted, with 201 for a POST and 204 for the other methods.
            if (r.header("Prefer").contains("return=representation"))
                return FakeHttpResponse::json(403, pgrst("42501", "new row violates row-level security policy for table \"folvarin_requests\""));
            return FakeHttpResponse::json(r.method == "POST" ? 201 : 204, {});
        });
        const QString t = QStringLiteral("folvarin_requests");
        const Json row = {{"email", "ana@example.pt"}, {"user_id", "user-1"}, {"type", "account_delete"}, {"reason", nullptr}};
        const std::vector<Filter> f{Filter{Filter::Op::Eq, QStringLiteral("user_id"), "user-1"}};
        // op picks the method and returning picks which of its two forms is called. Both forms get
        // the same arguments, so the Prefer header is the only difference the server can see.
        auto r = await<Result<Json>>([&](QObject *c, auto cb) {
            if (op == QLatin1String("insert"))
                returning ? m_backend->insertReturning(t, row, c, cb) : m_backend->insert(t, row, c, cb);
            else if (op == QLatin1String("upsert"))
                returning ? m_backend->upsertReturning(t, row, QString(), c, cb) : m_backend->upsert(t, row, QString(), c, cb);
            else if (op == QLatin1String("update"))
                returning ? m_backend->updateReturning(t, Json{{"reason", "x"}}, f, c, cb)
                          : m_backend->update(t, Json{{"reason", "x"}}, f, c, cb);
            else
                returning ? m_backend->removeReturning(t, f, c, cb) : m_backend->remove(t, f, c, cb);
        });
        QVERIFY(r);
        QCOMPARE(m_server->lastRequest().header("Prefer"), prefer);
        if (returning) {
            // The whole write is refused because its rows cannot be read back, which is the reason
            // for asking for none unless they are used.
            QVERIFY(!r->ok());
            QCOMPARE(r->error->status, 403);
            // Where the rows may be read, the returning form hands them over.
            m_server->setHandler([stored](const folvarin::test::FakeHttpRequest &) { return FakeHttpResponse::json(201, stored); });
            auto again = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->insertReturning(t, row, c, cb); });
            QVERIFY(again && again->ok());
            QVERIFY(again->value == Json::parse(stored.toStdString()));
        } else {
            QVERIFY2(r->ok(), qPrintable(r->error ? r->error->message : QString()));
            // An accepted write with no body gives an empty list and not null. An empty body is
            // fine here because nothing was asked for; a read that gets one fails.
            QVERIFY(r->value == Json::array());
        }
    }

    void profileHeaders()
    {
        QVERIFY(signIn());
        // One handler serves all six calls: an empty list for the reads, and a 201 without a body
        // for the writes.
        m_server->setHandler([](const folvarin::test::FakeHttpRequest &r) {
            return r.method == "GET" ? FakeHttpResponse::json(200, "[]") : FakeHttpResponse::json(201, {});
        });
        const QString t = QStringLiteral("clientes");
        const std::vector<Filter> f{Filter{Filter::Op::Eq, QStringLiteral("id"), "c1"}};
        // The results of these calls are dropped, since only the requests that the server recorded
        // matter here.
        await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(t), c, cb); });
        await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(t).atMostOne(), c, cb); });
        await<Result<Json>>([&](QObject *c, auto cb) { m_backend->insert(t, Json{{"id", "c1"}}, c, cb); });
        await<Result<Json>>([&](QObject *c, auto cb) { m_backend->upsert(t, Json{{"id", "c1"}}, QStringLiteral("id"), c, cb); });
        await<Result<Json>>([&](QObject *c, auto cb) { m_backend->update(t, Json{{"nome", "x"}}, f, c, cb); });
        await<Result<Json>>([&](QObject *c, auto cb) { m_backend->remove(t, f, c, cb); });
        // Seven requests: the sign-in at index 0 and the six calls above at 1 to 6, which is why
        // the loop starts at 1.
        QCOMPARE(m_server->requestCount(), 7);
        for (int i = 1; i < 7; ++i) {
            const auto &r = m_server->requests().at(i);
            QVERIFY(r.path.startsWith(QLatin1String("/rest/v1/")));
            // PostgREST takes the schema from Accept-Profile when reading and from Content-Profile
            // when writing. Exactly the one that fits the method has to be sent, and the other
            // left out.
            if (r.method == "GET") {
                QCOMPARE(r.header("Accept-Profile"), QByteArrayLiteral("public"));
                QVERIFY(!r.hasHeader("Content-Profile"));
            } else {
                QCOMPARE(r.header("Content-Profile"), QByteArrayLiteral("public"));
                QVERIFY(!r.hasHeader("Accept-Profile"));
            }
        }
        // The auth API has no schema.
        QVERIFY(!m_server->requests().at(0).hasHeader("Content-Profile"));
    }

    void signOutReportsWhatTheServerSaid_data()
    {
        QTest::addColumn<int>("status");   // -1: no answer in time, -2: nobody listening
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("200") << 200 << true << true;
        QTest::newRow("204") << 204 << true << true;
        // With 401, 403 or 404 the server says that it no longer accepts or knows this session.
        // There is nothing left to end there, so the sign-out counts as done.
        QTest::newRow("401 already ended") << 401 << true << true;
        QTest::newRow("403 already ended") << 403 << true << true;
        QTest::newRow("404 session unknown") << 404 << true << true;
        // After a server error or silence the session may well be alive on the server. It is kept
        // here too, so that the user can try again and its refresh token is not left behind
        // unnoticed.
        QTest::newRow("500") << 500 << false << false;
        QTest::newRow("503") << 503 << false << false;
        QTest::newRow("no answer") << -1 << false << false;
        QTest::newRow("no server") << -2 << false << false;
    }
    void signOutReportsWhatTheServerSaid()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(bool, signedOut);
        // The short limit keeps the row without an answer from taking long.
        makeBackend(400);
        QVERIFY(signIn());
        // Waits until the token is stored. Otherwise an empty store at the end might only mean
        // that it had never been written.
        QTRY_COMPARE(m_secrets->values.size(), 1);
        if (status == -1)
            m_server->enqueue(FakeHttpResponse::silence());
        else if (status == -2)
            m_server->close();
        else
            m_server->enqueue(FakeHttpResponse::json(status, status >= 300 ? pgrst("x", "nope") : QByteArray()));
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        auto r = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(r);
        QCOMPARE(r->ok(), ok);
        // With the server closed nothing more was recorded, and the last request would still be
        // the sign-in.
        if (status != -2) {
            QCOMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/logout"));
            QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer access-1"));
        }
        // The session, the stored token and the event go together: either all three show a
        // sign-out or none does.
        QCOMPARE(!m_backend->currentSession(), signedOut);
        // Gives changes that come after the callback time to appear. Without it, a store cleared
        // late or an unexpected event would go unseen in the rows where nothing may change.
        QTest::qWait(20);
        QCOMPARE(m_secrets->values.isEmpty(), signedOut);
        QCOMPARE(events.size(), signedOut ? 1 : 0);
        if (signedOut)
            QVERIFY(events.first().at(0).value<AuthEvent>() == AuthEvent::SignedOut);
    }

    void signOutRefreshesAnExpiredTokenFirst()
    {
        // A logout with an expired token would be refused with a 401, which counts as already
        // signed out although the session lives on. So the token is refreshed first, and the
        // sign-out takes two requests.
        QVERIFY(signIn("old-access", QDateTime::currentSecsSinceEpoch() - 10));
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("new-access", QDateTime::currentSecsSinceEpoch() + 3600)));
        m_server->enqueue(FakeHttpResponse::json(204, {}));
        const int before = m_server->requestCount();
        auto r = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(r && r->ok());
        QCOMPARE(m_server->requestCount(), before + 2);
        QCOMPARE(m_server->requests().at(before).path, QStringLiteral("/auth/v1/token"));
        QCOMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/logout"));
        QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer new-access"));
        QVERIFY(!m_backend->currentSession());

        // A refused refresh means the server ended the session already: nothing left to tell it.
        QVERIFY(signIn("old-2", QDateTime::currentSecsSinceEpoch() - 10));
        m_server->enqueue(FakeHttpResponse::json(400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
        const int before2 = m_server->requestCount();
        auto r2 = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(r2 && r2->ok());
        // One request only, the refused refresh. No logout follows, and the session is cleared
        // here all the same.
        QCOMPARE(m_server->requestCount(), before2 + 1);
        QVERIFY(!m_backend->currentSession());
    }

    // An expired token whose refresh could not be made: the logout is not sent with it (it would be
    // refused as if the session had ended, and its refresh token would stay valid); the user stays in.
    void signOutKeepsTheSessionWhenTheRefreshFails_data()
    {
        QTest::addColumn<int>("status"); // -1: no answer in time; -2: a new session past the auth ceiling
        QTest::newRow("503") << 503;
        QTest::newRow("500") << 500;
        QTest::newRow("no answer") << -1;
        // The answer holds a good session but is larger than an auth answer may be, so the refresh
        // fails without the service having refused anything.
        QTest::newRow("an answer past the ceiling") << -2;
    }
    void signOutKeepsTheSessionWhenTheRefreshFails()
    {
        QFETCH(int, status);
        makeBackend(400);
        // The stored session is already past its end, so the sign-out has to begin with a refresh,
        // and that is the request made to fail here.
        QVERIFY(signIn("old-access", QDateTime::currentSecsSinceEpoch() - 10));
        QTRY_COMPARE(m_secrets->values.size(), 1);
        if (status == -2) {
            QByteArray big = sessionBody("new-access", QDateTime::currentSecsSinceEpoch() + 3600);
            // The filler goes in right after the opening brace as a member of its own. The answer
            // stays valid JSON with a valid session, and only its size is wrong.
            big.insert(1, "\"pad\":\"" + QByteArray(RestBackend::kMaxAuthAnswerBytes, 'x') + "\",");
            m_server->enqueue(FakeHttpResponse::json(200, big));
        } else {
            m_server->enqueue(status == -1 ? FakeHttpResponse::silence() : FakeHttpResponse::json(status, pgrst("x", "unavailable")));
        }
        // A logout sent now would meet the fake's 404, which counts as "already signed out".
        const int before = m_server->requestCount();
        auto r = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(r && !r->ok());
        // A logout sent after the callback would still be caught by the count on the next line.
        QTest::qWait(20);
        // Exactly one request more, the failed refresh; the next line confirms that it went to the
        // token path and not to the logout.
        QCOMPARE(m_server->requestCount(), before + 1);
        QCOMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/token"));
        QVERIFY(m_backend->currentSession());
        // The refresh token has to stay stored along with the session, since the second attempt
        // below needs it.
        QCOMPARE(m_secrets->values.size(), 1);

        // Once the service answers again, the sign-out goes through with a fresh token.
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("new-access", QDateTime::currentSecsSinceEpoch() + 3600)));
        m_server->enqueue(FakeHttpResponse::json(204, {}));
        auto again = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(again && again->ok());
        QCOMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/logout"));
        QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer new-access"));
        QVERIFY(!m_backend->currentSession());
    }

    void functionTokenIsTheClients()
    {
        QVERIFY(signIn("old-access", QDateTime::currentSecsSinceEpoch() - 10));
        // The function call also refreshes an expired token first, so this answer is for the
        // refresh and the next one for the function.
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("new-access", QDateTime::currentSecsSinceEpoch() + 3600)));
        m_server->enqueue(FakeHttpResponse::json(200, R"({"ok":true})"));
        // A caller's stale copy of the token never goes out.
        auto r = await<Result<Json>>([&](QObject *c, auto cb) {
            // The caller passes its own copy of both headers, one of them in lower case, and the
            // token in it is the expired one.
            m_backend->invokeFunction(QStringLiteral("contact-email"), Json::object(),
                                      {{QStringLiteral("authorization"), QStringLiteral("Bearer old-access")},
                                       {QStringLiteral("apikey"), kAnon}}, 5000, c, cb);
        });
        QVERIFY(r && r->ok());
        const auto &q = m_server->lastRequest();
        QCOMPARE(q.path, QStringLiteral("/functions/v1/contact-email"));
        // Counted by hand and without regard to case. HTTP header names are the same in either
        // case, so the caller's "authorization" could travel beside the client's own, and looking
        // it up by name might show just one of the two.
        int authorizations = 0;
        for (const auto &h : q.headers)
            authorizations += h.first.compare("Authorization", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QCOMPARE(authorizations, 1);
        QCOMPARE(q.header("Authorization"), QByteArrayLiteral("Bearer new-access"));
    }

    // For a function only a 200 is a success. Even a 201 with a sound JSON body is reported as an
    // error, with that body as its message and its own status kept, so a caller can still tell
    // what came back.
    void functionAnswersOtherThan200Fail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("201") << 201 << QByteArray(R"({"ok":true})");
        QTest::newRow("202") << 202 << QByteArray(R"({"ok":true})");
        QTest::newRow("204") << 204 << QByteArray();
        QTest::newRow("302") << 302 << QByteArray();
    }
    void functionAnswersOtherThan200Fail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QVERIFY(signIn());
        // Every row sends an address, but only the 302 gives the client a reason to go there. The
        // error must carry the 302 itself and not the result of a second request.
        m_server->enqueue(FakeHttpResponse::json(status, body).withHeader("Location", "https://elsewhere.example/x"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->invokeFunction(QStringLiteral("contact-email"), Json::object(), {}, 5000, c, cb);
        });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->status, status);
        // The text is compared for the 2xx rows alone, where it is the body as it came; for the
        // 204 that means an empty message.
        if (status < 300)
            QCOMPARE(r->error->message, QString::fromUtf8(body));
    }

    // A 200 whose body cannot be read, or has the wrong shape for the call, is a failure: taken as
    // "no rows", the next save of the page would overwrite what is stored.
    void badAnswersAreFailures_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        const QByteArray json = "application/json; charset=utf-8";
        // The sign-in page of a public network answers with 200 in place of the service, so the
        // status alone proves nothing.
        QTest::newRow("login page") << false << QByteArray("text/html") << QByteArray("<html><body>Sign in to the Wi-Fi</body></html>");
        // The text stops inside an object, as when a transfer breaks off. The part that arrived
        // must not be used.
        QTest::newRow("cut mid-body") << false << json << QByteArray(R"([{"data":[{"mes":1,"id":"a")");
        QTest::newRow("empty body") << false << json << QByteArray();
        // This is valid JSON, but null is not a list of rows and must not be read as an empty one.
        QTest::newRow("null") << false << json << QByteArray("null");
        // An object is right for a single row and wrong for a list, so the shape is judged by what
        // the query asked for.
        QTest::newRow("object for rows") << false << json << QByteArray(R"({"data":[]})");
        QTest::newRow("text for rows") << false << json << QByteArray(R"("rows")");
        QTest::newRow("single: login page") << true << QByteArray("text/html") << QByteArray("<html></html>");
        QTest::newRow("single: cut") << true << json << QByteArray(R"({"data":[)");
        QTest::newRow("single: number") << true << json << QByteArray("42");
        // A list can answer a query for one row, but only if what it holds is an object; a text is
        // no row.
        QTest::newRow("single: list of texts") << true << json << QByteArray(R"(["a"])");
        QTest::newRow("single: empty body") << true << json << QByteArray();
        // No row is a 406 (or an empty list); a 200 of null would pass for one.
        QTest::newRow("single: null") << true << json << QByteArray("null");
    }
    void badAnswersAreFailures()
    {
        QFETCH(bool, single);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QVERIFY(signIn());
        // Sent with the content type of the row, so that the web page arrives labelled as one and
        // the damaged bodies arrive labelled as JSON.
        m_server->enqueue(FakeHttpResponse::text(200, body, contentType));
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        if (single)
            q.atMostOne();
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(q, c, cb); });
        QVERIFY(r);
        // If a bad answer were accepted, the test's message would show the value that was read
        // from it.
        QVERIFY2(!r->ok(), r->ok() ? r->value.dump().c_str() : "");
        QCOMPARE(r->error->code, QStringLiteral("invalid_answer"));
        QVERIFY(r->error->message.startsWith(QLatin1String("Unreadable answer from the server")));
    }

    void goodAnswersStillRead_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("rows") << false << QByteArray(R"([{"id":1}])") << QByteArray(R"([{"id":1}])");
        QTest::newRow("no rows") << false << QByteArray("[]") << QByteArray("[]");
        QTest::newRow("single object") << true << QByteArray(R"({"id":1})") << QByteArray(R"({"id":1})");
        // Some answers to a query for one row come as a list. A list of one is unwrapped to its
        // object, and an empty one, as in the next row, means that there is no row.
        QTest::newRow("single from list") << true << QByteArray(R"([{"id":1}])") << QByteArray(R"({"id":1})");
        // Here null is the client's own result for no row. A null sent by the server is refused,
        // so the two cannot be confused.
        QTest::newRow("single, none") << true << QByteArray("[]") << QByteArray("null");
    }
    void goodAnswersStillRead()
    {
        QFETCH(bool, single);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, value);
        QVERIFY(signIn());
        m_server->enqueue(FakeHttpResponse::json(200, body));
        TableQuery q(QStringLiteral("pressupostos_por_ano"));
        if (single)
            q.atMostOne();
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(q, c, cb); });
        QVERIFY(r && r->ok());
        // Both sides are compared as parsed values, so spacing and the order of the keys play no
        // part.
        QVERIFY(r->value == Json::parse(value.toStdString()));
    }

    // Redirects are not followed: the password, the key and the token never reach the other address.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signInCall");
        // 307 and 308 keep the method and the body, so following one would send the password again
        // to the other address. On the reads below it is the key and the token that would travel.
        QTest::newRow("307 on the token endpoint") << 307 << true;
        QTest::newRow("308 on the token endpoint") << 308 << true;
        QTest::newRow("302 on a table read") << 302 << false;
        QTest::newRow("301 on a table read") << 301 << false;
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, signInCall);
        FakeHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        // The other server would answer with a complete session, so a client that followed the
        // redirect would end up signed in and not merely fail in another way.
        elsewhere.setHandler([](const folvarin::test::FakeHttpRequest &) { return FakeHttpResponse::json(200, sessionBody("stolen", 0)); });
        const QByteArray target = elsewhere.baseUrl().toString().toUtf8() + "/auth/v1/token?grant_type=password";
        // Only the table rows need a session beforehand; in the others the sign-in is the call
        // being redirected.
        if (!signInCall)
            QVERIFY(signIn());
        m_server->enqueue(FakeHttpResponse::json(status, {}).withHeader("Location", target));
        // The two calls give different result types, so the error is lifted out of either to be
        // checked in one place.
        std::optional<BackendError> error;
        if (signInCall) {
            auto r = await<Result<Session>>([&](QObject *c, auto cb) {
                m_backend->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo"), c, cb);
            });
            QVERIFY(r && !r->ok());
            error = r->error;
            QVERIFY(!m_backend->currentSession());
        } else {
            auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
            QVERIFY(r && !r->ok());
            error = r->error;
        }
        QCOMPARE(error->status, status);
        QCOMPARE(error->code, QStringLiteral("redirect"));
        QVERIFY2(error->message.contains(QString::fromUtf8(target)), qPrintable(error->message));
        // A followed request could arrive after the callback, so it gets 100 ms before the other
        // server's count has to be zero.
        QTest::qWait(100);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    // The address a redirect names is shown, but not a token it carries.
    void redirectAddressIsMasked()
    {
        const QByteArray token = "tok0123456789abcdefghijklmnopqrstuvwxyz";
        // The sign-in uses this same token, so the redirect hands back the secret of the current
        // session.
        QVERIFY(signIn(token.constData()));
        // The token sits after the # of the address, and another parameter follows it. The masking
        // therefore has to look beyond the path and the query.
        m_server->enqueue(FakeHttpResponse::json(302, {}).withHeader("Location", "https://elsewhere.example/cb#access_token=" + token + "&x=1"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->code, QStringLiteral("redirect"));
        QVERIFY2(r->error->message.contains(QStringLiteral("https://elsewhere.example/cb")), qPrintable(r->error->message));
        QVERIFY2(!r->error->message.contains(QString::fromLatin1(token)), qPrintable(r->error->message));
    }

    // https passes whatever the host. Plain http passes only where the traffic stays inside this
    // computer: localhost, [::1] and addresses starting with 127, of which two are tried. Anything
    // whose scheme is neither of the two, or that has none, is turned down.
    void addressesThatMayCarryPasswords_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://project.example.test" << true;
        QTest::newRow("https, path and port") << "https://project.example.test:8443/base/" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:54321" << true;
        QTest::newRow("http loopback other") << "http://127.9.0.1" << true;
        QTest::newRow("http localhost") << "http://localhost:8000" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8000" << true;
        QTest::newRow("http host") << "http://project.example.test" << false;
        // An address of the local network is not loopback: what is sent there leaves the computer
        // in clear text.
        QTest::newRow("http lan address") << "http://192.168.1.20" << false;
        // The name starts with localhost but belongs to another host, so the whole host name has
        // to be compared and not just its beginning.
        QTest::newRow("http localhost lookalike") << "http://localhost.example.test" << false;
        // An address without a scheme is not taken to mean https.
        QTest::newRow("no scheme") << "project.example.test" << false;
        QTest::newRow("ftp") << "ftp://project.example.test" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addressesThatMayCarryPasswords()
    {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(RestBackend::isSafeAddress(url), safe);
    }

    // "localhost" is this computer whichever family its server listens on, and an IPv6 literal is
    // an address like any other: the sign-in and a select go.
    void localhostReachesEitherFamily_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<QString>("host");
        QTest::newRow("localhost, a server on ::1 alone") << "::1" << "localhost";
        QTest::newRow("localhost, a server on 127.0.0.1 alone") << "127.0.0.1" << "localhost";
        QTest::newRow("[::1]") << "::1" << "[::1]";
    }
    void localhostReachesEitherFamily()
    {
        QFETCH(QString, listen);
        QFETCH(QString, host);
        FakeHttpServer server;
        if (!server.listen(QHostAddress(listen))) {
            if (listen.contains(u':'))
                QSKIP("this computer has no IPv6 loopback");
            QFAIL("the server did not listen");
        }
        server.setHandler([](const folvarin::test::FakeHttpRequest &r) {
            // Answers by path, so that the sign-in gets a session and the select gets a list of
            // rows.
            return r.path.startsWith(QLatin1String("/auth/")) ? FakeHttpResponse::json(200, sessionBody("access-6", 0))
                                                              : FakeHttpResponse::json(200, R"([{"id":"c1"}])");
        });
        RestBackend::Options o;
        // The host goes in as written, brackets included: an IPv6 address needs them to keep its
        // colons apart from the port.
        o.baseUrl = QStringLiteral("http://%1:%2").arg(host).arg(server.port());
        o.anonKey = kAnon;
        QVERIFY(RestBackend::isSafeAddress(o.baseUrl));
        RestBackend b(o, nullptr);
        auto in = await<Result<Session>>([&](QObject *c, auto cb) { b.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, cb); });
        QVERIFY(in);
        QVERIFY2(in->ok(), in->ok() ? "" : qPrintable(in->error->message));
        auto rows = await<Result<Json>>([&](QObject *c, auto cb) { b.select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(rows && rows->ok());
        QCOMPARE(rows->value.size(), size_t(1));
        // The session came with an expires_at of 0, which stands for an unknown end. The select
        // therefore goes out without a refresh, and the two calls make two requests.
        QCOMPARE(server.requestCount(), 2);
    }

    // An address with blanks in its path is read as the other clients read it; one that is no
    // address at all is refused as such, not as one in clear.
    void addressFaultsAreNamed()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const folvarin::test::FakeHttpRequest &r) {
            // Only the decoded path with its blanks gets a session. If the client dropped or
            // doubly encoded them, the answer would be the 404 and the sign-in would fail.
            return r.path == QStringLiteral("/pasta com espaço/auth/v1/token") ? FakeHttpResponse::json(200, sessionBody("access-7", 0))
                                                                                : FakeHttpResponse::text(404, "no");
        });
        RestBackend::Options o;
        o.baseUrl = QStringLiteral("http://127.0.0.1:%1/pasta com espaço/").arg(server.port());
        o.anonKey = kAnon;
        QCOMPARE(RestBackend::addressFault(o.baseUrl), RestBackend::AddressFault::None);
        RestBackend spaced(o, nullptr);
        auto in = await<Result<Session>>([&](QObject *c, auto cb) { spaced.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, cb); });
        QVERIFY(in);
        QVERIFY2(in->ok(), in->ok() ? "" : qPrintable(in->error->message));

        // The bracket is never closed, so no host can be read from the address.
        o.baseUrl = QStringLiteral("http://[::1");
        QCOMPARE(RestBackend::addressFault(o.baseUrl), RestBackend::AddressFault::Invalid);
        RestBackend broken(o, nullptr);
        auto refused = await<Result<Session>>([&](QObject *c, auto cb) { broken.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, cb); });
        QVERIFY(refused && !refused->ok());
        // The code must name the real fault. Reported as insecure_address, it would send the user
        // looking for an http address to change.
        QCOMPARE(refused->error->code, QStringLiteral("invalid_address"));
        QCOMPARE(refused->error->message, QStringLiteral("The backend address (http://[::1) is not a valid address: use an https:// address"));
        // This address is well formed but is plain http to another computer, so it has the other
        // fault.
        QCOMPARE(RestBackend::addressFault(QStringLiteral("http://project.example.test")), RestBackend::AddressFault::InClear);
    }

    void unsafeAddressSendsNothing()
    {
        RestBackend::Options o;
        o.baseUrl = QStringLiteral("http://project.example.test");
        o.anonKey = kAnon;
        RestBackend b(o, m_secrets.get());
        auto r = await<Result<Session>>([&](QObject *c, auto cb) {
            b.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo"), c, cb);
        });
        QVERIFY(r && !r->ok());
        // Names under .test are reserved and do not resolve. A client that had tried to connect
        // would report "network", so this code shows that the address was judged before anything
        // was sent.
        QCOMPARE(r->error->code, QStringLiteral("insecure_address"));
        QVERIFY(!b.currentSession());
    }

    // A document nested 100 000 levels deep is unreadable, not a crash.
    void deepAnswersAreUnreadable()
    {
        QVERIFY(signIn());
        const int depth = 100000;
        // One row whose data is 100 000 lists inside each other. The brackets match and the JSON
        // is valid, so only a limit on depth can refuse it; a reader that calls itself for each
        // level would run out of stack.
        const QByteArray deep = "[{\"data\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}]";
        m_server->enqueue(FakeHttpResponse::json(200, deep));
        auto rows = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("pessoal_por_ano")), c, cb); });
        QVERIFY(rows && !rows->ok());
        QCOMPARE(rows->error->code, QStringLiteral("invalid_answer"));

        m_server->enqueue(FakeHttpResponse::json(200, deep));
        auto fn = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), Json::object(), {}, 5000, c, cb); });
        // A function's answer goes through the same limit, although any JSON shape would do for
        // it.
        QVERIFY(fn && !fn->ok());

        // The depth is now inside an error body, where the message should be. The call still fails
        // with its own status 500, and the text taken from the body is kept short.
        m_server->enqueue(FakeHttpResponse::json(500, "{\"message\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}"));
        auto err = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(err && !err->ok());
        QCOMPARE(err->error->status, 500);
        QVERIFY(err->error->message.size() <= kMaxErrorTextChars + 1);

        // Here the access token is readable and only the user is too deep. The answer fails as a
        // whole, since a session needs its user.
        m_server->enqueue(FakeHttpResponse::json(200, "{\"access_token\":\"a\",\"user\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}"));
        auto s = await<Result<Session>>([&](QObject *c, auto cb) { m_backend->signInWithPassword(QStringLiteral("a@b.pt"), QStringLiteral("x"), c, cb); });
        QVERIFY(s && !s->ok());
    }

    // A list read that may leave rows out reads the other rows of an answer with one deep row, and
    // counts it; a single-row read of the same still fails.
    void deepRowsAreLeftOutOfAListThatMaySkipThem()
    {
        QVERIFY(signIn());
        // 300 levels are already more than the client reads, so a small row is enough here. Its id
        // comes before the deep part and could be read, but the row is still left out as a whole.
        const QByteArray deep = "{\"id\":\"b\",\"anos\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}";
        m_server->enqueue(FakeHttpResponse::json(200, "[{\"id\":\"a\"}," + deep + ",{\"id\":\"c\"}]"));
        auto rows = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->select(TableQuery(QStringLiteral("clientes")).skippingUnreadable(), c, cb);
        });
        QVERIFY(rows && rows->ok());
        // The rows on either side are kept, in their order. The number of rows left out is
        // reported beside them, so a caller knows that the list is not complete.
        QCOMPARE(rows->value, Json::parse(R"([{"id":"a"},{"id":"c"}])"));
        QCOMPARE(rows->unreadableRows, 1);

        // The only row is the deep one. Leaving it out would look like no row at all, and the next
        // save might then overwrite what is stored, so for a single row the permission to skip
        // does not apply.
        m_server->enqueue(FakeHttpResponse::json(200, "[" + deep + "]"));
        auto one = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->select(TableQuery(QStringLiteral("clientes")).skippingUnreadable().atMostOne(), c, cb);
        });
        QVERIFY(one && !one->ok());
    }

    // An error page becomes a short text; a proxy that echoes the request shows no key or token.
    void errorTextsAreShortAndMasked()
    {
        QVERIFY(signIn());
        // 8 MB of text stands for an error page far longer than anything worth showing.
        const QByteArray page = "<html><body>" + QByteArray(8 * 1024 * 1024, 'x') + "</body></html>";
        m_server->enqueue(FakeHttpResponse::text(502, page, "text/html"));
        QElapsedTimer t;
        t.start();
        auto big = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(big && !big->ok());
        // The page's text, without its tags, after the status.
        QVERIFY2(big->error->message.startsWith(QLatin1String("HTTP 502: xxx")), qPrintable(big->error->message));
        // The limit counts the text itself; the one character more is the ellipsis added after the
        // cut.
        QVERIFY(big->error->message.size() <= kMaxErrorTextChars + 1);
        QVERIFY(big->error->message.endsWith(QStringLiteral("…")));

        // The answer repeats the request with all its headers, so it holds both the client key and
        // the session's token.
        m_server->setHandler([](const folvarin::test::FakeHttpRequest &r) {
            QByteArray echo = r.method + ' ' + r.path.toUtf8() + "\n";
            for (const auto &h : r.headers)
                echo += h.first + ": " + h.second + "\n";
            return FakeHttpResponse::text(400, echo);
        });
        auto echoed = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(echoed && !echoed->ok());
        const QString shown = backendErrorText(*echoed->error, m_backend.get());
        QVERIFY2(!shown.contains(kAnon), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("access-1")), qPrintable(shown));
        // The error itself has to be masked already, not just the text made from it for display,
        // since other code may read the message directly.
        QVERIFY(!echoed->error->message.contains(kAnon));
        QVERIFY(!echoed->error->message.contains(QStringLiteral("access-1")));
        // The stars show that something was taken out at that place, so the test does not pass on
        // a text that was simply emptied.
        QVERIFY(shown.contains(QStringLiteral("***")));

        // A JSON error keeps only its message.
        m_server->setHandler({});
        // With the handler cleared, queued answers are used again. The 5000 characters of details
        // are dropped, so the message needs no cut.
        m_server->enqueue(FakeHttpResponse::json(400, QByteArray("{\"code\":\"PGRST100\",\"message\":\"bad filter\",\"details\":\"") + QByteArray(5000, 'd') + "\"}"));
        auto jsonErr = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(jsonErr && !jsonErr->ok());
        QCOMPARE(jsonErr->error->message, QStringLiteral("bad filter"));
    }

    // An error page from a proxy or a gateway reads as its status and title, or its text without
    // tags; short, and masked like any other error text.
    void errorPagesReadAsTheirStatusAndTitle_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("message");
        // The title already starts with the status, so 502 is not said twice.
        QTest::newRow("nginx 502")
            << 502
            << QByteArray("<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
                          "Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n")
            << "HTTP 502 Bad Gateway";
        // A title without the number is put after the status and a colon, and its entities are
        // decoded: number 8211 is the en dash, U+2013.
        QTest::newRow("title without the status")
            << 503 << QByteArray("<!DOCTYPE html><html><head><title>Service &amp; co &#8211; down</title></head><body>x</body></html>")
            << "HTTP 503: Service & co \u2013 down";
        // The script goes together with its contents, and the line break with its blanks becomes
        // one blank. The escaped brackets round "later" have to be decoded after the tags are
        // removed, or the word would be taken for a tag and vanish.
        QTest::newRow("no title: the text")
            << 504
            << QByteArray("<html><body><h1>Gateway\n  Timeout</h1><script>var t = '<b>';</script><p>Try &lt;later&gt;</p></body></html>")
            << "HTTP 504: Gateway Timeout Try <later>";
        // Once the tags are gone there is no text left, so the status stands alone, without a
        // colon.
        QTest::newRow("nothing but tags") << 500 << QByteArray("<html><body></body></html>") << "HTTP 500";
        // The token is not the one of this session, so it has to be recognised by its form: a long
        // run of characters after the word Bearer.
        QTest::newRow("a token in the page")
            << 502 << QByteArray("<html><body>Bearer abcdefghijklmnopqrstuvwxyz0123</body></html>")
            << "HTTP 502: Bearer ***";
        // This row is sent as text/html like the others, so the body and not the content type
        // decides whether it is treated as a page. The word in angle brackets is therefore kept,
        // and no status is put in front.
        QTest::newRow("plain text stays") << 502 << QByteArray("upstream <connect> error") << "upstream <connect> error";
    }
    void errorPagesReadAsTheirStatusAndTitle()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, page);
        QFETCH(QString, message);
        QVERIFY(signIn());
        m_server->enqueue(FakeHttpResponse::text(status, page, "text/html"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->status, status);
        QCOMPARE(r->error->message, message);
        // The message is in its final form already, so preparing it for display changes nothing.
        QCOMPARE(backendErrorText(*r->error, m_backend.get()), message);

        // A function normally gives its body as it came, but an error page is shortened in the
        // same way as for a table call.
        m_server->enqueue(FakeHttpResponse::text(status, page, "text/html"));
        auto fn = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->invokeFunction(QStringLiteral("contact-email"), Json::object(), {}, 5000, c, cb);
        });
        QVERIFY(fn && !fn->ok());
        QCOMPARE(fn->error->message, message);
    }

    // The cut comes after the masking: a token that straddles it shows no part of itself.
    void errorTextCutShowsNoPartOfAToken_data()
    {
        // The three rows cover the ways a text reaches the message: as a raw body, as the message
        // of a JSON error, and through a function call.
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("json");
        QTest::newRow("table, error page") << "select" << false;
        QTest::newRow("table, JSON message") << "select" << true;
        QTest::newRow("function") << "function" << false;
    }
    void errorTextCutShowsNoPartOfAToken()
    {
        QFETCH(QString, call);
        QFETCH(bool, json);
        const QByteArray token = "tok0123456789abcdefghijklmnopqrstuvwxyz";
        QVERIFY(signIn(token.constData()));
        // The token starts a few characters before the cut.
        const QByteArray text = QByteArray(kMaxErrorTextChars - 10, 'x') + ' ' + token + " and more";
        // The x's and the blank fill all but nine places up to the limit. Cutting first would
        // leave "tok012345": too little for the masking to recognise as the token, yet still a
        // piece of it.
        m_server->enqueue(json ? FakeHttpResponse::json(400, QByteArray::fromStdString(Json{{"message", text.toStdString()}}.dump()))
                               : FakeHttpResponse::text(400, text));
        std::optional<Result<Json>> r;
        if (call == QLatin1String("select"))
            r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        else
            r = await<Result<Json>>([&](QObject *c, auto cb) {
                m_backend->invokeFunction(QStringLiteral("contact-email"), Json::object(), {}, 5000, c, cb);
            });
        QVERIFY(r && !r->ok());
        const QString message = r->error->message;
        QVERIFY(message.size() <= kMaxErrorTextChars + 1);
        // Even the first six characters, "tok012", may not show, so a partly masked token fails as
        // well.
        QVERIFY2(!message.contains(QString::fromLatin1(token.left(6))), qPrintable(message));
        // The text in front of the token has to survive; dropping the whole message would also
        // hide the token, but it would tell the user nothing.
        QVERIFY(message.startsWith(QLatin1String("xxxxx")));
    }

    // One deadline per call: a server that drips its answer a byte at a time cannot hold it.
    void deadlineCoversTheWholeAnswer_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("select") << "select";
        QTest::newRow("sign-in") << "signin";
        QTest::newRow("function") << "function";
    }
    void deadlineCoversTheWholeAnswer()
    {
        QFETCH(QString, call);
        makeBackend(1000);
        // In the sign-in row the slow answer is meant for the sign-in itself, so none is made
        // beforehand.
        if (call != QLatin1String("signin"))
            QVERIFY(signIn());
        // Blanks before the list are valid JSON, so the answer would be good if it were waited
        // for. At 100 ms a byte, its 202 bytes take about 20 seconds. Something arrives all the
        // time, so a limit on silence alone would never end the call.
        FakeHttpResponse slow = FakeHttpResponse::json(200, QByteArray(200, ' ') + "[]");
        slow.dripMs = 100;
        m_server->enqueue(slow);
        QElapsedTimer t;
        t.start();
        std::optional<BackendError> error;
        if (call == QLatin1String("select")) {
            auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
            QVERIFY(r && !r->ok());
            error = r->error;
        } else if (call == QLatin1String("signin")) {
            auto r = await<Result<Session>>([&](QObject *c, auto cb) {
                m_backend->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, cb);
            });
            QVERIFY(r && !r->ok());
            error = r->error;
        } else {
            auto r = await<Result<Json>>([&](QObject *c, auto cb) {
                // The function is given 700 ms of its own, less than the client's 1000, and the
                // lower bound checked below allows for it.
                m_backend->invokeFunction(QStringLiteral("contact-email"), Json::object(), {}, 700, c, cb);
            });
            QVERIFY(r && !r->ok());
            error = r->error;
        }
        const qint64 took = t.elapsed();
        QCOMPARE(error->code, QStringLiteral("timeout"));
        QCOMPARE(error->status, 0);
        // 3000 ms is far below the 20 seconds of the full answer. The 600 on the next line is just
        // under the shortest limit, 700, so the call did not end early for some other reason.
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QVERIFY2(took >= 600, qPrintable(QString::number(took)));
    }

    // Hostile values in a session answer: clamped, or a failed sign-in; never undefined behaviour.
    void sessionAnswersAreChecked_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("minExpiry"); // seconds from now; -1: unknown (0)
        QTest::addColumn<qint64>("maxExpiry");
        const QByteArray user = R"("user":{"id":"user-1","email":"a@b.pt"})";
        // 3600 seconds, with 100 to spare on either side for the time the test itself takes.
        QTest::newRow("plain") << (R"({"access_token":"a","expires_in":3600,)" + user + "}") << true << qint64(3500) << qint64(3700);
        // This is the largest signed 64-bit number, so adding the current time to it would
        // overflow. The row accepts anything between one day and eleven years, and so does not fix
        // the exact limit that the client uses.
        QTest::newRow("expires_in huge") << (R"({"access_token":"a","expires_in":9223372036854775807,)" + user + "}") << true
                                         << qint64(86400) << qint64(11 * 366 * 86400LL);
        // 1e300 fits no 64-bit integer, and converting such a value without a check is undefined
        // in C++.
        QTest::newRow("expires_in 1e300") << (R"({"access_token":"a","expires_in":1e300,)" + user + "}") << true
                                          << qint64(86400) << qint64(11 * 366 * 86400LL);
        // A negative life does not fail the sign-in; the session just ends at about the present
        // moment.
        QTest::newRow("expires_in negative") << (R"({"access_token":"a","expires_in":-5,)" + user + "}") << true << qint64(-10) << qint64(10);
        // For expires_at the upper bound is a point in time and not a distance from now:
        // 253402300799 is the last second of the year 9999.
        QTest::newRow("expires_at 1e300") << (R"({"access_token":"a","expires_at":1e300,)" + user + "}") << true
                                          << qint64(86400) << qint64(253402300799LL);
        // This is 2 to the power of 64, minus 1. It is read as an unsigned number and would turn
        // into -1 if it were simply taken as a signed one.
        QTest::newRow("expires_at unsigned max") << (R"({"access_token":"a","expires_at":18446744073709551615,)" + user + "}") << true
                                                 << qint64(86400) << qint64(253402300799LL);
        // An end that is not a number is treated as unknown. The session itself is still good, so
        // the sign-in succeeds.
        QTest::newRow("expires_at text") << (R"({"access_token":"a","expires_at":"soon",)" + user + "}") << true << qint64(-1) << qint64(-1);
        // From here on the sign-in has to fail. A session needs an access token and a user object
        // with an id that is not blank, since rows are stored under that id.
        QTest::newRow("user a text") << QByteArray(R"({"access_token":"a","expires_in":3600,"user":"user-1"})") << false << qint64(0) << qint64(0);
        QTest::newRow("user a list") << QByteArray(R"({"access_token":"a","expires_in":3600,"user":[{"id":"x"}]})") << false << qint64(0) << qint64(0);
        QTest::newRow("no user") << QByteArray(R"({"access_token":"a","expires_in":3600})") << false << qint64(0) << qint64(0);
        QTest::newRow("user without id") << QByteArray(R"({"access_token":"a","user":{"email":"a@b.pt"}})") << false << qint64(0) << qint64(0);
        QTest::newRow("user with blank id") << QByteArray(R"({"access_token":"a","user":{"id":"  "}})") << false << qint64(0) << qint64(0);
        QTest::newRow("no access token") << QByteArray(R"({"user":{"id":"user-1"}})") << false << qint64(0) << qint64(0);
        // A good session, but more than an auth answer may be: nothing of it is read.
        QTest::newRow("past the ceiling") << (R"({"access_token":"a","expires_in":3600,)" + user + ",\"pad\":\""
                                              + QByteArray(RestBackend::kMaxAuthAnswerBytes, 'x') + "\"}")
                                          << false << qint64(0) << qint64(0);
    }
    void sessionAnswersAreChecked()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(qint64, minExpiry);
        QFETCH(qint64, maxExpiry);
        m_server->enqueue(FakeHttpResponse::json(200, answer));
        auto r = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->signInWithPassword(QStringLiteral("a@b.pt"), QStringLiteral("x"), c, cb);
        });
        QVERIFY(r);
        QCOMPARE(r->ok(), ok);
        // A refused answer must leave no session behind, and an accepted one has to become the
        // current session.
        QCOMPARE(m_backend->currentSession().has_value(), ok);
        if (!ok)
            return;
        QCOMPARE(r->value.userId, QStringLiteral("user-1"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (minExpiry == -1) {
            QCOMPARE(r->value.expiresAt, qint64(0));
        } else if (maxExpiry == 253402300799LL) {
            // The rows for expires_at are recognised by their upper bound, which is compared as it
            // stands, while the other rows add it to the current time.
            QVERIFY(r->value.expiresAt > now + minExpiry);
            QVERIFY(r->value.expiresAt <= maxExpiry);
        } else {
            // now is read after the answer was handled, so the end may lie slightly less than the
            // full life ahead; the margins in the rows cover that.
            QVERIFY(r->value.expiresAt >= now + minExpiry);
            QVERIFY(r->value.expiresAt <= now + maxExpiry);
        }
        // The clamped session is usable: a table call goes out with it (no refresh loop).
        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        auto rows = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        // Only an answer is asked for here, whether ok or not; a client stuck in refreshing would
        // leave the optional empty.
        QVERIFY(rows);
    }

    void anonymousCallsUseTheClientKey()
    {
        // No sign-in comes first, so the request is made without a session. It still goes out, and
        // the service decides what a caller with only the key may read.
        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && r->ok());
        QCOMPARE(m_server->lastRequest().header("Authorization"), "Bearer " + kAnon.toUtf8());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_rest_backend_protocol, TestRestBackendProtocol)

} // namespace tst_rest_backend_protocol
#include "tst_rest_backend_protocol.moc"
