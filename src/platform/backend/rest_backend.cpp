/*
 * Talks to a hosted backend over HTTP for sign-in, table rows and server functions, asynchronously
 * on the Qt event loop. Public calls check names and build a query, then go through sessionCall(),
 * unitCall(), tableCall() or directly to send(), which adds key and token and turns the reply into
 * an Answer. Table and function calls first pass withFreshToken(), which holds them back while an
 * expiring token is renewed. The shared state is the current session and its serial number, by
 * which a late answer can tell that its session has been replaced. Results reach callers through
 * reply().
 */
#include "platform/backend/rest_backend.h"

#include "model/json_text.h"
#include "platform/backend/backend_error_text.h"
#include "platform/net/address_text.h"
#include "platform/net/bounded_reply.h"
#include "platform/preferences.h"
#include "platform/secrets/secret_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

// A token is renewed this long before it expires, so that it does not run out while a request is
// on its way.
constexpr qint64 kRefreshMarginSecs = 60;

QByteArray jsonBytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// Missing, null and empty values all come out as empty text, so callers need only isEmpty(). A
// value that is not a string is given as its JSON text: {"id": 42} yields "42".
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
    // Fields the answer lacks become empty text, while userMetadata keeps what it held unless the
    // answer brings an object.
    s->userId = textOf(user, "id");
    s->email = textOf(user, "email");
    if (user.is_object() && user.contains("user_metadata") && user["user_metadata"].is_object())
        s->userMetadata = user["user_metadata"];
}

// Far enough for any token and small enough that adding it to the time cannot overflow.
constexpr double kMaxLifetimeSecs = 10.0 * 366 * 86400;
// Upper bound for an absolute expiry. It is far below 2^53, so a double holds it exactly and the
// conversion to qint64 is well defined.
constexpr double kLatestExpirySecs = 253402300799.0; // 9999-12-31T23:59:59Z

// A number written as a string counts as absent, so an unusable "expires_at" lets sessionFrom()
// fall back to "expires_in". Infinities and NaN are turned away because converting them to an
// integer is undefined.
std::optional<double> numberOf(const Json &j, const char *key)
{
    const Json *v = jsonMember(j, key);
    if (!v || !v->is_number())
        return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// The session an auth answer holds; an answer without an access token or without a user id is none.
std::optional<Session> sessionFrom(const Json &j)
{
    if (!j.is_object() || textOf(j, "access_token").isEmpty())
        return std::nullopt;
    const Json *user = jsonMember(j, "user");
    if (!user || !user->is_object())
        return std::nullopt;
    // A positive "expires_at" wins over "expires_in". Otherwise a lifetime of 3600 gives now +
    // 3600, and a negative one is raised to 0, which makes the token due for renewal at once.
    Session s;
    readUser(*user, &s);
    if (s.userId.trimmed().isEmpty())
        return std::nullopt;
    s.accessToken = textOf(j, "access_token");
    s.refreshToken = textOf(j, "refresh_token");
    // Out-of-range expiry values are clamped: a token that never expires is refreshed like any other.
    if (const auto at = numberOf(j, "expires_at"); at && *at > 0)
        s.expiresAt = qint64(std::min(*at, kLatestExpirySecs));
    else if (const auto in = numberOf(j, "expires_in"))
        s.expiresAt = QDateTime::currentSecsSinceEpoch() + qint64(std::clamp(*in, 0.0, kMaxLifetimeSecs));
    return s;
}

// The answer's JSON; null when it is empty, does not parse or nests too deep.
Json parseBody(const QByteArray &body)
{
    // Null stands for every kind of unreadable body, so callers need no separate error path: their
    // is_object() test fails on it.
    if (body.trimmed().isEmpty())
        return nullptr;
    return parseJsonLimited(body).value_or(Json(nullptr));
}

// The status is the one the server sent, so it can be 200 on a failed result; the code
// "invalid_answer" is what tells this case apart.
BackendError invalidAnswer(int status, const QString &what)
{
    return BackendError{QStringLiteral("Unreadable answer from the server (HTTP %1): %2").arg(status).arg(what), status,
                        QStringLiteral("invalid_answer")};
}

// The 400 is set here, before any request is made. Both texts go into one arg() call, so a "%1"
// inside the name is not taken for a placeholder.
BackendError invalidName(const QString &what, const QString &name)
{
    return BackendError{QStringLiteral("invalid %1 name: \"%2\"").arg(what, name), 400, QStringLiteral("invalid_name")};
}

// Strings go without their JSON quotes, other values as JSON text: "abc" gives abc, true gives
// true. Percent-encoding is left to send().
QString filterValue(const Json &v)
{
    if (v.is_string())
        return fromStd(v.get<std::string>());
    return fromStd(v.dump());
}

// Accepts an empty list, "*" or plain names between commas. "id, name" passes; "id,,name" fails,
// because the empty part is no identifier, and so does an embedded form such as "client(name)".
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
    // A single object or an empty list needs no column list, and the query is left as it was.
    if (!rows.is_array() || rows.empty())
        return std::nullopt;
    QStringList cols;
    for (const Json &row : rows) {
        if (!row.is_object())
            continue;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString name = fromStd(it.key());
            // The names are put between quotes below without escaping, so each must be a plain
            // identifier first.
            if (!RestBackend::isIdentifier(name))
                return invalidName(QStringLiteral("column"), name);
            if (!cols.contains(name))
                cols << name;
        }
    }
    if (cols.isEmpty())
        return std::nullopt;
    // Columns stand in the order they were first met, each once: rows {"a":1} and {"a":2,"b":3}
    // give "a","b".
    query->emplace_back(QStringLiteral("columns"), u'"' + cols.join(QStringLiteral("\",\"")) + u'"');
    return std::nullopt;
}

