#pragma once

#include "model/cliente.h"
#include "planning/pessoal_document.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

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

    explicit PessoalWriteQueue(QObject *parent = nullptr) : QObject(parent) {}
    ~PessoalWriteQueue() override;

    void submit(Backend *backend, const ClientePtr &cliente, int ano, Json data,
                PessoalDocument::EmptyYear emptyYear, QObject *context, Done done);

    // A write of this client-year is on its way.
    bool busy(const Cliente &cliente, int ano) const;
    // Writes on their way or waiting, all years together.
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
        Json data;
        PessoalDocument::EmptyYear emptyYear = PessoalDocument::EmptyYear::WriteEmptyArray;
        std::vector<Waiter> waiters;
    };
    struct Lane {
        ClientePtr cliente; // held while a write is on its way, so the key's address stays this client's
        int ano = 0;
        std::unique_ptr<Job> running;
        std::unique_ptr<Job> next;
    };

    Lane *laneFor(const Cliente *cliente, int ano);
    void start(Lane &lane);
    void finished(const Cliente *cliente, int ano, const PessoalDocument::WriteOutcome &outcome);

    std::vector<std::unique_ptr<Lane>> m_lanes;
};

} // namespace folvarin
