/*
 * Puts a recording, scriptable layer in front of a backend and sets up a signed-in embedded store
 * behind it. A table call is first recorded, then routed: it is queued if its kind is held,
 * otherwise it takes a scripted failure or goes on to the inner backend. Session calls skip that
 * routing. The store's own helpers talk to the embedded backend directly, so they neither use up
 * scripted failures nor show up among the recorded calls.
 */
#include "staff_backend.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>

namespace folvarin::test {

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0, and one that comes true during the last 2 ms wait still counts.
bool staffWaitFor(const std::function<bool()> &ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

// The inner backend is not owned and must outlive this object. Its authStateChanged is passed on,
// so listeners connected here also see sign-ins made directly on the inner backend.
StaffScriptedBackend::StaffScriptedBackend(Backend *inner, QObject *parent)
    : Backend(parent)
    , m_inner(inner)
{
    connect(inner, &Backend::authStateChanged, this, &Backend::authStateChanged);
}

// Messages queue per kind and are used in order: failNext(op, "a", 2) followed by failNext(op,
// "b") gives a, a, b. Zero or negative `times` adds nothing.
void StaffScriptedBackend::failNext(Op op, const QString &message, int times)
{
    for (int i = 0; i < times; ++i)
        m_failNext[op].push_back(message);
}

// A later message replaces the earlier one; queued failNext() messages are still used first.
void StaffScriptedBackend::failAlways(Op op, const QString &message)
{
    m_failAlways[op] = message;
}

// Holds, waiting calls and the recorded calls are left as they are.
void StaffScriptedBackend::clearFailures()
{
    m_failNext.clear();
    m_failAlways.clear();
    noUniqueKey = false;
}

// Switching a hold off does not release what already waits, so new calls of that kind then
// overtake the held ones until these are released.
void StaffScriptedBackend::hold(Op op, bool on)
{
    m_hold[op] = on;
}

void StaffScriptedBackend::releaseOne()
{
    if (m_held.empty())
        return;
    // Taken off the queue before it runs, because the call may lead to a callback that queues or
    // releases further calls.
    auto f = std::move(m_held.front());
    m_held.pop_front();
    f();
}

// Runs until the queue is empty, so calls that get held during the release go out as well, even
// while the hold stays on.
void StaffScriptedBackend::releaseAll()
{
    while (!m_held.empty())
        releaseOne();
}

// Counts calls as they arrived, including those still held or answered with a failure.
int StaffScriptedBackend::count(Op op) const
{
    int n = 0;
    for (const Call &c : calls)
        n += c.op == op ? 1 : 0;
    return n;
}

// Picks the failure for one call: a queued message first, which is used up, then the lasting one,
// then the missing unique key for upserts. An empty result means the call may go on.
std::optional<QString> StaffScriptedBackend::takeFailure(Op op)
{
    auto it = m_failNext.find(op);
    if (it != m_failNext.end() && !it->second.empty()) {
        QString m = it->second.front();
        it->second.pop_front();
        return m;
    }
    auto always = m_failAlways.find(op);
    if (always != m_failAlways.end())
        return always->second;
    if (op == Op::Upsert && noUniqueKey)
        return QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification");
    return std::nullopt;
}

void StaffScriptedBackend::route(Op op, QObject *context, const JsonCallback &done, std::function<void()> forward)
{
    // A null QPointer alone could mean that no context was given or that it has been destroyed.
    // The flag tells these apart: without a context the failure is still delivered, with a
    // destroyed one it is dropped.
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    // The failure is looked up when the call runs, not when it arrives. A call held now and
    // released after failNext() therefore fails, and held calls use up queued messages in release
    // order.
    auto go = [this, op, ctx, hasContext, done, forward]() {
        if (std::optional<QString> failure = takeFailure(op)) {
            BackendError e;
            e.message = *failure;
            e.status = 400;
            // The failure is delivered from the event loop, so the caller's `done` does not run
            // inside its own call. With `this` as the timer's context, it is dropped if this
            // backend is destroyed first.
            QTimer::singleShot(0, this, [ctx, hasContext, done, e] {
                if (hasContext && !ctx)
                    return;
                done(Result<Json>::failure(e));
            });
            return;
        }
        forward();
    };
    // A kind that was never held gets a false entry here and runs at once.
    if (m_hold[op]) {
        m_held.push_back(go);
        return;
    }
    go();
}

// Only counted: holds and scripted failures do not apply to signing out.
void StaffScriptedBackend::signOut(QObject *context, UnitCallback done)
{
    ++signOutCount;
    m_inner->signOut(context, std::move(done));
}

void StaffScriptedBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    // Recorded before routing, so a test can see the call while it is still held.
    calls.push_back({Op::Select, query.table, Json(), QString(), query.filters, query.columns});
    route(Op::Select, context, done, [this, query, context, done] { m_inner->select(query, context, done); });
}

void StaffScriptedBackend::insert(const QString &table, const Json &rows, QObject *context, JsonCallback done)
{
    calls.push_back({Op::Insert, table, rows, QString(), {}, QString()});
    route(Op::Insert, context, done, [this, table, rows, context, done] { m_inner->insert(table, rows, context, done); });
}

void StaffScriptedBackend::upsert(const QString &table, const Json &rows, const QString &onConflict, QObject *context,
                                  JsonCallback done)
{
    calls.push_back({Op::Upsert, table, rows, onConflict, {}, QString()});
    route(Op::Upsert, context, done,
          [this, table, rows, onConflict, context, done] { m_inner->upsert(table, rows, onConflict, context, done); });
}

void StaffScriptedBackend::update(const QString &table, const Json &values, const std::vector<Filter> &filters,
                                  QObject *context, JsonCallback done)
{
    calls.push_back({Op::Update, table, values, QString(), filters, QString()});
    route(Op::Update, context, done,
          [this, table, values, filters, context, done] { m_inner->update(table, values, filters, context, done); });
}

void StaffScriptedBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                                  JsonCallback done)
{
    calls.push_back({Op::Remove, table, Json(), QString(), filters, QString()});
    route(Op::Remove, context, done, [this, table, filters, context, done] { m_inner->remove(table, filters, context, done); });
}

