#include "planning/pressupostos_write_queue.h"

#include "planning/pressupostos_document.h"

#include <algorithm>

namespace folvarin {

PressupostosWriteQueue::~PressupostosWriteQueue() = default;

PressupostosWriteQueue::Lane *PressupostosWriteQueue::laneFor(const Cliente *cliente, int ano) const
{
    for (const auto &lane : m_lanes) {
        if (lane->cliente.get() == cliente && lane->ano == ano)
            return lane.get();
    }
    return nullptr;
}

void PressupostosWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json row,
                                    QObject *context, Done done)
{
    if (!backend || !cliente)
        return;
    Waiter w;
    w.context = context;
    w.hasContext = context != nullptr;
    w.done = std::move(done);

    Lane *lane = laneFor(cliente.get(), ano);
    if (!lane) {
        auto fresh = std::make_unique<Lane>();
        fresh->cliente = cliente;
        fresh->ano = ano;
        lane = fresh.get();
        m_lanes.push_back(std::move(fresh));
    }

    if (lane->running) {
        // The waiting row is older than this one: this upsert covers its callers too.
        if (!lane->next)
            lane->next = std::make_unique<Job>();
        lane->next->backend = backend;
        lane->next->row = std::move(row);
        lane->next->waiters.push_back(std::move(w));
        return;
    }

    lane->running = std::make_unique<Job>();
    lane->running->backend = backend;
    lane->running->row = std::move(row);
    lane->running->waiters.push_back(std::move(w));
    start(*lane);
}

void PressupostosWriteQueue::start(Lane &lane)
{
    const Cliente *key = lane.cliente.get();
    const int ano = lane.ano;
    Job &job = *lane.running;
    job.backend->upsert(PressupostosDocument::table(), job.row, PressupostosDocument::onConflict(), this,
                        [this, key, ano](Result<Json> result) { finished(key, ano, result); });
}

void PressupostosWriteQueue::finished(const Cliente *cliente, int ano, const Result<Json> &result)
{
    Lane *lane = laneFor(cliente, ano);
    if (!lane || !lane->running)
        return;
    std::unique_ptr<Job> done = std::move(lane->running);
    ClientePtr keepAlive = lane->cliente;

    if (lane->next) {
        lane->running = std::move(lane->next);
        start(*lane);
    } else {
        m_lanes.erase(std::remove_if(m_lanes.begin(), m_lanes.end(),
                                     [lane](const std::unique_ptr<Lane> &l) { return l.get() == lane; }),
                      m_lanes.end());
    }

    for (Waiter &w : done->waiters) {
        if (w.hasContext && !w.context)
            continue;
        if (w.done)
            w.done(result);
    }
    if (m_lanes.empty())
        Q_EMIT idle();
}

bool PressupostosWriteQueue::busy(const Cliente &cliente, int ano) const
{
    const Lane *lane = laneFor(&cliente, ano);
    return lane && lane->running;
}

bool PressupostosWriteQueue::hasWaiting(const Cliente &cliente, int ano) const
{
    const Lane *lane = laneFor(&cliente, ano);
    return lane && lane->next;
}

int PressupostosWriteQueue::activeCount() const
{
    int n = 0;
    for (const auto &lane : m_lanes)
        n += (lane->running ? 1 : 0) + (lane->next ? 1 : 0);
    return n;
}

} // namespace folvarin
