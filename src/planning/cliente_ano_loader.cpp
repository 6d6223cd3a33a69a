#include "planning/cliente_ano_loader.h"

#include "model/json_text.h"
#include "planning/cliente_ano_row.h"
#include "planning/pessoal_document.h"
#include "planning/pessoal_figures.h"
#include "planning/pessoal_load_registry.h"
#include "planning/pressupostos_document.h"
#include "planning/pressupostos_load_registry.h"
#include "planning/pressupostos_sync.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <utility>

namespace folvarin {

namespace {

BackendError notSingle(const QString &table)
{
    return {QStringLiteral("more than one %1 row for the client and year").arg(table), 406,
            QStringLiteral("PGRST116")};
}

// The budget year goes through the year's sync, so a page's load on its way is shared and a
// page's unsaved items are kept.
class BudgetDocument : public ClienteAnoLoader::Document
{
public:
    using Summaries = ClienteAnoLoader::Summaries;

    explicit BudgetDocument(PressupostosLoadRegistry *registry) : m_registry(registry) {}

    QString table() const override { return PressupostosDocument::table(); }
    bool isLoaded(const Cliente &cliente, int ano) const override
    {
        return !m_registry || m_registry->isLoaded(cliente, ano);
    }
    void loadOne(Backend &, const QString &, const ClientePtr &cliente, int ano, QObject *context,
                 std::function<void(std::optional<BackendError>)> done) override
    {
        PressupostosSync *sync = m_registry ? m_registry->syncFor(cliente, ano) : nullptr;
        if (!sync) {
            done(std::nullopt);
            return;
        }
        sync->ensureLoaded(context, [done](bool ok, const BackendError &error) {
            done(ok ? std::nullopt : std::optional<BackendError>(error));
        });
    }
    std::optional<BackendError> adopt(const ClientePtr &cliente, int ano, Json data) override
    {
        if (PressupostosSync *sync = m_registry ? m_registry->syncFor(cliente, ano) : nullptr)
            return sync->adoptStored(data);
        return std::nullopt;
    }
    std::shared_ptr<ClienteAnoLoader::YearReader> yearReader() override;

    Summaries *summaries() override
    {
        return m_registry && !m_registry->resumos().file().isEmpty() ? &m_summaries : nullptr;
    }
    bool isSummarized(const Cliente &cliente, int ano) const override
    {
        return isLoaded(cliente, ano) || cliente.pressupostosResumoPorAno().contains(ano);
    }

private:
    class BudgetSummaries : public Summaries
    {
    public:
        explicit BudgetSummaries(BudgetDocument *document) : m_document(document) {}
        void summarize(Backend &backend, const QString &ownerId, int ano, std::vector<ClientePtr> clientes,
                       QObject *context, Done done) override;
        void keep(const QString &ownerId, int ano, const std::vector<ClientePtr> &read, const Stamps &stamps) override;

    private:
        BudgetDocument *const m_document;
    };

