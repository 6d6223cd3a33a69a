/*
 * Hands out one shared sync object per client and year, found by the client's address, and runs
 * the last round of saves over those with unsaved changes. A lookup trusts an entry only while its
 * client is alive, because an address can be reused. Dead entries are replaced when their key is
 * asked for again or swept out now and then as new ones are made. The flush runs as its own child
 * object, moving to the next year when the current save reports back.
 */
#include "planning/pressupostos_load_registry.h"

#include "planning/pressupostos_sync.h"
#include "platform/backend/backend.h"

#include <memory>

namespace folvarin {

namespace {

// Walks the unsaved years one by one; lives under the registry so the saves outlive the caller.
class BudgetFlushRun : public QObject
{
public:
    // m_hasContext remembers whether a context was given at all: a null QPointer alone can't tell
    // "none was passed", where done still runs, from "it has been destroyed", where done must not.
    BudgetFlushRun(std::vector<QPointer<PressupostosSync>> syncs, QObject *parent, QObject *context,
                   std::function<void(int, const QString &)> done)
        : QObject(parent), m_syncs(std::move(syncs)), m_context(context), m_hasContext(context != nullptr),
          m_done(std::move(done))
    {
    }

    // Skips years that are gone or already saved, starts at most one save and returns; that save's
    // callback advances the index and calls this again. Past the last year it reports and deletes
    // itself.
    void next()
    {
        while (m_index < m_syncs.size()) {
            PressupostosSync *sync = m_syncs[m_index];
            if (!sync || !sync->hasUnsavedChanges()) {
                ++m_index;
                continue;
            }
            if (sync->saveInFlight()) {
                // Still on its way after the wait: sending it again would only queue behind it.
                fail(sync->lastError().message.isEmpty() ? QStringLiteral("timeout") : sync->lastError().message);
                ++m_index;
                continue;
            }
            // The sync may be destroyed before its save ends, so the callback reads the error
            // through a guarded pointer.
            QPointer<PressupostosSync> guard(sync);
            sync->saveNow(this, [this, guard](bool ok) {
                if (!ok) {
                    const QString error = guard ? guard->lastError().message : QString();
                    fail(error.isEmpty() ? QStringLiteral("not saved") : error);
                }
                ++m_index;
                next();
            });
            return;
        }
        if (m_done && (!m_hasContext || m_context))
            m_done(m_unsaved, m_firstError);
        // Deferred, because this can be running inside a save's callback.
        deleteLater();
    }

private:
    // Keeps the first error and counts the rest: failures "timeout" and then "not saved" are
    // reported as 2 and "timeout".
    void fail(const QString &error)
    {
        if (m_unsaved == 0)
            m_firstError = error;
        ++m_unsaved;
    }

    std::vector<QPointer<PressupostosSync>> m_syncs;
    std::size_t m_index = 0;
    QPointer<QObject> m_context;
    bool m_hasContext;
    std::function<void(int, const QString &)> m_done;
    int m_unsaved = 0;
    QString m_firstError;
};

using Key = QPair<quintptr, int>;

Key keyOf(const Cliente *cliente, int ano)
{
    return {quintptr(cliente), ano};
}

} // namespace

PressupostosLoadRegistry::PressupostosLoadRegistry(Backend *backend, QObject *parent)
    : QObject(parent), m_backend(backend),
      m_resumos(std::make_unique<PressupostosResumoCache>(
          PressupostosResumoCache::fileIn(backend ? backend->localCacheFolder() : QString())))
{
    setObjectName(QStringLiteral("pressupostosLoadRegistry"));
    // The queue gets a plain pointer to the summary cache, which this registry owns.
    m_writes.setResumos(m_resumos.get());
}

PressupostosLoadRegistry::~PressupostosLoadRegistry() = default;

PressupostosLoadRegistry *PressupostosLoadRegistry::of(Backend *backend)
{
    if (!backend)
        return nullptr;
    // Direct children only, so a registry that sits deeper in the object tree is not mistaken for
    // the backend's own. The new one is parented to the backend, which is how the next call finds
    // it.
    if (auto *existing = backend->findChild<PressupostosLoadRegistry *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PressupostosLoadRegistry(backend, backend);
}

PressupostosSync *PressupostosLoadRegistry::find(const Cliente &cliente, int ano) const
{
    const auto it = m_index.constFind(keyOf(&cliente, ano));
    if (it == m_index.constEnd() || !it.value())
        return nullptr;
    PressupostosSync *sync = it.value();
    // A dead client's address may belong to a newer object by now.
    return sync->cliente() ? sync : nullptr;
}

PressupostosSync *PressupostosLoadRegistry::syncFor(const ClientePtr &cliente, int ano)
{
    if (!cliente)
        return nullptr;
    if (PressupostosSync *existing = find(*cliente, ano))
        return existing;
    // The first 63 new syncs just count up; the 64th sweeps the index before it is made, and
    // prune() sets the count back to 0.
    if (++m_madeSincePrune >= 64)
        prune();
    auto *sync = new PressupostosSync(m_backend, cliente, ano, &m_writes, this);
    const Key key = keyOf(cliente.get(), ano);
    // find() has refused this entry, so one still present here belongs to a dead client at the
    // same address.
    if (PressupostosSync *stale = m_index.value(key)) {
        // Its client is gone; anything still on its way keeps running under the queue.
        if (!stale->saveInFlight())
            stale->deleteLater();
    }
    m_index.insert(key, sync);
    return sync;
}

bool PressupostosLoadRegistry::isLoaded(const Cliente &cliente, int ano) const
{
    const PressupostosSync *sync = find(cliente, ano);
    return sync && sync->isLoaded();
}

std::vector<PressupostosSync *> PressupostosLoadRegistry::unsaved(const std::vector<ClientePtr> &clientes) const
{
    std::vector<PressupostosSync *> out;
    for (const ClientePtr &c : clientes) {
        if (!c)
            continue;
        for (const auto &year : c->pressupostosPorAnoMes()) {
            PressupostosSync *sync = find(*c, year.first);
            if (sync && sync->hasUnsavedChanges())
                out.push_back(sync);
        }
    }
    return out;
}

void PressupostosLoadRegistry::flushUnsaved(const std::vector<ClientePtr> &clientes, QObject *context,
                                            std::function<void(int, const QString &)> done)
{
    std::vector<QPointer<PressupostosSync>> syncs;
    // Saves finish later, so the plain pointers are wrapped to notice a sync deleted in between.
    // With nothing unsaved, `done` is called with 0 before this function returns.
    for (PressupostosSync *s : unsaved(clientes))
        syncs.emplace_back(s);
    auto *run = new BudgetFlushRun(std::move(syncs), this, context, std::move(done));
    run->next();
}

void PressupostosLoadRegistry::prune()
{
    m_madeSincePrune = 0;
    for (auto it = m_index.begin(); it != m_index.end();) {
        PressupostosSync *sync = it.value();
        // A sync whose client is gone stays listed while its save is in flight, and a later sweep
        // takes it.
        if (!sync || (!sync->cliente() && !sync->saveInFlight())) {
            if (sync)
                sync->deleteLater();
            it = m_index.erase(it);
        } else {
            ++it;
        }
    }
}

// Lookups miss at once because the index is emptied here, while the syncs themselves go through
// deleteLater so that one still on the call stack survives until control is back in the event
// loop.
void PressupostosLoadRegistry::clear()
{
    for (const QPointer<PressupostosSync> &sync : std::as_const(m_index)) {
        if (sync)
            sync->deleteLater();
    }
    m_index.clear();
}

} // namespace folvarin
