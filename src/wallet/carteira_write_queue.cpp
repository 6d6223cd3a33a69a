/*
 * Runs wallet writes through lanes keyed by client and year. submit() hands a job to m_lanes,
 * whose start hook calls CarteiraDocument::write, and the write's callback passes the outcome back
 * through finish(). The opened and closed hooks bracket each lane with one PendingSaves token, and
 * the destructor settles the tokens of lanes still open.
 */
#include "wallet/carteira_write_queue.h"

#include "platform/backend/backend.h"
#include "platform/pending_saves.h"

namespace folvarin {

CarteiraWriteQueue::CarteiraWriteQueue(QObject *parent) : QObject(parent)
{
    m_lanes.opened = [this](auto &lane, const Job &first) {
        lane.extra.token = new QObject(this);
        lane.extra.backend = first.backend;
        if (PendingSaves *saves = PendingSaves::of(first.backend))
            saves->markPending(lane.extra.token);
    };
    m_lanes.closed = [](auto &lane, const CarteiraDocument::WriteOutcome &outcome) {
        if (PendingSaves *saves = PendingSaves::of(lane.extra.backend.data()))
            saves->settle(lane.extra.token, outcome.written(), outcome.error.message);
        delete lane.extra.token;
        lane.extra.token = nullptr;
    };
    m_lanes.start = [this](const auto &lane, const Job &job) {
        // Client pointer and year are copied out because the callback runs later and cannot rely
        // on the `lane` reference.
        const Cliente *key = lane.cliente.get();
        const int ano = lane.ano;
        CarteiraDocument::write(*job.backend, lane.cliente->id(), ano, job.data, this,
                                [this, key, ano](CarteiraDocument::WriteOutcome outcome) {
                                    const Job *done = m_lanes.running(key, ano);
                                    // written() reads the sequence number before finish() ends the
                                    // job that `done` points to.
                                    if (done && outcome.written())
                                        Q_EMIT written(key, ano, done->seq);
                                    if (m_lanes.finish(key, ano, outcome) && m_lanes.empty())
                                        Q_EMIT idle();
                                });
    };
}

CarteiraWriteQueue::~CarteiraWriteQueue()
{
    m_lanes.forEachLane([](auto &lane) {
        if (PendingSaves *saves = PendingSaves::of(lane.extra.backend.data()))
            saves->settle(lane.extra.token, false, QStringLiteral("save abandoned"));
    });
}

void CarteiraWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json data, qint64 seq,
                                QObject *context, Done done)
{
    // Without a backend or a client nothing is queued and `done` is not called.
    if (!backend || !cliente)
        return;
    m_lanes.submit(cliente, ano, Job{backend, std::move(data), seq}, context, std::move(done));
}

} // namespace folvarin
