/*
 * Loads, builds and saves one row of the comparison table. A save goes into a queue that lives as
 * a child object of the backend, and its job runs through asynchronous steps: start() tries the
 * upsert, and if that fails readPrevious(), removeStored() and insertNew() follow, with restore()
 * when the insert fails too. Each path ends in finish(), which removes the job and reports the
 * outcome. Between steps the running job is found as m_jobs.front(), so nothing but finish() may
 * take it off the queue.
 */
#include "simulators/eni_lda_saved_row.h"

#include "model/json_text.h"
#include "platform/pending_saves.h"

#include <QDebug>
#include <QPointer>

#include <deque>
#include <memory>

namespace folvarin {

namespace {

// Picks the stored row by the same three columns that onConflict() names, so the fallback's read
// and delete hit the row the upsert would have merged into. A column absent from the row becomes a
// null filter value.
std::vector<Filter> keyFilters(const Json &row)
{
    return {Filter{Filter::Op::Eq, QStringLiteral("owner_id"), row.value("owner_id", Json())},
            Filter{Filter::Op::Eq, QStringLiteral("cliente_id"), row.value("cliente_id", Json())},
            Filter{Filter::Op::Eq, QStringLiteral("ano"), row.value("ano", Json())}};
}

// The backend's saves of comparison rows, one at a time, bound to the backend rather than to a
// page: the fallback is several requests, and stopping between the delete and the insert would
// lose the row.
class EniLdaSaveQueue : public QObject
{
public:
    // Finds the backend's queue by object name among its direct children, or makes it when
    // `create` is set. With `create` off, a backend that has never saved gives null.
    static EniLdaSaveQueue *of(Backend *backend, bool create)
    {
        static const QString name = QStringLiteral("eniLdaSaveQueue");
        if (QObject *existing = backend->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return dynamic_cast<EniLdaSaveQueue *>(existing);
        if (!create)
            return nullptr;
        auto *q = new EniLdaSaveQueue(backend);
        q->setObjectName(name);
        return q;
    }

    explicit EniLdaSaveQueue(Backend *backend)
        : QObject(backend)
        , m_backend(backend)
    {
    }

    void submit(const Json &row, QObject *context, std::function<void(Result<Unit>)> done)
    {
        auto job = std::make_unique<Job>();
        job->row = row;
        job->context = context;
        // Remembered apart from the pointer, because a QPointer is null both when no context was
        // given and when the context has died; finish() calls `done` in the first case but not in
        // the second.
        job->hasContext = context != nullptr;
        job->done = std::move(done);
        job->saver = new QObject(this);
        if (PendingSaves *pending = PendingSaves::of(m_backend))
            pending->markPending(job->saver);
        m_jobs.push_back(std::move(job));
        // Only a job that finds the queue empty starts here; one that joins others waits for
        // finish() to reach it.
        if (m_jobs.size() == 1)
            start();
    }

    int count() const { return int(m_jobs.size()); }

private:
    struct Job {
        Json row;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(Result<Unit>)> done;
        QObject *saver = nullptr; // what PendingSaves watches for this save
        Json previous;            // the stored rows, read before the fallback's delete
    };

    void start()
    {
        Job &job = *m_jobs.front();
        // The queue itself is the context of this and the later requests, not the caller's page.
        m_backend->upsert(EniLdaSavedRow::table(), job.row, EniLdaSavedRow::onConflict(), this,
                          [this](Result<Json> r) {
                              if (r.ok())
                                  finish(std::nullopt);
                              else
                                  readPrevious(*r.error);
                          });
    }

    // A backend without the key refuses the upsert: replace the row by a delete and an insert.
    void readPrevious(const BackendError &upsertError)
    {
        Job &job = *m_jobs.front();
        TableQuery query(EniLdaSavedRow::table());
        for (const Filter &f : keyFilters(job.row)) {
            query.filters.push_back(f);
        }
        // The upsert error is captured by value because the caller's reference ends before the
        // answer comes. It is also the error reported if this read fails.
        m_backend->select(query, this, [this, upsertError](Result<Json> r) {
            if (!r.ok()) {
                // Without a copy of the stored row nothing is deleted.
                finish(upsertError);
                return;
            }
            Json rows = r.value;
            // A single object is wrapped so that restore() can insert an array in either case.
            if (rows.is_object())
                rows = Json::array({rows});
            m_jobs.front()->previous = rows.is_array() ? rows : Json::array();
            removeStored();
        });
    }

    void removeStored()
    {
        Job &job = *m_jobs.front();
        // An answer of [] means no row was deleted, so `previous` is emptied and restore() will
        // insert nothing. A non-empty array, or an answer that is no array, keeps the rows read
        // before.
        m_backend->remove(EniLdaSavedRow::table(), keyFilters(job.row), this, [this](Result<Json> r) {
            if (!r.ok()) {
                finish(*r.error);
                return;
            }
            // When the answer lists what went, only that needs putting back.
            if (r.value.is_array())
                m_jobs.front()->previous = r.value.empty() ? Json::array() : m_jobs.front()->previous;
            insertNew();
        });
    }

    void insertNew()
    {
        Job &job = *m_jobs.front();
        m_backend->insert(EniLdaSavedRow::table(), job.row, this, [this](Result<Json> r) {
            if (r.ok()) {
                finish(std::nullopt);
                return;
            }
            restore(*r.error);
        });
    }

    void restore(const BackendError &insertError)
    {
        // With nothing to put back, the insert error is reported straight away. Otherwise it is
        // still the insert error that the caller gets, even when the old rows return, since the
        // new data was not stored.
        const Json previous = m_jobs.front()->previous;
        if (!previous.is_array() || previous.empty()) {
            finish(insertError);
            return;
        }
        m_backend->insert(EniLdaSavedRow::table(), previous, this, [this, insertError](Result<Json> r) {
            if (!r.ok())
                qWarning().noquote() << "eni_lda_por_ano: the stored row could not be put back:" << r.error->message;
            finish(insertError);
        });
    }

    void finish(const std::optional<BackendError> &error)
    {
        // Moving the job out first keeps its callback and saver alive to the end of this function,
        // and count() no longer includes it when `done` runs.
        std::unique_ptr<Job> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (PendingSaves *pending = PendingSaves::of(m_backend))
            pending->settle(job->saver, !error, error ? error->message : QString());
        job->saver->deleteLater();
        if (job->done && (!job->hasContext || job->context))
            job->done(error ? Result<Unit>::failure(*error) : Result<Unit>::success(Unit{}));
        if (!m_jobs.empty())
            start();
    }

    Backend *m_backend;
    std::deque<std::unique_ptr<Job>> m_jobs;
};

} // namespace

void EniLdaSavedRow::load(Backend *backend, const QString &ownerId, const QString &clienteId, int ano,
                          QObject *context, std::function<void(Result<Loaded>)> done)
{
    TableQuery query(table());
    query.select(QStringLiteral("data, updated_at"))
        .eq(QStringLiteral("owner_id"), toStd(ownerId))
        .eq(QStringLiteral("cliente_id"), toStd(clienteId))
        .eq(QStringLiteral("ano"), ano)
        .atMostOne();
    backend->select(query, context, [done = std::move(done)](Result<Json> r) {
        if (!r.ok()) {
            done(Result<Loaded>::failure(*r.error));
            return;
        }
        Json row = r.value;
        // The answer may be an array or a bare object; an empty array becomes null and so ends as
        // an empty Loaded, which is a success and not an error.
        if (row.is_array())
            row = row.empty() ? Json() : row.front();
        Loaded loaded;
        if (!row.is_object()) {
            done(Result<Loaded>::success(loaded));
            return;
        }
        if (const Json *data = jsonMember(row, "data"); data && data->is_object())
            loaded.data = *data;
        if (const Json *at = jsonMember(row, "updated_at"); !jsonAbsentOrNull(at)) {
            const QString text = jsonToText(*at);
            if (!text.isEmpty())
                loaded.updatedAt = Timestamp::parseIso(text);
        }
        done(Result<Loaded>::success(loaded));
    });
}

Json EniLdaSavedRow::buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                              const Timestamp &updatedAt)
{
    Json row = Json::object();
    row["owner_id"] = toStd(ownerId);
    row["cliente_id"] = toStd(clienteId);
    row["ano"] = ano;
    row["data"] = data;
    row["updated_at"] = toStd(updatedAt.toIsoString());
    return row;
}

void EniLdaSavedRow::save(Backend *backend, const Json &row, QObject *context, std::function<void(Result<Unit>)> done)
{
    // Without a backend there is no queue to join, so `done` gets the failure at once, before
    // save() returns.
    if (!backend) {
        if (done)
            done(Result<Unit>::failure(BackendError{QStringLiteral("no backend"), 0, {}}));
        return;
    }
    EniLdaSaveQueue::of(backend, true)->submit(row, context, std::move(done));
}

int EniLdaSavedRow::savesInFlight(Backend *backend)
{
    // Looks without creating, so asking for the count never adds a queue. The running save counts
    // too, as it leaves the queue only in finish().
    EniLdaSaveQueue *q = backend ? EniLdaSaveQueue::of(backend, false) : nullptr;
    return q ? q->count() : 0;
}

} // namespace folvarin
