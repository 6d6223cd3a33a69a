#include "platform/backend/embedded_backend.h"

#include "platform/backend/backend_errors.h"
#include "platform/preferences.h"
#include "platform/secrets/secret_store.h"

#include <QDir>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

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

// A write answers like the hosted service asked for no rows back: an empty array.
Result<Json> withoutRows(Result<Json> r)
{
    if (r.ok())
        r.value = Json::array();
    return r;
}

} // namespace

// What lives on the store's thread: the store with its connection, and the sessions that thread
// refreshed. A call carries the session it was made under; when that session's access token was
// refreshed meanwhile by an earlier call, it runs with the newest one.
struct EmbeddedBackend::Side {
    explicit Side(const EmbeddedStore::Options &options) : store(options) {}

    EmbeddedStore store;
    std::optional<BackendError> openError;
    // Access token -> the session its refresh gave.
    QHash<QString, Session> rotated;
    // Set by liveUser when it refreshed: the access tokens it replaced and the new session.
    std::optional<std::pair<QStringList, Session>> refreshed;

    Session latest(const Session &asked, QStringList *chain = nullptr) const
    {
        Session s = asked;
        if (chain)
            *chain << s.accessToken;
        for (auto it = rotated.find(s.accessToken); it != rotated.end(); it = rotated.find(s.accessToken)) {
            s = it.value();
            if (chain)
                *chain << s.accessToken;
        }
        return s;
    }

    // `call` on the opened store; a store that could not be opened fails every call with it.
    template<typename T, typename Call>
    Result<T> opened(Call call)
    {
        if (openError)
            return Result<T>::failure(*openError);
        return call(store);
    }

    // `call` for the signed-in user behind the call's session (see liveUser), or its failure.
    template<typename T, typename Call>
    Result<T> asUser(const std::optional<Session> &asked, Call call)
    {
        auto user = liveUser(asked);
        if (!user.ok())
            return Result<T>::failure(*user.error);
        return call(user.value);
    }

    // The signed-in user behind the call's session, refreshing an expired access token.
    Result<Session> liveUser(const std::optional<Session> &asked)
    {
        if (openError)
            return Result<Session>::failure(*openError);
        if (!asked)
            return Result<Session>::failure(errs::noSession());
        QStringList chain;
        const Session current = latest(*asked, &chain);
        auto user = store.userForAccessToken(current.accessToken);
        if (!user.ok() && user.error->code == QLatin1String("PGRST303")) {
            auto r = store.refreshSession(current.refreshToken);
            if (!r.ok())
                return Result<Session>::failure(errs::jwtExpired());
            rotated.insert(current.accessToken, r.value);
            refreshed = std::make_pair(chain, r.value);
            return Result<Session>::success(r.value);
        }
        return user;
    }
};

// The store's thread: runs the queued calls one at a time and tells the backend, by a queued call
// on its own thread, that answers are ready. The store is opened, used and closed there only.
class EmbeddedBackend::Worker
{
public:
    using Job = std::function<void(Side &)>;

    Worker(const EmbeddedStore::Options &options, EmbeddedBackend *owner) : m_options(options), m_owner(owner)
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->setObjectName(QStringLiteral("folvarin-embedded-store"));
        m_thread->start();
    }

    // What was asked before still runs (nothing typed is lost), unanswered; then the store closes.
    ~Worker()
    {
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread->wait();
        // The thread last touched these members under the lock; taking it once more lets
        // ThreadSanitizer see their destruction come after that (scripts/tsan.supp keeps it out of
        // QThread::wait).
        std::lock_guard lock(m_lock);
    }

    void post(quint64 id, Job job)
    {
        {
            std::lock_guard lock(m_lock);
            m_jobs.emplace_back(id, std::move(job));
        }
        // Whoever waits for the store to be opened shares this wake with the thread.
        m_wake.notify_all();
    }

    // The calls answered since the last time, in the order they were made.
    std::vector<quint64> takeFinished()
    {
        std::lock_guard lock(m_lock);
        m_notified = false;
        return std::exchange(m_finished, {});
    }

    std::optional<BackendError> openError()
    {
        std::unique_lock lock(m_lock);
        m_openAsked = true;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_opened; });
        return m_openError;
    }