    QPointer<PressupostosLoadRegistry> m_registry;
    BudgetSummaries m_summaries{this};
};

void BudgetDocument::BudgetSummaries::summarize(Backend &backend, const QString &ownerId, int ano,
                                                std::vector<ClientePtr> clientes, QObject *context, Done done)
{
    // The rows' stamps (no documents) and the kept summaries, asked for together.
    struct Pending {
        std::vector<ClientePtr> clientes;
        Done done;
        std::optional<Result<Json>> rows;
        std::optional<PressupostosResumoCache::Year> kept;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(clientes), std::move(done), {}, {}});
    QPointer<PressupostosLoadRegistry> registry = m_document->m_registry;
    const auto settle = [pending, registry, ano] {
        if (!pending->rows || !pending->kept)
            return;
        std::vector<ClientePtr> stale;
        Stamps stamps;
        const Result<Json> &rows = *pending->rows;
        const QString table = PressupostosDocument::table();
        if (!rows.ok()) {
            pending->done(rows.error, {}, {});
            return;
        }
        if (!rows.value.is_array()) {
            pending->done(ClienteAnoRow::unreadable(table, QStringLiteral("not a list of rows")), {}, {});
            return;
        }
        if (!registry) {
            pending->done(std::nullopt, std::move(pending->clientes), {});
            return;
        }
        QSet<QString> repeated;
        for (const Json &row : rows.value) {
            const auto id = row.is_object() ? row.find("cliente_id") : row.end();
            const auto at = row.is_object() ? row.find("updated_at") : row.end();
            if (!row.is_object() || id == row.end() || !id->is_string() || at == row.end()) {
                pending->done(ClienteAnoRow::unreadable(table, QStringLiteral("a row without cliente_id and updated_at")),
                              {}, {});
                return;
            }
            const QString clienteId = fromStd(id->get<std::string>());
            if (stamps.contains(clienteId))
                repeated.insert(clienteId);
            stamps.insert(clienteId, at->is_string() ? fromStd(at->get<std::string>()) : QString());
        }
        for (const ClientePtr &c : pending->clientes) {
            if (registry->isLoaded(*c, ano) || c->pressupostosResumoPorAno().contains(ano))
                continue;
            const auto stamp = stamps.constFind(c->id());
            if (stamp == stamps.constEnd()) {
                // No row: the year is read, and holds nothing, as the year's whole select leaves it. An
                // empty summary would be an entry of the client's, which a client with nothing stored has not.
                if (PressupostosSync *sync = registry->syncFor(c, ano))
                    sync->adoptRead({});
                continue;
            }
            auto kept = pending->kept->find(c->id());
            if (!stamp->isEmpty() && !repeated.contains(c->id()) && kept != pending->kept->end()
                && kept->updatedAt == *stamp) {
                c->pressupostosResumoPorAno().insert_or_assign(ano, std::move(kept->resumo));
                continue;
            }
            stale.push_back(c);
        }
        pending->done(std::nullopt, std::move(stale), std::move(stamps));
    };
    TableQuery query(m_document->table());
    query.select(QStringLiteral("cliente_id,updated_at"))
        .eq(QStringLiteral("owner_id"), toStd(ownerId))
        .eq(QStringLiteral("ano"), ano);
    backend.select(query, context, [pending, settle](Result<Json> result) {
        pending->rows = std::move(result);
        settle();
    });
    m_document->m_registry->resumos().readYear(ownerId, ano, context, [pending, settle](PressupostosResumoCache::Year kept) {
        pending->kept = std::move(kept);
        settle();
    });
}

void BudgetDocument::BudgetSummaries::keep(const QString &ownerId, int ano, const std::vector<ClientePtr> &read,
                                           const Stamps &stamps)
{
    PressupostosLoadRegistry *registry = m_document->m_registry;
    if (!registry)
        return;
    std::vector<PressupostosResumoCache::Entry> entries;
    for (const ClientePtr &c : read) {
        const QString stamp = stamps.value(c->id());
        const PressupostosSync *sync = registry->find(*c, ano);
        // Only a year whose memory is the stored row (nothing typed over it) and whose row has a
        // stamp. The stamp was read before the row: a save in between leaves an older stamp,
        // which the next start finds moved.
        if (stamp.isEmpty() || !sync || !sync->isLoaded() || sync->hasUnsavedChanges())
            continue;
        entries.push_back({c->id(), stamp, PressupostosResumo::of(c->pressupostosPorAnoMes().value(ano))});
    }
    registry->resumos().write(ownerId, ano, std::move(entries));
}

// What a reader kept of each document, numbered as kept; each is taken once. The store may keep
// from several threads at once; the window takes once the answer is in.
template<typename Read>
class ReadDocuments
{
public:
    qint64 keep(Read read)
    {
        const std::lock_guard lock(m_mutex);
        m_read.push_back(std::move(read));
        return qint64(m_read.size()) - 1;
    }
    // Null for a number the reader never gave.
    std::optional<Read> take(qint64 number)
    {
        const std::lock_guard lock(m_mutex);
        if (number < 0 || number >= qint64(m_read.size()))
            return std::nullopt;
        return std::exchange(m_read[size_t(number)], Read());
    }

private:
    std::mutex m_mutex;
    std::vector<Read> m_read;
};

BackendError notRead(const QString &table)
{
    return ClienteAnoRow::unreadable(table, QStringLiteral("a document the store did not read"));
}

// The budget years, read into items where the rows are read; the stand-in time of an item without
// its creation time is the time the select was sent.
class BudgetYearReader : public ClienteAnoLoader::YearReader
{
public:
    explicit BudgetYearReader(PressupostosLoadRegistry *registry) : m_registry(registry), m_loadTime(Timestamp::now()) {}

