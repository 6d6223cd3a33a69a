#include "planning/pressupostos_sync.h"

#include "planning/pressupostos_document.h"

namespace folvarin {

PressupostosSync::PressupostosSync(Backend *backend, ClientePtr cliente, int ano, QObject *parent)
    : QObject(parent ? parent : backend), m_backend(backend), m_cliente(std::move(cliente)), m_ano(ano),
      m_pendingSaves(PendingSaves::of(backend))
{
    _saveTimer.setSingleShot(true);
    connect(&_saveTimer, &QTimer::timeout, this, &PressupostosSync::_savePressupostosAnoToDb);
}

PressupostosSync::~PressupostosSync()
{
    if (m_markedPending && m_pendingSaves)
        m_pendingSaves->settle(this, !hasUnsavedChanges(), m_lastError.message);
}

void PressupostosSync::notePending()
{
    const bool busy = _saveTimer.isActive() || m_inFlight || m_followUp;
    if (busy == m_markedPending || !m_pendingSaves)
        return;
    m_markedPending = busy;
    if (busy) {
        m_pendingSaves->markPending(this);
        return;
    }
    const bool saved = !hasUnsavedChanges();
    QString error = m_lastError.message;
    if (!saved && error.isEmpty())
        error = QStringLiteral("no signed-in session");
    m_pendingSaves->settle(this, saved, error);
}

void PressupostosSync::_loadPressupostosAnoFromDb()
{
    if (m_loadState != LoadState::NotStarted)
        return;
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!_syncEnabled || m_released || !session || session->userId.isEmpty()) {
        m_loadState = LoadState::Ended;
        Q_EMIT stateChanged();
        return;
    }
    m_loadState = LoadState::Loading;
    Q_EMIT stateChanged();
    loadInto(false, [this](bool) {
        m_loadState = LoadState::Ended;
        Q_EMIT stateChanged();
    });
}

void PressupostosSync::loadInto(bool keepLocalChanges, std::function<void(bool)> done)
{
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        done(false);
        return;
    }
    TableQuery query(PressupostosDocument::table());
    query.select(QStringLiteral("data"))
        .eq(QStringLiteral("owner_id"), toStd(session->userId))
        .eq(QStringLiteral("cliente_id"), toStd(m_cliente->id()))
        .eq(QStringLiteral("ano"), m_ano)
        .atMostOne();
    m_loadInFlight = true;
    m_backend->select(query, this, [this, keepLocalChanges, done](Result<Json> result) {
        m_loadInFlight = false;
        if (m_released) // the page closed meanwhile: leave the client alone
            return;
        if (!result.ok()) {
            setFailure(Failure::Load, *result.error);
            done(false);
            return;
        }
        Json row = result.value;
        if (row.is_array()) {
            if (row.size() > 1) {
                setFailure(Failure::Load, {QStringLiteral("more than one row for the client and year"), 406,
                                           QStringLiteral("PGRST116")});
                done(false);
                return;
            }
            row = row.empty() ? Json() : row.front();
        }
        if (row.is_object() && row.contains("data") && row["data"].is_array()) {
            PressupostosDoAno year = PressupostosDocument::readData(row["data"], Timestamp::now());
            auto &byYear = m_cliente->pressupostosPorAnoMes();
            if (keepLocalChanges && hasUnsavedChanges()) {
                // What was typed while the row could not be read wins; stored items it lacks come back.
                PressupostosDoAno merged = byYear.valueOr(m_ano, PressupostosDoAno());
                PressupostosDocument::mergeMissing(merged, year);
                year = std::move(merged);
            } else {
                m_storedSeq = m_changeSeq;
            }
            byYear.insert_or_assign(m_ano, std::move(year));
            Q_EMIT loaded();
        }
        if (m_failure == Failure::Load) {
            m_failure = Failure::None;
            m_lastError = {};
            _syncEnabled = true;
            Q_EMIT stateChanged();
        }
        done(true);
    });
}

void PressupostosSync::_scheduleSave()
{
    ++m_changeSeq;
    if (!_syncEnabled)
        return;
    _saveTimer.start(kDebounceMs);
    notePending();
}

void PressupostosSync::_savePressupostosAnoToDb()
{
    requestSave(false, {});
}

