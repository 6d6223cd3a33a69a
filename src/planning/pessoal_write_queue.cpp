/*
 * Connects the per-year lanes to the document's write: submit files a job, the lanes call start
 * for it, and the outcome goes back through finish, with idle emitted once the lanes are empty.
 */
#include "planning/pessoal_write_queue.h"

namespace folvarin {

PessoalWriteQueue::PessoalWriteQueue(QObject *parent) : QObject(parent)
{
    m_lanes.start = [this](const auto &lane, const Job &job) {
        const Cliente *key = lane.cliente.get();
        const int ano = lane.ano;
        PessoalDocument::write(*job.backend, lane.cliente->id(), ano, job.data, job.emptyYear, this,
                               [this, key, ano](PessoalDocument::WriteOutcome outcome) {
                                   if (m_lanes.finish(key, ano, outcome) && m_lanes.empty())
                                       Q_EMIT idle();
                               });
    };
}

void PessoalWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json data,
                               PessoalDocument::EmptyYear emptyYear, QObject *context, Done done)
{
    // Without a backend or client nothing is queued and `done` is not called.
    if (!backend || !cliente)
        return;
    m_lanes.submit(cliente, ano, Job{backend, std::move(data), emptyYear}, context, std::move(done));
}

} // namespace folvarin