private:
    void run()
    {
        // Opened for the first call, not before: a start without a stored session draws the sign-in
        // window without the database's opening beside it, and a run that asks nothing never opens it.
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || m_openAsked || !m_jobs.empty(); });
            if (m_jobs.empty() && !m_openAsked)
                return;
        }
        Side side(m_options);
        side.openError = side.store.open();
        {
            std::lock_guard lock(m_lock);
            m_opened = true;
            m_openError = side.openError;
        }
        m_wake.notify_all();
        for (;;) {
            std::pair<quint64, Job> job;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job.second(side);
            job.second = nullptr;
            bool notify = false;
            {
                std::lock_guard lock(m_lock);
                if (!m_stopping) {
                    m_finished.push_back(job.first);
                    notify = !std::exchange(m_notified, true);
                }
            }
            // The owner waits for this thread before it goes, so it is still there.
            if (notify)
                QMetaObject::invokeMethod(m_owner, "deliverAnswers", Qt::QueuedConnection);
        }
    }

    const EmbeddedStore::Options m_options;
    EmbeddedBackend *const m_owner;
    std::unique_ptr<QThread> m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<quint64, Job>> m_jobs;
    std::vector<quint64> m_finished;
    bool m_notified = false;
    bool m_stopping = false;
    bool m_openAsked = false;
    bool m_opened = false;
    std::optional<BackendError> m_openError;
};

QString EmbeddedBackend::defaultDataDir(const QString &configured)
{
    if (!configured.trimmed().isEmpty())
        return QDir::cleanPath(configured.trimmed());
    return Preferences::dataFolder();
}

QString EmbeddedBackend::localCacheFolder() const
{
    return defaultDataDir(m_options.dataDir);
}

EmbeddedBackend::EmbeddedBackend(Options options, SecretStore *secrets, QObject *parent)
    : Backend(parent), m_options(std::move(options)), m_secrets(secrets)
{
    const EmbeddedStore::Options so = storeOptions(m_options);
    {
        // Paths only: the store itself is opened on its own thread, for the first call.
        const EmbeddedStore paths(so);
        m_databasePath = paths.databasePath();
        m_outboxPath = paths.outboxPath();
    }
    m_worker = std::make_unique<Worker>(so, this);
    restore();
}

EmbeddedBackend::~EmbeddedBackend()
{
    m_worker.reset();
}

QString EmbeddedBackend::databasePath() const { return m_databasePath; }

QString EmbeddedBackend::outboxPath() const { return m_outboxPath; }

std::optional<BackendError> EmbeddedBackend::openError() const
{
    return m_worker->openError();
}

template<typename T>
void EmbeddedBackend::submit(QObject *context, std::function<void(Result<T>)> done,
                             std::function<Result<T>(Side &)> work, std::function<void(Result<T> &)> answered)
{
    struct Answer {
        std::optional<Result<T>> result;
        std::optional<std::pair<QStringList, Session>> refreshed;
    };
    auto answer = std::make_shared<Answer>();
    const quint64 id = ++m_nextJob;
    QPointer<QObject> ctx(context ? context : this);
    m_answers.insert(id, [this, answer, ctx, done = std::move(done), answered = std::move(answered)]() mutable {
        if (answer->refreshed && m_session && answer->refreshed->first.contains(m_session->accessToken))
            adoptSession(answer->refreshed->second, AuthEvent::TokenRefreshed);
        Result<T> r = std::move(*answer->result);
        if (answered)
            answered(r);
        if (ctx)
            reply(ctx.data(), std::move(done), std::move(r));
    });
    m_worker->post(id, [answer, work = std::move(work)](Side &side) {
        side.refreshed.reset();
        answer->result = work(side);
        answer->refreshed = std::exchange(side.refreshed, std::nullopt);
    });
}

void EmbeddedBackend::deliverAnswers()
{
    // An auth event emitted on the way may end this backend.
    QPointer<EmbeddedBackend> self(this);
    for (quint64 id : m_worker->takeFinished()) {
        std::function<void()> then = m_answers.take(id);
        if (then)
            then();
        if (!self)
            return;
    }
}

