/*
 * Tracks, per client object and year, whether the stored wallet has been merged into memory and
 * how far memory has moved past the stored copy. A load joins one already running or starts a new
 * one; its answer is merged by applyStored() and finishLoad() then calls the waiters. Changes
 * raise a counter, save() hands that counter to the write queue with the data, and the queue's
 * signal brings it back as the stored count. A year therefore has unsaved changes exactly while
 * its two counts differ.
 */
#include "wallet/carteira_load_registry.h"

#include "planning/cliente_ano_row.h"
#include "platform/backend/backend.h"

#include <algorithm>

namespace folvarin {

namespace {

// Positions are matched by id alone; differences in their other values do not matter here.
template<typename P>
bool hasId(const std::vector<P> &list, const QString &id)
{
    return std::any_of(list.begin(), list.end(), [&id](const P &p) { return p.id == id; });
}

} // namespace

CarteiraLoadRegistry::CarteiraLoadRegistry(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("carteiraLoadRegistry"));
    // A write reports the change number it was submitted with. If changes 4 and 5 follow a write
    // of 3, the stored count becomes 3 and the year stays unsaved until 5 is reported.
    connect(&m_writes, &CarteiraWriteQueue::written, this, [this](const Cliente *cliente, int ano, qint64 seq) {
        // The maximum keeps a late report of an older write from moving the stored count back. A
        // year that has no entry any more is ignored.
        if (Entry *e = find(*cliente, ano))
            e->storedSeq = std::max(e->storedSeq, seq);
    });
}

CarteiraLoadRegistry::~CarteiraLoadRegistry() = default;

// Matches by address, not by client id. The pointer is for reading or changing at once: adding or
// pruning entries can move them.
CarteiraLoadRegistry::Entry *CarteiraLoadRegistry::find(const Cliente &cliente, int ano)
{
    for (Entry &e : m_entries) {
        // An expired entry's address may belong to a newer object by now.
        if (e.key == &cliente && e.ano == ano && !e.cliente.expired())
            return &e;
    }
    return nullptr;
}

const CarteiraLoadRegistry::Entry *CarteiraLoadRegistry::find(const Cliente &cliente, int ano) const
{
    return const_cast<CarteiraLoadRegistry *>(this)->find(cliente, ano);
}

// Gives the year's entry, creating an unloaded one with both counts at zero when there is none.
// The reference holds until the next call that adds an entry, because the entries sit in a vector.
CarteiraLoadRegistry::Entry &CarteiraLoadRegistry::entry(const ClientePtr &cliente, int ano)
{
    if (Entry *e = find(*cliente, ano))
        return *e;
    // Expired entries are dropped just before one is added, which keeps the list from growing as
    // client lists are reloaded.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &e) { return e.cliente.expired(); }),
                    m_entries.end());
    Entry e;
    e.cliente = cliente;
    e.key = cliente.get();
    e.ano = ano;
    m_entries.push_back(e);
    return m_entries.back();
}

bool CarteiraLoadRegistry::isLoaded(const Cliente &cliente, int ano) const
{
    const Entry *e = find(cliente, ano);
    return e && e->loaded;
}

void CarteiraLoadRegistry::markLoaded(const ClientePtr &cliente, int ano)
{
    if (cliente)
        entry(cliente, ano).loaded = true;
}

// Loads on their way stay in m_loading and still answer their waiters; their result creates a
// fresh entry.
void CarteiraLoadRegistry::clear()
{
    m_entries.clear();
}

// The first change of a year gets 1; a null client gets 0 and nothing is counted.
qint64 CarteiraLoadRegistry::noteChange(const ClientePtr &cliente, int ano)
{
    if (!cliente)
        return 0;
    return ++entry(cliente, ano).changeSeq;
}

bool CarteiraLoadRegistry::hasUnsavedChanges(const Cliente &cliente, int ano) const
{
    const Entry *e = find(cliente, ano);
    return e && e->changeSeq != e->storedSeq;
}

bool CarteiraLoadRegistry::isLoading(const Cliente &cliente, int ano) const
{
    return std::any_of(m_loading.begin(), m_loading.end(), [&](const std::unique_ptr<Loading> &l) {
        return l->cliente.get() == &cliente && l->ano == ano;
    });
}

