#include "planning/pessoal_write_queue.h"

#include <algorithm>

namespace folvarin {

PessoalWriteQueue::~PessoalWriteQueue() = default;

PessoalWriteQueue::Lane *PessoalWriteQueue::laneFor(const Cliente *cliente, int ano)
{
    for (auto &lane : m_lanes) {
        if (lane->cliente.get() == cliente && lane->ano == ano)
            return lane.get();
    }
    return nullptr;
}

void PessoalWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json data,
                               PessoalDocument::EmptyYear emptyYear, QObject *context, Done done)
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
        // The waiting snapshot is older than this one: this write covers its callers too.
        if (!lane->next)
            lane->next = std::make_unique<Job>();
        lane->next->backend = backend;
        lane->next->data = std::move(data);
        lane->next->emptyYear = emptyYear;
        lane->next->waiters.push_back(std::move(w));
        return;
    }

    lane->running = std::make_unique<Job>();
    lane->running->backend = backend;
    lane->running->data = std::move(data);
    lane->running->emptyYear = emptyYear;
    lane->running->waiters.push_back(std::move(w));
    start(*lane);
}

void PessoalWriteQueue::start(Lane &lane)
{
    const Cliente *key = lane.cliente.get();
    const int ano = lane.ano;
    Job &job = *lane.running;
    PessoalDocument::write(*job.backend, lane.cliente->id(), ano, job.data, job.emptyYear, this,
                           [this, key, ano](PessoalDocument::WriteOutcome outcome) { finished(key, ano, outcome); });
}

void PessoalWriteQueue::finished(const Cliente *cliente, int ano, const PessoalDocument::WriteOutcome &outcome)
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
            w.done(outcome);
    }
    if (m_lanes.empty())
        Q_EMIT idle();
}

bool PessoalWriteQueue::busy(const Cliente &cliente, int ano) const
{
    for (const auto &lane : m_lanes) {
        if (lane->cliente.get() == &cliente && lane->ano == ano && lane->running)
            return true;
    }
    return false;
}

int PessoalWriteQueue::activeCount() const
{
    int n = 0;
    for (const auto &lane : m_lanes)
        n += (lane->running ? 1 : 0) + (lane->next ? 1 : 0);
    return n;
}

} // namespace folvarin
