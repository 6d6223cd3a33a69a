/*
 * Turns HTTP requests into calls on an embedded store and turns the results back into JSON
 * replies. handle() checks the API key and picks the auth, table or function handler by path
 * prefix, and that handler resolves the bearer token where it needs a user. For tables and
 * functions, a bearer equal to the anon key means that nobody is signed in. Auth errors and the
 * other store errors have different JSON shapes, so each handler has to use the matching helper.
 * start() has to succeed before requests are served.
 */
#include "backend_rest_emulator.h"

#include <QUrlQuery>

namespace folvarin::test {

namespace {

QByteArray bytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

Json body(const FakeHttpRequest &r)
{
    // Parsing without exceptions: a malformed or empty body becomes null, from which str() then
    // reads an empty string for every field.
    Json j = Json::parse(r.body.toStdString(), nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

QString str(const Json &j, const char *key)
{
    // A missing key, a value that is not a string and a body that is not an object all give an
    // empty string, which leaves the refusal to the store.
    return j.is_object() && j.contains(key) && j[key].is_string() ? fromStd(j[key].get<std::string>()) : QString();
}

Json userJson(const Session &s)
{
    return {{"id", toStd(s.userId)}, {"aud", "authenticated"}, {"role", "authenticated"},
            {"email", toStd(s.email)}, {"user_metadata", s.userMetadata}};
}

Json sessionJson(const Session &s)
{
    // `expires_in` is a constant here, whereas `expires_at` comes from the session itself.
    return {{"access_token", toStd(s.accessToken)}, {"token_type", "bearer"}, {"expires_in", 3600},
            {"expires_at", s.expiresAt}, {"refresh_token", toStd(s.refreshToken)}, {"user", userJson(s)}};
}

FakeHttpResponse authError(const BackendError &e)
{
    // Here `code` is the numeric HTTP status and the error's name goes under `error_code`;
    // restError() puts the name itself under `code`.
    return FakeHttpResponse::json(e.status, bytes({{"code", e.status}, {"error_code", toStd(e.code)},
                                                   {"msg", toStd(e.message)}}));
}

FakeHttpResponse restError(const BackendError &e)
{
    return FakeHttpResponse::json(e.status, bytes({{"code", toStd(e.code)}, {"details", nullptr}, {"hint", nullptr},
                                                   {"message", toStd(e.message)}}));
}

QString bearerOf(const FakeHttpRequest &r)
{
    // Without the "Bearer " prefix, which is seven characters long, the token is empty. table()
    // and function() then look it up as a user's token unless it equals the anon key.
    const QString h = QString::fromUtf8(r.header("Authorization"));
    return h.startsWith(QLatin1String("Bearer ")) ? h.mid(7) : QString();
}

} // namespace

BackendRestEmulator::BackendRestEmulator(const QString &dataDir, int passwordIterations, QString anonKey)
    : m_anonKey(std::move(anonKey)), m_dataDir(dataDir), m_store(EmbeddedStore::Options{dataDir, passwordIterations, 3600, QString()})
{
    // The handler captures `this`, so the emulator must stay at its address. m_server is declared
    // after m_store and is therefore destroyed first, while the store it calls still exists.
    m_server.setHandler([this](const FakeHttpRequest &r) { return handle(r); });
}

bool BackendRestEmulator::start()
{
    // open() gives a value that tests true on failure, so the server starts listening only once
    // the store is open.
    return !m_store.open() && m_server.listen();
}

FakeHttpResponse BackendRestEmulator::handle(const FakeHttpRequest &r)
{
    // Checked before the path, so a wrong or absent key gets 401 even on an unknown route.
    if (QString::fromUtf8(r.header("apikey")) != m_anonKey)
        return FakeHttpResponse::json(401, R"({"message":"Invalid API key"})");
    // Cuts the prefix by its length: "/auth/v1/token" loses nine characters and leaves "token".
    if (r.path.startsWith(QLatin1String("/auth/v1/")))
        return auth(r, r.path.mid(9));
    if (r.path.startsWith(QLatin1String("/rest/v1/")))
        return table(r, r.path.mid(9));
    if (r.path.startsWith(QLatin1String("/functions/v1/")))
        return function(r, r.path.mid(14));
    return FakeHttpResponse::json(404, R"({"message":"no route"})");
}

FakeHttpResponse BackendRestEmulator::auth(const FakeHttpRequest &r, const QString &route)
{
    const Json b = body(r);
    if (route == QLatin1String("token") && r.method == "POST") {
        const QString grant = r.queryValue(QStringLiteral("grant_type"));
        // Every grant type other than "password" is handled as a refresh.
        auto s = grant == QLatin1String("password") ? m_store.signInWithPassword(str(b, "email"), str(b, "password"))
                                                     : m_store.refreshSession(str(b, "refresh_token"));
        return s.ok() ? FakeHttpResponse::json(200, bytes(sessionJson(s.value))) : authError(*s.error);
    }
    if (route == QLatin1String("signup") && r.method == "POST") {
        auto s = m_store.signUp(str(b, "email"), str(b, "password"), b.value("data", Json::object()),
                                r.queryValue(QStringLiteral("redirect_to")));
        // The answer is the user alone, without tokens, so a client has to sign in separately.
        return s.ok() ? FakeHttpResponse::json(200, bytes(userJson(s.value))) : authError(*s.error);
    }
    if (route == QLatin1String("resend") && r.method == "POST") {
        auto u = m_store.resendConfirmation(str(b, "email"), r.queryValue(QStringLiteral("redirect_to")));
        return u.ok() ? FakeHttpResponse::json(200, "{}") : authError(*u.error);
    }
    if (route == QLatin1String("recover") && r.method == "POST") {
        auto u = m_store.sendRecovery(str(b, "email"));
        return u.ok() ? FakeHttpResponse::json(200, "{}") : authError(*u.error);
    }
    if (route == QLatin1String("verify") && r.method == "POST") {
        if (str(b, "type") != QLatin1String("recovery"))
            return authError(BackendError{QStringLiteral("unsupported type"), 400, QStringLiteral("validation_failed")});
        auto s = m_store.verifyRecovery(str(b, "email"), str(b, "token"));
        return s.ok() ? FakeHttpResponse::json(200, bytes(sessionJson(s.value))) : authError(*s.error);
    }
    if (route == QLatin1String("user") && r.method == "PUT") {
        // The token decides whose password changes; the body has no say in it. The reply is built
        // from the user as read before the update.
        auto user = m_store.userForAccessToken(bearerOf(r));
        if (!user.ok())
            return authError(*user.error);
        auto u = m_store.updatePassword(user.value.userId, str(b, "password"), bearerOf(r));
        return u.ok() ? FakeHttpResponse::json(200, bytes(userJson(user.value))) : authError(*u.error);
    }
    if (route == QLatin1String("logout") && r.method == "POST") {
        // The store's result is not looked at, so the answer is 204 for an unknown token too.
        m_store.signOut(bearerOf(r));
        return FakeHttpResponse::json(204, {});
    }
    return FakeHttpResponse::json(404, R"({"message":"no route"})");
}

FakeHttpResponse BackendRestEmulator::table(const FakeHttpRequest &r, const QString &name)
{
    QString userId;
    const QString token = bearerOf(r);
    // With the anon key as bearer `userId` stays empty and the store decides what such a caller
    // may do. Any other token has to resolve to a user or the request ends here.
    if (token != m_anonKey) {
        auto user = m_store.userForAccessToken(token);
        if (!user.ok())
            return restError(*user.error);
        userId = user.value.userId;
    }
    TableQuery q(name);
    QString onConflict;
    const auto items = QUrlQuery(r.rawQuery).queryItems(QUrl::FullyDecoded);
    // For example, "owner_id=eq.7&order=nome.desc&limit=5" becomes an equality filter on owner_id
    // with the string "7", a descending order on nome and a limit of 5. The names tested first are
    // reserved, so a column called "order" cannot be filtered.
    for (const auto &[key, value] : items) {
        if (key == QLatin1String("select")) {
            q.select(value);
        } else if (key == QLatin1String("order")) {
            // "nome" has no second part, which reads as an empty string and so means ascending;
            // "nome.desc" passes false. Further parts are ignored.
            const QStringList parts = value.split(u'.');
            q.order(parts.value(0), parts.value(1) != QLatin1String("desc"));
        } else if (key == QLatin1String("limit")) {
            q.limitTo(value.toInt());
        } else if (key == QLatin1String("on_conflict")) {
            onConflict = value;
        } else if (key == QLatin1String("columns")) {
            continue; // the store takes each row's own keys
        } else if (value == QLatin1String("is.null")) {
            q.eq(key, nullptr);
        } else if (value.startsWith(QLatin1String("eq."))) {
            q.eq(key, toStd(value.mid(3)));
        } else if (value.startsWith(QLatin1String("gte."))) {
            q.gte(key, toStd(value.mid(4)));
        } else {
            // An operator such as "neq." is refused, because skipping it would quietly return or
            // change more rows than the client asked for.
            return restError(BackendError{QStringLiteral("unknown operator in \"%1\"").arg(value), 400,
                                          QStringLiteral("PGRST100")});
        }
    }
    Result<Json> res;
    int okStatus = 200;
    if (r.method == "GET") {
        res = m_store.select(userId, q);
        // A client that asks for a single object gets the row itself, not an array. Exactly one
        // row must match: none or two give 406.
        if (res.ok() && r.header("Accept").contains("vnd.pgrst.object")) {
            if (res.value.size() != 1)
                return FakeHttpResponse::json(406, bytes({{"code", "PGRST116"},
                    {"details", toStd(QStringLiteral("The result contains %1 rows").arg(res.value.size()))},
                    {"hint", nullptr}, {"message", "JSON object requested, multiple (or no) rows returned"}}));
            res.value = res.value.front();
        }
    } else if (r.method == "POST") {
        okStatus = 201;
        // `onConflict` matters only for a merge; a plain insert ignores it.
        res = r.header("Prefer").contains("resolution=merge-duplicates")
            ? m_store.upsert(userId, name, body(r), onConflict)
            : m_store.insert(userId, name, body(r));
    } else if (r.method == "PATCH") {
        // Updates and deletions take only the filters, so an order or limit in the query has no
        // effect on them.
        res = m_store.update(userId, name, body(r), q.filters);
    } else if (r.method == "DELETE") {
        res = m_store.remove(userId, name, q.filters);
    } else {
        return FakeHttpResponse::json(405, R"({"message":"method not allowed"})");
    }
    if (!res.ok())
        return restError(*res.error);
    // As the service does: a write asked for no rows answers with none.
    if (r.method != "GET" && !r.header("Prefer").contains("return=representation"))
        return FakeHttpResponse::json(okStatus == 201 ? 201 : 204, {});
    // Reached by reads and by writes that asked for their rows back: 201 for a POST, 200 for the
    // rest.
    return FakeHttpResponse::json(okStatus, bytes(res.value));
}

FakeHttpResponse BackendRestEmulator::function(const FakeHttpRequest &r, const QString &name)
{
    Session caller;
    const QString token = bearerOf(r);
    if (token != m_anonKey) {
        auto user = m_store.userForAccessToken(token);
        if (!user.ok())
            return restError(*user.error);
        caller = user.value;
    }
    auto res = m_store.invokeFunction(caller, name, body(r));
    if (res.ok())
        return FakeHttpResponse::json(200, bytes(res.value));
    // A function may fail with a JSON object as its message. That text is sent unchanged as the
    // body, so {"error":"x"} arrives as it is, while plain text, or a bare 42, which parses but is
    // no object, is wrapped in the table API's error form.
    const Json asJson = Json::parse(toStd(res.error->message), nullptr, false);
    if (!asJson.is_discarded() && asJson.is_object())
        return FakeHttpResponse::json(res.error->status, res.error->message.toUtf8());
    return restError(*res.error);
}

} // namespace folvarin::test