    std::optional<qint64> readText(std::string_view text) override
    {
        std::optional<PressupostosDoAno> year = PressupostosDocument::readDataText(text, m_loadTime);
        if (!year)
            return std::nullopt;
        return m_read.keep({std::nullopt, std::move(year)});
    }
    qint64 readValue(Json value) override { return m_read.keep(PressupostosDocument::readStored(value, m_loadTime)); }
    // Each document is read on its own, from the text and the load time alone.
    bool readsConcurrently() const override { return true; }

    std::optional<BackendError> adoptRead(const ClientePtr &cliente, int ano, qint64 number) override
    {
        std::optional<PressupostosDocument::StoredYear> read = m_read.take(number);
        if (!read)
            return notRead(PressupostosDocument::table());
        if (PressupostosSync *sync = m_registry ? m_registry->syncFor(cliente, ano) : nullptr)
            return sync->adoptRead(std::move(*read));
        return std::nullopt;
    }

private:
    QPointer<PressupostosLoadRegistry> m_registry; // on the window's thread only
    const Timestamp m_loadTime;
    ReadDocuments<PressupostosDocument::StoredYear> m_read;
};

std::shared_ptr<ClienteAnoLoader::YearReader> BudgetDocument::yearReader()
{
    return std::make_shared<BudgetYearReader>(m_registry);
}

// The staff year, marked read in the staff registry: the staff page finds it loaded, and the
// logout flush leaves it alone until a staff page holds it.
class StaffDocument : public ClienteAnoLoader::Document
{
public:
    explicit StaffDocument(PessoalLoadRegistry *registry) : m_registry(registry) {}

    QString table() const override { return PessoalDocument::table(); }
    bool isLoaded(const Cliente &cliente, int ano) const override
    {
        return !m_registry || m_registry->isLoaded(cliente, ano);
    }
    std::optional<BackendError> adopt(const ClientePtr &cliente, int ano, Json data) override
    {
        if (!m_registry || m_registry->isLoaded(*cliente, ano))
            return std::nullopt;
        return adoptRead(cliente, ano, PessoalDocument::readData(data));
    }
    std::shared_ptr<ClienteAnoLoader::YearReader> yearReader() override;

    // The year's staff as read from its `data`.
    std::optional<BackendError> adoptRead(const ClientePtr &cliente, int ano, PessoalDocument::LoadResult result)
    {
        if (!m_registry || m_registry->isLoaded(*cliente, ano))
            return std::nullopt;
        if (!result.ok())
            return result.error;
        if (result.hasList) {
            // Employees added while the year was out of reach were never stored: they stay, after
            // the stored ones, as the staff page keeps them.
            std::vector<FuncionarioPtr> merged = std::move(result.lista);
            if (const auto *held = cliente->pessoalPorAno().value(ano)) {
                for (const FuncionarioPtr &f : *held) {
                    if (f && !PessoalFigures::idInUse(merged, f->id))
                        merged.push_back(f);
                }
            }
            cliente->pessoalPorAno().insert_or_assign(ano, std::move(merged));
        }
        m_registry->markRead(cliente, ano);
        return std::nullopt;
    }
    bool readsEveryYear() const override { return true; }

private:
    QPointer<PessoalLoadRegistry> m_registry;
};

// The staff years, read into employees where the rows are read.
class StaffYearReader : public ClienteAnoLoader::YearReader
{
public:
    // The loader keeps `document` while the year's answer is put into the clients.
    explicit StaffYearReader(StaffDocument *document) : m_document(document) {}

    std::optional<qint64> readText(std::string_view text) override
    {
        std::optional<PessoalDocument::LoadResult> staff = PessoalDocument::readDataText(text);
        if (!staff)
            return std::nullopt;
        return m_read.keep(std::move(*staff));
    }
    qint64 readValue(Json value) override { return m_read.keep(PessoalDocument::readData(value)); }
    // Each document is read on its own, from the text and the load time alone.
    bool readsConcurrently() const override { return true; }

