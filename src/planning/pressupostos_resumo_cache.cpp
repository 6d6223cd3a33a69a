#include "planning/pressupostos_resumo_cache.h"

#include "platform/background_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace folvarin {

// The connection, opened on the cache's thread on first use and closed there at the end.
struct PressupostosResumoCache::Db {
    QString file;
    QString connection;
    bool opened = false;
    bool usable = false;

    bool open()
    {
        if (opened)
            return usable;
        opened = true;
        if (file.isEmpty())
            return false;
        const QFileInfo info(file);
        if (!info.absoluteDir().exists()) {
            if (!QDir().mkpath(info.absolutePath()))
                return false;
            QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The amounts are the user's figures: the file is theirs alone, made so before SQLite opens it
        // (its journal files take the file's permissions).
        {
            QFile f(file);
            if (!f.exists() && !f.open(QIODevice::WriteOnly))
                return false;
            if (!f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
                return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // A cache: a write lost to a crash costs one re-read, so the disk is not waited for.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.exec(QStringLiteral("PRAGMA busy_timeout=2000"));
        // A year's summaries are read once, row after row: a page cache the size of the file would only
        // cost fresh memory for pages never read again.
        q.exec(QStringLiteral("PRAGMA cache_size=-128"));
        usable = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS resumos ("
                                       "owner_id TEXT NOT NULL, cliente_id TEXT NOT NULL, ano INTEGER NOT NULL, "
                                       "updated_at TEXT NOT NULL, resumo BLOB NOT NULL, "
                                       "PRIMARY KEY (owner_id, ano, cliente_id)) WITHOUT ROWID"));
        return usable;
    }

    void close()
    {
        if (!opened || file.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        opened = false;
        usable = false;
    }

    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
};

namespace {

std::atomic<int> g_connections{0};

} // namespace

PressupostosResumoCache::PressupostosResumoCache(QString file)
    : m_file(std::move(file)), m_db(std::make_shared<Db>())
{
    m_db->file = m_file;
    m_db->connection = QStringLiteral("folvarin-resumos-%1").arg(++g_connections);
    // One thread, never retired: the connection belongs to it, and the jobs run in the order asked.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

PressupostosResumoCache::~PressupostosResumoCache()
{
    startInPool(&m_thread, [db = m_db] { db->close(); });
    // The close is waited for through our own lock, so that what it wrote is seen to come before
    // the connection's end here; then the thread is retired.
    waitForJobs();
    m_thread.waitForDone();
}

QString PressupostosResumoCache::fileIn(const QString &folder)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("resumos-orcamento.sqlite"));
}

void PressupostosResumoCache::readYear(const QString &ownerId, int ano, QObject *context, std::function<void(Year)> done)
{
    runInPool(&m_thread, context, [db = m_db, ownerId, ano] {
        Year year;
        if (db->open()) {
            QSqlQuery q(db->db());
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT cliente_id, updated_at, resumo FROM resumos WHERE owner_id = ? AND ano = ?"));
            q.addBindValue(ownerId);
            q.addBindValue(ano);
            if (q.exec()) {
                while (q.next()) {
                    const QByteArray bytes = q.value(2).toByteArray();
                    std::optional<PressupostosResumo> resumo = PressupostosResumo::decode(bytes);
                    if (!resumo)
                        continue; // not one this program wrote: read the row instead
                    Entry e{q.value(0).toString(), q.value(1).toString(), std::move(*resumo)};
                    const QString id = e.clienteId;
                    year.emplace(id, std::move(e));
                }
            }
        }
        return year;
    }, std::move(done));
}

void PressupostosResumoCache::write(const QString &ownerId, int ano, std::vector<Entry> entries)
{
    if (entries.empty() || m_file.isEmpty())
        return;
    startInPool(&m_thread, [db = m_db, ownerId, ano, entries = std::move(entries)] {
        if (!db->open())
            return;
        QSqlDatabase d = db->db();
        if (!d.transaction())
            return;
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO resumos (owner_id, cliente_id, ano, updated_at, resumo) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (const Entry &e : entries) {
            q.bindValue(0, ownerId);
            q.bindValue(1, e.clienteId);
            q.bindValue(2, ano);
            q.bindValue(3, e.updatedAt);
            q.bindValue(4, e.resumo.encode());
            if (!q.exec()) {
                d.rollback();
                return;
            }
        }
        d.commit();
    });
}

void PressupostosResumoCache::waitForJobs()
{
    // Not waitForDone: that would retire the thread its connection belongs to, and its end is
    // ordered by the pool's lock, which ThreadSanitizer does not see.
    struct Ran {
        std::mutex lock;
        std::condition_variable ended;
        bool ran = false;
    } ran;
    startInPool(&m_thread, [&ran] {
        // Told under the lock: the waiter cannot return and end `ran` before the notification.
        const std::lock_guard lock(ran.lock);
        ran.ran = true;
        ran.ended.notify_all();
    });
    std::unique_lock lock(ran.lock);
    ran.ended.wait(lock, [&ran] { return ran.ran; });
}

} // namespace folvarin
