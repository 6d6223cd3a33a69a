#include "platform/backend/rest_backend.h"

#include "platform/secrets/secret_store.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace folvarin {

namespace {

constexpr qint64 kRefreshMarginSecs = 60;

qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

QByteArray jsonBytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

QString textOf(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key) || j[key].is_null())
        return {};
    const Json &v = j[key];
    return v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump());
}

// The user part of an auth answer: either the answer itself or its "user" member.
void readUser(const Json &user, Session *s)
{
    s->userId = textOf(user, "id");
    s->email = textOf(user, "email");
    if (user.is_object() && user.contains("user_metadata") && user["user_metadata"].is_object())
        s->userMetadata = user["user_metadata"];
}

std::optional<Session> sessionFrom(const Json &j)
{
    if (!j.is_object() || textOf(j, "access_token").isEmpty())
        return std::nullopt;
    Session s;
    s.accessToken = textOf(j, "access_token");
    s.refreshToken = textOf(j, "refresh_token");
    if (j.contains("expires_at") && j["expires_at"].is_number())
        s.expiresAt = j["expires_at"].get<qint64>();
    else if (j.contains("expires_in") && j["expires_in"].is_number())
        s.expiresAt = nowSecs() + j["expires_in"].get<qint64>();
    if (j.contains("user"))
        readUser(j["user"], &s);
    return s;
}

Json parseBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return nullptr;
    Json j = Json::parse(body.toStdString(), nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

BackendError invalidName(const QString &what, const QString &name)
{
    return BackendError{QStringLiteral("invalid %1 name: \"%2\"").arg(what, name), 400, QStringLiteral("invalid_name")};
}

QString filterValue(const Json &v)
{
    if (v.is_string())
        return fromStd(v.get<std::string>());
    return fromStd(v.dump());
}

std::optional<BackendError> checkColumns(const QString &columns)
{
    const QString c = columns.trimmed();
    if (c.isEmpty() || c == QLatin1String("*"))
        return std::nullopt;
    for (const QString &part : c.split(u',')) {
        const QString name = part.trimmed();
        if (name != QLatin1String("*") && !RestBackend::isIdentifier(name))
            return invalidName(QStringLiteral("column"), name);
    }
    return std::nullopt;
}

// For a batch the service is told every column the rows use, as the hosted client libraries do, so
// rows that leave a column out get its default instead of failing the whole batch.
std::optional<BackendError> batchColumns(const Json &rows, std::vector<std::pair<QString, QString>> *query)
{
    if (!rows.is_array() || rows.empty())
        return std::nullopt;
    QStringList cols;
    for (const Json &row : rows) {
        if (!row.is_object())
            continue;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString name = fromStd(it.key());
            if (!RestBackend::isIdentifier(name))
                return invalidName(QStringLiteral("column"), name);
            if (!cols.contains(name))
                cols << name;
        }
    }
    if (cols.isEmpty())
        return std::nullopt;
    query->emplace_back(QStringLiteral("columns"), u'"' + cols.join(QStringLiteral("\",\"")) + u'"');
    return std::nullopt;
}

QString compactColumns(const QString &columns)
{
    QStringList parts;
    for (const QString &p : columns.split(u','))
        parts << p.trimmed();
    return parts.join(u',');
}

} // namespace

RestBackend::RestBackend(Options options, SecretStore *secrets, QObject *parent)
    : Backend(parent), m_options(std::move(options)), m_nam(new QNetworkAccessManager(this)), m_secrets(secrets)
{
    while (m_options.baseUrl.endsWith(u'/'))
        m_options.baseUrl.chop(1);
    if (m_options.secretKey.isEmpty())
        m_options.secretKey = QStringLiteral("session/") + QUrl(m_options.baseUrl).host();
    if (m_options.timeoutMs <= 0)
        m_options.timeoutMs = 30000;
    restore();
}

RestBackend::~RestBackend() = default;

bool RestBackend::isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

BackendError RestBackend::errorFromResponse(int status, const QByteArray &body)
{
    BackendError e;
    e.status = status;
    const Json j = parseBody(body);
    if (j.is_object()) {
        for (const char *key : {"message", "msg", "error_description", "error"}) {
            const QString t = textOf(j, key);
            if (!t.isEmpty()) {
                e.message = t;
                break;
            }
        }
        // The auth API puts a numeric status in "code" and the name in "error_code".
        if (!textOf(j, "error_code").isEmpty())
            e.code = textOf(j, "error_code");
        else if (j.contains("code") && j["code"].is_string())
            e.code = textOf(j, "code");
        else if (j.contains("error") && j["error"].is_string() && e.message != textOf(j, "error"))
            e.code = textOf(j, "error");
    }
    if (e.message.isEmpty())
        e.message = body.trimmed().isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QString::fromUtf8(body).trimmed();
    return e;
}

