#pragma once

#include "model/cliente.h"
#include "planning/pessoal_write_queue.h"

#include <QObject>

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

    void markLoaded(const ClientePtr &cliente, int ano);
    bool isLoaded(const Cliente &cliente, int ano) const;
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
    };
    bool matches(const Entry &e, const Cliente &cliente, int ano) const;

    std::vector<Entry> m_entries;
    PessoalWriteQueue m_writes;
};

} // namespace folvarin