    std::optional<BackendError> adoptRead(const ClientePtr &cliente, int ano, qint64 number) override
    {
        std::optional<PessoalDocument::LoadResult> read = m_read.take(number);
        if (!read)
            return notRead(PessoalDocument::table());
        return m_document->adoptRead(cliente, ano, std::move(*read));
    }

private:
    StaffDocument *const m_document;
    ReadDocuments<PessoalDocument::LoadResult> m_read;
};

std::shared_ptr<ClienteAnoLoader::YearReader> StaffDocument::yearReader()
{
    return std::make_shared<StaffYearReader>(this);
}

// Rows that moved since their summary was kept, up to which each is read on its own.
constexpr std::size_t kOneByOneLimit = 16;

QString oneKey(const QString &table, const Cliente *cliente, int ano)
{
    return table + QLatin1Char('|') + QString::number(quintptr(cliente)) + QLatin1Char('|') + QString::number(ano);
}

} // namespace

// One caller's request: done once every document it waits for has answered.
struct ClienteAnoLoader::Run {
    QPointer<QObject> context;
    bool hasContext = false;
    Done done;
    int pending = 0;
    bool ok = true;
    QString firstError;

    static std::shared_ptr<Run> start(QObject *context, Done done)
    {
        auto run = std::make_shared<Run>();
        run->context = context;
        run->hasContext = context != nullptr;
        run->done = std::move(done);
        return run;
    }

    void part(const std::optional<QString> &error)
    {
        if (error) {
            if (ok)
                firstError = *error;
            ok = false;
        }
        if (--pending == 0)
            finish();
    }
    void finish()
    {
        Done d = std::move(done);
        done = {};
        if (d && (!hasContext || context))
            d(ok, firstError);
    }
};

struct ClienteAnoLoader::SummaryLoad {
    QSet<const Cliente *> clientes;
    std::vector<std::shared_ptr<Run>> runs;
};

struct ClienteAnoLoader::YearLoad {
    std::shared_ptr<Document> document;
    // The document's reader, when it has one; the answer's documents went through it when
    // documentsRead (the rows then hold its numbers).
    std::shared_ptr<YearReader> reader;
    bool documentsRead = false;
    std::vector<ClientePtr> clientes;
    QSet<const Cliente *> seen;
    std::vector<std::shared_ptr<Run>> runs;
    // The answer, put into the clients a slice at a time; those asking meanwhile wait for it.
    Json rows;
    bool adoptRows = false;
    // Each stored document of the answer by client id and year.
    QHash<QPair<QString, int>, Json *> byCliente;
    QSet<QPair<QString, int>> repeated;
    std::size_t next = 0;
    std::optional<QString> failure;
    // Read ahead: the year of the load that took it (its key from then on), and the answer that came
    // before any load did.
    std::optional<int> takenFor;
    std::optional<Result<Json>> early;

    // One client's stored `data` of the answer (null: none) into the client.
    std::optional<BackendError> adopt(const ClientePtr &cliente, int ano, Json *data)
    {
        if (documentsRead && data && data->is_number_integer())
            return reader->adoptRead(cliente, ano, data->get<qint64>());
        return document->adopt(cliente, ano, data ? std::move(*data) : Json());
    }
};

void ClienteAnoLoader::Document::loadOne(Backend &backend, const QString &ownerId, const ClientePtr &cliente,
                                         int ano, QObject *context,
                                         std::function<void(std::optional<BackendError>)> done)
{
    TableQuery query(table());
    query.select(QStringLiteral("data"))
        .eq(QStringLiteral("owner_id"), toStd(ownerId))
        .eq(QStringLiteral("cliente_id"), toStd(cliente->id()))
        .eq(QStringLiteral("ano"), ano)
        .atMostOne();
    backend.select(query, context, [this, cliente, ano, done](Result<Json> result) {
        if (!result.ok()) {
            done(result.error);
            return;
        }
        const ClienteAnoRow::Stored stored = ClienteAnoRow::readOne(result.value, table());
        if (!stored.ok()) {
            done(stored.error);
            return;
        }
        // The answer is ours: its document moves into the client.
        Json data = stored.data ? std::move(const_cast<Json &>(*stored.data)) : Json();
        done(adopt(cliente, ano, std::move(data)));
    });
}

ClienteAnoLoader::ClienteAnoLoader(Backend *backend, PressupostosLoadRegistry *pressupostos,
                                   PessoalLoadRegistry *pessoal, QObject *parent)
    : ClienteAnoLoader(backend, pressupostos, pessoal, Options(), parent)
{
}