// Expects a list that checkColumns() has accepted and only drops the blanks around names: "id,
// name" becomes "id,name".
QString compactColumns(const QString &columns)
{
    QStringList parts;
    for (const QString &p : columns.split(u','))
        parts << p.trimmed();
    return parts.join(u',');
}

} // namespace

// The steps depend on each other: the address is trimmed before the key name is derived from it
// and before it is judged, and restore() comes last because it reads both results.
RestBackend::RestBackend(Options options, SecretStore *secrets, QObject *parent)
    : Backend(parent), m_options(std::move(options)), m_secrets(secrets)
{
    // Request paths begin with a slash and are simply appended, so the base address must not end
    // with one.
    while (m_options.baseUrl.endsWith(u'/'))
        m_options.baseUrl.chop(1);
    // The default name contains the host, so the refresh tokens of backends on different hosts are
    // stored under different names.
    if (m_options.secretKey.isEmpty())
        m_options.secretKey = QStringLiteral("session/") + QUrl(m_options.baseUrl).host();
    // Zero or a negative value selects 30 seconds; there is no setting for waiting without a
    // limit.
    if (m_options.timeoutMs <= 0)
        m_options.timeoutMs = 30000;
    m_addressFault = addressFault(m_options.baseUrl);
    restore();
}

// A folder given in the options wins. Otherwise each backend address gets its own folder below the
// general cache folder, and the result is empty when either of the two is unknown, so callers must
// be ready for no cache.
QString RestBackend::localCacheFolder() const
{
    if (!m_options.cacheFolder.isEmpty())
        return m_options.cacheFolder;
    const QString base = Preferences::cacheFolder();
    if (base.isEmpty() || m_options.baseUrl.isEmpty())
        return {};
    // Sixteen hex digits of the hash make a name of fixed length without characters a file system
    // might refuse. The address has already lost its trailing slashes, so writing it with or
    // without one leads to the same folder.
    const QByteArray key = QCryptographicHash::hash(m_options.baseUrl.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(base).filePath(QStringLiteral("servico-") + QString::fromLatin1(key));
}

RestBackend::~RestBackend() = default;

// Guards names that become part of a URL path or query. "client_id" passes; "2nd", "a.b" and an
// empty name do not. The expression is static, so it is compiled once.
bool RestBackend::isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// Decides whether requests may be sent at all: https to any host, plain http only to this
// computer. Any other scheme is reported as InClear, and a text without a host as Invalid.
RestBackend::AddressFault RestBackend::addressFault(const QString &baseUrl)
{
    const QUrl url(baseUrl.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return AddressFault::Invalid;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return AddressFault::None;
    if (scheme != QLatin1String("http"))
        return AddressFault::InClear;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return AddressFault::None;
    // Only a literal IP address parses here. Another host name gives a null address and is
    // refused, even if it would resolve to this computer, because no lookup is made.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback() ? AddressFault::None : AddressFault::InClear;
}

// Builds one error from the several shapes a server may use: the first filled text field of a JSON
// object, else the text of an error page, else the bare status.
BackendError RestBackend::errorFromResponse(int status, const QByteArray &body, const QStringList &secrets)
{
    // Masked before the cut: a cut through a token would leave its first part readable.
    auto shown = [&secrets](const QString &text, int maxChars) {
        return shortErrorText(maskSecrets(text, secrets), maxChars);
    };
    BackendError e;
    e.status = status;
    const Json j = parseBody(body);
    if (j.is_object()) {
        // Remembers which field became the message, so that "error" is not used for both message
        // and code. {"error":"invalid_grant","error_description":"Bad code"} gives the message
        // "Bad code" and the code "invalid_grant"; with "error" alone it is the message and the
        // code stays empty.
        const char *from = nullptr;
        // The order is the preference: the first field that is not empty ends the search.
        for (const char *key : {"message", "msg", "error_description", "error"}) {
            const QString t = textOf(j, key);
            if (!t.isEmpty()) {
                e.message = shown(t.left(16384), kMaxErrorTextChars);
                from = key;
                break;
            }
        }
        // The auth API puts a numeric status in "code" and the name in "error_code".
        if (!textOf(j, "error_code").isEmpty())
            e.code = textOf(j, "error_code");
        else if (j.contains("code") && j["code"].is_string())
            e.code = textOf(j, "code");
        else if (j.contains("error") && j["error"].is_string() && qstrcmp(from, "error") != 0)
            e.code = textOf(j, "error");
        e.code = shown(e.code.left(1024), 64);
    }
    // Reached for bodies that are not JSON objects and for objects with none of the fields above.
    if (e.message.isEmpty()) {
        // An error page is cut short: shown whole, a large one would freeze the window.
        const QString raw = QString::fromUtf8(body.left(16384));
        const QString text = shown(errorPageText(status, raw).value_or(raw), kMaxErrorTextChars);
        // An empty body with status 502 becomes "HTTP 502", so the user still sees some message.
        e.message = text.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : text;
    }
    return e;
}

// Holds the tokens of the session as it is at this moment. Error texts must therefore be built
// before clearSession() runs, or the old tokens would no longer be on the list; refresh() builds
// its error before its callback may clear the session.
QStringList RestBackend::secretsToMask() const
{
    QStringList secrets{m_options.anonKey};
    if (m_session)
        secrets << m_session->accessToken << m_session->refreshToken;
    return secrets;
}

QString RestBackend::masked(const QString &text) const
{
    return maskSecrets(text, secretsToMask());
}

BackendError RestBackend::answerError(int status, const QByteArray &body) const
{
    return errorFromResponse(status, body, secretsToMask());
}

// Delivers a result on a later turn of the event loop, so a callback does not run inside the call
// that asked for it, even when a name check fails at once. The timer is bound to the context: if
// that object is destroyed before or after this point, the callback is dropped. An empty callback
// is allowed.
template<typename R>
void RestBackend::reply(const QPointer<QObject> &context, const std::function<void(R)> &done, R result)
{
    if (!done || !context)
        return;
    // Handed over, not copied: a year of every client is hundreds of megabytes of JSON.
    QTimer::singleShot(0, context.data(), [done, result = std::move(result)]() mutable { done(std::move(result)); });
}

// Makes a session the current one, stores its refresh token for the next start and announces the
// event.
void RestBackend::adoptSession(const Session &session, AuthEvent event)
{
    // A renewed token belongs to the same session, so the serial stays. Any other event starts a
    // new session, and answers still on their way for the old one no longer match.
    if (event != AuthEvent::TokenRefreshed)
        ++m_sessionSerial;
    m_session = session;
    // Without a secret store the session lives in memory only.
    if (m_secrets && !session.refreshToken.isEmpty())
        m_secrets->writeSecret(m_options.secretKey, session.refreshToken, this, nullptr);
    // The signal is queued, so listeners run after the code that changed the session has finished.
    QTimer::singleShot(0, this, [this, event] { Q_EMIT authStateChanged(event); });
}

// Forgets the session in memory and in the secret store. The serial also moves on here, so an
// unfinished refresh or logout cannot touch what comes next.
void RestBackend::clearSession()
{
    // Noted before the reset: SignedOut is announced only if there was a session, while the stored
    // secret is removed in either case.
    const bool had = m_session.has_value();
    m_session.reset();
    ++m_sessionSerial;
    if (m_secrets)
        m_secrets->removeSecret(m_options.secretKey, this, nullptr);
    if (had)
        QTimer::singleShot(0, this, [this] { Q_EMIT authStateChanged(AuthEvent::SignedOut); });
}

// Tries to turn the stored refresh token into a session at start. Each path ends with
// InitialSession, whether or not a session came of it, so listeners can take that event as the end
// of the attempt.
void RestBackend::restore()
{
    if (!m_secrets || m_addressFault != AddressFault::None) {
        // Queued because the constructor is still running and nobody can be connected to the
        // signal yet.
        QTimer::singleShot(0, this, [this] { Q_EMIT authStateChanged(AuthEvent::InitialSession); });
        return;
    }
    // Stays set over both asynchronous steps, the read and the refresh, and is cleared before the
    // event is sent.
    m_restoring = true;
    m_secrets->readSecret(m_options.secretKey, this, [this](std::optional<QString> token, const QString &) {
        // A sign-in that finished while the store was being read wins over the stored token.
        if (!token || token->isEmpty() || m_session) {
            m_restoring = false;
            Q_EMIT authStateChanged(AuthEvent::InitialSession);
            return;
        }
        refresh(*token, [this](Result<Session> r) {
            m_restoring = false;
            // The same check again, since a sign-in may also have finished during the refresh.
            if (r.ok() && !m_session) {
                // The session is set by hand rather than through adoptSession(), which would
                // announce an event of its own beside InitialSession.
                ++m_sessionSerial;
                m_session = r.value;
                // The answer may carry a new refresh token in place of the one just used, so the
                // stored one is replaced.
                m_secrets->writeSecret(m_options.secretKey, r.value.refreshToken, this, nullptr);
            } else if (!r.ok() && r.error->status >= 400 && r.error->status < 500) {
                // Only a refused token is forgotten; without a network it is kept for the next start.
                m_secrets->removeSecret(m_options.secretKey, this, nullptr);
            }
            Q_EMIT authStateChanged(AuthEvent::InitialSession);
        });
    });
}

// Uses the user's token when there is one and the project's public key otherwise. It is read when
// a request is sent, so calls that waited for a refresh go out with the new token.
QByteArray RestBackend::bearer() const
{
    const QString token = m_session && !m_session->accessToken.isEmpty() ? m_session->accessToken : m_options.anonKey;
    return "Bearer " + token.toUtf8();
}

// The one way out to the network for all calls. It gives a single Answer: either transportError is
// set, or status and body are usable. A status such as 404 is no transport error; judging it is
// the caller's part.
void RestBackend::send(const QByteArray &verb, const QString &path, const Query &query, const Headers &headers,
                       const QByteArray &body, int timeoutMs, std::function<void(const Answer &)> then)
{
    // With an unusable address no request is made. The failure comes through a timer, so callers
    // see the same asynchronous order as with a real answer.
    if (m_addressFault != AddressFault::None) {
        QTimer::singleShot(0, this, [this, then = std::move(then)] {
            Answer a;
            if (m_addressFault == AddressFault::Invalid)
                a.transportError = BackendError{QStringLiteral("The backend address (%1) is not a valid address: use an https:// address")
                                                    .arg(addressText(m_options.baseUrl)),
                                                0, QStringLiteral("invalid_address")};
            else
                a.transportError = BackendError{QStringLiteral("The backend address must use https:// (http:// only to "
                                                               "this computer): passwords and tokens would travel in clear"),
                                                0, QStringLiteral("insecure_address")};
            then(a);
        });
        return;
    }
    QUrl url(m_options.baseUrl + path);
    if (!query.empty()) {
        // Keys and values are encoded one by one before they are joined, so a value cannot start a
        // new parameter: "eq.a&b" travels as "eq.a%26b". Strict mode then takes the text as
        // already encoded.
        QStringList parts;
        for (const auto &[k, v] : query)
            parts << QString::fromLatin1(QUrl::toPercentEncoding(k)) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(v));
        url.setQuery(parts.join(u'&'), QUrl::StrictMode);
    }
    QNetworkRequest req(url);
    req.setRawHeader("apikey", m_options.anonKey.toUtf8());
    req.setRawHeader("Authorization", bearer());
    req.setRawHeader("Accept", "application/json");
    // Also set for a POST without a body, as the logout call sends.
    if (!body.isEmpty() || verb == "POST" || verb == "PATCH" || verb == "PUT")
        req.setRawHeader("Content-Type", "application/json");
    // Set last so that they replace the defaults above: select() relies on this to put its own
    // Accept in place of "application/json".
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);

    // Zero or less means the time limit from the options; only invokeFunction() passes a value of
    // its own.
    const int limit = timeoutMs > 0 ? timeoutMs : m_options.timeoutMs;
    // One deadline for the whole call: a transfer time-out starts again with every byte, so a server
    // that drips its answer would hold the call for ever. An auth answer is small; a data answer may
    // be a year of every client.
    const qint64 ceiling = path.startsWith(QLatin1String("/auth/")) ? m_options.maxAuthAnswerBytes
                                                                    : m_options.maxDataAnswerBytes;
    BoundedReply *bounded = BoundedReply::send(req, verb, body, {ceiling, limit}, this);
    connect(bounded, &BoundedReply::finished, this, [this, bounded, then = std::move(then), limit] {
        Answer a;
        const auto timeout = [limit] {
            return BackendError{QStringLiteral("Request timed out after %1 ms").arg(limit), 0, QStringLiteral("timeout")};
        };
        if (bounded->timedOut()) {
            a.transportError = timeout();
            then(a);
            return;
        }
        // Nothing of an answer past the ceiling is read, whatever its status.
        if (bounded->tooLarge()) {
            a.transportError = BackendError{QStringLiteral("The server's answer is larger than %1 and was not read")
                                                .arg(BoundedReply::sizeText(bounded->maxBytes())),
                                            0, QStringLiteral("answer_too_large")};
            then(a);
            return;
        }
        // A reply that failed after its status is no answer either: nothing of its body is read.
        if (bounded->failed()) {
            // Status 0 marks failures without a usable answer. restore() and withFreshToken()
            // discard a token only for 400 to 499, so a lost connection does not sign the user
            // out.
            a.transportError = BackendError{bounded->errorString(), 0, QStringLiteral("network")};
            then(a);
            return;
        }
        a.status = bounded->status();
        a.body = bounded->takeBody();
        a.contentType = bounded->rawHeader("Content-Type");
        // The status and body are already filled in at this point, so callers must test
        // transportError before the status, as they all do here.
        if (bounded->isRedirect()) {
            // Redirects are never followed: the address is named, nothing is sent there.
            a.transportError = BackendError{QStringLiteral("The server answered with a redirect (HTTP %1) to %2")
                                                .arg(a.status).arg(masked(bounded->location())),
                                            a.status, QStringLiteral("redirect")};
        }
        then(a);
    });
}

