/*
 * Takes one client-year through load, edit and save, and leaves the reading and writing to the
 * registry. Edits restart a single timer; its expiry, an explicit save or the closing page leads
 * to submit(), which counts the writes in flight. setFailure() turns cloud saving off and stops
 * the timer, and a later save or reload that succeeds turns it on again. Code that starts or stops
 * the timer calls notePending() afterwards, so PendingSaves learns whether a save is still due.
 */
#include "wallet/carteira_sync.h"

#include "wallet/carteira_load_registry.h"

#include "platform/pending_saves.h"

namespace folvarin {

CarteiraSync::CarteiraSync(Backend *backend, CarteiraLoadRegistry *registry, ClientePtr cliente, int ano,
                           QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_registry(registry)
    , m_cliente(std::move(cliente))
    , m_ano(ano)
{
    // From here on m_registry is not null, so the other methods use it unchecked.
    if (!m_registry) {
        m_ownRegistry = std::make_unique<CarteiraLoadRegistry>();
        m_registry = m_ownRegistry.get();
    }
    if (!m_cliente)
        m_cliente = std::make_shared<Cliente>(ClienteFields{});
    // The page shows the record at once, before any load.
    m_cliente->carteiraPorAno()[m_ano];
    _saveTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the save comes no sooner than 700 ms after the change.
    _saveTimer.setTimerType(Qt::PreciseTimer);
    _saveTimer.setInterval(kDebounceMs);
    // A single-shot timer is already inactive when this runs. The save goes first: its write is
    // then in flight when notePending() settles the mark, which counts as success.
    connect(&_saveTimer, &QTimer::timeout, this, [this] {
        _saveCarteiraAnoToDb();
        notePending();
    });
}

CarteiraSync::~CarteiraSync()
{
    // An object that goes away while marked has to settle, or sign-out would keep counting it.
    if (m_markedPending) {
        if (PendingSaves *saves = PendingSaves::of(m_backend.data()))
            saves->settle(this, !hasUnsavedChanges(), QStringLiteral("save abandoned"));
    }
}

void CarteiraSync::notePending()
{
    // The timer is the truth and m_markedPending the last state reported, so ten edits in a row
    // mark the object once.
    const bool due = _saveTimer.isActive();
    if (due == m_markedPending)
        return;
    PendingSaves *saves = PendingSaves::of(m_backend.data());
    if (!saves)
        return;
    // Set only when a PendingSaves was found; otherwise the next call tries again.
    m_markedPending = due;
    if (due)
        saves->markPending(this);
    else
        saves->settle(this, m_inFlight > 0 || !hasUnsavedChanges(), m_lastError.message);
}

bool CarteiraSync::signedIn() const
{
    // m_backend turns null when the backend is destroyed, which counts as signed out.
    const std::optional<Session> s = m_backend ? m_backend->currentSession() : std::nullopt;
    return s && !s->userId.isEmpty();
}

bool CarteiraSync::hasUnsavedChanges() const
{
    return m_registry->hasUnsavedChanges(*m_cliente, m_ano);
}

void CarteiraSync::_loadCarteiraAnoFromDb()
{
    if (m_loadState != LoadState::NotStarted)
        return;
    // With nothing to load the state still moves to Ended, since acceptsEdits() would otherwise
    // stay false.
    if (!_cloudSync || !signedIn() || m_closed) {
        m_loadState = LoadState::Ended;
        Q_EMIT stateChanged();
        return;
    }
    m_loadState = LoadState::Loading;
    Q_EMIT stateChanged();
    m_registry->loadYear(m_backend, m_cliente, m_ano, this, [this](const CarteiraLoadRegistry::LoadOutcome &o) {
        m_loadState = LoadState::Ended;
        if (o.status == CarteiraLoadRegistry::LoadOutcome::Status::Failed) {
            // saveNow() looks at this flag to read the row again before it writes. The early
            // return skips no signal: setFailure() emits stateChanged() itself.
            m_loadFailed = true;
            setFailure(Failure::Load, o.error);
            return;
        }
        if (o.ok()) {
            Q_EMIT loaded();
            // Positions typed while the stored wallet was out of reach go to the row now.
            if (o.keptLocal && _cloudSync) {
                _saveTimer.start();
                notePending();
            }
        }
        Q_EMIT stateChanged();
    });
}

void CarteiraSync::_scheduleSave()
{
    // Comes before the cloud check, so the registry hears of an edit even while cloud saving is
    // off.
    m_registry->noteChange(m_cliente, m_ano);
    if (!_cloudSync || m_closed)
        return;
    // start() restarts a running timer: edits at 0 and 500 ms give one save, at 1200 ms.
    _saveTimer.start();
    notePending();
    Q_EMIT stateChanged();
}

void CarteiraSync::_saveCarteiraAnoToDb()
{
    if (!_cloudSync || !signedIn())
        return;
    submit({});
}

void CarteiraSync::submit(std::function<void(bool)> done)
{
    // A counter, not a flag, because a timer save and a "save now" can overlap. Raised before the
    // call, so a callback that runs at once finds it right.
    ++m_inFlight;
    Q_EMIT stateChanged();
    m_registry->save(m_backend, m_cliente, m_ano, this, [this, done](const CarteiraDocument::WriteOutcome &o) {
        --m_inFlight;
        if (o.written()) {
            // A written save clears an earlier save failure only; a load failure stays until the
            // row has been read again.
            if (m_failure == Failure::Save) {
                m_failure = Failure::None;
                m_lastError = {};
                _cloudSync = true;
            }
        } else {
            setFailure(Failure::Save, o.error);
        }
        Q_EMIT stateChanged();
        if (done)
            done(o.written());
    });
}

void CarteiraSync::setFailure(Failure failure, const BackendError &error)
{
    // The order counts: notePending() passes on m_lastError and looks at the timer, so the error
    // is stored and the timer stopped before it runs.
    m_failure = failure;
    m_lastError = error;
    _cloudSync = false;
    _saveTimer.stop();
    notePending();
    Q_EMIT stateChanged();
}

void CarteiraSync::saveNow(QObject *context, std::function<void(bool)> done)
{
    QPointer<QObject> ctx(context);
    // `done` is dropped when `context` has died before the answer comes.
    auto answer = [ctx, done](bool ok) {
        if (ctx && done)
            done(ok);
    };
    if (!signedIn()) {
        answer(false);
        return;
    }
    _saveTimer.stop();
    if (m_loadState == LoadState::NotStarted)
        _loadCarteiraAnoFromDb();
    if (m_loadState == LoadState::Loading) {
        // The stored wallet is on its way: the save follows it (before it, it would replace the row).
        m_registry->loadYear(m_backend, m_cliente, m_ano, this,
                             [this, answer](const CarteiraLoadRegistry::LoadOutcome &o) {
            if (!o.ok()) {
                answer(false);
                return;
            }
            // The load's own callback may have started the timer for positions kept from memory;
            // the submit below covers them, so a second save is not needed.
            _saveTimer.stop();
            submit(answer);
            notePending();
        });
        notePending();
        return;
    }
    if (m_loadFailed) {
        notePending();
        // Saving over a row that could not be read would lose it: read it again first.
        m_loadState = LoadState::Loading;
        Q_EMIT stateChanged();
        m_registry->loadYear(m_backend, m_cliente, m_ano, this,
                             [this, answer](const CarteiraLoadRegistry::LoadOutcome &o) {
            m_loadState = LoadState::Ended;
            if (!o.ok()) {
                setFailure(Failure::Load, o.error);
                answer(false);
                return;
            }
            // Reset only after a good read: while reading fails, each further "save now" comes
            // back to this branch and does not write.
            m_loadFailed = false;
            m_failure = Failure::None;
            m_lastError = {};
            _cloudSync = true;
            Q_EMIT loaded();
            Q_EMIT stateChanged();
            submit(answer);
        });
        return;
    }
    submit(answer);
    notePending();
}

void CarteiraSync::close()
{
    if (m_closed)
        return;
    // Set before the last save, so that later edits no longer start the timer.
    m_closed = true;
    if (_saveTimer.isActive()) {
        _saveTimer.stop();
        _saveCarteiraAnoToDb();
        notePending();
    } else if (m_failure == Failure::Save && hasUnsavedChanges() && signedIn()) {
        submit({});
    }
}

} // namespace folvarin