ClienteAnoLoader::ClienteAnoLoader(Backend *backend, PressupostosLoadRegistry *pressupostos,
                                   PessoalLoadRegistry *pessoal, Options options, QObject *parent)
    : QObject(parent), m_backend(backend), m_options(options)
{
    setObjectName(QStringLiteral("clienteAnoLoader"));
    if (pressupostos)
        m_documents.push_back(std::make_shared<BudgetDocument>(pressupostos));
    if (pessoal)
        m_documents.push_back(std::make_shared<StaffDocument>(pessoal));
}

ClienteAnoLoader::~ClienteAnoLoader() = default;

void ClienteAnoLoader::addDocument(std::shared_ptr<Document> document)
{
    if (!document)
        return;
    for (auto &d : m_documents) {
        if (d->table() == document->table()) {
            d = std::move(document);
            return;
        }
    }
    m_documents.push_back(std::move(document));
}

QStringList ClienteAnoLoader::tables() const
{
    QStringList out;
    for (const auto &d : m_documents)
        out << d->table();
    return out;
}

std::vector<std::shared_ptr<ClienteAnoLoader::Document>> ClienteAnoLoader::documentsFor(const QStringList &tables) const
{
    std::vector<std::shared_ptr<Document>> out;
    for (const auto &d : m_documents) {
        if (tables.isEmpty() || tables.contains(d->table()))
            out.push_back(d);
    }
    return out;
}

std::vector<int> ClienteAnoLoader::anosDoPessoal(const Cliente &cliente, int ano)
{
    std::vector<int> out = cliente.anos();
    out.push_back(ano);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> ClienteAnoLoader::yearsRead(const Document &doc, const Cliente &cliente, int ano)
{
    return doc.readsEveryYear() ? anosDoPessoal(cliente, ano) : std::vector<int>{ano};
}

bool ClienteAnoLoader::yearReadIn(const Document &doc, const Cliente &cliente, int ano) const
{
    if (!doc.readsEveryYear())
        return doc.isSummarized(cliente, ano);
    if (!doc.isLoaded(cliente, ano))
        return false;
    for (int y : cliente.anos()) {
        if (!doc.isLoaded(cliente, y))
            return false;
    }
    return true;
}

bool ClienteAnoLoader::isLoaded(const Cliente &cliente, int ano, const QStringList &tables) const
{
    for (const auto &d : documentsFor(tables)) {
        if (!d->isLoaded(cliente, ano))
            return false;
    }
    return true;
}

bool ClienteAnoLoader::isPessoalLoaded(const Cliente &cliente, int ano) const
{
    for (const auto &d : documentsFor({PessoalDocument::table()})) {
        for (int y : anosDoPessoal(cliente, ano)) {
            if (!d->isLoaded(cliente, y))
                return false;
        }
    }
    return true;
}

bool ClienteAnoLoader::isYearLoaded(const std::vector<ClientePtr> &clientes, int ano, const QStringList &tables) const
{
    const auto docs = documentsFor(tables);
    for (const ClientePtr &c : clientes) {
        if (!c)
            continue;
        for (const auto &d : docs) {
            if (!yearReadIn(*d, *c, ano))
                return false;
        }
    }
    return true;
}

QString ClienteAnoLoader::errorText(const BackendError &error) const
{
    return PessoalDocument::errorText(error, m_backend);
}

void ClienteAnoLoader::ensureLoaded(const ClientePtr &cliente, int ano, QObject *context, Done done)
{
    ensureLoaded(cliente, ano, {}, context, std::move(done));
}

void ClienteAnoLoader::ensureLoaded(const ClientePtr &cliente, int ano, const QStringList &tables,
                                    QObject *context, Done done)
{
    auto run = Run::start(context, std::move(done));

    std::vector<std::pair<std::shared_ptr<Document>, int>> parts;
    if (cliente) {
        for (const auto &d : documentsFor(tables))
            parts.emplace_back(d, ano);
    }
    startOneLoads(run, cliente, parts);
}

void ClienteAnoLoader::ensurePessoalLoaded(const ClientePtr &cliente, int ano, QObject *context, Done done)
{
    auto run = Run::start(context, std::move(done));
    std::vector<std::pair<std::shared_ptr<Document>, int>> parts;
    if (cliente) {
        for (const auto &d : documentsFor({PessoalDocument::table()})) {
            for (int y : anosDoPessoal(*cliente, ano))
                parts.emplace_back(d, y);
        }
    }
    startOneLoads(run, cliente, parts);
}

void ClienteAnoLoader::startOneLoads(const std::shared_ptr<Run> &run, const ClientePtr &cliente,
                                     const std::vector<std::pair<std::shared_ptr<Document>, int>> &parts)
{
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    std::vector<std::pair<std::shared_ptr<Document>, int>> need;
    if (cliente && session && !session->userId.isEmpty()) {
        for (const auto &part : parts) {
            if (!part.first->isLoaded(*cliente, part.second))
                need.push_back(part);
        }
    }
    if (need.empty()) {
        run->finish();
        return;
    }
    run->pending = int(need.size()) + 1; // held until every load has started
    for (const auto &[doc, ano] : need) {
        const QString key = oneKey(doc->table(), cliente.get(), ano);
        auto it = m_oneLoads.find(key);
        if (it != m_oneLoads.end()) {
            it.value().push_back(run);
            continue;
        }
        m_oneLoads.insert(key, {run});
        ++m_selects;
        doc->loadOne(*m_backend, session->userId, cliente, ano, this,
                     [this, key](std::optional<BackendError> error) {
                         const std::vector<std::shared_ptr<Run>> runs = m_oneLoads.take(key);
                         const std::optional<QString> text =
                             error ? std::optional<QString>(errorText(*error)) : std::nullopt;
                         for (const auto &r : runs)
                             r->part(text);
                     });
    }
    run->part(std::nullopt);
}

void ClienteAnoLoader::ensureYearLoaded(const std::vector<ClientePtr> &clientes, int ano, QObject *context, Done done)
{
    ensureYearLoaded(clientes, ano, {}, context, std::move(done));
}

void ClienteAnoLoader::ensureYearLoaded(const std::vector<ClientePtr> &clientes, int ano, const QStringList &tables,
                                        QObject *context, Done done)
{
    auto run = Run::start(context, std::move(done));
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        run->finish();
        return;
    }
    run->pending = 1; // held until every select has started
    for (const auto &doc : documentsFor(tables)) {
        std::vector<ClientePtr> need;
        for (const ClientePtr &c : clientes) {
            if (c && !yearReadIn(*doc, *c, ano))
                need.push_back(c);
        }
        if (need.empty())
            continue;
        ++run->pending;
        if (doc->summaries())
            startSummaryLoad(doc, ano, std::move(need), run);
        else
            startYearLoad(doc, ano, std::move(need), run);
    }
    run->part(std::nullopt);
}

