#pragma once

#include "model/cliente.h"
#include "model/json.h"
#include "platform/backend/backend.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace folvarin {

class PessoalLoadRegistry;
class PressupostosLoadRegistry;

// Puts a client-year's stored per-year documents (budget, staff, and any other registered) into the
// client objects before a page reads them. It goes through the same registries as the input pages:
// a year already read this session is not read again, a load on its way is shared, and what a page
// holds in memory is never replaced. It writes nothing.
//
// Two calls: ensureLoaded for one client-year (the overview, the statements, the analysis pages),
// ensureYearLoaded for one year of every client (Home and the Dashboard), which sends one select per
// document table filtered by owner and year. The shell owns one for the session (Services::loader).
class ClienteAnoLoader : public QObject
{
    Q_OBJECT
public:
    // `ok` false: at least one document could not be read; `error` is the first failure's text
    // (tokens masked), ready to show. The years that were read stay read.
    using Done = std::function<void(bool ok, const QString &error)>;

    // One year's documents of every client as the backend read them where the rows are read (see
    // DocumentReader): made for one year's select, filled there, then put into the clients here.
    class YearReader : public DocumentReader
    {
    public:
        // Puts the document the reader numbered `number` into the client, as Document::adopt does
        // with the same document as JSON.
        virtual std::optional<BackendError> adoptRead(const ClientePtr &cliente, int ano, qint64 number) = 0;
    };

    // Summaries kept of a document's stored years, each with its row's `updated_at`.
    class Summaries
    {
    public:
        virtual ~Summaries() = default;
        // The rows' stamps of one year by client id.
        using Stamps = QHash<QString, QString>;
        using Done = std::function<void(std::optional<BackendError> error, std::vector<ClientePtr> stale, Stamps stamps)>;
        // Puts into the clients the summaries of `ano` whose rows have not moved since they were
        // kept (a year with no row is read, and holds no entry); `done` gets the clients whose year must be
        // read whole and the stamps their rows had, or the failure of the rows' select (an answer
        // that is not the rows asked for fails as the year's whole select would). Runs `done` while
        // `context` lives.
        virtual void summarize(Backend &backend, const QString &ownerId, int ano, std::vector<ClientePtr> clientes,
                               QObject *context, Done done) = 0;
        // After `read` had their years read whole: keeps their summaries with those stamps.
        virtual void keep(const QString &ownerId, int ano, const std::vector<ClientePtr> &read, const Stamps &stamps) = 0;
    };

    // One stored per-year document: a table with one row per owner, client and year whose `data`
    // column holds the year. Implement it to have a page's loads cover another document.
    class Document
    {
    public:
        virtual ~Document() = default;
        // The table, also the name by which callers ask for this document alone.
        virtual QString table() const = 0;
        // The year's document is in memory (read this session, or held by a page).
        virtual bool isLoaded(const Cliente &cliente, int ano) const = 0;
        // Reads one client-year. The default selects `data` of the year's row for `ownerId` and hands
        // it to adopt(); `done` gets the failure, or nothing.
        virtual void loadOne(Backend &backend, const QString &ownerId, const ClientePtr &cliente, int ano,
                             QObject *context, std::function<void(std::optional<BackendError>)> done);
        // Puts one stored `data` (null when the year has no row) into the client, unless the year was
        // loaded meanwhile, and marks the year read. An error leaves the year unread. The document is
        // handed over (moved out of the answer), so it may be kept without a copy.
        virtual std::optional<BackendError> adopt(const ClientePtr &cliente, int ano, Json data) = 0;
        // A year's figures read every year of this document that the client has (anosDoPessoal): the
        // load of one year of every client then selects all stored years in its one select, and puts
        // each of those years not yet in memory into each client.
        virtual bool readsEveryYear() const { return false; }
        // A reader of one year's select of every client, so its documents are read where the rows
        // are and never built as JSON; null (the default): they come as JSON, to adopt().
        virtual std::shared_ptr<YearReader> yearReader() { return nullptr; }

        // A document whose years a year's load may take as the summaries kept of them (the
        // cross-client figures read no more): null (the default) reads them whole.
        virtual Summaries *summaries() { return nullptr; }
        // The year is in memory for the cross-client figures: whole, or as its summary.
        virtual bool isSummarized(const Cliente &cliente, int ano) const { return isLoaded(cliente, ano); }
    };

    // How a year's answer is put into its clients: a slice at a time, each on its own turn of the
    // window's event loop, so the window keeps drawing while a thousand clients go in.
    struct Options {
        // A slice ends once it has run this long (after its first client).
        qint64 sliceNs = 8'000'000;
        // And after this many clients; 0: the time alone ends it.
        int clientsPerSlice = 0;
        // How long an answer read ahead waits for a year's load to take it.
        int readAheadKeepMs = 10'000;
    };

