#pragma once

#include "model/cliente.h"
#include "planning/pessoal_document.h"
#include "platform/cliente_year_lanes.h"

#include <QObject>

namespace folvarin {

class Backend;

// Sends the writes of each client-year one at a time. A write asked for while another of the same
// year is on its way waits, and a newer snapshot replaces a waiting one (its callers then learn the
// outcome of the newer write), so the row always ends holding the newest list.
// Callbacks run only while their own context lives; the writes themselves are bound to the queue,
// so a write asked for by a page that has since closed still reaches the backend.
class PessoalWriteQueue : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const PessoalDocument::WriteOutcome &)>;

    explicit PessoalWriteQueue(QObject *parent = nullptr);

    void submit(Backend *backend, const ClientePtr &cliente, int ano, Json data,
                PessoalDocument::EmptyYear emptyYear, QObject *context, Done done);

    // A write of this client-year is on its way.
    bool busy(const Cliente &cliente, int ano) const { return m_lanes.busy(cliente, ano); }
    // Writes on their way or waiting, all years together.
    int activeCount() const { return m_lanes.activeCount(); }

Q_SIGNALS:
    void idle();

private:
    struct Job {
        Backend *backend = nullptr;
        Json data;
        PessoalDocument::EmptyYear emptyYear = PessoalDocument::EmptyYear::WriteEmptyArray;
    };

    ClienteYearLanes<Job, PessoalDocument::WriteOutcome> m_lanes;
};

} // namespace folvarin
