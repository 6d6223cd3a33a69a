#pragma once

#include "model/cliente.h"
#include "wallet/carteira_document.h"
#include "wallet/carteira_write_queue.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace folvarin {

class Backend;

// The client-years whose wallet in memory holds the stored one, for the whole signed-in session.
// A year is loaded once (by its page or by a page that only reads it) and from then on the client
// object's record holds every change since, saved or not; only loaded years are ever written, so an
// incomplete wallet never replaces the stored row. It also counts the changes of each year against
// the last stored one. Years are told apart by the client object itself: a reloaded client list
// brings new objects that start unloaded.
// The shell owns one, together with the writes it serialises, so a save started as a page closes
// outlives the page.
class CarteiraLoadRegistry : public QObject
{
    Q_OBJECT
public:
    explicit CarteiraLoadRegistry(QObject *parent = nullptr);
    ~CarteiraLoadRegistry() override;

    bool isLoaded(const Cliente &cliente, int ano) const;
    bool isLoaded(const ClientePtr &cliente, int ano) const { return cliente && isLoaded(*cliente, ano); }
    void markLoaded(const ClientePtr &cliente, int ano);
    // Forgets every mark and count (a new client list, or a new session).
    void clear();

    struct LoadOutcome {
        enum class Status { Loaded, NoUser, Failed };
        Status status = Status::Loaded;
        BackendError error;
        // Positions that were in memory but not in the stored wallet were kept after the stored ones:
        // the year now holds a change that is not stored.
        bool keptLocal = false;
        bool ok() const { return status == Status::Loaded; }
    };
    using LoadDone = std::function<void(const LoadOutcome &)>;

    // Loads the year's wallet into `cliente->carteiraPorAno()` unless it was loaded before (then
    // `done` runs at once). Positions in memory that the stored wallet lacks (typed while it could not
    // be read) are kept after the stored ones. One load per year at a time: a second caller waits for
    // the first. `done` runs while `context` lives.
    void loadYear(Backend *backend, const ClientePtr &cliente, int ano, QObject *context, LoadDone done);
    bool isLoading(const Cliente &cliente, int ano) const;
    // Takes the year's stored `data` (null when it has no row) that another reader fetched, as
    // loadYear would, unless the year is loaded already; then the year is loaded. A `data` that is
    // not a wallet document leaves the year unloaded and gives the failure.
    std::optional<BackendError> adoptStored(const ClientePtr &cliente, int ano, const Json &data);

    // A change of the year's positions (the sequence number it got).
    qint64 noteChange(const ClientePtr &cliente, int ano);
    bool hasUnsavedChanges(const Cliente &cliente, int ano) const;

    // Writes the year's wallet as it stands now. Refused (NoUser, without a write) while the year is
    // not loaded.
    void save(Backend *backend, const ClientePtr &cliente, int ano, QObject *context, CarteiraWriteQueue::Done done);

    CarteiraWriteQueue &writes() { return m_writes; }

private:
    struct Entry {
        std::weak_ptr<Cliente> cliente;
        const Cliente *key = nullptr;
        int ano = 0;
        bool loaded = false;
        qint64 changeSeq = 0;
        qint64 storedSeq = 0;
    };
    struct Loading {
        ClientePtr cliente;
        int ano = 0;
        std::vector<std::pair<QPointer<QObject>, LoadDone>> waiters;
    };
    Entry *find(const Cliente &cliente, int ano);
    const Entry *find(const Cliente &cliente, int ano) const;
    Entry &entry(const ClientePtr &cliente, int ano);
    void finishLoad(const Cliente *key, int ano, const LoadOutcome &outcome);
    // Puts the stored wallet (none: no readable document) in place, keeping positions only memory
    // holds, and marks the year loaded. True when the year now holds a change that is not stored.
    bool applyStored(const ClientePtr &cliente, int ano, std::optional<CarteiraDocument::Stored> stored);

    std::vector<Entry> m_entries;
    std::vector<std::unique_ptr<Loading>> m_loading;
    CarteiraWriteQueue m_writes;
};

} // namespace folvarin