template<typename R>
void RestBackend::reply(const QPointer<QObject> &context, const std::function<void(R)> &done, R result)
{
    if (!done || !context)
        return;
    QTimer::singleShot(0, context.data(), [done, result = std::move(result)] { done(result); });
}

void RestBackend::adoptSession(const Session &session, AuthEvent event)
{
    m_session = session;
    if (m_secrets && !session.refreshToken.isEmpty())
        m_secrets->writeSecret(m_options.secretKey, session.refreshToken, this, nullptr);
    QTimer::singleShot(0, this, [this, event] { Q_EMIT authStateChanged(event); });
}

void RestBackend::clearSession()
{
    const bool had = m_session.has_value();
    m_session.reset();
    if (m_secrets)
        m_secrets->removeSecret(m_options.secretKey, this, nullptr);
    if (had)
        QTimer::singleShot(0, this, [this] { Q_EMIT authStateChanged(AuthEvent::SignedOut); });
}

void RestBackend::restore()
{
    if (!m_secrets) {
        QTimer::singleShot(0, this, [this] { Q_EMIT authStateChanged(AuthEvent::InitialSession); });
        return;
    }
    m_restoring = true;
    m_secrets->readSecret(m_options.secretKey, this, [this](std::optional<QString> token, const QString &) {
        if (!token || token->isEmpty() || m_session) {
            m_restoring = false;
            Q_EMIT authStateChanged(AuthEvent::InitialSession);
            return;
        }
        refresh(*token, [this](Result<Session> r) {
            m_restoring = false;
            if (r.ok() && !m_session) {
                m_session = r.value;
                m_secrets->writeSecret(m_options.secretKey, r.value.refreshToken, this, nullptr);
            } else if (!r.ok() && r.error->status >= 400 && r.error->status < 500) {
                // Only a refused token is forgotten; without a network it is kept for the next start.
                m_secrets->removeSecret(m_options.secretKey, this, nullptr);
            }
            Q_EMIT authStateChanged(AuthEvent::InitialSession);
        });
    });
}

QByteArray RestBackend::bearer() const
{
    const QString token = m_session && !m_session->accessToken.isEmpty() ? m_session->accessToken : m_options.anonKey;
    return "Bearer " + token.toUtf8();
}

void RestBackend::send(const QByteArray &verb, const QString &path, const Query &query, const Headers &headers,
                       const QByteArray &body, int timeoutMs, std::function<void(const Answer &)> then)
{
    QUrl url(m_options.baseUrl + path);
    if (!query.empty()) {
        QStringList parts;
        for (const auto &[k, v] : query)
            parts << QString::fromLatin1(QUrl::toPercentEncoding(k)) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(v));
        url.setQuery(parts.join(u'&'), QUrl::StrictMode);
    }
    QNetworkRequest req(url);
    req.setTransferTimeout(timeoutMs > 0 ? timeoutMs : m_options.timeoutMs);
    req.setRawHeader("apikey", m_options.anonKey.toUtf8());
    req.setRawHeader("Authorization", bearer());
    req.setRawHeader("Accept", "application/json");
    if (!body.isEmpty() || verb == "POST" || verb == "PATCH" || verb == "PUT")
        req.setRawHeader("Content-Type", "application/json");
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);

    QNetworkReply *r = m_nam->sendCustomRequest(req, verb, body);
    const int limit = timeoutMs > 0 ? timeoutMs : m_options.timeoutMs;
    connect(r, &QNetworkReply::finished, this, [r, then = std::move(then), limit] {
        r->deleteLater();
        Answer a;
        a.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = r->readAll();
        a.contentType = r->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (a.status == 0) {
            if (r->error() == QNetworkReply::OperationCanceledError || r->error() == QNetworkReply::TimeoutError)
                a.transportError = BackendError{QStringLiteral("Request timed out after %1 ms").arg(limit), 0,
                                                QStringLiteral("timeout")};
            else
                a.transportError = BackendError{r->errorString(), 0, QStringLiteral("network")};
        }
        then(a);
    });
}

void RestBackend::refresh(const QString &refreshToken, std::function<void(Result<Session>)> then)
{
    send("POST", QStringLiteral("/auth/v1/token"), {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}, {},
         jsonBytes({{"refresh_token", toStd(refreshToken)}}), 0, [then](const Answer &a) {
             if (a.transportError)
                 return then(Result<Session>::failure(*a.transportError));
             if (a.status < 200 || a.status >= 300)
                 return then(Result<Session>::failure(errorFromResponse(a.status, a.body)));
             auto s = sessionFrom(parseBody(a.body));
             if (!s)
                 return then(Result<Session>::failure(BackendError{QStringLiteral("Invalid session in answer"), a.status, {}}));
             then(Result<Session>::success(*s));
         });
}

