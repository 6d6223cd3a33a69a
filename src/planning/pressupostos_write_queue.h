#pragma once

#include "model/cliente.h"
#include "model/json.h"
#include "platform/backend/backend.h"
#include "platform/cliente_year_lanes.h"

#include <QObject>

namespace folvarin {

class PressupostosResumoCache;

// Sends the budget upserts of each client-year one at a time. An upsert asked for while another of
// the same year is on its way waits, and a newer row replaces a waiting one (its callers then learn
// the outcome of the newer upsert), so the stored row always ends holding the newest items.
// Callbacks run only while their own context lives; the upserts themselves are bound to the queue,
// so one asked for by a page that has since closed still reaches the backend.
class PressupostosWriteQueue : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const Result<Json> &)>;

    explicit PressupostosWriteQueue(QObject *parent = nullptr);

    // `row` is the whole row to upsert (owner, client, year, data, time), built when asked.
    void submit(Backend *backend, const ClientePtr &cliente, int ano, Json row, QObject *context, Done done);

    // Where a stored row's summary goes once its upsert succeeded; null: nowhere.
    void setResumos(PressupostosResumoCache *resumos) { m_resumos = resumos; }

    // An upsert of this client-year is on its way.
    bool busy(const Cliente &cliente, int ano) const { return m_lanes.busy(cliente, ano); }
    // One on its way and another waiting behind it.
    bool hasWaiting(const Cliente &cliente, int ano) const { return m_lanes.hasWaiting(cliente, ano); }
    // Upserts on their way or waiting, all years together.
    int activeCount() const { return m_lanes.activeCount(); }

Q_SIGNALS:
    void idle();

private:
    struct Job {
        Backend *backend = nullptr;
        Json row;
    };

    ClienteYearLanes<Job, Result<Json>> m_lanes;
    PressupostosResumoCache *m_resumos = nullptr;
};

} // namespace folvarin