template<typename R>
void EmbeddedBackend::reply(QObject *context, std::function<void(R)> done, R result)
{
    if (!done)
        return;
    QPointer<QObject> ctx(context ? context : this);
    if (!ctx)
        return;
    QTimer::singleShot(0, ctx.data(), [done = std::move(done), result = std::move(result)]() mutable {
        done(std::move(result));
    });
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
    if (!m_secrets) {
        emitLater(AuthEvent::InitialSession);
        return;
    }
    m_restoring = true;
    m_secrets->readSecret(m_options.secretKey, this, [this](std::optional<QString> token, const QString &) {
        // A sign-in that happened meanwhile wins over the stored session.
        if (!token || token->isEmpty() || m_session) {
            m_restoring = false;
            Q_EMIT authStateChanged(AuthEvent::InitialSession);
            return;
        }
        auto unopened = std::make_shared<bool>(false);
        submit<Session>(
            this, nullptr,
            [token = *token, unopened](Side &side) {
                if (side.openError) {
                    *unopened = true;
                    return Result<Session>::failure(*side.openError);
                }
                return side.store.refreshSession(token);
            },
            [this, unopened](Result<Session> &r) {
                m_restoring = false;
                if (!m_session && m_secrets) {
                    if (r.ok()) {
                        m_session = r.value;
                        m_secrets->writeSecret(m_options.secretKey, r.value.refreshToken, this, nullptr);
                    } else if (!*unopened) {
                        // A store that could not be opened says nothing about the stored token.
                        m_secrets->removeSecret(m_options.secretKey, this, nullptr);
                    }
                }
                Q_EMIT authStateChanged(AuthEvent::InitialSession);
            });
    });
}

// ---- auth -----------------------------------------------------------------------------------------

void EmbeddedBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                         SessionCallback done)
{
    // The password check (slow hashing) runs on the store's thread with the lookups.
    submit<Session>(
        context, std::move(done),
        [email, password](Side &side) {
            return side.opened<Session>([&](EmbeddedStore &store) {
                return store.signInWithPassword(email, password);
            });
        },
        [this](Result<Session> &r) {
            if (r.ok())
                adoptSession(r.value, AuthEvent::SignedIn);
        });
}

void EmbeddedBackend::signUp(const QString &email, const QString &password, const Json &userMetadata,
                             const QString &emailRedirectTo, QObject *context, SessionCallback done)
{
    // New users are confirmed at once but signed in only from the login form.
    submit<Session>(context, std::move(done), [email, password, userMetadata, emailRedirectTo](Side &side) {
        return side.opened<Session>([&](EmbeddedStore &store) {
            return store.signUp(email, password, userMetadata, emailRedirectTo);
        });
    });
}

void EmbeddedBackend::resendSignUpConfirmation(const QString &email, const QString &emailRedirectTo,
                                               QObject *context, UnitCallback done)
{
    submit<Unit>(context, std::move(done), [email, emailRedirectTo](Side &side) {
        return side.opened<Unit>([&](EmbeddedStore &store) {
            return store.resendConfirmation(email, emailRedirectTo);
        });
    });
}

void EmbeddedBackend::resetPasswordForEmail(const QString &email, QObject *context, UnitCallback done)
{
    submit<Unit>(context, std::move(done), [email](Side &side) {
        return side.opened<Unit>([&](EmbeddedStore &store) { return store.sendRecovery(email); });
    });
}

void EmbeddedBackend::verifyRecoveryCode(const QString &email, const QString &code, QObject *context,
                                         SessionCallback done)
{
    submit<Session>(
        context, std::move(done),
        [email, code](Side &side) {
            return side.opened<Session>([&](EmbeddedStore &store) { return store.verifyRecovery(email, code); });
        },
        [this](Result<Session> &r) {
            if (r.ok())
                adoptSession(r.value, AuthEvent::PasswordRecovery);
        });
}

void EmbeddedBackend::setSessionFromRefreshToken(const QString &refreshToken, QObject *context,
                                                 SessionCallback done)
{
    submit<Session>(
        context, std::move(done),
        [token = refreshToken.trimmed()](Side &side) {
            return side.opened<Session>([&](EmbeddedStore &store) { return store.refreshSession(token); });
        },
        [this](Result<Session> &r) {
            if (r.ok())
                adoptSession(r.value, AuthEvent::SignedIn);
        });
}

void EmbeddedBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    submit<Unit>(
        context, std::move(done),
        [asked = m_session, newPassword](Side &side) {
            return side.asUser<Unit>(asked, [&](const Session &user) {
                // The session that changes the password is the one that stays.
                const QString keep = side.latest(*asked).accessToken;
                return side.store.updatePassword(user.userId, newPassword, keep);
            });
        },
        [this](Result<Unit> &r) {
            if (r.ok())
                emitLater(AuthEvent::UserUpdated);
        });
}

