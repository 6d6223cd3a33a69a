// The REST client's requests as they go over the wire, and how the service's error answers reach callers.
#include "fake_http_server.h"
#include "fake_secret_store.h"

#include "platform/backend/rest_backend.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace folvarin;
using folvarin::test::FakeHttpResponse;
using folvarin::test::FakeHttpServer;
using folvarin::test::FakeSecretStore;

namespace {

const QString kAnon = QStringLiteral("anon-key-123");

template<typename R, typename F>
std::optional<R> await(F start, int timeoutMs = 10000)
{
    std::optional<R> out;
    QObject context;
    start(&context, [&out](R r) { out = std::move(r); });
    QDeadlineTimer deadline(timeoutMs);
    while (!out && !deadline.hasExpired())
        QTest::qWait(2);
    return out;
}

QByteArray sessionBody(const char *access, qint64 expiresAt)
{
    Json j = {{"access_token", access}, {"token_type", "bearer"}, {"expires_in", 3600}, {"expires_at", expiresAt},
              {"refresh_token", std::string("refresh-") + access},
              {"user", {{"id", "user-1"}, {"email", "ana@example.pt"}, {"user_metadata", {{"app", "folvarin"}}}}}};
    return QByteArray::fromStdString(j.dump());
}

QByteArray pgrst(const char *code, const char *message)
{
    return QByteArray::fromStdString(Json{{"code", code}, {"details", nullptr}, {"hint", nullptr}, {"message", message}}.dump());
}

Json bodyOf(const folvarin::test::FakeHttpRequest &r) { return Json::parse(r.body.toStdString(), nullptr, false); }

} // namespace

class TestRestBackendProtocol : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<FakeSecretStore> m_secrets;
    std::unique_ptr<RestBackend> m_backend;

    void makeBackend(int timeoutMs = 5000)
    {
        RestBackend::Options o;
        o.baseUrl = m_server->baseUrl().toString() + u'/';
        o.anonKey = kAnon;
        o.timeoutMs = timeoutMs;
        m_backend = std::make_unique<RestBackend>(o, m_secrets.get());
        QTest::qWait(5); // the (empty) restore
    }

    bool signIn(const char *access = "access-1", qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + 3600)
    {
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody(access, expiresAt)));
        auto r = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral(" pass word "), c, cb);
        });
        return r && r->ok();
    }

