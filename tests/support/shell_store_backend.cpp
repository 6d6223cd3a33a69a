/*
 * Wraps the embedded store so that a test can watch, fail or delay what the shell asks of it.
 * Reads and writes are recorded first, then checked against the failures set by the test, then
 * perhaps held, and only then passed to the store. Held calls keep their arguments and callback
 * until a release method forwards them. Signing in for the setup goes to the inner store directly.
 */
#include "shell_store_backend.h"

#include "platform/backend/embedded_backend.h"

namespace folvarin::test {

std::unique_ptr<ShellStoreBackend> ShellStoreBackend::signedIn(const QString &dataDir, const QString &email,
                                                               const QString &password, QString *error)
{
    std::unique_ptr<EmbeddedBackend> inner = openStore(dataDir, error);
    if (!inner)
        return {};
    // Stays valid while `inner` owns the store, which is until the move in the return. Both calls
    // run before the wrapper exists, so its sign-in count starts without them.
    EmbeddedBackend *raw = inner.get();
    auto up = waitFor<Result<Session>>([&](QObject *ctx, std::function<void(Result<Session>)> done) {
        raw->signUp(email, password, Json::object(), QString(), ctx, std::move(done));
    });
    if (!up.ok()) {
        if (error)
            *error = QStringLiteral("sign-up: ") + up.error->message;
        return {};
    }
    auto in = waitFor<Result<Session>>([&](QObject *ctx, std::function<void(Result<Session>)> done) {
        raw->signInWithPassword(email, password, ctx, std::move(done));
    });
    if (!in.ok()) {
        if (error)
            *error = QStringLiteral("sign-in: ") + in.error->message;
        return {};
    }
    return std::make_unique<ShellStoreBackend>(std::move(inner));
}

ShellStoreBackend::ShellStoreBackend(std::unique_ptr<EmbeddedBackend> inner, QObject *parent)
    : EmbeddedStoreDecorator(std::move(inner), parent)
{
}

ShellStoreBackend::~ShellStoreBackend() = default;

void ShellStoreBackend::releaseNext()
{
    if (m_held.isEmpty())
        return;
    // Taken off the list before it is forwarded, so a callback that releases again gets the next
    // one.
    Held h = m_held.takeFirst();
    // The receiver is gone, so the write is dropped along with its callback.
    if (!h.context)
        return;
    // Calls the base class, since this class's own upsert would record the write twice and might
    // hold it again.
    EmbeddedStoreDecorator::upsert(h.table, h.rows, h.onConflict, h.context, std::move(h.done));
}

void ShellStoreBackend::releaseAll()
{
    // Writes that get held while this runs are released too, as the list is checked anew each
    // time.
    while (!m_held.isEmpty())
        releaseNext();
}

void ShellStoreBackend::signInWithPassword(const QString &email, const QString &password, QObject *context,
                                           SessionCallback done)
{
    ++m_signIns;
    EmbeddedStoreDecorator::signInWithPassword(email, password, context, std::move(done));
}

int ShellStoreBackend::selectCount(const QString &table) const
{
    // Counts refused and held selects as well, because they are recorded before either is decided.
    int n = 0;
    for (const TableQuery &q : m_selects)
        n += q.table == table ? 1 : 0;
    return n;
}

bool ShellStoreBackend::signInAs(const QString &email, const QString &password, bool create, QString *error)
{
    // Going to the inner store keeps these calls out of m_signIns. With `create` the account is
    // made first, and a failed sign-up ends it there.
    EmbeddedBackend *raw = inner();
    if (create) {
        auto up = waitFor<Result<Session>>([&](QObject *ctx, std::function<void(Result<Session>)> done) {
            raw->signUp(email, password, Json::object(), QString(), ctx, std::move(done));
        });
        if (!up.ok()) {
            if (error)
                *error = QStringLiteral("sign-up: ") + up.error->message;
            return false;
        }
    }
    auto in = waitFor<Result<Session>>([&](QObject *ctx, std::function<void(Result<Session>)> done) {
        raw->signInWithPassword(email, password, ctx, std::move(done));
    });
    if (!in.ok() && error)
        *error = QStringLiteral("sign-in: ") + in.error->message;
    return in.ok();
}

void ShellStoreBackend::select(const TableQuery &query, QObject *context, JsonCallback done)
{
    m_selects.append(query);
    m_reads.append({query, Timestamp::now()});
    if (auto msg = failureFor(QStringLiteral("select"), query.table))
        return refuse(*msg, context, std::move(done));
    for (const YearFailure &f : m_yearFailures) {
        if (f.table != query.table)
            continue;
        // A select of every year reads that year too.
        bool readsIt = true;
        // With a failure set for 2024, a filter for exactly 2023 passes, while one for 2023
        // onwards is refused because it takes in 2024.
        for (const Filter &filter : query.filters) {
            if (filter.column == QLatin1String("ano") && filter.value.is_number_integer())
                readsIt = filter.op == Filter::Op::Eq ? filter.value.get<int>() == f.ano
                                                      : f.ano >= filter.value.get<int>();
        }
        if (readsIt)
            return refuse(f.message, context, std::move(done));
    }
    if (!m_holdSelects.isEmpty() && query.table == m_holdSelects) {
        // Comes after the failure checks, so a select that is to fail is answered at once even
        // while its table is held.
        m_heldSelects.append({query, context, std::move(done)});
        return;
    }
    EmbeddedStoreDecorator::select(query, context, std::move(done));
}

void ShellStoreBackend::releaseSelects()
{
    // The hold is lifted and the list moved out before anything is forwarded. A callback can then
    // select from the same table without being held or changing the list in this loop.
    m_holdSelects.clear();
    const QList<HeldSelect> held = std::move(m_heldSelects);
    m_heldSelects.clear();
    for (const HeldSelect &h : held) {
        // Forwarded through the base class, so a held select is not recorded a second time or
        // checked for failure again.
        if (h.context)
            EmbeddedStoreDecorator::select(h.query, h.context, h.done);
    }
}

void ShellStoreBackend::setYearSelectFailure(const QString &table, int ano, const QString &message)
{
    m_yearFailures.append({table, ano, message});
}

void ShellStoreBackend::upsert(const QString &table, const Json &rows, const QString &onConflict,
                               QObject *context, JsonCallback done)
{
    // Recorded before the outcome is known, so refused and held writes show up too.
    m_writes.append({QStringLiteral("upsert"), table, rows});
    if (auto msg = failureFor(QStringLiteral("upsert"), table))
        return refuse(*msg, context, std::move(done));
    if (m_hold) {
        m_held.append({table, rows, onConflict, context, std::move(done)});
        return;
    }
    EmbeddedStoreDecorator::upsert(table, rows, onConflict, context, std::move(done));
}

void ShellStoreBackend::remove(const QString &table, const std::vector<Filter> &filters, QObject *context,
                               JsonCallback done)
{
    // A removal has no rows, so its filters are recorded in their place, by column and value
    // without the operator.
    Json f = Json::array();
    for (const Filter &filter : filters)
        f.push_back({{"column", toStd(filter.column)}, {"value", filter.value}});
    m_writes.append({QStringLiteral("remove"), table, f});
    if (auto msg = failureFor(QStringLiteral("remove"), table))
        return refuse(*msg, context, std::move(done));
    EmbeddedStoreDecorator::remove(table, filters, context, std::move(done));
}

} // namespace folvarin::test
