#pragma once

#include "model/cliente.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace folvarin {

class Backend;

using ClienteList = std::vector<ClientePtr>;

// The signed-in user's client list for the length of a session, and its `clientes` rows.
// Changes reach the list at once and the backend in the background. The writes of one client
// go out one at a time, in the order they were asked for, so an older row never lands over a
// newer one (and a delete is never overtaken by an earlier upsert). Replies arriving after the
// repository is gone touch nothing.
class ClientRepository : public QObject
{
    Q_OBJECT
public:
    explicit ClientRepository(Backend *backend, QObject *parent = nullptr);

    const ClienteList &clientes() const { return m_clientes; }
    ClientePtr findById(const QString &id) const;

    // Replaces the list with the user's rows, oldest first; `done` runs when the list was
    // replaced or the load failed (not when the repository went away first).
    void _loadClientesFromDb(std::function<void()> done = {});

    void addCliente(const ClientePtr &cliente);
    void updateCliente(const ClientePtr &cliente);
    void deleteClienteById(const QString &id);

    // Tells the pages showing the list to redraw (a client object was changed in place).
    void notifyChanged() { Q_EMIT clientesChanged(); }

    // Gives `target` the five contact texts of `edited`, keeping its id, years, type, language
    // and per-year data: the object itself stays, so every page holding it sees the edit.
    static void applyEdit(Cliente &target, const ClienteFields &edited);

    // Writes queued or on their way (all clients / one client).
    int pendingWriteCount() const;
    int pendingWriteCount(const QString &id) const;

    static QString loadErrorPrefix() { return QStringLiteral("Não foi possível carregar clientes (Supabase): "); }
    static QString saveErrorPrefix() { return QStringLiteral("Erro a guardar cliente (Supabase): "); }
    static QString deleteErrorPrefix() { return QStringLiteral("Erro a apagar cliente (Supabase): "); }
    // Said after a load that left out rows it could not read (a document nesting too deep).
    static QString unreadableRowsText(int count);

Q_SIGNALS:
    // The list or one of its clients changed; pages showing it redraw.
    void clientesChanged();
    // A failure for the user, already worded (Portuguese in both languages).
    void message(const QString &text);
    // Every queued write of every client has finished.
    void writesIdle();

private:
    struct Write {
        enum class Kind { Upsert, Delete } kind;
        ClientePtr cliente; // upsert: the object whose row is written when it goes out
        bool isNew = false;
    };

    void _persistClienteToDb(const ClientePtr &cliente, bool isNew = false);
    void _deleteClienteFromDb(const QString &id);
    void enqueue(const QString &id, Write write);
    void sendNext(const QString &id);
    void finishWrite(const QString &id);
    void removeById(const QString &id);

    Backend *m_backend;
    ClienteList m_clientes;
    // Per client id; the front entry is the write on its way.
    std::unordered_map<QString, std::deque<Write>> m_queues;
};

} // namespace folvarin
