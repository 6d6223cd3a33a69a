#pragma once

#include "model/cliente.h"
#include "platform/backend/backend.h"
#include "platform/pending_saves.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace folvarin {

// Keeps one client-year's budget in step with its pressupostos_por_ano row: one load when the page
// opens, a save 700 ms after the last change, an immediate save on request and when the page closes.
//
// The object is not the page's child: the page hands it back with release() when it closes, and the
// object deletes itself once its last save has ended, so a save started on close survives the page.
// At most one upsert is on its way; a save asked for meanwhile follows it with the newest snapshot.
// A failed load or save turns cloud saving off and is kept in failure() until a retry succeeds.
class PressupostosSync : public QObject
{
    Q_OBJECT
public:
    enum class LoadState { NotStarted, Loading, Ended };
    enum class Failure { None, Load, Save };

    static constexpr int kDebounceMs = 700;

    // `parent` defaults to the backend, so a save still on its way ends with it at the latest.
    PressupostosSync(Backend *backend, ClientePtr cliente, int ano, QObject *parent = nullptr);
    ~PressupostosSync() override;

    const ClientePtr &cliente() const { return m_cliente; }
    int ano() const { return m_ano; }

    bool syncEnabled() const { return _syncEnabled; }
    LoadState loadState() const { return m_loadState; }
    // Edits are taken only once the load has ended (whatever its outcome), so it never overwrites them.
    bool acceptsEdits() const { return m_loadState == LoadState::Ended; }
    Failure failure() const { return m_failure; }
    const BackendError &lastError() const { return m_lastError; }
    bool savePending() const { return _saveTimer.isActive(); }
    bool saveInFlight() const { return m_inFlight; }
    // A change that no successful save has stored yet.
    bool hasUnsavedChanges() const { return m_changeSeq != m_storedSeq; }
    bool released() const { return m_released; }

    // Selects the year's row once and puts its items in place of the year's entry.
    void _loadPressupostosAnoFromDb();
    // After every change of the year's items: (re)starts the 700 ms timer while cloud saving is on.
    void _scheduleSave();
    // Upserts the year now, unless cloud saving is off or nobody is signed in.
    void _savePressupostosAnoToDb();

    // "Save now": cancels the timer and saves at once, even after a failure (a retry). After a failed
    // load it loads again first, keeping the items typed meanwhile. `done(ok)` runs while `context` lives.
    void saveNow(QObject *context, std::function<void(bool)> done);

    // The page closed: a pending save starts at once (and, after a failed save, unsaved changes get one
    // more try); then the object deletes itself when nothing is on its way.
    void release();

Q_SIGNALS:
    // The year's entry of the client was replaced by the stored one.
    void loaded();
    // Cloud saving, the load state, the failure or a save's progress changed.
    void stateChanged();

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };

    void requestSave(bool force, std::vector<Waiter> waiters);
    void startUpsert(bool force);
    void onUpsertDone(const Result<Json> &result, qint64 seq);
    void loadInto(bool keepLocalChanges, std::function<void(bool)> done);
    void setFailure(Failure failure, const BackendError &error);
    void finishWaiters(std::vector<Waiter> &waiters, bool ok);
    void maybeDelete();
    // Tells the backend's PendingSaves whether a save is due or on its way, so signing out waits.
    void notePending();

    Backend *m_backend;
    ClientePtr m_cliente;
    int m_ano;

    bool _syncEnabled = true;
    QTimer _saveTimer;

    LoadState m_loadState = LoadState::NotStarted;
    bool m_loadInFlight = false;
    Failure m_failure = Failure::None;
    BackendError m_lastError;

    qint64 m_changeSeq = 0;   // bumped on every change
    qint64 m_storedSeq = 0;   // the change the stored row reflects
    bool m_inFlight = false;
    bool m_followUp = false;  // a save asked while one was on its way
    bool m_followUpForced = false;
    std::vector<Waiter> m_currentWaiters;
    std::vector<Waiter> m_nextWaiters;
    bool m_released = false;
    QPointer<PendingSaves> m_pendingSaves;
    bool m_markedPending = false;
};

} // namespace folvarin