// Shares holds and failures with insert(), so one failNext(Op::Insert) hits whichever form runs
// first.
void StaffScriptedBackend::insertReturning(const QString &table, const Json &rows, QObject *context,
                                           JsonCallback done)
{
    calls.push_back({Op::Insert, table, rows, QString(), {}, QString()});
    route(Op::Insert, context, done,
          [this, table, rows, context, done] { m_inner->insertReturning(table, rows, context, done); });
}

void StaffScriptedBackend::upsertReturning(const QString &table, const Json &rows, const QString &onConflict,
                                           QObject *context, JsonCallback done)
{
    calls.push_back({Op::Upsert, table, rows, onConflict, {}, QString()});
    route(Op::Upsert, context, done, [this, table, rows, onConflict, context, done] {
        m_inner->upsertReturning(table, rows, onConflict, context, done);
    });
}

void StaffScriptedBackend::updateReturning(const QString &table, const Json &values,
                                           const std::vector<Filter> &filters, QObject *context, JsonCallback done)
{
    calls.push_back({Op::Update, table, values, QString(), filters, QString()});
    route(Op::Update, context, done, [this, table, values, filters, context, done] {
        m_inner->updateReturning(table, values, filters, context, done);
    });
}

void StaffScriptedBackend::removeReturning(const QString &table, const std::vector<Filter> &filters,
                                           QObject *context, JsonCallback done)
{
    calls.push_back({Op::Remove, table, Json(), QString(), filters, QString()});
    route(Op::Remove, context, done,
          [this, table, filters, context, done] { m_inner->removeReturning(table, filters, context, done); });
}

// ---- StaffStore ----

StaffStore::StaffStore()
{
    // The folder must exist before the store opens in it. Each account step is awaited before the
    // next, and ok() needs the sign-up, the sign-in and a current session.
    m_dir = std::make_unique<QTemporaryDir>();
    EmbeddedBackend::Options o;
    o.dataDir = m_dir->path();
    o.passwordIterations = 1000;
    m_embedded = std::make_unique<EmbeddedBackend>(o, nullptr);
    m_scripted = std::make_unique<StaffScriptedBackend>(m_embedded.get());
    m_context = std::make_unique<QObject>();
    std::optional<Result<Session>> up;
    m_embedded->signUp(email(), password(), Json::object(), QString(), m_context.get(),
                       [&](Result<Session> r) { up = r; });
    staffWaitFor([&] { return up.has_value(); });
    std::optional<Result<Session>> in;
    m_embedded->signInWithPassword(email(), password(), m_context.get(), [&](Result<Session> r) { in = r; });
    staffWaitFor([&] { return in.has_value(); });
    m_ok = up && up->ok() && in && in->ok() && m_embedded->currentSession().has_value();
}

// Goes from the outside in: the scripted layer points at the store, and the store's folder is
// removed last.
StaffStore::~StaffStore()
{
    m_context.reset();
    m_scripted.reset();
    m_embedded.reset();
    m_dir.reset();
}

QString StaffStore::userId() const
{
    const std::optional<Session> s = m_embedded->currentSession();
    return s ? s->userId : QString();
}

// A failed or unanswered select also gives null, so null alone does not prove that the row is
// missing.
Json StaffStore::row(const QString &clienteId, int ano)
{
    TableQuery q(QStringLiteral("pessoal_por_ano"));
    q.eq(QStringLiteral("owner_id"), Json(toStd(userId())))
        .eq(QStringLiteral("cliente_id"), Json(toStd(clienteId)))
        .eq(QStringLiteral("ano"), Json(ano))
        .atMostOne();
    std::optional<Result<Json>> r;
    m_embedded->select(q, m_context.get(), [&](Result<Json> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
    return r && r->ok() ? r->value : Json();
}

// Gives -1 for a failure, a timeout or an answer that is not an array, which keeps 0 for a user
// who has no rows.
int StaffStore::rowCount()
{
    TableQuery q(QStringLiteral("pessoal_por_ano"));
    q.eq(QStringLiteral("owner_id"), Json(toStd(userId())));
    std::optional<Result<Json>> r;
    m_embedded->select(q, m_context.get(), [&](Result<Json> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
    return r && r->ok() && r->value.is_array() ? int(r->value.size()) : -1;
}

// The conflict columns are owner, client and year, so storing the same client and year twice
// addresses one row. The time stamp is fixed, which keeps stored rows repeatable.
bool StaffStore::putRow(const QString &clienteId, int ano, const Json &data)
{
    Json row = Json::object();
    row["owner_id"] = toStd(userId());
    row["cliente_id"] = toStd(clienteId);
    row["ano"] = ano;
    row["data"] = data;
    row["updated_at"] = "2026-01-01T00:00:00.000";
    std::optional<Result<Json>> r;
    m_embedded->upsert(QStringLiteral("pessoal_por_ano"), row, QStringLiteral("owner_id,cliente_id,ano"), m_context.get(),
                       [&](Result<Json> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
    return r && r->ok();
}

// Signs out at the store itself, so the scripted layer's signOutCount does not change.
void StaffStore::signOut()
{
    std::optional<Result<Unit>> r;
    m_embedded->signOut(m_context.get(), [&](Result<Unit> x) { r = x; });
    staffWaitFor([&] { return r.has_value(); });
}

} // namespace folvarin::test
