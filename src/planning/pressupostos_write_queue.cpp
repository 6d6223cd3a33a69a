#include "planning/pressupostos_write_queue.h"

#include "planning/pressupostos_document.h"

namespace folvarin {

PressupostosWriteQueue::PressupostosWriteQueue(QObject *parent) : QObject(parent)
{
    m_lanes.start = [this](const auto &lane, const Job &job) {
        const Cliente *key = lane.cliente.get();
        const int ano = lane.ano;
        job.backend->upsert(PressupostosDocument::table(), job.row, PressupostosDocument::onConflict(), this,
                            [this, key, ano](Result<Json> result) {
                                if (m_lanes.finish(key, ano, result) && m_lanes.empty())
                                    Q_EMIT idle();
                            });
    };
}

void PressupostosWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json row, QObject *context,
                                    Done done)
{
    if (!backend || !cliente)
        return;
    m_lanes.submit(cliente, ano, Job{backend, std::move(row)}, context, std::move(done));
}

} // namespace folvarin