void ClienteAnoLoader::startSummaryLoad(const std::shared_ptr<Document> &doc, int ano, std::vector<ClientePtr> clientes,
                                        std::shared_ptr<Run> run)
{
    const QPair<QString, int> key(doc->table(), ano);
    if (const auto it = m_summaryLoads.constFind(key); it != m_summaryLoads.constEnd()) {
        // The same year's summaries on their way for these clients (Home's, as the Dashboard opens):
        // their answer covers this load too.
        SummaryLoad &load = **it;
        if (std::all_of(clientes.begin(), clientes.end(),
                        [&load](const ClientePtr &c) { return load.clientes.contains(c.get()); })) {
            load.runs.push_back(std::move(run));
            return;
        }
    }
    auto load = std::make_shared<SummaryLoad>();
    for (const ClientePtr &c : clientes)
        load->clientes.insert(c.get());
    load->runs.push_back(std::move(run));
    m_summaryLoads.insert(key, load);
    const auto finish = [this, key, load](const std::optional<QString> &error) {
        if (m_summaryLoads.value(key) == load)
            m_summaryLoads.remove(key);
        for (const auto &r : load->runs)
            r->part(error);
    };

    const QString owner = m_backend->currentSession()->userId;
    ++m_selects;
    doc->summaries()->summarize(
        *m_backend, owner, ano, std::move(clientes), this,
        [this, doc, ano, owner, finish](std::optional<BackendError> error, std::vector<ClientePtr> stale,
                                        Summaries::Stamps stamps) {
            if (error) {
                finish(errorText(*error));
                return;
            }
            if (stale.empty()) {
                finish(std::nullopt);
                return;
            }
            // A few moved rows are read one by one; many (a first start) in the year's one select.
            auto whole = Run::start(this, [doc, ano, owner, finish, stale, stamps](bool ok, const QString &error) {
                if (Summaries *s = doc->summaries())
                    s->keep(owner, ano, stale, stamps);
                finish(ok ? std::nullopt : std::optional<QString>(error));
            });
            if (stale.size() > kOneByOneLimit) {
                whole->pending = 1;
                startYearLoad(doc, ano, stale, whole);
                return;
            }
            whole->pending = int(stale.size());
            for (const ClientePtr &c : stale) {
                auto one = Run::start(this, [whole](bool ok, const QString &error) {
                    whole->part(ok ? std::nullopt : std::optional<QString>(error));
                });
                startOneLoads(one, c, {{doc, ano}});
            }
        });
}

