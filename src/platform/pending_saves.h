#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

namespace folvarin {

class Backend;

// The saves still due or on their way to the backend, so that signing out can wait for them: a save
// that runs after the sign-out finds no session, and what the user typed would be lost.
// There is one per backend, made on first use as the backend's child. Savers mark themselves pending
// while they hold work and settle when it has ended, saying whether what they held is stored.
class PendingSaves : public QObject
{
    Q_OBJECT
public:
    // How long signing out waits for the saves still on their way.
    static constexpr int kSignOutWaitMs = 10000;

    struct Outcome {
        int unsaved = 0;    // savers that settled without storing their work, or had not settled in time
        QString firstError; // the first failure's text; "timeout" when a save did not end in time
        bool allSaved() const { return unsaved == 0; }
    };

    // The backend's registry (made on first use); null without a backend.
    static PendingSaves *of(Backend *backend);

    explicit PendingSaves(QObject *parent = nullptr);
    ~PendingSaves() override;

    // `saver` holds work that is not stored yet. It stays pending until settle(), or until it is
    // destroyed, which counts as not saved.
    void markPending(QObject *saver);
    void settle(QObject *saver, bool saved, const QString &error = QString());
    bool isPending(const QObject *saver) const { return m_pending.contains(saver); }
    int pendingCount() const { return int(m_pending.size()); }

    // `done` runs once, while `context` lives: at once when nothing is pending, else when every
    // pending saver has settled or `timeoutMs` has passed. allSaved is false when any saver that
    // settled meanwhile failed, or when one was still on its way at the end of the wait.
    void waitAll(QObject *context, int timeoutMs, std::function<void(bool allSaved)> done);
    // The same, with the number of unsaved savers and the first failure's text.
    void waitAllFor(QObject *context, int timeoutMs, std::function<void(const Outcome &)> done);

private:
    struct Waiter {
        int id = 0;
        QPointer<QObject> context;
        std::function<void(const Outcome &)> done;
        Outcome outcome;
        QTimer *timer = nullptr;
    };

    void finishAll();
    void timeOut(int id);

    QHash<const QObject *, QMetaObject::Connection> m_pending;
    std::vector<Waiter> m_waiters;
    int m_nextId = 1;
};

} // namespace folvarin
