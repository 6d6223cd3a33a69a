#pragma once

#include "model/cliente.h"
#include "planning/pressupostos_resumo_cache.h"
#include "planning/pressupostos_write_queue.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace folvarin {

class Backend;
class PressupostosSync;

// The session's budget years: one PressupostosSync per client-year, made when a page first needs the
// year and kept for the session, so the row is read once and a page reopened while the last one's
// save is on its way finds the items in memory. Years are told apart by the client object itself: a
// reloaded client list brings new objects, which start unread. The shell owns one; its write queue
// serialises the upserts of each year, and outlives the pages that asked for them.
class PressupostosLoadRegistry : public QObject
{
    Q_OBJECT
public:
    explicit PressupostosLoadRegistry(Backend *backend, QObject *parent = nullptr);
    ~PressupostosLoadRegistry() override;

    // The registry of pages opened outside a shell: one per backend, made on first use.
    static PressupostosLoadRegistry *of(Backend *backend);

    Backend *backend() const { return m_backend; }

    // The year's sync, made on first use; every budget page of the year and every load share it.
    PressupostosSync *syncFor(const ClientePtr &cliente, int ano);
    PressupostosSync *find(const Cliente &cliente, int ano) const;
    // The year's entry holds the stored row.
    bool isLoaded(const Cliente &cliente, int ano) const;

    // The years of the given clients whose changes no save has stored yet, in list and year order.
    std::vector<PressupostosSync *> unsaved(const std::vector<ClientePtr> &clientes) const;

    // The sign-out's last try: every unsaved year of the given clients is saved once more, one at a
    // time (a year whose row could not be read is read first). A year whose upsert is still on its way
    // is not sent again and counts as unsaved. `done(unsaved, firstError)` runs while `context` lives.
    void flushUnsaved(const std::vector<ClientePtr> &clientes, QObject *context,
                      std::function<void(int unsaved, const QString &firstError)> done);

    PressupostosWriteQueue &writes() { return m_writes; }
    // The summaries of the stored years kept on this computer (see PressupostosResumoCache).
    PressupostosResumoCache &resumos() { return *m_resumos; }

    // Forgets every year (a new session).
    void clear();

private:
    void prune();

    Backend *m_backend;
    QHash<QPair<quintptr, int>, QPointer<PressupostosSync>> m_index;
    int m_madeSincePrune = 0;
    // Before the queue: its upserts' ends write here.
    std::unique_ptr<PressupostosResumoCache> m_resumos;
    PressupostosWriteQueue m_writes;
};

} // namespace folvarin
