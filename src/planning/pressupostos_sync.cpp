/*
 * Keeps one client's budget year in step with its database row: it reads the row into the client
 * object and writes the whole year back after changes. Reads started by a page, by the figures or
 * by a save share one request, and their callbacks wait in m_loadWaiters until loadEnded. A change
 * bumps m_changeSeq and restarts a timer whose end leads to requestSave, which remembers the
 * number its snapshot covers so that onUpsertDone can move m_storedSeq up to it. A failure turns
 * _syncEnabled off, which holds back timed saves but not forced ones.
 */
#include "planning/pressupostos_sync.h"

#include "planning/cliente_ano_row.h"
#include "planning/pressupostos_document.h"
#include "planning/pressupostos_write_queue.h"

namespace folvarin {

namespace {

// A null backend, a missing session and an empty user id count alike as signed out.
bool signedIn(const Backend *backend)
{
    const auto session = backend ? backend->currentSession() : std::nullopt;
    return session && !session->userId.isEmpty();
}

} // namespace

PressupostosSync::PressupostosSync(Backend *backend, const ClientePtr &cliente, int ano,
                                   PressupostosWriteQueue *writes, QObject *parent)
    : QObject(parent), m_backend(backend), m_cliente(cliente), m_key(cliente.get()), m_ano(ano), m_writes(writes),
      m_pendingSaves(PendingSaves::of(backend))
{
    // Single shot and restarted by each scheduled change, so a burst of edits ends in one save,
    // kDebounceMs after the last.
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(kDebounceMs);
    connect(&_saveTimer, &QTimer::timeout, this, &PressupostosSync::_savePressupostosAnoToDb);
}

PressupostosSync::~PressupostosSync()
{
    // Settles the open mark with the outcome known now, since no later reply will reach this
    // object to do it.
    if (m_markedPending && m_pendingSaves)
        m_pendingSaves->settle(this, !hasUnsavedChanges(), m_lastError.message);
}

PressupostosSync::LoadState PressupostosSync::loadState() const
{
    // Tested first: a year taken in through adoptStored or adoptRead is loaded although no page
    // asked for it.
    if (m_loaded)
        return LoadState::Ended;
    if (m_loadInFlight)
        return LoadState::Loading;
    return m_loadAttempted ? LoadState::Ended : LoadState::NotStarted;
}

bool PressupostosSync::saveInFlight() const
{
    return m_savesOnTheirWay > 0;
}

bool PressupostosSync::idle() const
{
    return !_saveTimer.isActive() && m_savesOnTheirWay == 0 && !m_loadInFlight && m_pages == 0
        && !hasUnsavedChanges();
}

void PressupostosSync::notePending()
{
    const bool busy = _saveTimer.isActive() || m_savesOnTheirWay > 0;
    // Reports only when busy flips. With two saves travelling, the first reply takes the count
    // from 2 to 1, which is still busy, so nothing is settled until the second.
    if (busy == m_markedPending || !m_pendingSaves)
        return;
    m_markedPending = busy;
    if (busy) {
        m_pendingSaves->markPending(this);
        return;
    }
    const bool saved = !hasUnsavedChanges();
    QString error = m_lastError.message;
    // Work can end unsaved with no backend error, as when requestSave turns back for lack of a
    // session, so a text is supplied.
    if (!saved && error.isEmpty())
        error = QStringLiteral("no signed-in session");
    m_pendingSaves->settle(this, saved, error);
}

void PressupostosSync::attach()
{
    // Further pages on the same year are just counted; resetting the state belongs to the first
    // one.
    if (m_pages++ > 0)
        return;
    // A new page's life: what a failure turned off comes back on, and a row that could not be read
    // is tried again by the page's own load.
    if (!m_loaded && !m_loadInFlight) {
        m_loadAttempted = false;
        if (m_failure == Failure::Load) {
            m_failure = Failure::None;
            m_lastError = {};
        }
    }
    _syncEnabled = true;
    Q_EMIT stateChanged();
}

void PressupostosSync::release()
{
    if (m_pages > 0)
        --m_pages;
    // An edit still inside its delay is sent at once rather than left to the timer.
    if (_saveTimer.isActive()) {
        _saveTimer.stop();
        _savePressupostosAnoToDb();
    } else if (m_pages == 0 && m_failure == Failure::Save && hasUnsavedChanges() && m_savesOnTheirWay == 0) {
        // One more try for what a failed save left unsaved.
        requestSave(true, {});
    }
    notePending();
}

void PressupostosSync::_loadPressupostosAnoFromDb()
{
    // A failed page load is not repeated from here; retryLoad, or a first page attaching again,
    // opens the way.
    if (m_loaded || m_loadAttempted)
        return;
    if (m_loadInFlight) {
        // A read for the figures is on its way: the page waits for it as for its own.
        m_loadFromPage = true;
        return;
    }
    if (!_syncEnabled || !signedIn(m_backend) || !cliente()) {
        // Marks the attempt although nothing was read, so loadState gives Ended and a page does
        // not wait for a load that will not come.
        m_loadAttempted = true;
        Q_EMIT stateChanged();
        return;
    }
    startLoad(true);
}

void PressupostosSync::retryLoad()
{
    if (m_loaded || m_loadInFlight || !signedIn(m_backend) || !cliente())
        return;
    startLoad(true);
}

void PressupostosSync::ensureLoaded(QObject *context, std::function<void(bool, const BackendError &)> done)
{
    if (m_loaded || !signedIn(m_backend) || !cliente()) {
        // Nothing to read: what memory holds is all there is.
        if (done)
            done(true, {});
        return;
    }
    m_loadWaiters.push_back({QPointer<QObject>(context), std::move(done)});
    // Later callers join the read already travelling, so one reply answers them together.
    if (!m_loadInFlight)
        startLoad(false);
}

// Callers must have checked the session and the client: both are used here without a test.
// fromPage decides whether a failure is recorded and stops saving, or is merely told to the
// waiters.
void PressupostosSync::startLoad(bool fromPage)
{
    const auto session = m_backend->currentSession();
    const ClientePtr c = cliente();
    TableQuery query(PressupostosDocument::table());
    query.select(QStringLiteral("data"))
        .eq(QStringLiteral("owner_id"), toStd(session->userId))
        .eq(QStringLiteral("cliente_id"), toStd(c->id()))
        .eq(QStringLiteral("ano"), m_ano)
        .atMostOne();
    m_loadInFlight = true;
    m_loadFromPage = fromPage;
    Q_EMIT stateChanged();
    m_backend->select(query, this, [this](Result<Json> result) {
        m_loadInFlight = false;
        if (!result.ok()) {
            loadEnded(false, *result.error);
            return;
        }
        const ClienteAnoRow::Stored stored = ClienteAnoRow::readOne(result.value, PressupostosDocument::table());
        std::optional<BackendError> wrong = stored.error;
        // A missing row is no error: the check is skipped and applyData gets null. A row that is
        // there must hold a JSON array.
        if (!wrong && stored.data)
            wrong = ClienteAnoRow::checkData(*stored.data, PressupostosDocument::table(), Json::value_t::array);
        if (wrong) {
            loadEnded(false, *wrong);
            return;
        }
        // Applied before loadEnded, so the waiters find the year in memory.
        applyData(stored.data);
        loadEnded(true, {});
    });
}

void PressupostosSync::loadEnded(bool ok, const BackendError &error)
{
    // A failed read for the figures alone leaves m_loadAttempted and _syncEnabled as they were, so
    // a page can still make its own load.
    if (m_loadFromPage) {
        m_loadAttempted = true;
        if (!ok)
            setFailure(Failure::Load, error);
    }
    m_loadFromPage = false;
    if (ok && m_failure == Failure::Load) {
        m_failure = Failure::None;
        m_lastError = {};
        _syncEnabled = true;
    }
    Q_EMIT stateChanged();
    // Moved out first, because a callback may call ensureLoaded or saveNow and add to
    // m_loadWaiters during the loop.
    std::vector<LoadWaiter> waiters = std::move(m_loadWaiters);
    m_loadWaiters.clear();
    for (LoadWaiter &w : waiters) {
        if (w.context && w.done)
            w.done(ok, error);
    }
}

std::optional<BackendError> PressupostosSync::adoptStored(const Json &data)
{
    if (m_loaded)
        return std::nullopt; // nothing to read it for
    return adoptRead(PressupostosDocument::readStored(data, Timestamp::now()));
}

std::optional<BackendError> PressupostosSync::adoptRead(PressupostosDocument::StoredYear stored)
{
    if (m_loaded)
        return std::nullopt;
    // A bad row is handed back before memory is touched, and the year stays not loaded.
    if (stored.error)
        return stored.error;
    applyYear(std::move(stored.year));
    adopted();
    return std::nullopt;
}

void PressupostosSync::adopted()
{
    // A year read for the figures clears a page's failed load of it.
    if (m_failure == Failure::Load) {
        m_failure = Failure::None;
        m_lastError = {};
        _syncEnabled = true;
    }
    Q_EMIT stateChanged();
}

void PressupostosSync::applyData(const Json *data)
{
    if (m_loaded || !cliente())
        return; // read meanwhile: memory has moved on since
    applyYear(data ? std::optional<PressupostosDoAno>(PressupostosDocument::readData(*data, Timestamp::now()))
                   : std::nullopt);
}

void PressupostosSync::applyYear(std::optional<PressupostosDoAno> stored)
{
    if (m_loaded)
        return; // read meanwhile: memory has moved on since
    const ClientePtr c = cliente();
    if (!c)
        return;
    m_loaded = true;
    // The items are read: the figures read them, not the summary the start read for the year.
    c->pressupostosResumoPorAno().erase(m_ano);
    if (!stored)
        return; // no row (or nothing in it): the year's entry stays as it is
    PressupostosDoAno year = std::move(*stored);
    auto &byYear = c->pressupostosPorAnoMes();
    // m_storedSeq is left alone on this path, so the merged year still counts as unsaved.
    if (hasUnsavedChanges()) {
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

void PressupostosSync::_scheduleSave()
{
    // Counted even while saving is off, so a later forced save knows there is something to store.
    ++m_changeSeq;
    if (!_syncEnabled)
        return;
    _saveTimer.start();
    notePending();
}

void PressupostosSync::_savePressupostosAnoToDb()
{
    requestSave(false, {});
}

void PressupostosSync::saveNow(QObject *context, std::function<void(bool)> done)
{
    std::vector<Waiter> waiters{{QPointer<QObject>(context), std::move(done)}};
    if (!signedIn(m_backend) || !cliente()) {
        finishWaiters(waiters, false);
        return;
    }
    // This call takes over the timer's work; left running, it would send the year a second time.
    _saveTimer.stop();
    notePending();
    if (m_loaded && m_failure != Failure::Load) {
        requestSave(true, std::move(waiters));
        return;
    }
    // Saving over a row not read yet would lose it: the load on its way, or a new one, ends first.
    m_loadWaiters.push_back({this, [this, waiters](bool ok, const BackendError &) mutable {
                                 // A load that succeeds with nothing unsaved reports true without
                                 // writing; a failed load reports false and leaves the row
                                 // untouched.
                                 if (ok && hasUnsavedChanges())
                                     requestSave(true, std::move(waiters));
                                 else
                                     finishWaiters(waiters, ok);
                             }});
    if (!m_loadInFlight)
        startLoad(true);
}

void PressupostosSync::requestSave(bool force, std::vector<Waiter> waiters)
{
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    const ClientePtr c = cliente();
    // Force overrides _syncEnabled and nothing else: a session, a live client and the write queue
    // are still required.
    if ((!force && !_syncEnabled) || !session || session->userId.isEmpty() || !c || !m_writes) {
        notePending();
        finishWaiters(waiters, false);
        return;
    }
    // The snapshot is taken now; a change made while this upsert travels goes with the next one.
    const Json data = PressupostosDocument::buildData(c->pressupostosPorAnoMes().value(m_ano));
    const Json row = PressupostosDocument::buildRow(session->userId, c->id(), m_ano, data, Timestamp::now());
    // If the snapshot is taken at change 5 and the user then makes change 6, success stores 5 and
    // change 6 remains unsaved.
    const qint64 seq = m_changeSeq;
    ++m_savesOnTheirWay;
    notePending();
    Q_EMIT stateChanged();
    // Shared so that the callback, which is not mutable, can still empty the list.
    auto shared = std::make_shared<std::vector<Waiter>>(std::move(waiters));
    m_writes->submit(m_backend, c, m_ano, row, this, [this, seq, shared](const Result<Json> &result) {
        onUpsertDone(result, seq);
        finishWaiters(*shared, result.ok());
    });
}

void PressupostosSync::onUpsertDone(const Result<Json> &result, qint64 seq)
{
    --m_savesOnTheirWay;
    if (result.ok()) {
        // The mark moves forward only: after 7 is stored, a reply for 6 leaves it at 7.
        if (seq > m_storedSeq)
            m_storedSeq = seq;
        if (m_failure == Failure::Save) {
            m_failure = Failure::None;
            m_lastError = {};
        }
        // While a load failure stands, a successful save does not turn timed saving back on.
        if (m_failure == Failure::None)
            _syncEnabled = true;
    } else {
        setFailure(Failure::Save, *result.error);
    }
    notePending();
    Q_EMIT stateChanged();
}

void PressupostosSync::setFailure(Failure failure, const BackendError &error)
{
    m_failure = failure;
    m_lastError = error;
    _syncEnabled = false;
    // A waiting save is dropped, but its change stays counted in m_changeSeq for a forced save to
    // pick up.
    _saveTimer.stop();
    notePending();
    Q_EMIT stateChanged();
}

void PressupostosSync::finishWaiters(std::vector<Waiter> &waiters, bool ok)
{
    // Emptied before the calls, so a waiter is told once; one whose context has been destroyed is
    // skipped.
    std::vector<Waiter> taken = std::move(waiters);
    waiters.clear();
    for (Waiter &w : taken) {
        if (w.context && w.done)
            w.done(ok);
    }
}

} // namespace folvarin
