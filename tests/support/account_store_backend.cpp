/*
 * Wraps an embedded store so that tests can watch and steer what account code asks of it. An
 * overridden call is noted first, and then refused, answered from a script, held, or passed on to
 * the decorator base. The waiting helpers call inner() directly and turn its callbacks into plain
 * return values. Scripted answers come through the event loop, so a test has to let it run before
 * it sees them.
 */
#include "account_store_backend.h"

#include "platform/backend/embedded_backend.h"

#include <QTimer>

namespace folvarin::test {

std::unique_ptr<AccountStoreBackend> AccountStoreBackend::create(const QString &dataDir, QString *error)
{
    std::unique_ptr<EmbeddedBackend> inner = openStore(dataDir, error);
    if (!inner)
        return {};
    return std::make_unique<AccountStoreBackend>(std::move(inner));
}

AccountStoreBackend::AccountStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent)
    : EmbeddedStoreDecorator(std::move(inner), parent)
{
}

AccountStoreBackend::~AccountStoreBackend() = default;

// `error` is written only when the sign-up fails, so after a success it keeps what it held before.
bool AccountStoreBackend::addUser(const QString &email, const QString &password, QString *error)
{
    auto r = waitFor<Result<Session>>([&](QObject *ctx, SessionCallback done) {
        inner()->signUp(email, password, Json::object(), QString(), ctx, std::move(done));
    });
    if (!r.ok() && error)
        *error = r.error->message;
    return r.ok();
}

bool AccountStoreBackend::signInNow(const QString &email, const QString &password, QString *error)
{
    auto r = waitFor<Result<Session>>([&](QObject *ctx, SessionCallback done) {
        inner()->signInWithPassword(email, password, ctx, std::move(done));
    });
    if (!r.ok() && error)
        *error = r.error->message;
    return r.ok();
}

void AccountStoreBackend::signOutNow()
{
    waitFor<Result<Unit>>([&](QObject *ctx, UnitCallback done) { inner()->signOut(ctx, std::move(done)); });
}

Result<Json> AccountStoreBackend::insertNow(const QString &table, const Json &rows)
{
    return waitFor<Result<Json>>([&](QObject *ctx, JsonCallback done) {
        inner()->insert(table, rows, ctx, std::move(done));
    });
}

bool AccountStoreBackend::answerHeld(Result<Json> result)
{
    if (m_held.isEmpty())
        return false;
    // The oldest held call is answered first, and it leaves the list before its callback runs, so
    // the callback may make a new call that is held in turn. If the context is gone the answer is
    // dropped, yet the call counts as answered and the result is true.
    Held h = m_held.takeFirst();
    if (h.context && h.done)
        h.done(std::move(result));
    return true;
}

std::optional<Session> AccountStoreBackend::currentSession() const
{
    // The changes go into this local copy, so the store goes on working with the real e-mail and
    // token. With nobody signed in the result stays empty, whatever overrides are set.
    std::optional<Session> s = EmbeddedStoreDecorator::currentSession();
    if (s && !m_emailOverride.isEmpty())
        s->email = m_emailOverride;
    if (s && m_hideToken)
        s->accessToken.clear();
    return s;
}

void AccountStoreBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                             SessionCallback done)
{
    // Counts attempts, before the outcome is known, so a rejected password is included.
    ++signIns;
    EmbeddedStoreDecorator::signInWithPassword(email, password, context, std::move(done));
}

void AccountStoreBackend::updatePassword(const QString &newPassword, QObject *context, UnitCallback done)
{
    ++passwordUpdates;
    EmbeddedStoreDecorator::updatePassword(newPassword, context, std::move(done));
}

void AccountStoreBackend::signOut(QObject *context, UnitCallback done)
{
    ++signOuts;
    EmbeddedStoreDecorator::signOut(context, std::move(done));
}

void AccountStoreBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    // Recorded before any decision, so a refused select is in the list too. A failure set for the
    // table wins over a scripted answer, and the store is asked only when neither applies.
    selects.append(query);
    if (auto msg = failureFor(QStringLiteral("select"), query.table))
        return refuse(*msg, context, std::move(done));
    if (m_selectAnswers.contains(query.table)) {
        QPointer<QObject> guard(context);
        // A zero timer delivers the answer after select() has returned. The value is copied now,
        // so clearing the answers later does not change this one, and `guard` drops it if the
        // context dies first.
        QTimer::singleShot(0, this, [guard, done = std::move(done), value = m_selectAnswers.value(query.table)] {
            if (guard && done)
                done(Result<Json>::success(value));
        });
        return;
    }
    EmbeddedStoreDecorator::select(query, context, std::move(done));
}

void AccountStoreBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    inserts.append({table, rows});
    if (auto msg = failureFor(QStringLiteral("insert"), table))
        return refuse(*msg, context, std::move(done));
    EmbeddedStoreDecorator::insert(table, rows, context, std::move(done));
}

void AccountStoreBackend::invokeFunction(const QString &name, const Json &body,
                                         const QList<QPair<QString, QString>> &headers, int timeoutMs,
                                         QObject *context, JsonCallback done)
{
    functionCalls.append({name, body, headers, timeoutMs});
    switch (m_functionMode) {
    case FunctionMode::Forward:
        return EmbeddedStoreDecorator::invokeFunction(name, body, headers, timeoutMs, context, std::move(done));
    case FunctionMode::Hang:
        // Stays here until answerHeld() is called; `timeoutMs` is recorded above but does not end
        // the wait.
        m_held.append({context, std::move(done)});
        return;
    case FunctionMode::Scripted: {
        QPointer<QObject> guard(context);
        // The result is copied at the time of the call, so a later setFunctionResult() affects
        // only calls made after it.
        QTimer::singleShot(0, this, [guard, done = std::move(done), r = m_functionResult] {
            if (guard && done)
                done(r);
        });
        return;
    }
    }
}

} // namespace folvarin::test
