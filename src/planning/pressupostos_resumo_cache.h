#pragma once

#include "model/pressupostos_resumo.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace folvarin {

// The summaries of stored budget years kept on this computer, each with the `updated_at` of the
// row it was made from, so that the start reads a year of every client without its items: a row
// whose stamp moved (another computer saved it, a restore wrote it) is read again. Derived data
// only: a cache that cannot be read or written costs a slower start, never a figure.
//
// One SQLite file, used on a thread of its own, one job after the other: a write is never
// overtaken by an older one, and a read sees every write asked for before it.
class PressupostosResumoCache
{
public:
    struct Entry {
        QString clienteId;
        QString updatedAt;
        PressupostosResumo resumo;
    };
    // cliente_id → the entry kept for the year.
    using Year = QHash<QString, Entry>;

    // `file` empty: nothing is kept, every year reads empty.
    explicit PressupostosResumoCache(QString file);
    // Waits for the jobs on their way.
    ~PressupostosResumoCache();
    PressupostosResumoCache(const PressupostosResumoCache &) = delete;
    PressupostosResumoCache &operator=(const PressupostosResumoCache &) = delete;

    const QString &file() const { return m_file; }

    // The owner's kept summaries of `ano`; `done` runs on the window's thread while `context` lives.
    void readYear(const QString &ownerId, int ano, QObject *context, std::function<void(Year)> done);
    // Keeps the entries (replacing what was kept for the same client-years).
    void write(const QString &ownerId, int ano, std::vector<Entry> entries);
    // Blocks until every job asked for so far has run (tests, the benchmark).
    void waitForJobs();

    // The cache file kept beside a store folder or cache folder.
    static QString fileIn(const QString &folder);

private:
    struct Db;

    QString m_file;
    std::shared_ptr<Db> m_db;
    QThreadPool m_thread;
};

} // namespace folvarin
