#include "platform/backend/embedded_backend.h"

#include "platform/backend/backend_errors.h"
#include "platform/preferences.h"
#include "platform/secrets/secret_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>

namespace folvarin {

namespace errs = backend_errors;

namespace {

EmbeddedStore::Options storeOptions(const EmbeddedBackend::Options &o)
{
    EmbeddedStore::Options s;
    s.dataDir = EmbeddedBackend::defaultDataDir(o.dataDir);
    s.passwordIterations = o.passwordIterations;
    s.accessTokenLifetimeSecs = o.accessTokenLifetimeSecs;
    s.contactRecipient = o.contactRecipient;
    return s;
}

const QString kVerified = QStringLiteral("ok");

} // namespace

QString EmbeddedBackend::defaultDataDir(const QString &configured)
{
    if (!configured.trimmed().isEmpty())
        return QDir::cleanPath(configured.trimmed());
    return Preferences::dataFolder();
}

EmbeddedBackend::EmbeddedBackend(Options options, SecretStore *secrets, QObject *parent)
    : Backend(parent), m_options(std::move(options)), m_store(storeOptions(m_options)), m_secrets(secrets)
{
    m_openError = m_store.open();
    restore();
}

EmbeddedBackend::~EmbeddedBackend() = default;

template<typename R>
void EmbeddedBackend::reply(QObject *context, std::function<void(R)> done, R result)
{
    if (!done)
        return;
    QPointer<QObject> ctx(context ? context : this);
    if (!ctx)
        return;
    QTimer::singleShot(0, ctx.data(), [done = std::move(done), result = std::move(result)] { done(result); });
}

void EmbeddedBackend::emitLater(AuthEvent event)
{
    QTimer::singleShot(0, this, [this, event] { Q_EMIT authStateChanged(event); });
}

void EmbeddedBackend::adoptSession(const Session &session, AuthEvent event)
{
    m_session = session;
    if (m_secrets && !session.refreshToken.isEmpty())
        m_secrets->writeSecret(m_options.secretKey, session.refreshToken, this, nullptr);
    emitLater(event);
}

void EmbeddedBackend::clearSession()
{
    const bool had = m_session.has_value();
    m_session.reset();
    if (m_secrets)
        m_secrets->removeSecret(m_options.secretKey, this, nullptr);
    if (had)
        emitLater(AuthEvent::SignedOut);
}

void EmbeddedBackend::restore()
{
    if (!m_secrets || m_openError) {
        emitLater(AuthEvent::InitialSession);
        return;
    }
    m_restoring = true;
    m_secrets->readSecret(m_options.secretKey, this, [this](std::optional<QString> token, const QString &) {
        m_restoring = false;
        // A sign-in that happened meanwhile wins over the stored session.
        if (token && !token->isEmpty() && !m_session) {
            auto r = m_store.refreshSession(*token);
            if (r.ok()) {
                m_session = r.value;
                m_secrets->writeSecret(m_options.secretKey, r.value.refreshToken, this, nullptr);
            } else {
                m_secrets->removeSecret(m_options.secretKey, this, nullptr);
            }
        }
        Q_EMIT authStateChanged(AuthEvent::InitialSession);
    });
}

void EmbeddedBackend::offThread(std::function<QString()> work, std::function<void(QString)> then)
{
    const quint64 id = ++m_nextJob;
    m_jobs.insert(id, std::move(then));
    QPointer<EmbeddedBackend> self(this);
    QThreadPool::globalInstance()->start([work = std::move(work), self, id] {
        const QString result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, result] {
                if (self)
                    self->onWorkDone(id, result);
            },
            Qt::QueuedConnection);
    });
}

void EmbeddedBackend::onWorkDone(quint64 id, const QString &result)
{
    auto then = m_jobs.take(id);
    if (then)
        then(result);
}

Result<Session> EmbeddedBackend::liveUser()
{
    if (m_openError)
        return Result<Session>::failure(*m_openError);
    if (!m_session)
        return Result<Session>::failure(errs::noSession());
    auto user = m_store.userForAccessToken(m_session->accessToken);
    if (!user.ok() && user.error->code == QLatin1String("PGRST303")) {
        auto refreshed = m_store.refreshSession(m_session->refreshToken);
        if (!refreshed.ok())
            return Result<Session>::failure(errs::jwtExpired());
        adoptSession(refreshed.value, AuthEvent::TokenRefreshed);
        return Result<Session>::success(refreshed.value);
    }
    return user;
}

// ---- auth -----------------------------------------------------------------------------------------

void EmbeddedBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                         SessionCallback done)
{
    if (m_openError)
        return reply(context, done, Result<Session>::failure(*m_openError));
    const EmbeddedStore::Credential cred = m_store.credentialFor(email);
    QPointer<QObject> ctx(context ? context : this);
    offThread([password, stored = cred.storedHash] { return AuthCrypto::verifyPassword(password, stored) ? kVerified : QString(); },
              [this, ctx, done, userId = cred.userId](const QString &verdict) {
                  Result<Session> r = verdict == kVerified && !userId.isEmpty()
                      ? m_store.openSession(userId)
                      : Result<Session>::failure(errs::invalidCredentials());
                  if (r.ok())
                      adoptSession(r.value, AuthEvent::SignedIn);
                  if (ctx)
                      reply(ctx.data(), done, r);
              });
}

void EmbeddedBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                             const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    if (m_openError)
        return reply(context, done, Result<Session>::failure(*m_openError));
    if (auto e = EmbeddedStore::checkSignUpInput(email, password))
        return reply(context, done, Result<Session>::failure(*e));
    QPointer<QObject> ctx(context ? context : this);
    const int iterations = m_store.options().passwordIterations;
    offThread([password, iterations] { return AuthCrypto::hashPassword(password, iterations); },
              [this, ctx, done, email, userMetadata, emailRedirectTo](const QString &hash) {
                  // New users are confirmed at once but signed in only from the login form.
                  auto r = m_store.createUser(email, hash, userMetadata, emailRedirectTo);
                  if (ctx)
                      reply(ctx.data(), done, r);
              });
}

void EmbeddedBackend::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                               QObject *context, UnitCallback done)
{
    if (m_openError)
        return reply(context, done, Result<Unit>::failure(*m_openError));
    reply(context, done, m_store.resendConfirmation(email, emailRedirectTo));
}

void EmbeddedBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    if (m_openError)
        return reply(context, done, Result<Unit>::failure(*m_openError));
    reply(context, done, m_store.sendRecovery(email));
}

void EmbeddedBackend::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                         SessionCallback done)
{
    if (m_openError)
        return reply(context, done, Result<Session>::failure(*m_openError));
    auto r = m_store.verifyRecovery(email, code);
    if (r.ok())
        adoptSession(r.value, AuthEvent::PasswordRecovery);
    reply(context, done, r);
}

void EmbeddedBackend::setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                                 SessionCallback done)
{
    if (m_openError)
        return reply(context, done, Result<Session>::failure(*m_openError));
    auto r = m_store.refreshSession(refreshToken.trimmed());
    if (r.ok())
        adoptSession(r.value, AuthEvent::SignedIn);
    reply(context, done, r);
}

void EmbeddedBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    auto user = liveUser();
    if (!user.ok())
        return reply(context, done, Result<Unit>::failure(*user.error));
    if (newPassword.size() < 6)
        return reply(context, done, Result<Unit>::failure(errs::weakPassword()));
    QPointer<QObject> ctx(context ? context : this);
    const int iterations = m_store.options().passwordIterations;
    offThread([newPassword, iterations] { return AuthCrypto::hashPassword(newPassword, iterations); },
              [this, ctx, done, userId = user.value.userId](const QString &hash) {
                  auto r = m_store.setPasswordHash(userId, hash);
                  if (r.ok())
                      emitLater(AuthEvent::UserUpdated);
                  if (ctx)
                      reply(ctx.data(), done, r);
              });
}

void EmbeddedBackend::signOut(QObject *context, UnitCallback done)
{
    if (m_session && !m_openError)
        m_store.signOut(m_session->accessToken);
    clearSession();
    reply(context, done, Result<Unit>::success({}));
}

// ---- tables ---------------------------------------------------------------------------------------

void EmbeddedBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    auto user = liveUser();
    reply(context, done, user.ok() ? m_store.select(user.value.userId, query) : Result<Json>::failure(*user.error));
}

void EmbeddedBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    auto user = liveUser();
    reply(context, done, user.ok() ? m_store.insert(user.value.userId, table, rows) : Result<Json>::failure(*user.error));
}

void EmbeddedBackend::upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                             JsonCallback done)
{
    auto user = liveUser();
    reply(context, done,
          user.ok() ? m_store.upsert(user.value.userId, table, rows, onConflict) : Result<Json>::failure(*user.error));
}

void EmbeddedBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                             QObject *context, JsonCallback done)
{
    auto user = liveUser();
    reply(context, done,
          user.ok() ? m_store.update(user.value.userId, table, values, filters) : Result<Json>::failure(*user.error));
}

void EmbeddedBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                             JsonCallback done)
{
    auto user = liveUser();
    reply(context, done,
          user.ok() ? m_store.remove(user.value.userId, table, filters) : Result<Json>::failure(*user.error));
}

void EmbeddedBackend::invokeFunction(const QString &name, const Json &body,
                                     const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                     QObject *context, JsonCallback done)
{
    // The caller is known from the session; headers and time-out matter only over the network.
    Q_UNUSED(headers)
    Q_UNUSED(timeoutMs)
    auto user = liveUser();
    reply(context, done,
          user.ok() ? m_store.invokeFunction(user.value, name, body) : Result<Json>::failure(*user.error));
}

} // namespace folvarin