    // The budget and the staff, on the session's registries (either may be null to leave it out).
    ClienteAnoLoader(Backend *backend, PressupostosLoadRegistry *pressupostos, PessoalLoadRegistry *pessoal,
                     QObject *parent = nullptr);
    ClienteAnoLoader(Backend *backend, PressupostosLoadRegistry *pressupostos, PessoalLoadRegistry *pessoal,
                     Options options, QObject *parent = nullptr);
    ~ClienteAnoLoader() override;

    // Adds a document (the wallet's, for one); a table already known is replaced.
    void addDocument(std::shared_ptr<Document> document);
    QStringList tables() const;

    // The years whose staff counts in the payroll of `ano`, ascending: every year of the client (an
    // employee counts in later years, and in an earlier year's months after the hire month) and `ano`.
    static std::vector<int> anosDoPessoal(const Cliente &cliente, int ano);

    // `tables` empty: every document.
    bool isLoaded(const Cliente &cliente, int ano, const QStringList &tables = {}) const;
    // The staff of every year in anosDoPessoal(cliente, ano) is in memory: the payroll of `ano` is whole.
    bool isPessoalLoaded(const Cliente &cliente, int ano) const;
    bool isYearLoaded(const std::vector<ClientePtr> &clientes, int ano, const QStringList &tables = {}) const;

    // `done` runs once, while `context` lives; at once when everything asked for is already in memory
    // (or nobody is signed in, which leaves nothing to read).
    void ensureLoaded(const ClientePtr &cliente, int ano, QObject *context, Done done);
    void ensureLoaded(const ClientePtr &cliente, int ano, const QStringList &tables, QObject *context, Done done);
    // Reads (never writes) the staff of the years of anosDoPessoal(cliente, ano) not in memory yet,
    // one client-year load each.
    void ensurePessoalLoaded(const ClientePtr &cliente, int ano, QObject *context, Done done);
    void ensureYearLoaded(const std::vector<ClientePtr> &clientes, int ano, QObject *context, Done done);
    void ensureYearLoaded(const std::vector<ClientePtr> &clientes, int ano, const QStringList &tables,
                          QObject *context, Done done);

    // Sends at once the one select of each document whose year's load reads every stored year (the
    // staff): it depends on neither the year nor the clients, so it goes to the store right behind the
    // client list, and the year's longest select no longer waits for the list to reach the pages. The
    // next year's load of that document takes its answer, or joins it on its way. What the last call
    // read and nobody took is dropped when it is called again, by dropReadAhead, and once it has waited
    // Options::readAheadKeepMs: a later page reads the rows as they are then.
    void readAhead();
    void dropReadAhead();

    // Selects sent so far (one-year loads count one per document table); for tests and the benchmark.
    int selectsSent() const { return m_selects; }

private:
    struct Run;
    struct YearLoad;
    struct SummaryLoad;

    std::vector<std::shared_ptr<Document>> documentsFor(const QStringList &tables) const;
    // The years of `cliente` that one year's load of `doc` puts into memory.
    static std::vector<int> yearsRead(const Document &doc, const Cliente &cliente, int ano);
    bool yearReadIn(const Document &doc, const Cliente &cliente, int ano) const;
    // Starts `run`'s client-year loads of `parts` (document and year), sharing those on their way.
    void startOneLoads(const std::shared_ptr<Run> &run, const ClientePtr &cliente,
                       const std::vector<std::pair<std::shared_ptr<Document>, int>> &parts);
    void startYearLoad(const std::shared_ptr<Document> &doc, int ano, std::vector<ClientePtr> clientes,
                       std::shared_ptr<Run> run);
    // Sends `load`'s select of `doc`'s year `ano` (every year, for a document that reads them all).
    void sendYearSelect(const std::shared_ptr<YearLoad> &load, int ano, std::function<void(Result<Json>)> answered);
    // The year as its kept summaries, the years whose rows moved read whole.
    void startSummaryLoad(const std::shared_ptr<Document> &doc, int ano, std::vector<ClientePtr> clientes,
                          std::shared_ptr<Run> run);
    void yearAnswered(const QString &table, int ano, Result<Json> result);
    void adoptSlice(const QPair<QString, int> &key, const std::shared_ptr<YearLoad> &load);
    QString errorText(const BackendError &error) const;

    Backend *m_backend;
    const Options m_options;
    std::vector<std::shared_ptr<Document>> m_documents;
    // One year's select of one table on its way, with everyone waiting for it.
    QHash<QPair<QString, int>, std::shared_ptr<YearLoad>> m_yearLoads;
    // One year's summaries on their way, with everyone waiting for them.
    QHash<QPair<QString, int>, std::shared_ptr<SummaryLoad>> m_summaryLoads;
    // What readAhead sent and no year's load has taken yet, by table.
    QHash<QString, std::shared_ptr<YearLoad>> m_readAhead;
    // One client-year's load of one table on its way, with everyone waiting for it.
    QHash<QString, std::vector<std::shared_ptr<Run>>> m_oneLoads;
    int m_selects = 0;
};

} // namespace folvarin