void ClienteAnoLoader::startYearLoad(const std::shared_ptr<Document> &doc, int ano, std::vector<ClientePtr> clientes,
                                     std::shared_ptr<Run> run)
{
    const QPair<QString, int> key(doc->table(), ano);
    auto it = m_yearLoads.find(key);
    if (it != m_yearLoads.end()) {
        // The same select is on its way: its answer covers these clients too.
        YearLoad &load = *it.value();
        for (ClientePtr &c : clientes) {
            if (!load.seen.contains(c.get())) {
                load.seen.insert(c.get());
                load.clientes.push_back(std::move(c));
            }
        }
        load.runs.push_back(std::move(run));
        return;
    }
    std::shared_ptr<YearLoad> load;
    if (doc->readsEveryYear()) {
        // What readAhead sent serves the first such load, on its way or answered (its answer is taken on
        // a turn of its own, as the backend's would come).
        const auto ahead = m_readAhead.find(doc->table());
        if (ahead != m_readAhead.end() && ahead.value()->document == doc) {
            load = ahead.value();
            m_readAhead.erase(ahead);
            load->takenFor = ano;
            if (load->early) {
                QMetaObject::invokeMethod(this, [this, table = doc->table(), ano, load] {
                    if (m_yearLoads.value({table, ano}) != load || !load->early)
                        return;
                    Result<Json> result = std::move(*load->early);
                    load->early.reset();
                    yearAnswered(table, ano, std::move(result));
                }, Qt::QueuedConnection);
            }
        }
    }
    const bool sent = load != nullptr;
    if (!load) {
        load = std::make_shared<YearLoad>();
        load->document = doc;
    }
    for (ClientePtr &c : clientes) {
        if (!load->seen.contains(c.get())) {
            load->seen.insert(c.get());
            load->clientes.push_back(std::move(c));
        }
    }
    load->runs.push_back(std::move(run));
    m_yearLoads.insert(key, load);
    if (sent)
        return;

    const QString table = doc->table();
    sendYearSelect(load, ano, [this, table, ano](Result<Json> result) { yearAnswered(table, ano, std::move(result)); });
}

void ClienteAnoLoader::sendYearSelect(const std::shared_ptr<YearLoad> &load, int ano,
                                      std::function<void(Result<Json>)> answered)
{
    const Document &doc = *load->document;
    const auto session = m_backend->currentSession();
    TableQuery query(doc.table());
    if (doc.readsEveryYear()) {
        // Every stored year in the one select: the year's figures count them all.
        query.select(QStringLiteral("cliente_id,ano,data")).eq(QStringLiteral("owner_id"), toStd(session->userId));
    } else {
        query.select(QStringLiteral("cliente_id,data"))
            .eq(QStringLiteral("owner_id"), toStd(session->userId))
            .eq(QStringLiteral("ano"), ano);
    }
    load->reader = load->document->yearReader();
    if (load->reader)
        query.readingDocuments(QStringLiteral("data"), load->reader);
    ++m_selects;
    m_backend->select(query, this, std::move(answered));
}

void ClienteAnoLoader::dropReadAhead()
{
    m_readAhead.clear();
}