private Q_SLOTS:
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
        QTRY_COMPARE(m_secrets->values.size(), 1);
        QCOMPARE(m_secrets->values.begin().value(), QStringLiteral("refresh-access-1"));
    }

    void authRequests()
    {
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
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        auto verify = await<Result<Session>>([&](QObject *c, auto cb) {
            m_backend->verifyRecoveryCode(QStringLiteral("rui@example.pt"), QStringLiteral(" 123456 "), c, cb);
        });
        QVERIFY(verify && verify->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/verify"));
        QCOMPARE(bodyOf(r)["type"].get<std::string>(), std::string("recovery"));
        QCOMPARE(bodyOf(r)["token"].get<std::string>(), std::string("123456"));
        QTRY_VERIFY(!events.isEmpty());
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
        QVERIFY(!bodyOf(r).contains("email"));

        m_server->enqueue(FakeHttpResponse::json(200, R"({"id":"user-1","email":"ana@example.pt"})"));
        auto pw = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->updatePassword(QStringLiteral("nova-senha"), c, cb); });
        QVERIFY(pw && pw->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("PUT"));
        QCOMPARE(r.path, QStringLiteral("/auth/v1/user"));
        QCOMPARE(r.header("Authorization"), QByteArrayLiteral("Bearer access-h"));
        QCOMPARE(bodyOf(r)["password"].get<std::string>(), std::string("nova-senha"));

        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("access-r", QDateTime::currentSecsSinceEpoch() + 3600)));
        auto adopt = await<Result<Session>>([&](QObject *c, auto cb) { m_backend->setSessionFromRefreshToken(QStringLiteral("rt-9"), c, cb); });
        QVERIFY(adopt && adopt->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.path, QStringLiteral("/auth/v1/token"));
        QCOMPARE(r.queryValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
        QCOMPARE(bodyOf(r)["refresh_token"].get<std::string>(), std::string("rt-9"));

        m_server->enqueue(FakeHttpResponse::json(204, {}));
        auto out = await<Result<Unit>>([&](QObject *c, auto cb) { m_backend->signOut(c, cb); });
        QVERIFY(out && out->ok());
        QVERIFY(m_server->waitForRequests(m_server->requestCount()));
        QTRY_COMPARE(m_server->lastRequest().path, QStringLiteral("/auth/v1/logout"));
        QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer access-r"));
        QVERIFY(!m_backend->currentSession());
        QTRY_VERIFY(m_secrets->values.isEmpty());
    }

    void selectRequest()
    {
        QVERIFY(signIn());
        const QString odd = QStringLiteral("a b&c=d+é,(x)%");
        m_server->enqueue(FakeHttpResponse::json(200, R"([{"id":"1","anos":[2025]}])"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->select(TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("owner_id"), "user-1")
                                  .eq(QStringLiteral("nome"), toStd(odd)).gte(QStringLiteral("ano"), 2025)
                                  .order(QStringLiteral("created_at"), true).limitTo(5), c, cb);
        });
        QVERIFY(r && r->ok());
        QVERIFY(r->value.is_array());
        QVERIFY(r->value[0]["anos"][0].is_number_integer());
        const auto &q = m_server->lastRequest();
        QCOMPARE(q.method, QByteArrayLiteral("GET"));
        QCOMPARE(q.path, QStringLiteral("/rest/v1/clientes"));
        QCOMPARE(q.queryValue(QStringLiteral("select")), QStringLiteral("*"));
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
        QCOMPARE(m_server->lastRequest().queryValue(QStringLiteral("select")), QStringLiteral("data,updated_at"));
        QCOMPARE(m_server->lastRequest().queryValue(QStringLiteral("order")), QStringLiteral("ano.desc"));
    }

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

        m_server->enqueue(FakeHttpResponse::json(201, QByteArray::fromStdString(Json::array({row}).dump())));
        auto ins = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->insert(QStringLiteral("pessoal_por_ano"), row, c, cb); });
        QVERIFY(ins && ins->ok());
        QCOMPARE(ins->value.size(), size_t(1));
        auto r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/pessoal_por_ano"));
        QCOMPARE(r.header("Prefer"), QByteArrayLiteral("return=representation"));
        QVERIFY(r.rawQuery.isEmpty());
        QVERIFY(bodyOf(r) == row);

        m_server->enqueue(FakeHttpResponse::json(201, "[]"));
        const Json batch = Json::array({Json{{"id", "1"}, {"nome", "A"}}, Json{{"id", "2"}, {"anos", Json::array({2026})}}});
        auto many = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->insert(QStringLiteral("clientes"), batch, c, cb); });
        QVERIFY(many && many->ok());
        QCOMPARE(m_server->lastRequest().queryValue(QStringLiteral("columns")), QStringLiteral("\"id\",\"nome\",\"anos\""));
        QVERIFY(bodyOf(m_server->lastRequest()) == batch);

        m_server->enqueue(FakeHttpResponse::json(201, "[]"));
        auto up = await<Result<Json>>([&](QObject *c, auto cb) {
            m_backend->upsert(QStringLiteral("pessoal_por_ano"), row, QStringLiteral("owner_id, cliente_id, ano"), c, cb);
        });
        QVERIFY(up && up->ok());
        r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArrayLiteral("POST"));
        QCOMPARE(r.queryValue(QStringLiteral("on_conflict")), QStringLiteral("owner_id,cliente_id,ano"));
        QVERIFY(r.header("Prefer").contains("resolution=merge-duplicates"));
        QVERIFY(r.header("Prefer").contains("return=representation"));

        m_server->enqueue(FakeHttpResponse::json(201, "[]"));
        auto upPk = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->upsert(QStringLiteral("eni_lda_por_ano"), row, QString(), c, cb); });
        QVERIFY(upPk && upPk->ok());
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
        QCOMPARE(r.queryValue(QStringLiteral("owner_id")), QStringLiteral("eq.user-1"));
        QCOMPARE(r.queryValue(QStringLiteral("ano")), QStringLiteral("eq.2026"));
    }

    void namesAreCheckedBeforeSending()
    {
        QVERIFY(signIn());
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
        QCOMPARE(q.header("X-Extra"), QByteArrayLiteral("1"));
        QVERIFY(bodyOf(q) == body);

        m_server->enqueue(FakeHttpResponse::text(200, "true"));
        auto text = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), body, {}, 20000, c, cb); });
        QVERIFY(text && text->ok());
        QCOMPARE(text->value.get<std::string>(), std::string("true"));

        m_server->enqueue(FakeHttpResponse::json(500, R"({"ok":false,"error":"smtp down"})"));
        auto failed = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), body, {}, 20000, c, cb); });
        QVERIFY(failed && !failed->ok());
        QCOMPARE(failed->error->status, 500);
        QCOMPARE(failed->error->message, QStringLiteral(R"({"ok":false,"error":"smtp down"})"));

        m_server->enqueue(FakeHttpResponse::silence());
        auto late = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->invokeFunction(QStringLiteral("contact-email"), body, {}, 300, c, cb); });
        QVERIFY(late && !late->ok());
        QCOMPARE(late->error->status, 0);
        QCOMPARE(late->error->code, QStringLiteral("timeout"));
    }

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
        QTest::newRow("502 empty") << 502 << QByteArray() << QStringLiteral("HTTP 502") << QString();
    }
    void errorMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QVERIFY(signIn());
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
        QElapsedTimer t;
        t.start();
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->status, 0);
        QCOMPARE(r->error->code, QStringLiteral("timeout"));
        QVERIFY(t.elapsed() < 5000);
    }

    void unreachableServer()
    {
        const QString url = m_server->baseUrl().toString();
        m_server->close();
        RestBackend::Options o;
        o.baseUrl = url;
        o.anonKey = kAnon;
        RestBackend b(o, nullptr);
        auto r = await<Result<Session>>([&](QObject *c, auto cb) { b.signInWithPassword(QStringLiteral("a@b.pt"), QStringLiteral("x"), c, cb); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error->status, 0);
        QCOMPARE(r->error->code, QStringLiteral("network"));
    }

    void expiredTokenIsRefreshedFirst()
    {
        QVERIFY(signIn("old-access", QDateTime::currentSecsSinceEpoch() - 10));
        m_server->enqueue(FakeHttpResponse::json(200, sessionBody("new-access", QDateTime::currentSecsSinceEpoch() + 3600)));
        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        const int before = m_server->requestCount();
        QSignalSpy events(m_backend.get(), &Backend::authStateChanged);
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && r->ok());
        QCOMPARE(m_server->requestCount(), before + 2);
        const auto &refresh = m_server->requests().at(before);
        QCOMPARE(refresh.path, QStringLiteral("/auth/v1/token"));
        QCOMPARE(bodyOf(refresh)["refresh_token"].get<std::string>(), std::string("refresh-old-access"));
        QCOMPARE(m_server->lastRequest().header("Authorization"), QByteArrayLiteral("Bearer new-access"));
        QTRY_VERIFY(!events.isEmpty());
        QVERIFY(events.first().at(0).value<AuthEvent>() == AuthEvent::TokenRefreshed);
    }

    void anonymousCallsUseTheClientKey()
    {
        m_server->enqueue(FakeHttpResponse::json(200, "[]"));
        auto r = await<Result<Json>>([&](QObject *c, auto cb) { m_backend->select(TableQuery(QStringLiteral("clientes")), c, cb); });
        QVERIFY(r && r->ok());
        QCOMPARE(m_server->lastRequest().header("Authorization"), "Bearer " + kAnon.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestRestBackendProtocol)
#include "tst_rest_backend_protocol.moc"
