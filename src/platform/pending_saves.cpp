/*
 * Tracks which objects still have work to store and tells waiters when none is left or their time
 * is up. A saver is entered with markPending and leaves through settle, called by hand or by its
 * destruction; the settle that empties the set answers all waiters. Each waiter carries its own
 * outcome, gathered from the moment it began to wait.
 */
#include "platform/pending_saves.h"

#include "platform/backend/backend.h"

#include <QTimer>

namespace folvarin {

PendingSaves *PendingSaves::of(Backend *backend)
{
    if (!backend)
        return nullptr;
    // One tracker per backend: later calls find the first one among its children, and it dies with
    // the backend.
    if (auto *existing = backend->findChild<PendingSaves *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PendingSaves(backend);
}

PendingSaves::PendingSaves(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("pendingSaves"));
}

PendingSaves::~PendingSaves()
{
    // Cut while m_pending still exists; QObject's own destructor would do it only after the
    // members are gone.
    for (const QMetaObject::Connection &c : std::as_const(m_pending))
        disconnect(c);
}

void PendingSaves::markPending(QObject *saver)
{
    if (!saver || m_pending.contains(saver))
        return;
    // A saver that dies with its work still pending has not stored it.
    m_pending.insert(saver, connect(saver, &QObject::destroyed, this, [this, saver] {
        // The saver is already being destroyed, so its pointer serves only as a key.
        settle(saver, false, QStringLiteral("save abandoned"));
    }));
}

void PendingSaves::settle(QObject *saver, bool saved, const QString &error)
{
    auto it = m_pending.find(saver);
    // A second settle, or one for a saver never marked, changes nothing.
    if (it == m_pending.end())
        return;
    disconnect(it.value());
    m_pending.erase(it);
    if (!saved) {
        for (Waiter &w : m_waiters) {
            if (w.outcome.firstError.isEmpty())
                w.outcome.firstError = error.isEmpty() ? QStringLiteral("not saved") : error;
            ++w.outcome.unsaved;
        }
    }
    if (m_pending.isEmpty())
        finishAll();
}

void PendingSaves::waitAll(QObject *context, int timeoutMs, std::function<void(bool)> done)
{
    waitAllFor(context, timeoutMs, [done = std::move(done)](const Outcome &o) {
        if (done)
            done(o.allSaved());
    });
}

void PendingSaves::waitAllFor(QObject *context, int timeoutMs, std::function<void(const Outcome &)> done)
{
    if (m_pending.isEmpty()) {
        // Called at once, from within this call.
        if (context && done)
            done(Outcome{});
        return;
    }
    Waiter w;
    w.id = m_nextId++;
    w.context = context;
    w.done = std::move(done);
    w.timer = new QTimer(this);
    w.timer->setSingleShot(true);
    // The timer finds its waiter by id, since elements move as the vector changes.
    const int id = w.id;
    connect(w.timer, &QTimer::timeout, this, [this, id] { timeOut(id); });
    w.timer->start(qMax(0, timeoutMs));
    m_waiters.push_back(std::move(w));
}

void PendingSaves::finishAll()
{
    // Emptied before any callback runs, so a callback may start a new wait without disturbing this
    // loop.
    std::vector<Waiter> finished = std::move(m_waiters);
    m_waiters.clear();
    for (Waiter &w : finished) {
        w.timer->deleteLater();
        if (w.context && w.done)
            w.done(w.outcome);
    }
}

void PendingSaves::timeOut(int id)
{
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        if (it->id != id)
            continue;
        Waiter w = std::move(*it);
        m_waiters.erase(it);
        w.timer->deleteLater();
        // What is still on its way may yet arrive, but the caller cannot count on it.
        w.outcome.unsaved += int(m_pending.size());
        if (w.outcome.firstError.isEmpty())
            w.outcome.firstError = QStringLiteral("timeout");
        if (w.context && w.done)
            w.done(w.outcome);
        return;
    }
}

} // namespace folvarin