void RestBackend::withFreshToken(std::function<void()> proceed)
{
    if (!m_session || m_session->expiresAt == 0 || m_session->refreshToken.isEmpty()
        || nowSecs() < m_session->expiresAt - kRefreshMarginSecs) {
        proceed();
        return;
    }
    m_waitingForRefresh.push_back(std::move(proceed));
    if (m_refreshing)
        return;
    m_refreshing = true;
    refresh(m_session->refreshToken, [this](Result<Session> r) {
        m_refreshing = false;
        if (r.ok())
            adoptSession(r.value, AuthEvent::TokenRefreshed);
        else if (r.error->status >= 400 && r.error->status < 500)
            clearSession();
        auto waiting = std::move(m_waitingForRefresh);
        m_waitingForRefresh.clear();
        for (auto &f : waiting)
            f();
    });
}

// ---- auth -----------------------------------------------------------------------------------------

void RestBackend::sessionCall(const QString &path, const Query &query, const Json &body, AuthEvent event,
                              QObject *context, SessionCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    send("POST", path, query, {}, jsonBytes(body), 0, [this, ctx, done, event](const Answer &a) {
        if (a.transportError)
            return reply(ctx, done, Result<Session>::failure(*a.transportError));
        if (a.status < 200 || a.status >= 300)
            return reply(ctx, done, Result<Session>::failure(errorFromResponse(a.status, a.body)));
        auto s = sessionFrom(parseBody(a.body));
        if (!s)
            return reply(ctx, done, Result<Session>::failure(BackendError{QStringLiteral("Invalid session in answer"), a.status, {}}));
        adoptSession(*s, event);
        reply(ctx, done, Result<Session>::success(*s));
    });
}

void RestBackend::unitCall(const QString &path, const Query &query, const Json &body, QObject *context,
                           UnitCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    send("POST", path, query, {}, jsonBytes(body), 0, [this, ctx, done](const Answer &a) {
        if (a.transportError)
            return reply(ctx, done, Result<Unit>::failure(*a.transportError));
        if (a.status < 200 || a.status >= 300)
            return reply(ctx, done, Result<Unit>::failure(errorFromResponse(a.status, a.body)));
        reply(ctx, done, Result<Unit>::success({}));
    });
}

void RestBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                     SessionCallback done)
{
    sessionCall(QStringLiteral("/auth/v1/token"), {{QStringLiteral("grant_type"), QStringLiteral("password")}},
                {{"email", toStd(email.trimmed())}, {"password", toStd(password)}}, AuthEvent::SignedIn, context, done);
}

void RestBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                         const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    Query q;
    if (!emailRedirectTo.trimmed().isEmpty())
        q.emplace_back(QStringLiteral("redirect_to"), emailRedirectTo.trimmed());
    const Json body = {{"email", toStd(email.trimmed())}, {"password", toStd(password)},
                       {"data", userMetadata.is_object() ? userMetadata : Json::object()}};
    QPointer<QObject> ctx(context ? context : this);
    send("POST", QStringLiteral("/auth/v1/signup"), q, {}, jsonBytes(body), 0, [this, ctx, done](const Answer &a) {
        if (a.transportError)
            return reply(ctx, done, Result<Session>::failure(*a.transportError));
        if (a.status < 200 || a.status >= 300)
            return reply(ctx, done, Result<Session>::failure(errorFromResponse(a.status, a.body)));
        const Json j = parseBody(a.body);
        // A project without confirmation answers with a session; otherwise with the new user.
        if (auto s = sessionFrom(j)) {
            adoptSession(*s, AuthEvent::SignedIn);
            return reply(ctx, done, Result<Session>::success(*s));
        }
        Session s;
        readUser(j.is_object() && j.contains("user") && j["user"].is_object() ? j["user"] : j, &s);
        reply(ctx, done, Result<Session>::success(s));
    });
}

void RestBackend::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo, QObject *context,
                                           UnitCallback done)
{
    Query q;
    if (!emailRedirectTo.trimmed().isEmpty())
        q.emplace_back(QStringLiteral("redirect_to"), emailRedirectTo.trimmed());
    unitCall(QStringLiteral("/auth/v1/resend"), q, {{"type", "signup"}, {"email", toStd(email.trimmed())}}, context, done);
}

void RestBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    unitCall(QStringLiteral("/auth/v1/recover"), {}, {{"email", toStd(email.trimmed())}}, context, done);
}

void RestBackend::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                     SessionCallback done)
{
    sessionCall(QStringLiteral("/auth/v1/verify"), {},
                {{"type", "recovery"}, {"email", toStd(email.trimmed())}, {"token", toStd(code.trimmed())}},
                AuthEvent::PasswordRecovery, context, done);
}

void RestBackend::verifyRecoveryCodeWithHash(const QString &email, const QString &code, const QString &tokenHash,
                                             QObject *context, SessionCallback done)
{
    // A link's hash identifies the user on its own; without one the code goes with the e-mail.
    if (tokenHash.trimmed().isEmpty()) {
        verifyRecoveryCode(email, code, context, std::move(done));
        return;
    }
    sessionCall(QStringLiteral("/auth/v1/verify"), {},
                {{"type", "recovery"}, {"token_hash", toStd(tokenHash.trimmed())}},
                AuthEvent::PasswordRecovery, context, done);
}

void RestBackend::setSessionFromRefreshToken(const QString &refreshToken, QObject *context, SessionCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    refresh(refreshToken.trimmed(), [this, ctx, done](Result<Session> r) {
        if (r.ok())
            adoptSession(r.value, AuthEvent::SignedIn);
        reply(ctx, done, r);
    });
}

void RestBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    if (!m_session)
        return reply(ctx, done, Result<Unit>::failure(BackendError{QStringLiteral("Auth session missing!"), 401,
                                                                   QStringLiteral("session_missing")}));
    withFreshToken([this, ctx, done, newPassword] {
        send("PUT", QStringLiteral("/auth/v1/user"), {}, {}, jsonBytes({{"password", toStd(newPassword)}}), 0,
             [this, ctx, done](const Answer &a) {
                 if (a.transportError)
                     return reply(ctx, done, Result<Unit>::failure(*a.transportError));
                 if (a.status < 200 || a.status >= 300)
                     return reply(ctx, done, Result<Unit>::failure(errorFromResponse(a.status, a.body)));
                 if (m_session) {
                     const Json j = parseBody(a.body);
                     if (j.is_object() && j.contains("user_metadata") && j["user_metadata"].is_object())
                         m_session->userMetadata = j["user_metadata"];
                 }
                 QTimer::singleShot(0, this, [this] { Q_EMIT authStateChanged(AuthEvent::UserUpdated); });
                 reply(ctx, done, Result<Unit>::success({}));
             });
    });
}

void RestBackend::signOut(QObject *context, UnitCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    if (!m_session)
        return reply(ctx, done, Result<Unit>::success({}));
    // The local session ends whatever the server answers (an expired token cannot be revoked anyway).
    send("POST", QStringLiteral("/auth/v1/logout"), {{QStringLiteral("scope"), QStringLiteral("local")}}, {}, {}, 0,
         [](const Answer &) {});
    clearSession();
    reply(ctx, done, Result<Unit>::success({}));
}

// ---- tables ---------------------------------------------------------------------------------------

std::optional<BackendError> RestBackend::filtersToQuery(const std::vector<Filter> &filters, Query *query)
{
    for (const Filter &f : filters) {
        if (!isIdentifier(f.column))
            return invalidName(QStringLiteral("column"), f.column);
        if (f.op == Filter::Op::Eq && f.value.is_null())
            query->emplace_back(f.column, QStringLiteral("is.null"));
        else
            query->emplace_back(f.column, (f.op == Filter::Op::Eq ? QStringLiteral("eq.") : QStringLiteral("gte."))
                                              + filterValue(f.value));
    }
    return std::nullopt;
}

void RestBackend::tableCall(const QByteArray &verb, const QString &table, const Query &query, const Headers &extra,
                            const QByteArray &body, bool single, QObject *context, JsonCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    if (!isIdentifier(table))
        return reply(ctx, done, Result<Json>::failure(invalidName(QStringLiteral("table"), table)));
    withFreshToken([=, this] {
        send(verb, QStringLiteral("/rest/v1/") + table, query, extra, body, 0, [this, ctx, done, single](const Answer &a) {
            if (a.transportError)
                return reply(ctx, done, Result<Json>::failure(*a.transportError));
            if (a.status < 200 || a.status >= 300) {
                BackendError e = errorFromResponse(a.status, a.body);
                if (single && a.status == 406 && e.code == QLatin1String("PGRST116")) {
                    const Json j = parseBody(a.body);
                    if (textOf(j, "details").contains(QLatin1String(" 0 rows")))
                        return reply(ctx, done, Result<Json>::success(Json(nullptr)));
                }
                return reply(ctx, done, Result<Json>::failure(e));
            }
            Json j = parseBody(a.body);
            if (single) {
                if (j.is_array()) {
                    if (j.size() > 1)
                        return reply(ctx, done, Result<Json>::failure(BackendError{
                            QStringLiteral("JSON object requested, multiple (or no) rows returned"), 406,
                            QStringLiteral("PGRST116")}));
                    j = j.empty() ? Json(nullptr) : j.front();
                }
                return reply(ctx, done, Result<Json>::success(j));
            }
            if (j.is_null())
                j = Json::array();
            else if (j.is_object())
                j = Json::array({j});
            reply(ctx, done, Result<Json>::success(j));
        });
    });
}

void RestBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    if (auto e = checkColumns(query.columns))
        return reply(ctx, done, Result<Json>::failure(*e));
    Query q;
    q.emplace_back(QStringLiteral("select"), query.columns.trimmed().isEmpty() ? QStringLiteral("*")
                                                                               : compactColumns(query.columns));
    if (auto e = filtersToQuery(query.filters, &q))
        return reply(ctx, done, Result<Json>::failure(*e));
    if (!query.orderColumn.isEmpty()) {
        if (!isIdentifier(query.orderColumn))
            return reply(ctx, done, Result<Json>::failure(invalidName(QStringLiteral("column"), query.orderColumn)));
        q.emplace_back(QStringLiteral("order"), query.orderColumn + (query.ascending ? QStringLiteral(".asc")
                                                                                     : QStringLiteral(".desc")));
    }
    if (query.limit >= 0)
        q.emplace_back(QStringLiteral("limit"), QString::number(query.limit));
    Headers h;
    if (query.maybeSingle)
        h.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
    tableCall("GET", query.table, q, h, {}, query.maybeSingle, context, done);
}

void RestBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    Query q;
    if (auto e = batchColumns(rows, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    tableCall("POST", table, q, {{"Prefer", "return=representation"}}, jsonBytes(rows), false, context, done);
}

void RestBackend::upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                         JsonCallback done)
{
    Query q;
    if (!onConflict.trimmed().isEmpty()) {
        QStringList cols;
        for (const QString &c : onConflict.split(u',')) {
            if (!isIdentifier(c.trimmed()))
                return reply(QPointer<QObject>(context ? context : this), done,
                             Result<Json>::failure(invalidName(QStringLiteral("column"), c.trimmed())));
            cols << c.trimmed();
        }
        q.emplace_back(QStringLiteral("on_conflict"), cols.join(u','));
    }
    if (auto e = batchColumns(rows, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    tableCall("POST", table, q, {{"Prefer", "resolution=merge-duplicates,return=representation"}}, jsonBytes(rows),
              false, context, done);
}

void RestBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                         QObject *context, JsonCallback done)
{
    Query q;
    if (auto e = filtersToQuery(filters, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    tableCall("PATCH", table, q, {{"Prefer", "return=representation"}}, jsonBytes(values), false, context, done);
}

void RestBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                         JsonCallback done)
{
    Query q;
    if (auto e = filtersToQuery(filters, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    tableCall("DELETE", table, q, {{"Prefer", "return=representation"}}, {}, false, context, done);
}

// ---- functions ------------------------------------------------------------------------------------

void RestBackend::invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                                 int timeoutMs, QObject *context, JsonCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!re.match(name).hasMatch())
        return reply(ctx, done, Result<Json>::failure(invalidName(QStringLiteral("function"), name)));
    Headers h;
    for (const auto &p : headers)
        h.append(qMakePair(p.first.toUtf8(), p.second.toUtf8()));
    withFreshToken([=, this] {
        send("POST", QStringLiteral("/functions/v1/") + name, {}, h, jsonBytes(body), timeoutMs,
             [this, ctx, done](const Answer &a) {
                 if (a.transportError)
                     return reply(ctx, done, Result<Json>::failure(*a.transportError));
                 const bool isJson = a.contentType.contains("json");
                 Json data = isJson ? parseBody(a.body) : Json(a.body.toStdString());
                 if (a.status < 200 || a.status >= 300) {
                     BackendError e;
                     e.status = a.status;
                     e.message = QString::fromUtf8(a.body).trimmed();
                     if (isJson && data.is_object() && data.contains("code") && data["code"].is_string())
                         e.code = textOf(data, "code");
                     return reply(ctx, done, Result<Json>::failure(e));
                 }
                 reply(ctx, done, Result<Json>::success(data));
             });
    });
}

} // namespace folvarin
