/*
 * Builds a backend in a temporary folder, signs a user in and turns callback-style calls into
 * blocking ones for tests. Sign-in and the table calls go straight to the inner backend, so
 * failures or holds set on the scripted layer do not touch them and they are missing from its
 * recorded calls. The constructor must have succeeded before anything but the user id or a sign-in
 * is asked for.
 */
#include "signed_in_backend.h"

#include "backend_rest_emulator.h"

#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"

namespace folvarin::test {

namespace {

// Passes `start` a callback that stores the answer, then runs the event loop until it arrives. The
// result is empty when nothing came within 10000 ms.
template<typename R, typename F>
std::optional<R> waitResult(QObject *context, F start)
{
    std::optional<R> out;
    start(context, [&out](R r) { out = std::move(r); });
    staffWaitFor([&] { return out.has_value(); }, 10000);
    return out;
}

} // namespace

// An early return leaves ok() false and the scripted backend null, so check ok() before using
// backend() or inner().
SignedInBackend::SignedInBackend(const QString &kind, const QString &email, const QString &password)
{
    m_context = std::make_unique<QObject>();
    if (!m_dir.isValid())
        return;
    // Any kind other than "rest" selects the embedded store.
    if (kind == QLatin1String("rest")) {
        m_emulator = std::make_unique<BackendRestEmulator>(m_dir.filePath(QStringLiteral("server")), 1000);
        if (!m_emulator->start())
            return;
        RestBackend::Options o = m_emulator->clientOptions();
        m_inner = std::make_unique<RestBackend>(o, &m_secrets);
    } else {
        EmbeddedBackend::Options o;
        o.dataDir = m_dir.filePath(QStringLiteral("local"));
        o.passwordIterations = 1000;
        m_inner = std::make_unique<EmbeddedBackend>(o, &m_secrets);
    }
    m_scripted = std::make_unique<StaffScriptedBackend>(m_inner.get());
    m_ok = signInAs(email, password);
}

// The scripted layer holds a plain pointer to the inner backend, so it goes first; the emulator
// outlives the client that talks to it.
SignedInBackend::~SignedInBackend()
{
    m_context.reset();
    m_scripted.reset();
    m_inner.reset();
    m_emulator.reset();
}

QString SignedInBackend::userId() const
{
    const std::optional<Session> s = m_inner ? m_inner->currentSession() : std::nullopt;
    return s ? s->userId : QString();
}

bool SignedInBackend::signInAs(const QString &email, const QString &password)
{
    if (!m_inner)
        return false;
    // Ends the previous session first, so the final session check cannot pass on the old user.
    if (m_inner->currentSession())
        signOut();
    // A second sign-up of the same e-mail fails; the sign-in decides.
    waitResult<Result<Session>>(m_context.get(), [&](QObject *c, auto cb) {
        m_inner->signUp(email, password, Json::object(), QString(), c, cb);
    });
    auto in = waitResult<Result<Session>>(m_context.get(), [&](QObject *c, auto cb) {
        m_inner->signInWithPassword(email, password, c, cb);
    });
    return in && in->ok() && m_inner->currentSession().has_value();
}

void SignedInBackend::signOut()
{
    waitResult<Result<Unit>>(m_context.get(), [&](QObject *c, auto cb) { m_inner->signOut(c, cb); });
}

// A timeout becomes a failure "no answer" with status 0, so callers need no separate case for it.
Result<Json> SignedInBackend::select(const TableQuery &query)
{
    auto r = waitResult<Result<Json>>(m_context.get(), [&](QObject *c, auto cb) { m_inner->select(query, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

Result<Json> SignedInBackend::insert(const QString &table, const Json &rows)
{
    auto r = waitResult<Result<Json>>(m_context.get(), [&](QObject *c, auto cb) { m_inner->insert(table, rows, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

Result<Json> SignedInBackend::upsert(const QString &table, const Json &rows, const QString &onConflict)
{
    auto r = waitResult<Result<Json>>(m_context.get(), [&](QObject *c, auto cb) {
        m_inner->upsert(table, rows, onConflict, c, cb);
    });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

} // namespace folvarin::test