void PressupostosSync::saveNow(QObject *context, std::function<void(bool)> done)
{
    std::vector<Waiter> waiters{{QPointer<QObject>(context), std::move(done)}};
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty() || m_loadState == LoadState::Loading || m_loadInFlight) {
        finishWaiters(waiters, false);
        return;
    }
    _saveTimer.stop();
    notePending();
    if (m_failure == Failure::Load) {
        // Saving over a row we could not read would lose it: read it again first.
        loadInto(true, [this, waiters](bool ok) mutable {
            if (ok && hasUnsavedChanges())
                requestSave(true, std::move(waiters));
            else
                finishWaiters(waiters, ok);
        });
        return;
    }
    requestSave(true, std::move(waiters));
}

void PressupostosSync::requestSave(bool force, std::vector<Waiter> waiters)
{
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if ((!force && !_syncEnabled) || !session || session->userId.isEmpty()) {
        notePending();
        finishWaiters(waiters, false);
        return;
    }
    if (m_inFlight) {
        m_followUp = true;
        m_followUpForced = m_followUpForced || force;
        for (Waiter &w : waiters)
            m_nextWaiters.push_back(std::move(w));
        notePending();
        return;
    }
    m_currentWaiters = std::move(waiters);
    startUpsert(force);
}

void PressupostosSync::startUpsert(bool force)
{
    Q_UNUSED(force);
    const auto session = m_backend->currentSession();
    if (!session || session->userId.isEmpty()) {
        notePending();
        finishWaiters(m_currentWaiters, false);
        maybeDelete();
        return;
    }
    // The snapshot is taken now, so a change made while this upsert travels goes with the next one.
    const Json data = PressupostosDocument::buildData(m_cliente->pressupostosPorAnoMes().value(m_ano));
    const Json row = PressupostosDocument::buildRow(session->userId, m_cliente->id(), m_ano, data, Timestamp::now());
    const qint64 seq = m_changeSeq;
    m_inFlight = true;
    notePending();
    Q_EMIT stateChanged();
    m_backend->upsert(PressupostosDocument::table(), row, PressupostosDocument::onConflict(), this,
                      [this, seq](Result<Json> result) { onUpsertDone(result, seq); });
}

void PressupostosSync::onUpsertDone(const Result<Json> &result, qint64 seq)
{
    m_inFlight = false;
    const bool ok = result.ok();
    if (ok) {
        m_storedSeq = seq;
        if (m_failure == Failure::Save) {
            m_failure = Failure::None;
            m_lastError = {};
        }
        if (m_failure == Failure::None)
            _syncEnabled = true;
    } else {
        setFailure(Failure::Save, *result.error);
    }
    std::vector<Waiter> finished = std::move(m_currentWaiters);
    m_currentWaiters.clear();
    if (m_followUp) {
        const bool force = m_followUpForced;
        m_followUp = false;
        m_followUpForced = false;
        std::vector<Waiter> next = std::move(m_nextWaiters);
        m_nextWaiters.clear();
        if (force || _syncEnabled) {
            m_currentWaiters = std::move(next);
            startUpsert(force);
        } else {
            finishWaiters(next, false);
        }
    }
    notePending();
    Q_EMIT stateChanged();
    finishWaiters(finished, ok);
    maybeDelete();
}

void PressupostosSync::setFailure(Failure failure, const BackendError &error)
{
    m_failure = failure;
    m_lastError = error;
    _syncEnabled = false;
    _saveTimer.stop();
    notePending();
    Q_EMIT stateChanged();
}

void PressupostosSync::finishWaiters(std::vector<Waiter> &waiters, bool ok)
{
    std::vector<Waiter> taken = std::move(waiters);
    waiters.clear();
    for (Waiter &w : taken) {
        if (w.context && w.done)
            w.done(ok);
    }
}

void PressupostosSync::release()
{
    if (m_released)
        return;
    m_released = true;
    if (_saveTimer.isActive()) {
        _saveTimer.stop();
        _savePressupostosAnoToDb();
    } else if (m_failure == Failure::Save && hasUnsavedChanges()) {
        // One more try for what a failed save left unsaved.
        requestSave(true, {});
    }
    _saveTimer.stop();
    notePending();
    maybeDelete();
}

void PressupostosSync::maybeDelete()
{
    if (m_released && !m_inFlight && !m_followUp)
        deleteLater();
}

} // namespace folvarin
