/*
 * Holds a list of clients in memory and mirrors it to one backend table. An add, update or delete
 * changes the list straight away and puts a write into a queue kept per client id. sendNext issues
 * the front entry of a queue, and the reply ends in finishWrite, which pops that entry and sends
 * the one behind it. A load builds a new list aside and swaps it in once the whole answer has been
 * read. The session is looked up again at each load and each send, so the owner id is that of the
 * user signed in at that moment.
 */
#include "app/client_repository.h"

#include "platform/backend/backend.h"
#include "platform/backend/backend_error_text.h"

#include <algorithm>

namespace folvarin {

namespace {

const QString kTable = QStringLiteral("clientes");

// A row that is not an object, one without the key and one with an explicit null all give false,
// so the partition after a load puts them at the back. An answer in the order null, January,
// February becomes January, February, null.
bool hasCreatedAt(const Json &row)
{
    if (!row.is_object())
        return false;
    auto it = row.find("created_at");
    return it != row.end() && !it->is_null();
}

} // namespace

ClientRepository::ClientRepository(Backend *backend, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
{
}

ClientePtr ClientRepository::findById(const QString &id) const
{
    // Entries are dereferenced without a null check, which is why addCliente and updateCliente
    // turn a null client away.
    for (const ClientePtr &c : m_clientes) {
        if (c->id() == id)
            return c;
    }
    return {};
}

void ClientRepository::_loadClientesFromDb(std::function<void()> done)
{
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    // Without a user the current list stays as it is, and done runs before this function returns,
    // so a waiting caller is not left hanging.
    if (!session || session->userId.isEmpty()) {
        if (done)
            done();
        return;
    }
    TableQuery query(kTable);
    // One row that cannot be read does not hide every other client; the user is told how many.
    query.select(QStringLiteral("*")).eq(QStringLiteral("owner_id"), toStd(session->userId))
        .order(QStringLiteral("created_at"), true).skippingUnreadable();
    m_backend->select(query, this, [this, done = std::move(done)](Result<Json> result) {
        auto fail = [&](const QString &text) {
            Q_EMIT message(loadErrorPrefix() + text);
            if (done)
                done();
        };
        if (!result.ok())
            return fail(backendErrorText(*result.error, m_backend));
        if (!result.value.is_array())
            return fail(QStringLiteral("resposta inesperada"));
        // The answer is this call's own: its rows are moved out, not copied on the window's thread.
        std::vector<Json> rows;
        rows.reserve(result.value.size());
        for (Json &row : result.value)
            rows.push_back(std::move(row));
        // Rows without a creation time go last, whatever the backend does with nulls.
        std::stable_partition(rows.begin(), rows.end(), hasCreatedAt);
        // Filled aside so that a bad row leaves the old list intact: if the third of three rows is
        // not an object, the two already converted are discarded and m_clientes is unchanged.
        ClienteList loaded;
        loaded.reserve(rows.size());
        for (const Json &row : rows) {
            if (!row.is_object())
                return fail(QStringLiteral("linha inválida"));
            loaded.push_back(Cliente::fromDb(row));
        }
        // The swap does not touch m_queues; waiting upserts hold their own pointer to the client
        // and still go out.
        m_clientes = std::move(loaded);
        Q_EMIT clientesChanged();
        if (result.unreadableRows > 0)
            Q_EMIT message(unreadableRowsText(result.unreadableRows));
        if (done)
            done();
    });
}

QString ClientRepository::unreadableRowsText(int count)
{
    if (count == 1)
        return QStringLiteral("Não foi possível ler 1 cliente guardado; os restantes estão na lista.");
    return QStringLiteral("Não foi possível ler %1 clientes guardados; os restantes estão na lista.").arg(count);
}

void ClientRepository::addCliente(const ClientePtr &cliente)
{
    if (!cliente)
        return;
    // The client is listed before the backend has answered. The true passed below marks the write
    // as an addition, so that a failure takes the client out again.
    m_clientes.push_back(cliente);
    Q_EMIT clientesChanged();
    _persistClienteToDb(cliente, true);
}

void ClientRepository::updateCliente(const ClientePtr &cliente)
{
    if (!cliente)
        return;
    auto it = std::find_if(m_clientes.begin(), m_clientes.end(),
                           [&](const ClientePtr &c) { return c->id() == cliente->id(); });
    // Queued even when the id is not in the list; the match decides just whether an entry is
    // replaced and the pages are told.
    _persistClienteToDb(cliente, false);
    if (it != m_clientes.end()) {
        *it = cliente;
        Q_EMIT clientesChanged();
    }
}

void ClientRepository::deleteClienteById(const QString &id)
{
    // The entry leaves the list before the backend is asked, and a failed delete reports a message
    // without putting it back.
    removeById(id);
    _deleteClienteFromDb(id);
}

void ClientRepository::applyEdit(Cliente &target, const ClienteFields &edited)
{
    // Starting from a copy of the target's fields lets whatever is not overwritten below carry
    // over.
    ClienteFields f = target.fields();
    f.nif = edited.nif;
    f.nome = edited.nome;
    f.responsavel = edited.responsavel;
    f.email = edited.email;
    f.telemovel = edited.telemovel;
    f.anos = std::move(target.anos());
    Cliente updated(std::move(f));
    // Moving keeps the map nodes and the year buffer, so references into them stay valid.
    updated.pessoalPorAno() = std::move(target.pessoalPorAno());
    updated.pressupostosPorAnoMes() = std::move(target.pressupostosPorAnoMes());
    updated.carteiraPorAno() = std::move(target.carteiraPorAno());
    updated.pressupostosResumoPorAno() = std::move(target.pressupostosResumoPorAno());
    // Until this assignment the target's years and maps are moved-from, so nothing may read them
    // in between.
    target = std::move(updated);
}

int ClientRepository::pendingWriteCount() const
{
    int n = 0;
    for (const auto &[id, queue] : m_queues)
        n += int(queue.size());
    return n;
}

int ClientRepository::pendingWriteCount(const QString &id) const
{
    // Uses find because operator[] would leave an empty queue behind for an unknown id, and
    // writesIdle waits for m_queues to be empty.
    auto it = m_queues.find(id);
    return it == m_queues.end() ? 0 : int(it->second.size());
}

void ClientRepository::_persistClienteToDb(const ClientePtr &cliente, bool isNew)
{
    enqueue(cliente->id(), Write{Write::Kind::Upsert, cliente, isNew});
}

void ClientRepository::_deleteClienteFromDb(const QString &id)
{
    // A delete carries no client; sendNext reads that pointer for upserts alone.
    enqueue(id, Write{Write::Kind::Delete, {}, false});
}

void ClientRepository::enqueue(const QString &id, Write write)
{
    std::deque<Write> &queue = m_queues[id];
    // An upsert waiting behind the one on its way would only be overwritten by this one.
    if (write.kind == Write::Kind::Upsert && queue.size() > 1
        && queue.back().kind == Write::Kind::Upsert) {
        // The front entry is already on its way, so merging needs a second one. With A sent and B
        // waiting, C takes over B's place and the length stays 2; with A sent and a delete
        // waiting, C goes behind the delete.
        queue.back().cliente = write.cliente;
        // An addition merged with a later update stays an addition, so its failure still removes
        // the client.
        queue.back().isNew = queue.back().isNew || write.isNew;
        return;
    }
    queue.push_back(std::move(write));
    // A length of 1 means nothing was on its way; otherwise finishWrite sends this entry in its
    // turn. sendNext can erase the queue, so the reference is not used after the call.
    if (queue.size() == 1)
        sendNext(id);
}

void ClientRepository::sendNext(const QString &id)
{
    auto qit = m_queues.find(id);
    if (qit == m_queues.end() || qit->second.empty())
        return;
    // The entry stays at the front while its request is out, which is how enqueue knows that one
    // is running.
    const Write &write = qit->second.front();

    // The user is the one signed in when the write goes out; without one nothing is written.
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        // finishWrite calls back into sendNext, so while there is no session the queue for this id
        // drains in one chain of calls, without a message.
        finishWrite(id);
        return;
    }

    if (write.kind == Write::Kind::Upsert) {
        const bool isNew = write.isNew;
        // The row is built at this point, so in-place changes made to the client while the write
        // waited are included.
        const Json row = write.cliente->toDb(session->userId);
        m_backend->upsert(kTable, row, QStringLiteral("id"), this,
                          [this, id, isNew](Result<Json> result) {
            if (!result.ok()) {
                if (isNew) {
                    removeById(id);
                    // What waited behind a failed addition belongs to a client that is gone.
                    auto q = m_queues.find(id);
                    // Looked up after removeById, whose signal may have led a listener to queue
                    // more. The loop keeps the front entry for finishWrite to pop, and stops at a
                    // delete.
                    if (q != m_queues.end()) {
                        while (q->second.size() > 1 && q->second.back().kind == Write::Kind::Upsert)
                            q->second.pop_back();
                    }
                }
                Q_EMIT message(saveErrorPrefix() + backendErrorText(*result.error, m_backend));
            }
            // Runs after success and failure alike; without it the later writes of this client
            // would stay blocked.
            finishWrite(id);
        });
    } else {
        std::vector<Filter> filters{{Filter::Op::Eq, QStringLiteral("id"), toStd(id)},
                                    {Filter::Op::Eq, QStringLiteral("owner_id"), toStd(session->userId)}};
        m_backend->remove(kTable, filters, this, [this, id](Result<Json> result) {
            if (!result.ok())
                Q_EMIT message(deleteErrorPrefix() + backendErrorText(*result.error, m_backend));
            finishWrite(id);
        });
    }
}

void ClientRepository::finishWrite(const QString &id)
{
    auto qit = m_queues.find(id);
    if (qit == m_queues.end())
        return;
    if (!qit->second.empty())
        qit->second.pop_front();
    if (qit->second.empty()) {
        // Empty queues are erased, so an empty map means that no client has a write left.
        m_queues.erase(qit);
        if (m_queues.empty())
            Q_EMIT writesIdle();
        return;
    }
    sendNext(id);
}

void ClientRepository::removeById(const QString &id)
{
    const auto before = m_clientes.size();
    m_clientes.erase(std::remove_if(m_clientes.begin(), m_clientes.end(),
                                    [&](const ClientePtr &c) { return c->id() == id; }),
                     m_clientes.end());
    // Removing an id that is no longer listed stays silent, as when an addition fails after the
    // user has already deleted the client.
    if (m_clientes.size() != before)
        Q_EMIT clientesChanged();
}

} // namespace folvarin
