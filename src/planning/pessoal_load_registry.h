#pragma once

#include "model/cliente.h"
#include "planning/pessoal_write_queue.h"

#include <QHash>
#include <QObject>
#include <QPair>

#include <memory>
#include <vector>

namespace folvarin {

// The client-years whose staff list holds the stored employees: the staff page marks a year once
// its load has succeeded, and only marked years are ever written, by the page or by the logout
// flush, so an incomplete list never replaces the stored one. Years are told apart by the client
// object itself: a reloaded client list brings new objects that start unmarked.
// The shell owns one for the signed-in session, together with the writes it serialises, so a
// write started as a page closes outlives the page.
class PessoalLoadRegistry : public QObject
{
    Q_OBJECT
public:
    explicit PessoalLoadRegistry(QObject *parent = nullptr);
    ~PessoalLoadRegistry() override;

    // The staff page holds the year: marked as loaded and written by the logout flush.
    void markLoaded(const ClientePtr &cliente, int ano);
    // Read before a page showed the figures: loaded, but nothing to flush until a staff page holds it.
    void markRead(const ClientePtr &cliente, int ano);
    bool isLoaded(const Cliente &cliente, int ano) const;
    // Loaded by the staff page (marked with markLoaded), so the logout flush writes it.
    bool heldByPage(const Cliente &cliente, int ano) const;
    bool isLoaded(const ClientePtr &cliente, int ano) const { return cliente && isLoaded(*cliente, ano); }
    // The marked years of one client, in the order they were marked.
    std::vector<int> loadedYears(const Cliente &cliente) const;
    // The year's list was made anew (its entry had gone): it no longer holds the stored employees.
    void unmark(const Cliente &cliente, int ano);
    // Forgets every mark (a new client list, or a new session).
    void clear();

    PessoalWriteQueue &writes() { return m_writes; }

private:
    struct Entry {
        std::weak_ptr<Cliente> cliente;
        const Cliente *key = nullptr;
        int ano = 0;
        bool byPage = true;
    };
    const Entry *entryFor(const Cliente &cliente, int ano) const;
    void mark(const ClientePtr &cliente, int ano, bool byPage);
    void reindex();

    std::vector<Entry> m_entries; // in the order they were marked
    // Where each (client, year) stands in m_entries: the loads ask for a thousand clients at once.
    QHash<QPair<quintptr, int>, std::size_t> m_index;
    int m_marksSincePrune = 0;
    PessoalWriteQueue m_writes;
};

} // namespace folvarin