void ClienteAnoLoader::readAhead()
{
    dropReadAhead();
    const auto session = m_backend ? m_backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty())
        return;
    for (const auto &doc : m_documents) {
        if (!doc->readsEveryYear())
            continue;
        auto load = std::make_shared<YearLoad>();
        load->document = doc;
        const QString table = doc->table();
        m_readAhead.insert(table, load);
        // The year does not narrow a select of every year.
        sendYearSelect(load, 0, [this, table, weak = std::weak_ptr<YearLoad>(load)](Result<Json> result) {
            const std::shared_ptr<YearLoad> load = weak.lock();
            if (!load)
                return; // dropped before anyone took it
            if (load->takenFor) {
                yearAnswered(table, *load->takenFor, std::move(result));
                return;
            }
            load->early = std::move(result);
            QTimer::singleShot(m_options.readAheadKeepMs, this, [this, table, weak] {
                if (const auto held = weak.lock(); held && m_readAhead.value(table) == held)
                    m_readAhead.remove(table);
            });
        });
    }
}

void ClienteAnoLoader::yearAnswered(const QString &table, int ano, Result<Json> result)
{
    const QPair<QString, int> key(table, ano);
    const std::shared_ptr<YearLoad> load = m_yearLoads.value(key);
    if (!load)
        return;
    if (!result.ok()) {
        load->failure = errorText(*result.error);
    } else if (!result.value.is_array()) {
        load->failure = QStringLiteral("unexpected answer from %1").arg(table);
    } else {
        // Rows of clients no longer in the list (deleted ones keep theirs) are left aside, but a row that
        // is not one of ours makes the whole answer unreadable: skipped, its client's year would pass for
        // read and empty. Each client's document is then moved out of the answer into its client.
        load->rows = std::move(result.value);
        load->documentsRead = result.documentsRead && load->reader;
        const bool everyYear = load->document->readsEveryYear();
        for (Json &row : load->rows) {
            auto id = row.is_object() ? row.find("cliente_id") : row.end();
            auto data = row.is_object() ? row.find("data") : row.end();
            if (!row.is_object() || id == row.end() || !id->is_string() || data == row.end()) {
                load->failure = errorText(ClienteAnoRow::unreadable(table, QStringLiteral("a row without cliente_id and data")));
                break;
            }
            int rowAno = ano;
            if (everyYear) {
                auto y = row.find("ano");
                if (y == row.end() || !y->is_number_integer()) {
                    load->failure = errorText(ClienteAnoRow::unreadable(table, QStringLiteral("a row without its year")));
                    break;
                }
                rowAno = y->get<int>();
            }
            const QPair<QString, int> where(QString::fromStdString(id->get<std::string>()), rowAno);
            if (load->byCliente.contains(where))
                load->repeated.insert(where);
            load->byCliente.insert(where, &*data);
        }
        if (load->failure) {
            load->byCliente.clear();
            load->repeated.clear();
        } else {
            load->adoptRows = true;
        }
    }
    adoptSlice(key, load);
}

void ClienteAnoLoader::adoptSlice(const QPair<QString, int> &key, const std::shared_ptr<YearLoad> &load)
{
    // A year of a thousand clients takes longer than a frame to read into them: the rest goes on
    // the next turn of the event loop, so the window keeps drawing.
    QElapsedTimer slice;
    slice.start();
    const QString &table = key.first;
    const int ano = key.second;
    int inSlice = 0;
    while (load->adoptRows && load->next < load->clientes.size()) {
        const bool sliceFull = m_options.clientsPerSlice > 0 && inSlice >= m_options.clientsPerSlice;
        if (inSlice > 0 && (sliceFull || slice.nsecsElapsed() >= m_options.sliceNs)) {
            QTimer::singleShot(0, this, [this, key, load] { adoptSlice(key, load); });
            return;
        }
        ++inSlice;
        const ClientePtr c = load->clientes[load->next++];
        for (int y : yearsRead(*load->document, *c, ano)) {
            if (load->document->isLoaded(*c, y))
                continue; // read meanwhile (a page's own load): memory has moved on
            const QPair<QString, int> where(c->id(), y);
            std::optional<BackendError> error;
            if (load->repeated.contains(where)) {
                error = notSingle(table);
            } else {
                error = load->adopt(c, y, load->byCliente.value(where, nullptr));
            }
            if (error && !load->failure)
                load->failure = errorText(*error);
        }
    }
    if (m_yearLoads.value(key) == load)
        m_yearLoads.remove(key);
    load->rows = Json();
    load->reader.reset();
    for (const auto &r : load->runs)
        r->part(load->failure);
}

} // namespace folvarin
