#pragma once

#include "model/cliente.h"
#include "model/json.h"
#include "platform/backend/backend.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace folvarin {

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

    explicit PressupostosWriteQueue(QObject *parent = nullptr) : QObject(parent) {}
    ~PressupostosWriteQueue() override;

    // `row` is the whole row to upsert (owner, client, year, data, time), built when asked.
    void submit(Backend *backend, const ClientePtr &cliente, int ano, Json row, QObject *context, Done done);

    // An upsert of this client-year is on its way.
    bool busy(const Cliente &cliente, int ano) const;
    // One on its way and another waiting behind it.
    bool hasWaiting(const Cliente &cliente, int ano) const;
    // Upserts on their way or waiting, all years together.
    int activeCount() const;

Q_SIGNALS:
    void idle();

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    struct Job {
        Backend *backend = nullptr;
        Json row;
        std::vector<Waiter> waiters;
    };
    struct Lane {
        ClientePtr cliente; // held while an upsert is on its way, so the key's address stays this client's
        int ano = 0;
        std::unique_ptr<Job> running;
        std::unique_ptr<Job> next;
    };

    Lane *laneFor(const Cliente *cliente, int ano) const;
    void start(Lane &lane);
    void finished(const Cliente *cliente, int ano, const Result<Json> &result);

    std::vector<std::unique_ptr<Lane>> m_lanes;
};

} // namespace folvarin
