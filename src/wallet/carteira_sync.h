#pragma once

#include "model/cliente.h"
#include "platform/backend/backend.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace folvarin {

class CarteiraLoadRegistry;

// Keeps the wallet page's client-year in step with its carteira_digital_por_ano row: the load when
// the page opens (once per session: a year loaded before keeps every change since), a save 700 ms
// after the last change, at once on "save now", and when the page closes with a save pending.
// The writes belong to the session's registry, so a save started as the page closes outlives it.
// A failed load or save turns cloud saving off for the rest of the visit; "save now" still tries.
class CarteiraSync : public QObject
{
    Q_OBJECT
public:
    enum class LoadState { NotStarted, Loading, Ended };
    enum class Failure { None, Load, Save };

    static constexpr int kDebounceMs = 700;

    // Without the shell's registry (`registry` null) the object keeps its own, and its writes end with it.
    CarteiraSync(Backend *backend, CarteiraLoadRegistry *registry, ClientePtr cliente, int ano,
                 QObject *parent = nullptr);
    ~CarteiraSync() override;

    const ClientePtr &cliente() const { return m_cliente; }
    int ano() const { return m_ano; }
    CarteiraLoadRegistry *registry() const { return m_registry; }

    bool cloudSync() const { return _cloudSync; }
    LoadState loadState() const { return m_loadState; }
    // Edits are taken only once the load has ended (whatever its outcome), so it never replaces them.
    bool acceptsEdits() const { return m_loadState == LoadState::Ended; }
    Failure failure() const { return m_failure; }
    const BackendError &lastError() const { return m_lastError; }
    // The stored wallet could not be read: the record in memory is not the whole wallet.
    bool loadFailed() const { return m_loadFailed; }
    bool savePending() const { return _saveTimer.isActive(); }
    bool saveInFlight() const { return m_inFlight > 0; }
    bool hasUnsavedChanges() const;

    // Loads the year unless it was loaded before in this session; only once per page.
    void _loadCarteiraAnoFromDb();
    // After every added, edited or deleted position: (re)starts the 700 ms timer while cloud saving is on.
    void _scheduleSave();
    // Saves now, unless cloud saving is off or nobody is signed in.
    void _saveCarteiraAnoToDb();
    // "Save now": cancels the timer and saves, also after a failure (after a failed load it loads
    // again first, keeping what was typed meanwhile; while the load runs, it saves once it has ended).
    // `done(saved)` runs while `context` lives.
    void saveNow(QObject *context, std::function<void(bool)> done);
    // The page is closing: a pending save starts at once; after a failed save, changes not stored get
    // one more try.
    void close();

Q_SIGNALS:
    // The record now holds the stored wallet.
    void loaded();
    // Cloud saving, the load state or a save's progress changed.
    void stateChanged();

private:
    bool signedIn() const;
    void submit(std::function<void(bool)> done);
    void setFailure(Failure failure, const BackendError &error);
    // While a save is due on the timer the backend's PendingSaves counts this object, so signing out
    // waits for it; once the write is handed to the queue, the queue is counted instead.
    void notePending();

    QPointer<Backend> m_backend;
    CarteiraLoadRegistry *m_registry = nullptr;
    std::unique_ptr<CarteiraLoadRegistry> m_ownRegistry;
    ClientePtr m_cliente;
    int m_ano;

    bool _cloudSync = true;
    QTimer _saveTimer;
    LoadState m_loadState = LoadState::NotStarted;
    Failure m_failure = Failure::None;
    BackendError m_lastError;
    bool m_loadFailed = false;
    int m_inFlight = 0;
    bool m_closed = false;
    bool m_markedPending = false;
};

} // namespace folvarin
