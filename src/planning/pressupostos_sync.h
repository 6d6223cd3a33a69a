#pragma once

#include "model/cliente.h"
#include "planning/pressupostos_document.h"
#include "platform/backend/backend.h"
#include "platform/pending_saves.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace folvarin {

class PressupostosWriteQueue;

// Keeps one client-year's budget in step with its pressupostos_por_ano row for the whole session:
// the row is read once (by the first budget page of the year, or by a page that only reads the
// figures), a save goes 700 ms after the last change, at once on request and when a page closes.
//
// One object per client-year, owned by the session's PressupostosLoadRegistry and shared by every
// budget page of that year, so a page reopened while the last one's save is on its way finds the
// items in memory instead of reading the row over them. The upserts go through the registry's
// write queue: one on its way per year, the newest snapshot last. A failed save leaves the items in
// memory marked unsaved; they go with the next save and the sign-out tries them once more.
class PressupostosSync : public QObject
{
    Q_OBJECT
public:
    enum class LoadState { NotStarted, Loading, Ended };
    enum class Failure { None, Load, Save };

    static constexpr int kDebounceMs = 700;

    // Made by PressupostosLoadRegistry::syncFor.
    PressupostosSync(Backend *backend, const ClientePtr &cliente, int ano, PressupostosWriteQueue *writes,
                     QObject *parent);
    ~PressupostosSync() override;

    // Null once the client object has gone (a reloaded client list).
    ClientePtr cliente() const { return m_cliente.lock(); }
    const Cliente *key() const { return m_key; }
    int ano() const { return m_ano; }

    bool syncEnabled() const { return _syncEnabled; }
    LoadState loadState() const;
    // Edits are taken only once the load has ended, so it never overwrites them, and not after a failed
    // load: until the stored row is read, the year is only shown (a save would overwrite that row).
    bool acceptsEdits() const { return loadState() == LoadState::Ended && m_failure != Failure::Load; }
    // The year's entry holds the stored row (read by a page or by a load before reading).
    bool isLoaded() const { return m_loaded; }
    Failure failure() const { return m_failure; }
    const BackendError &lastError() const { return m_lastError; }
    bool savePending() const { return _saveTimer.isActive(); }
    // Tests on a loaded machine stretch the wait so a save is still due when they look.
    void setSaveDelayMs(int ms) { _saveTimer.setInterval(ms); }
    bool saveInFlight() const;
    // A change that no successful save has stored yet.
    bool hasUnsavedChanges() const { return m_changeSeq != m_storedSeq; }
    // Budget pages of this year open now.
    int pagesOpen() const { return m_pages; }
    // Nothing due, on its way or unsaved: the registry may let the object go with its client.
    bool idle() const;

    // A budget page of the year opened. The first page of a visit turns cloud saving back on (a new
    // page's life) and, when the row could not be read before, lets its load try again.
    void attach();
    // The page closed: a pending save starts at once (and, after a failed save, unsaved changes get one
    // more try when no other page of the year stays open).
    void release();

    // Selects the year's row once per session and puts its items in place of the year's entry.
    void _loadPressupostosAnoFromDb();
    // "Tentar novamente" after a failed load: reads the row again (nothing while one is on its way).
    void retryLoad();
    // After every change of the year's items: (re)starts the 700 ms timer while cloud saving is on.
    void _scheduleSave();
    // Upserts the year now, unless cloud saving is off or nobody is signed in.
    void _savePressupostosAnoToDb();

    // "Save now": cancels the timer and saves at once, even after a failure (a retry). Until the row is
    // read it waits for the load on its way (after a failed load it loads again first, keeping the items
    // typed meanwhile), then saves what the row lacks. `done(ok)` runs while `context` lives.
    void saveNow(QObject *context, std::function<void(bool)> done);

    // For a page that only reads the figures: the stored row is in memory when `done(true)` runs (at
    // once when it already is; a load on its way is shared). Nothing is written, and a failure here
    // leaves the pages' cloud saving alone. `done` runs while `context` lives.
    void ensureLoaded(QObject *context, std::function<void(bool ok, const BackendError &error)> done);
    // The year's `data` as a select of many client-years returned it (null: the year has no row): put in
    // place like a load's answer, unless the year was loaded meanwhile. A `data` that is not a list
    // leaves the year unread and gives the failure.
    std::optional<BackendError> adoptStored(const Json &data);
    // The same for a `data` read already where the rows were read (PressupostosDocument::readStored).
    std::optional<BackendError> adoptRead(PressupostosDocument::StoredYear stored);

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
    struct LoadWaiter {
        QPointer<QObject> context;
        std::function<void(bool, const BackendError &)> done;
    };

    void requestSave(bool force, std::vector<Waiter> waiters);
    void onUpsertDone(const Result<Json> &result, qint64 seq);
    // Selects the row; a failure of a page's load turns that page's cloud saving off.
    void startLoad(bool fromPage);
    void loadEnded(bool ok, const BackendError &error);
    // Puts a stored `data` array (or nothing, for no row) in place; keeps what was typed before it came.
    void applyData(const Json *data);
    void applyYear(std::optional<PressupostosDoAno> year);
    // After a select of many client-years put the year in place.
    void adopted();
    void setFailure(Failure failure, const BackendError &error);
    void finishWaiters(std::vector<Waiter> &waiters, bool ok);
    // Tells the backend's PendingSaves whether a save is due or on its way, so signing out waits.
    void notePending();

    Backend *m_backend;
    std::weak_ptr<Cliente> m_cliente;
    const Cliente *m_key;
    int m_ano;
    QPointer<PressupostosWriteQueue> m_writes;

    bool _syncEnabled = true;
    QTimer _saveTimer;

    bool m_loaded = false;
    bool m_loadInFlight = false;
    bool m_loadFromPage = false;
    bool m_loadAttempted = false; // this visit's load has ended (or could not start)
    std::vector<LoadWaiter> m_loadWaiters;
    Failure m_failure = Failure::None;
    BackendError m_lastError;

    qint64 m_changeSeq = 0; // bumped on every change
    qint64 m_storedSeq = 0; // the change the stored row reflects
    int m_savesOnTheirWay = 0;
    int m_pages = 0;
    QPointer<PendingSaves> m_pendingSaves;
    bool m_markedPending = false;
};

} // namespace folvarin