// Trades a refresh token for a session but does not change the current one: the three callers
// differ in when they adopt the result and which event they announce.
void RestBackend::refresh(const QString &refreshToken, std::function<void(Result<Session>)> then)
{
    send("POST", QStringLiteral("/auth/v1/token"), {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}}, {},
         jsonBytes({{"refresh_token", toStd(refreshToken)}}), 0, [this, then](const Answer &a) {
             if (a.transportError)
                 return then(Result<Session>::failure(*a.transportError));
             if (a.status < 200 || a.status >= 300)
                 return then(Result<Session>::failure(answerError(a.status, a.body)));
             auto s = sessionFrom(parseBody(a.body));
             // The error keeps the 2xx status, which lies outside 400 to 499, so an unreadable
             // answer does not make the callers forget a token that may still be good.
             if (!s)
                 return then(Result<Session>::failure(BackendError{QStringLiteral("Invalid session in answer"), a.status,
                                                                   QStringLiteral("invalid_answer")}));
             then(Result<Session>::success(*s));
         });
}

// Runs the given step once the token is good for it. The step runs after a failed refresh too, so
// it must cope with an old token or with no session, as signOut() does.
void RestBackend::withFreshToken(std::function<void()> proceed)
{
    // Nothing to renew without a session, a known expiry or a refresh token; the step then runs at
    // once, before this method returns. With expiresAt 1000 it also runs directly up to second
    // 939, and from 940 on a refresh comes first.
    if (!m_session || m_session->expiresAt == 0 || m_session->refreshToken.isEmpty()
        || QDateTime::currentSecsSinceEpoch() < m_session->expiresAt - kRefreshMarginSecs) {
        proceed();
        return;
    }
    // Calls that arrive during a refresh join the queue, so one refresh serves them all. Several
    // at once would send the same refresh token more than once, and the server may accept it only
    // one time.
    m_waitingForRefresh.push_back(std::move(proceed));
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Taken before the request, to be compared with the serial when the answer is back.
    const quint64 serial = m_sessionSerial;
    refresh(m_session->refreshToken, [this, serial](Result<Session> r) {
        // Reset before the queue runs, so that a step in it can start a new refresh if it needs
        // one.
        m_refreshing = false;
        // Kept for signOut(), which passes it on as the reason for its own failure.
        m_refreshError = r.error;
        // A sign-in or sign-out meanwhile replaced the session this refresh was for.
        if (serial == m_sessionSerial) {
            if (r.ok())
                adoptSession(r.value, AuthEvent::TokenRefreshed);
            else if (r.error->status >= 400 && r.error->status < 500)
                clearSession();
        }
        // Moved out first, because a step may queue another call and that would change the list
        // during the loop.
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
    // Without a context the backend itself takes the part, so the callback then lives as long as
    // this object.
    QPointer<QObject> ctx(context ? context : this);
    send("POST", path, query, {}, jsonBytes(body), 0, [this, ctx, done, event](const Answer &a) {
        if (a.transportError)
            return reply(ctx, done, Result<Session>::failure(*a.transportError));
        if (a.status < 200 || a.status >= 300)
            return reply(ctx, done, Result<Session>::failure(answerError(a.status, a.body)));
        auto s = sessionFrom(parseBody(a.body));
        if (!s)
            return reply(ctx, done, Result<Session>::failure(BackendError{QStringLiteral("Invalid session in answer"),
                                                                          a.status, QStringLiteral("invalid_answer")}));
        // The session is adopted even if the context has gone in the meantime; only the callback
        // is lost.
        adoptSession(*s, event);
        reply(ctx, done, Result<Session>::success(*s));
    });
}

// For auth calls where only success matters: the answer's body is not looked at and the current
// session is not changed.
void RestBackend::unitCall(const QString &path, const Query &query, const Json &body, QObject *context,
                           UnitCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    send("POST", path, query, {}, jsonBytes(body), 0, [this, ctx, done](const Answer &a) {
        if (a.transportError)
            return reply(ctx, done, Result<Unit>::failure(*a.transportError));
        if (a.status < 200 || a.status >= 300)
            return reply(ctx, done, Result<Unit>::failure(answerError(a.status, a.body)));
        reply(ctx, done, Result<Unit>::success({}));
    });
}

// The e-mail loses the blanks around it, but the password is sent exactly as typed, since blanks
// can belong to it.
void RestBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                     SessionCallback done)
{
    sessionCall(QStringLiteral("/auth/v1/token"), {{QStringLiteral("grant_type"), QStringLiteral("password")}},
                {{"email", toStd(email.trimmed())}, {"password", toStd(password)}}, AuthEvent::SignedIn, context, done);
}

// Does not use sessionCall(), which would treat an answer without a session as a failure; here
// that is a normal outcome.
void RestBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                         const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    Query q;
    if (!emailRedirectTo.trimmed().isEmpty())
        q.emplace_back(QStringLiteral("redirect_to"), emailRedirectTo.trimmed());
    // Metadata that is not an object is sent as {}, so "data" has the same type in each request.
    const Json body = {{"email", toStd(email.trimmed())}, {"password", toStd(password)},
                       {"data", userMetadata.is_object() ? userMetadata : Json::object()}};
    QPointer<QObject> ctx(context ? context : this);
    send("POST", QStringLiteral("/auth/v1/signup"), q, {}, jsonBytes(body), 0, [this, ctx, done](const Answer &a) {
        if (a.transportError)
            return reply(ctx, done, Result<Session>::failure(*a.transportError));
        if (a.status < 200 || a.status >= 300)
            return reply(ctx, done, Result<Session>::failure(answerError(a.status, a.body)));
        const Json j = parseBody(a.body);
        if (!j.is_object())
            return reply(ctx, done, Result<Session>::failure(invalidAnswer(a.status, QStringLiteral("not a user"))));
        // A project without confirmation answers with a session; otherwise with the new user.
        if (!textOf(j, "access_token").isEmpty()) {
            auto s = sessionFrom(j);
            if (!s)
                return reply(ctx, done, Result<Session>::failure(BackendError{QStringLiteral("Invalid session in answer"),
                                                                              a.status, QStringLiteral("invalid_answer")}));
            adoptSession(*s, AuthEvent::SignedIn);
            return reply(ctx, done, Result<Session>::success(*s));
        }
        // The result then carries the user but no tokens, and nothing is adopted or announced.
        // Callers tell the two outcomes apart by the access token.
        Session s;
        // The new user is either under "user" or the answer itself.
        readUser(j.contains("user") && j["user"].is_object() ? j["user"] : j, &s);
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

// Only asks for the recovery message; the current session stays. The code from that message goes
// to verifyRecoveryCode().
void RestBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    unitCall(QStringLiteral("/auth/v1/recover"), {}, {{"email", toStd(email.trimmed())}}, context, done);
}

// A right code signs the user in, with PasswordRecovery as the event, and so provides the session
// that updatePassword() requires.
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

// Signs in with a token obtained elsewhere. When the refresh fails, the session in place and its
// stored token remain as they were.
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
    // Refused here without a request, since only a signed-in user has a password to change.
    if (!m_session)
        return reply(ctx, done, Result<Unit>::failure(BackendError{QStringLiteral("Auth session missing!"), 401,
                                                                   QStringLiteral("session_missing")}));
    withFreshToken([this, ctx, done, newPassword] {
        send("PUT", QStringLiteral("/auth/v1/user"), {}, {}, jsonBytes({{"password", toStd(newPassword)}}), 0,
             [this, ctx, done](const Answer &a) {
                 if (a.transportError)
                     return reply(ctx, done, Result<Unit>::failure(*a.transportError));
                 if (a.status < 200 || a.status >= 300)
                     return reply(ctx, done, Result<Unit>::failure(answerError(a.status, a.body)));
                 // The session may have ended while the answer was on its way. If it is still
                 // there, only its metadata is taken over; the tokens stay.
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

// Ends the session on the server first and locally only when that has worked, so after a failure
// the user is still signed in and can try again. dropSession() is the form that does not wait.
void RestBackend::signOut(QObject *context, UnitCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    // Having no session counts as success, so a second call does no harm.
    if (!m_session)
        return reply(ctx, done, Result<Unit>::success({}));
    // The logout goes with a live token, or the server could not end the session its refresh token
    // belongs to.
    withFreshToken([this, ctx, done] {
        if (!m_session) // the refresh was refused: the server had ended the session already
            return reply(ctx, done, Result<Unit>::success({}));
        // The refresh could not be made (no connection, a server error): with the expired token the
        // logout would be refused as if ended, and the refresh token would stay valid on the server.
        if (m_session->expiresAt != 0 && !m_session->refreshToken.isEmpty()
            && QDateTime::currentSecsSinceEpoch() >= m_session->expiresAt)
            return reply(ctx, done, Result<Unit>::failure(m_refreshError.value_or(
                BackendError{QStringLiteral("The session could not be refreshed"), 0, QStringLiteral("network")})));
        // Taken inside the step, after a possible refresh, so it names the session whose token the
        // logout carries.
        const quint64 serial = m_sessionSerial;
        // The "local" scope asks the server to end this session only, not the user's sessions on
        // other devices.
        send("POST", QStringLiteral("/auth/v1/logout"), {{QStringLiteral("scope"), QStringLiteral("local")}}, {}, {}, 0,
             [this, ctx, done, serial](const Answer &a) {
                 // A token the server no longer knows belongs to a session that has ended already.
                 const bool ended = !a.transportError
                     && ((a.status >= 200 && a.status < 300) || a.status == 401 || a.status == 403 || a.status == 404);
                 // A timeout or a 500, for example, leaves the session in place and is reported to
                 // the caller.
                 if (!ended) {
                     const BackendError e = a.transportError ? *a.transportError : answerError(a.status, a.body);
                     return reply(ctx, done, Result<Unit>::failure(e));
                 }
                 // If the user signed in again before the answer came, the newer session is kept.
                 if (serial == m_sessionSerial)
                     clearSession();
                 reply(ctx, done, Result<Unit>::success({}));
             });
    });
}

// Forgets the session at once whatever the server says: the logout is sent without a refresh
// before it, and its answer is ignored.
void RestBackend::dropSession(QObject *context, UnitCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    // Must come before clearSession(): send() reads the token from the current session, and
    // afterwards the request would carry only the public key.
    if (m_session)
        send("POST", QStringLiteral("/auth/v1/logout"), {{QStringLiteral("scope"), QStringLiteral("local")}}, {}, {}, 0,
             [](const Answer &) {});
    clearSession();
    reply(ctx, done, Result<Unit>::success({}));
}

// ---- tables ---------------------------------------------------------------------------------------

std::optional<BackendError> RestBackend::filtersToQuery(const std::vector<Filter> &filters, Query *query)
{
    // Appends one parameter for each filter: Eq on "client_id" with 7 gives client_id=eq.7, and
    // the other operator gives gte.7. After an error the query may be partly filled, so callers
    // must not use it.
    for (const Filter &f : filters) {
        if (!isIdentifier(f.column))
            return invalidName(QStringLiteral("column"), f.column);
        // In SQL a comparison with null is never true, so "eq.null" could not find the rows
        // without a value.
        if (f.op == Filter::Op::Eq && f.value.is_null())
            query->emplace_back(f.column, QStringLiteral("is.null"));
        else
            query->emplace_back(f.column, (f.op == Filter::Op::Eq ? QStringLiteral("eq.") : QStringLiteral("gte."))
                                              + filterValue(f.value));
    }
    return std::nullopt;
}

void RestBackend::tableCall(const QByteArray &verb, const QString &table, const Query &query, const Headers &extra,
                            const QByteArray &body, Shape shape, QObject *context, JsonCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    // The table name becomes part of the request path, so it is checked before anything is sent.
    if (!isIdentifier(table))
        return reply(ctx, done, Result<Json>::failure(invalidName(QStringLiteral("table"), table)));
    Headers headers = extra;
    // The schema is named, so a project that exposes several reads and writes this one.
    if (verb == "GET" || verb == "HEAD")
        headers.append(qMakePair(QByteArray("Accept-Profile"), QByteArray("public")));
    else
        headers.append(qMakePair(QByteArray("Content-Profile"), QByteArray("public")));
    // Everything is captured by value, because the call may wait for a refresh long after the
    // caller's arguments are gone.
    withFreshToken([=, this] {
        send(verb, QStringLiteral("/rest/v1/") + table, query, headers, body, 0,
             [this, ctx, done, shape, verb](const Answer &a) {
            if (a.transportError)
                return reply(ctx, done, Result<Json>::failure(*a.transportError));
            if (a.status < 200 || a.status >= 300) {
                BackendError e = answerError(a.status, a.body);
                // The server answers 406 with this code when the rows are not exactly one, so none
                // and several look alike. Only "none" is a valid result here, with null as its
                // value.
                if (shape == Shape::AtMostOne && a.status == 406 && e.code == QLatin1String("PGRST116")) {
                    const Json j = parseBody(a.body);
                    // The blank before the 0 matters: "contains 0 rows" matches, while "contains
                    // 10 rows" does not.
                    if (textOf(j, "details").contains(QLatin1String(" 0 rows")))
                        return reply(ctx, done, Result<Json>::success(Json(nullptr)));
                }
                return reply(ctx, done, Result<Json>::failure(e));
            }
            // No rows were asked for, so the status alone decides and the caller gets an empty
            // list.
            if (shape == Shape::Nothing)
                return reply(ctx, done, Result<Json>::success(Json::array()));
            // What cannot be read is a failure: read as "no rows", the next save would wipe the table.
            const bool isWrite = verb != "GET";
            // A write may answer with nothing at all, which is read as no rows. The same answer to
            // a GET falls through to the failure below.
            if (a.body.trimmed().isEmpty() && isWrite)
                return reply(ctx, done, Result<Json>::success(Json::array()));
            // Stays 0 unless the caller asked for unreadable rows to be skipped.
            int skipped = 0;
            std::optional<Json> parsed = a.body.trimmed().isEmpty() ? std::nullopt
                : shape == Shape::RowsSkippingUnreadable           ? parseJsonRowsLimited(a.body, &skipped)
                                                                   : parseJsonLimited(a.body);
            if (!parsed)
                return reply(ctx, done, Result<Json>::failure(invalidAnswer(
                    a.status, a.body.trimmed().isEmpty() ? QStringLiteral("empty answer")
                                                         : QStringLiteral("not JSON (%1)").arg(
                                                               shortErrorText(QString::fromUtf8(a.contentType), 80)))));
            Json j = std::move(*parsed); // tens of megabytes for a year of every client: not copied
            if (shape == Shape::AtMostOne) {
                // No row comes as a 406 (or an empty list): a 200 of null is no answer of ours.
                if (j.is_null())
                    return reply(ctx, done, Result<Json>::failure(invalidAnswer(a.status, QStringLiteral("null for a row"))));
                // A list is accepted as well: one element is unwrapped, an empty list becomes
                // null, and more than one gives the same code as the server's own refusal.
                if (j.is_array()) {
                    if (j.size() > 1)
                        return reply(ctx, done, Result<Json>::failure(BackendError{
                            QStringLiteral("JSON object requested, multiple (or no) rows returned"), 406,
                            QStringLiteral("PGRST116")}));
                    j = j.empty() ? Json(nullptr) : j.front();
                }
                if (!j.is_object() && !j.is_null())
                    return reply(ctx, done, Result<Json>::failure(invalidAnswer(a.status, QStringLiteral("not a row"))));
                return reply(ctx, done, Result<Json>::success(j));
            }
            // A write may send its single row back as a bare object; it is wrapped so that callers
            // always handle a list. For a read an object is a failure.
            if (j.is_object() && isWrite)
                j = Json::array({j});
            if (!j.is_array())
                return reply(ctx, done, Result<Json>::failure(invalidAnswer(a.status, QStringLiteral("not a list of rows"))));
            Result<Json> rows = Result<Json>::success(std::move(j));
            // The count travels with the rows, so a caller can tell a shortened list from a
            // complete one before it saves anything back.
            rows.unreadableRows = skipped;
            reply(ctx, done, std::move(rows));
        });
    });
}

// Checks columns, filters and order column before a request is made; a bad name comes back through
// the callback as "invalid_name".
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
    // A negative limit means none and is left out, whereas 0 is sent and asks for no rows.
    if (query.limit >= 0)
        q.emplace_back(QStringLiteral("limit"), QString::number(query.limit));
    Headers h;
    // Asks for one object instead of a list, which makes the server answer 406 when there is not
    // exactly one row; tableCall() turns the case of no rows into null.
    if (query.maybeSingle)
        h.append(qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
    // maybeSingle takes precedence: with it set, skipUnreadable has no effect.
    const Shape shape = query.maybeSingle ? Shape::AtMostOne
        : query.skipUnreadable            ? Shape::RowsSkippingUnreadable
                                          : Shape::Rows;
    tableCall("GET", query.table, q, h, {}, shape, context, done);
}

// Common end of the four writing calls. It adds the wish for returned rows to the Prefer header
// and picks the shape to match, since tableCall() must know whether to expect a body.
void RestBackend::write(const QByteArray &verb, const QString &table, Query query, const QByteArray &prefer,
                        const QByteArray &body, bool returning, QObject *context, JsonCallback done)
{
    // Rows sent back must also pass the table's read rules, so they are asked for only when used.
    QByteArray p = prefer;
    // An upsert without returned rows sends "resolution=merge-duplicates,return=minimal"; an
    // insert sends only the second part.
    if (!p.isEmpty())
        p += ',';
    p += returning ? "return=representation" : "return=minimal";
    tableCall(verb, table, query, {{"Prefer", p}}, body, returning ? Shape::Rows : Shape::Nothing, context, done);
}

// Takes one object or a list of them; only a list gets the "columns" parameter.
void RestBackend::insertRows(const QString &table, const Json &rows, bool returning, QObject *context,
                             JsonCallback done)
{
    Query q;
    if (auto e = batchColumns(rows, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    write("POST", table, q, {}, jsonBytes(rows), returning, context, done);
}

void RestBackend::upsertRows(const QString &table, const Json &rows, const QString &onConflict, bool returning,
                             QObject *context, JsonCallback done)
{
    Query q;
    // The columns that decide whether a row already exists. When blank the parameter is left out,
    // and the server goes by the primary key.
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
    // This preference makes the server update a row that already exists, where a plain insert
    // would fail on the conflict.
    write("POST", table, q, "resolution=merge-duplicates", jsonBytes(rows), returning, context, done);
}

// An empty filter list is not an error here: the request then carries no condition, so callers
// must pass the filters they mean. The values are sent as they are, without a check of their
// names.
void RestBackend::updateRows(const QString &table, const Json &values, const std::vector<Filter> &filters,
                             bool returning, QObject *context, JsonCallback done)
{
    Query q;
    if (auto e = filtersToQuery(filters, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    write("PATCH", table, q, {}, jsonBytes(values), returning, context, done);
}

// As with updateRows(), an empty filter list puts no condition on the request.
void RestBackend::removeRows(const QString &table, const std::vector<Filter> &filters, bool returning,
                             QObject *context, JsonCallback done)
{
    Query q;
    if (auto e = filtersToQuery(filters, &q))
        return reply(QPointer<QObject>(context ? context : this), done, Result<Json>::failure(*e));
    write("DELETE", table, q, {}, {}, returning, context, done);
}

// The four plain forms, from here to remove(), ask for no rows back: a successful result is an
// empty list and says nothing about how many rows were touched.
void RestBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    insertRows(table, rows, false, context, std::move(done));
}

void RestBackend::upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                         JsonCallback done)
{
    upsertRows(table, rows, onConflict, false, context, std::move(done));
}

void RestBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                         QObject *context, JsonCallback done)
{
    updateRows(table, values, filters, false, context, std::move(done));
}

void RestBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                         JsonCallback done)
{
    removeRows(table, filters, false, context, std::move(done));
}

// The Returning forms from here on deliver the written rows as the server stored them. The user
// must be allowed to read those rows, not just to write them.
void RestBackend::insertReturning(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    insertRows(table, rows, true, context, std::move(done));
}

void RestBackend::upsertReturning(const QString &table, const Json &rows, const QString &onConflict,
                                  QObject *context, JsonCallback done)
{
    upsertRows(table, rows, onConflict, true, context, std::move(done));
}

void RestBackend::updateReturning(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                  QObject *context, JsonCallback done)
{
    updateRows(table, values, filters, true, context, std::move(done));
}

// Gives the rows that were deleted, so an empty list means that no row matched or was allowed.
void RestBackend::removeReturning(const QString &table, const std::vector<Filter> &filters, QObject *context,
                                  JsonCallback done)
{
    removeRows(table, filters, true, context, std::move(done));
}

// ---- functions ------------------------------------------------------------------------------------

void RestBackend::invokeFunction(const QString &name, const Json &body, const QList<QPair<QString, QString>> &headers,
                                 int timeoutMs, QObject *context, JsonCallback done)
{
    QPointer<QObject> ctx(context ? context : this);
    // Wider than isIdentifier(): hyphens and a leading digit are allowed, as in "send-mail".
    // Slashes and dots are not, so the name stays a single path segment.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!re.match(name).hasMatch())
        return reply(ctx, done, Result<Json>::failure(invalidName(QStringLiteral("function"), name)));
    Headers h;
    for (const auto &p : headers) {
        // The token goes from here, after any refresh: a caller's copy may be stale.
        if (p.first.trimmed().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0)
            continue;
        h.append(qMakePair(p.first.toUtf8(), p.second.toUtf8()));
    }
    withFreshToken([=, this] {
        // The caller's time limit is passed on, since a function may need longer than a table
        // call; 0 falls back to the one from the options.
        send("POST", QStringLiteral("/functions/v1/") + name, {}, h, jsonBytes(body), timeoutMs,
             [this, ctx, done](const Answer &a) {
                 if (a.transportError)
                     return reply(ctx, done, Result<Json>::failure(*a.transportError));
                 // Matches on a part of the type, so "application/problem+json" counts as well as
                 // "application/json".
                 const bool isJson = a.contentType.contains("json");
                 const QString text = QString::fromUtf8(a.body);
                 // Remains unset only when the answer claims to be JSON and does not parse. Text
                 // of another type becomes a JSON string, and an empty JSON body becomes null.
                 std::optional<Json> data;
                 if (!isJson)
                     data = Json(toStd(text));
                 else if (a.body.trimmed().isEmpty())
                     data = Json(nullptr);
                 else
                     data = parseJsonLimited(a.body);
                 // Only 200 counts: a 201 or 202 may mean queued, not delivered.
                 if (a.status != 200) {
                     // Built here rather than by answerError(): the message is the text of the
                     // body or error page as a whole, not one field picked from it.
                     BackendError e;
                     e.status = a.status;
                     const QString start = text.left(16384);
                     e.message = shortErrorText(masked(errorPageText(a.status, start).value_or(start)));
                     if (data && data->is_object() && data->contains("code") && (*data)["code"].is_string())
                         e.code = shortErrorText(textOf(*data, "code"), 64);
                     return reply(ctx, done, Result<Json>::failure(e));
                 }
                 // Tested after the status, so a failed call reports its own error rather than an
                 // unreadable body.
                 if (!data)
                     return reply(ctx, done, Result<Json>::failure(invalidAnswer(a.status, QStringLiteral("not JSON"))));
                 reply(ctx, done, Result<Json>::success(*data));
             });
    });
}

} // namespace folvarin
