#pragma once

#include "model/cliente.h"
#include "platform/cliente_year_lanes.h"
#include "wallet/carteira_document.h"

#include <QObject>
#include <QPointer>

namespace folvarin {

class Backend;

// Sends the wallet writes of each client-year one at a time. A write asked for while another of the
// same year is on its way waits, and a newer snapshot replaces a waiting one (its callers then learn
// the outcome of the newer write), so the row always ends holding the newest wallet.
// Callbacks run only while their own context lives; the writes are bound to the queue, so a write
// asked for by a page that has closed since still reaches the backend. While a year has writes on
// their way the backend's PendingSaves counts it, so signing out and closing the window wait.
class CarteiraWriteQueue : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const CarteiraDocument::WriteOutcome &)>;

    explicit CarteiraWriteQueue(QObject *parent = nullptr);
    ~CarteiraWriteQueue() override;

    // `seq` is the change of the year the snapshot holds; a successful write reports it in written().
    void submit(Backend *backend, const ClientePtr &cliente, int ano, Json data, qint64 seq, QObject *context,
                Done done);

    // A write of this client-year is on its way.
    bool busy(const Cliente &cliente, int ano) const { return m_lanes.busy(cliente, ano); }
    // Writes on their way or waiting, all years together.
    int activeCount() const { return m_lanes.activeCount(); }

Q_SIGNALS:
    void written(const folvarin::Cliente *cliente, int ano, qint64 seq);
    void idle();

private:
    struct Job {
        Backend *backend = nullptr;
        Json data;
        qint64 seq = 0;
    };
    struct Pending {
        QObject *token = nullptr; // what the backend's PendingSaves counts for this lane
        QPointer<Backend> backend;
    };

    ClienteYearLanes<Job, CarteiraDocument::WriteOutcome, Pending> m_lanes;
};

} // namespace folvarin