void EmbeddedBackend::signOut(QObject *context, UnitCallback done)
{
    // A session the store could not end stays, as when the hosted service cannot be reached.
    const std::optional<Session> asked = m_session;
    auto ended = std::make_shared<QStringList>();
    submit<Unit>(
        context, std::move(done),
        [asked, ended](Side &side) {
            if (!asked)
                return Result<Unit>::success({});
            if (side.openError) {
                *ended << asked->accessToken;
                return Result<Unit>::success({});
            }
            return side.store.signOut(side.latest(*asked, ended.get()).accessToken);
        },
        [this, hadSession = asked.has_value(), ended](Result<Unit> &r) {
            // Only the session this call ended goes: one signed in meanwhile stays.
            if (r.ok() && (hadSession ? m_session && ended->contains(m_session->accessToken) : !m_session))
                clearSession();
        });
}

void EmbeddedBackend::dropSession(QObject *context, UnitCallback done)
{
    const std::optional<Session> asked = m_session;
    clearSession();
    submit<Unit>(context, std::move(done), [asked](Side &side) {
        if (asked && !side.openError)
            side.store.signOut(side.latest(*asked).accessToken);
        return Result<Unit>::success({});
    });
}

// ---- tables ---------------------------------------------------------------------------------------

void EmbeddedBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    submit<Json>(context, std::move(done), [asked = m_session, query](Side &side) {
        return side.asUser<Json>(asked, [&](const Session &user) { return side.store.select(user.userId, query); });
    });
}

void EmbeddedBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    insertReturning(table, rows, context, [done = std::move(done)](Result<Json> r) {
        if (done)
            done(withoutRows(std::move(r)));
    });
}

void EmbeddedBackend::upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                             JsonCallback done)
{
    upsertReturning(table, rows, onConflict, context, [done = std::move(done)](Result<Json> r) {
        if (done)
            done(withoutRows(std::move(r)));
    });
}

void EmbeddedBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                             QObject *context, JsonCallback done)
{
    updateReturning(table, values, filters, context, [done = std::move(done)](Result<Json> r) {
        if (done)
            done(withoutRows(std::move(r)));
    });
}

void EmbeddedBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                             JsonCallback done)
{
    removeReturning(table, filters, context, [done = std::move(done)](Result<Json> r) {
        if (done)
            done(withoutRows(std::move(r)));
    });
}

void EmbeddedBackend::insertReturning(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    submit<Json>(context, std::move(done), [asked = m_session, table, rows](Side &side) {
        return side.asUser<Json>(asked, [&](const Session &user) {
            return side.store.insert(user.userId, table, rows);
        });
    });
}

void EmbeddedBackend::upsertReturning(const QString &table, const Json &rows, const QString &onConflict,
                                      QObject *context, JsonCallback done)
{
    submit<Json>(context, std::move(done), [asked = m_session, table, rows, onConflict](Side &side) {
        return side.asUser<Json>(asked, [&](const Session &user) {
            return side.store.upsert(user.userId, table, rows, onConflict);
        });
    });
}

void EmbeddedBackend::updateReturning(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                      QObject *context, JsonCallback done)
{
    submit<Json>(context, std::move(done), [asked = m_session, table, values, filters](Side &side) {
        return side.asUser<Json>(asked, [&](const Session &user) {
            return side.store.update(user.userId, table, values, filters);
        });
    });
}

void EmbeddedBackend::removeReturning(const QString &table, const std::vector<Filter> &filters, QObject *context,
                                      JsonCallback done)
{
    submit<Json>(context, std::move(done), [asked = m_session, table, filters](Side &side) {
        return side.asUser<Json>(asked, [&](const Session &user) {
            return side.store.remove(user.userId, table, filters);
        });
    });
}

void EmbeddedBackend::invokeFunction(const QString &name, const Json &body,
                                     const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                     QObject *context, JsonCallback done)
{
    // The caller is known from the session; headers and time-out matter only over the network.
    Q_UNUSED(headers)
    Q_UNUSED(timeoutMs)
    submit<Json>(context, std::move(done), [asked = m_session, name, body](Side &side) {
        return side.asUser<Json>(asked, [&](const Session &user) {
            return side.store.invokeFunction(user, name, body);
        });
    });
}

} // namespace folvarin
