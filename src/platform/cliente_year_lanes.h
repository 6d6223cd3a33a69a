#pragma once

#include "model/cliente.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace folvarin {

// The writes of each client-year, sent one at a time. A job asked for while another of the same year
// is on its way waits, and a newer job replaces a waiting one (its callers then learn the outcome of
// the newer write), so the row always ends holding the newest snapshot. Callbacks run only while their
// own context lives. A lane stands from its year's first job until the last one has finished; `Extra`
// is what its owner keeps for that while.
template <typename Job, typename Outcome, typename Extra = std::nullptr_t>
class ClienteYearLanes
{
public:
    using Done = std::function<void(const Outcome &)>;

    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    struct Queued {
        Job job;
        std::vector<Waiter> waiters;
    };
    struct Lane {
        ClientePtr cliente; // held while a job is on its way, so the key's address stays this client's
        int ano = 0;
        std::optional<Queued> running;
        std::optional<Queued> next;
        Extra extra{};
    };

    // Sends a job on its way; the write's reply must reach finish() with the same key.
    std::function<void(const Lane &lane, const Job &job)> start;
    // A year's first job is about to start, and the last one of that run has finished.
    std::function<void(Lane &lane, const Job &first)> opened;
    std::function<void(Lane &lane, const Outcome &outcome)> closed;

    void submit(const ClientePtr &cliente, int ano, Job job, QObject *context, Done done)
    {
        Waiter w{QPointer<QObject>(context), context != nullptr, std::move(done)};
        Lane *lane = find(cliente.get(), ano);
        if (!lane) {
            auto fresh = std::make_unique<Lane>();
            fresh->cliente = cliente;
            fresh->ano = ano;
            lane = fresh.get();
            m_lanes.push_back(std::move(fresh));
            if (opened)
                opened(*lane, job);
        }
        if (lane->running) {
            // The waiting snapshot is older than this one: this write covers its callers too.
            if (!lane->next)
                lane->next.emplace();
            lane->next->job = std::move(job);
            lane->next->waiters.push_back(std::move(w));
            return;
        }
        lane->running = Queued{std::move(job), {}};
        lane->running->waiters.push_back(std::move(w));
        start(*lane, lane->running->job);
    }

    // The job on its way for this key has finished: the waiting one starts, then its callers learn.
    // False when nothing of this key was on its way.
    bool finish(const Cliente *cliente, int ano, const Outcome &outcome)
    {
        Lane *lane = find(cliente, ano);
        if (!lane || !lane->running)
            return false;
        std::vector<Waiter> waiters = std::move(lane->running->waiters);
        // The callers may still look at the client after its lane has gone.
        const ClientePtr keepAlive = lane->cliente;

        if (lane->next) {
            lane->running = std::move(lane->next);
            lane->next.reset();
            start(*lane, lane->running->job);
        } else {
            lane->running.reset();
            if (closed)
                closed(*lane, outcome);
            m_lanes.erase(std::remove_if(m_lanes.begin(), m_lanes.end(),
                                         [lane](const std::unique_ptr<Lane> &l) { return l.get() == lane; }),
                          m_lanes.end());
        }

        for (Waiter &w : waiters) {
            if (w.hasContext && !w.context)
                continue;
            if (w.done)
                w.done(outcome);
        }
        return true;
    }

    // The job on its way for this key, if any.
    const Job *running(const Cliente *cliente, int ano) const
    {
        const Lane *lane = find(cliente, ano);
        return lane && lane->running ? &lane->running->job : nullptr;
    }
    bool busy(const Cliente &cliente, int ano) const { return running(&cliente, ano) != nullptr; }
    // One on its way and another waiting behind it.
    bool hasWaiting(const Cliente &cliente, int ano) const
    {
        const Lane *lane = find(&cliente, ano);
        return lane && lane->next;
    }
    // Jobs on their way or waiting, all years together.
    int activeCount() const
    {
        int n = 0;
        for (const auto &lane : m_lanes)
            n += (lane->running ? 1 : 0) + (lane->next ? 1 : 0);
        return n;
    }
    bool empty() const { return m_lanes.empty(); }

    template <typename F>
    void forEachLane(F &&f)
    {
        for (auto &lane : m_lanes)
            f(*lane);
    }

private:
    Lane *find(const Cliente *cliente, int ano) const
    {
        for (const auto &lane : m_lanes) {
            if (lane->cliente.get() == cliente && lane->ano == ano)
                return lane.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<Lane>> m_lanes;
};

} // namespace folvarin