// The checks run in this order for a reason: a loaded year answers without a backend, and so can a
// caller that joins a running load. A missing client, a missing backend and a load that could not
// start all answer NoUser.
void CarteiraLoadRegistry::loadYear(Backend *backend, const ClientePtr &cliente, int ano, QObject *context,
                                    LoadDone done)
{
    // A QPointer is null both when no context was given and when the context has died. This flag
    // separates the two: without a context the answer is delivered, with a dead one it is dropped.
    const bool hasContext = context != nullptr;
    QPointer<QObject> ctx(context);
    auto answer = [ctx, hasContext, done](const LoadOutcome &o) {
        if ((!hasContext || ctx) && done)
            done(o);
    };
    LoadOutcome noUser;
    noUser.status = LoadOutcome::Status::NoUser;
    noUser.error.message = QStringLiteral("no signed-in session");
    if (!cliente) {
        answer(noUser);
        return;
    }
    if (isLoaded(*cliente, ano)) {
        answer(LoadOutcome{});
        return;
    }
    for (auto &l : m_loading) {
        if (l->cliente.get() == cliente.get() && l->ano == ano) {
            l->waiters.emplace_back(ctx, [answer](const LoadOutcome &o) { answer(o); });
            return;
        }
    }
    if (!backend) {
        answer(noUser);
        return;
    }
    auto loading = std::make_unique<Loading>();
    loading->cliente = cliente;
    loading->ano = ano;
    // The raw pointer serves as a lookup key. The Loading holds a shared pointer to the client, so
    // the address cannot be reused while the load is listed.
    const Cliente *key = cliente.get();
    const bool started = CarteiraDocument::load(*backend, cliente->id(), ano, this,
                                                [this, key, ano](CarteiraDocument::LoadResult r) {
        LoadOutcome o;
        auto it = std::find_if(m_loading.begin(), m_loading.end(), [&](const std::unique_ptr<Loading> &l) {
            return l->cliente.get() == key && l->ano == ano;
        });
        if (it == m_loading.end())
            return;
        // This copy keeps the client alive after finishLoad() has removed the Loading that owned
        // it.
        const ClientePtr c = (*it)->cliente;
        if (!r.ok()) {
            o.status = LoadOutcome::Status::Failed;
            o.error = *r.error;
            finishLoad(key, ano, o);
            return;
        }
        // Read meanwhile by another reader: memory has moved on since.
        if (!isLoaded(*c, ano))
            o.keptLocal = applyStored(c, ano, std::move(r.stored));
        finishLoad(key, ano, o);
    });
    if (!started) {
        answer(noUser);
        return;
    }
    loading->waiters.emplace_back(ctx, [answer](const LoadOutcome &o) { answer(o); });
    // The load is listed once load() has returned true, and the callback above gives up when it
    // finds no listing. This relies on the answer arriving after this point, not from within
    // load().
    m_loading.push_back(std::move(loading));
}

// Merges by id: where both sides hold a position the stored one wins, and those found only in
// memory are appended. Stored A, B with memory B, C gives A, B, C with the stored B. Without a
// stored document, the record and both counts stay as they are.
bool CarteiraLoadRegistry::applyStored(const ClientePtr &cliente, int ano, std::optional<CarteiraDocument::Stored> stored)
{
    Entry &e = entry(cliente, ano);
    CarteiraDigitalAno &record = cliente->carteiraPorAno()[ano];
    if (stored) {
        bool kept = false;
        for (const CryptoPosicao &p : record.cripto) {
            if (!hasId(stored->cripto, p.id)) {
                stored->cripto.push_back(p);
                kept = true;
            }
        }
        for (const AcaoPosicao &p : record.acoes) {
            if (!hasId(stored->acoes, p.id)) {
                stored->acoes.push_back(p);
                kept = true;
            }
        }
        CarteiraDocument::apply(record, std::move(*stored));
        // With nothing kept, memory now equals the stored wallet, so earlier counted changes are
        // settled. With something kept the counts must differ: 0 and 0 become 1 and 0, and the
        // year shows as unsaved.
        if (!kept)
            e.storedSeq = e.changeSeq;
        else if (e.changeSeq == e.storedSeq)
            ++e.changeSeq;
    }
    e.loaded = true;
    return e.changeSeq != e.storedSeq;
}

// No error is returned both when the data was taken and when there was nothing to do. The check
// comes before the merge, so rejected data changes neither the record nor the loaded mark.
std::optional<BackendError> CarteiraLoadRegistry::adoptStored(const ClientePtr &cliente, int ano, const Json &data)
{
    if (!cliente || isLoaded(*cliente, ano))
        return std::nullopt;
    if (auto wrong = ClienteAnoRow::checkData(data, CarteiraDocument::table(), Json::value_t::object))
        return wrong;
    applyStored(cliente, ano, CarteiraDocument::readData(data, ano));
    return std::nullopt;
}

void CarteiraLoadRegistry::finishLoad(const Cliente *key, int ano, const LoadOutcome &outcome)
{
    auto it = std::find_if(m_loading.begin(), m_loading.end(), [&](const std::unique_ptr<Loading> &l) {
        return l->cliente.get() == key && l->ano == ano;
    });
    if (it == m_loading.end())
        return;
    // The Loading is moved out and unlisted before the callbacks run. A callback may then start
    // another load without disturbing this loop, and isLoading() no longer reports this one.
    std::unique_ptr<Loading> done = std::move(*it);
    m_loading.erase(it);
    for (auto &[context, callback] : done->waiters) {
        if (callback)
            callback(outcome);
    }
}

void CarteiraLoadRegistry::save(Backend *backend, const ClientePtr &cliente, int ano, QObject *context,
                                CarteiraWriteQueue::Done done)
{
    // A refusal calls `done` at once, before this function returns.
    if (!backend || !cliente || !isLoaded(*cliente, ano)) {
        CarteiraDocument::WriteOutcome o;
        o.status = CarteiraDocument::WriteOutcome::Status::NoUser;
        o.error.message = QStringLiteral("the stored wallet was not loaded");
        if (done)
            done(o);
        return;
    }
    const CarteiraDigitalAno *record = cliente->carteiraPorAno().value(ano);
    // The data is built now, so later edits are not part of this write. A year without a record is
    // written as an empty wallet.
    const Json data = CarteiraDocument::buildData(record ? *record : CarteiraDigitalAno());
    const Entry *e = find(*cliente, ano);
    // The change count travels with the data it describes. An edit made while the write runs
    // raises the count above this number, so the year remains unsaved after the write is reported.
    m_writes.submit(backend, cliente, ano, data, e ? e->changeSeq : 0, context, std::move(done));
}

} // namespace folvarin
