#pragma once

#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace folvarin {

// The pool for work that may last seconds or minutes, or wait on a disk (a folder move, a listing,
// a key derivation, a backup read): of its own, so that Qt's global pool stays free for short work,
// and wide, so that one long job does not make the next one queue behind it.
QThreadPool *longWorkPool();

// Gives the calling thread a lower share of the processor than the window's thread, for good: a
// helper that reads documents while a frame is drawn takes what the window leaves. Only raises the
// thread's niceness (lowering it back needs a privilege), so it is for threads of one job.
void yieldToTheWindow();

// What one thread hands another goes through our own synchronisation, never only through the order
// of a pool's queue or of Qt's posted events: their locks are Qt's, which ThreadSanitizer does not see
// in an uninstrumented Qt, so it could not tell a real race from a hand-off. Each hand-off has a lock
// of its own: one shared by unrelated jobs would order them and hide their races.
namespace handoff {

// A pool's job: what it carries is written before the release in its constructor and read after
// the acquire in run(), on the pool's thread.
template<typename Job>
class PoolJob final : public QRunnable
{
public:
    explicit PoolJob(Job job) : m_job(std::move(job)) { m_handed.store(true, std::memory_order_release); }
    void run() override
    {
        if (m_handed.load(std::memory_order_acquire))
            m_job();
    }

private:
    Job m_job;
    std::atomic<bool> m_handed{false};
};

// What a result's sender and its receiver share: the receiver while it lives, under the lock that
// also guards the result.
struct Link {
    std::mutex lock;
    QObject *receiver = nullptr;
};

// Lives on the receiving thread, as a child of the context: dies with it, and then nothing arrives.
// Woken by a queued call that carries nothing (the result waits in the link, under its lock).
class Receiver : public QObject
{
    Q_OBJECT
public:
    Receiver(QObject *context, std::shared_ptr<Link> link, std::function<void()> take);
    ~Receiver() override;

    // From the sending thread, holding the link's lock: the receiver cannot go meanwhile.
    static void wake(const Link &link);

private:
    Q_INVOKABLE void arrived();

    const std::shared_ptr<Link> m_link;
    std::function<void()> m_take;
};

template<typename T>
struct Box : Link {
    std::optional<T> value;
};

} // namespace handoff

// Runs `job` on `pool`, with what it carries seen by ThreadSanitizer to come before the run.
template<typename Job>
void startInPool(QThreadPool *pool, Job job)
{
    pool->start(new handoff::PoolJob<Job>(std::move(job)));
}

// Hands one value from any thread to `done` on the context's thread (on a turn of its event loop), and
// only while the context lives. Made on the context's thread.
template<typename T>
class HandBack
{
public:
    template<typename Done>
    HandBack(QObject *context, Done done) : m_box(std::make_shared<handoff::Box<T>>())
    {
        if (!context)
            return;
        Q_ASSERT(context->thread() == QThread::currentThread());
        new handoff::Receiver(context, m_box, [box = m_box, done = std::move(done)]() mutable {
            std::optional<T> value;
            {
                const std::lock_guard lock(box->lock);
                value.swap(box->value);
            }
            if (value)
                done(std::move(*value));
        });
    }

    // Once, from any thread.
    void operator()(T value) const
    {
        const std::lock_guard lock(m_box->lock);
        if (!m_box->receiver)
            return; // the context is gone: the value goes with this hand-back
        m_box->value = std::move(value);
        handoff::Receiver::wake(*m_box);
    }

private:
    std::shared_ptr<handoff::Box<T>> m_box;
};

// Runs `work` on `pool` and hands its result to `done` on the context's thread, only while `context`
// lives. The work must not touch widgets or the context. Called on the context's thread.
template<typename Work, typename Done>
void runInPool(QThreadPool *pool, QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &>;
    startInPool(pool, [work = std::move(work), back = HandBack<Result>(context, std::move(done))]() mutable {
        back(work());
    });
}

// runInPool on the long-work pool.
template<typename Work, typename Done>
void runInBackground(QObject *context, Work work, Done done)
{
    runInPool(longWorkPool(), context, std::move(work), std::move(done));
}

} // namespace folvarin
