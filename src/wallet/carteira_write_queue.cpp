#include "wallet/carteira_write_queue.h"

#include "platform/backend/backend.h"
#include "platform/pending_saves.h"

#include <algorithm>

namespace folvarin {

CarteiraWriteQueue::~CarteiraWriteQueue()
{
    for (auto &lane : m_lanes) {
        if (PendingSaves *saves = PendingSaves::of(lane->pendingBackend.data()))
            saves->settle(lane->pendingToken, false, QStringLiteral("save abandoned"));
    }
}

CarteiraWriteQueue::Lane *CarteiraWriteQueue::laneFor(const Cliente *cliente, int ano)
{
    for (auto &lane : m_lanes) {
        if (lane->cliente.get() == cliente && lane->ano == ano)
            return lane.get();
    }
    return nullptr;
}

void CarteiraWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json data, qint64 seq,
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
        fresh->pendingToken = new QObject(this);
        fresh->pendingBackend = backend;
        if (PendingSaves *saves = PendingSaves::of(backend))
            saves->markPending(fresh->pendingToken);
        lane = fresh.get();
        m_lanes.push_back(std::move(fresh));
    }

    auto job = std::make_unique<Job>();
    job->backend = backend;
    job->data = std::move(data);
    job->seq = seq;
    if (lane->running) {
        // The waiting snapshot is older than this one: this write covers its callers too.
        if (lane->next) {
            for (Waiter &old : lane->next->waiters)
                job->waiters.push_back(std::move(old));
        }
        job->waiters.push_back(std::move(w));
        lane->next = std::move(job);
        return;
    }
    job->waiters.push_back(std::move(w));
    lane->running = std::move(job);
    start(*lane);
}

void CarteiraWriteQueue::start(Lane &lane)
{
    const Cliente *key = lane.cliente.get();
    const int ano = lane.ano;
    Job &job = *lane.running;
    CarteiraDocument::write(*job.backend, lane.cliente->id(), ano, job.data, this,
                            [this, key, ano](CarteiraDocument::WriteOutcome outcome) { finished(key, ano, outcome); });
}

void CarteiraWriteQueue::finished(const Cliente *cliente, int ano, const CarteiraDocument::WriteOutcome &outcome)
{
    Lane *lane = laneFor(cliente, ano);
    if (!lane || !lane->running)
        return;
    std::unique_ptr<Job> done = std::move(lane->running);
    ClientePtr keepAlive = lane->cliente;

    if (outcome.written())
        Q_EMIT written(cliente, ano, done->seq);

    if (lane->next) {
        lane->running = std::move(lane->next);
        start(*lane);
    } else {
        QObject *token = lane->pendingToken;
        if (PendingSaves *saves = PendingSaves::of(lane->pendingBackend.data()))
            saves->settle(token, outcome.written(), outcome.error.message);
        m_lanes.erase(std::remove_if(m_lanes.begin(), m_lanes.end(),
                                     [lane](const std::unique_ptr<Lane> &l) { return l.get() == lane; }),
                      m_lanes.end());
        delete token;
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

bool CarteiraWriteQueue::busy(const Cliente &cliente, int ano) const
{
    return std::any_of(m_lanes.begin(), m_lanes.end(), [&](const std::unique_ptr<Lane> &lane) {
        return lane->cliente.get() == &cliente && lane->ano == ano && lane->running;
    });
}

int CarteiraWriteQueue::activeCount() const
{
    int n = 0;
    for (const auto &lane : m_lanes)
        n += (lane->running ? 1 : 0) + (lane->next ? 1 : 0);
    return n;
}

} // namespace folvarin
