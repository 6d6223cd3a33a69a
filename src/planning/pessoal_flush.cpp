/*
 * Writes the staff lists of several clients to the database one year after another and reports a
 * single summary of the failures. The entry point picks the years and starts a FlushRun, whose
 * next() submits one year and is called again from that write's answer until the list is used up.
 * A failed year is recorded and the run goes on. Done gets no text both when nothing failed and
 * when nobody is signed in.
 */
#include "planning/pessoal_flush.h"

#include "planning/pessoal_document.h"
#include "planning/pessoal_load_registry.h"
#include "platform/backend/backend.h"

#include <QDebug>
#include <QObject>
#include <QPointer>

#include <memory>

namespace folvarin {

namespace {

// Walks the years one by one; lives under the registry so the writes outlive the caller's page.
class FlushRun : public QObject
{
public:
    struct Year {
        ClientePtr cliente;
        int ano = 0;
    };

    FlushRun(Backend *backend, PessoalLoadRegistry &registry, std::vector<Year> years, QObject *context,
             PessoalFlush::Done done)
        : QObject(&registry)
        , m_backend(backend)
        , m_registry(registry)
        , m_years(std::move(years))
        , m_context(context)
        , m_hasContext(context != nullptr)
        , m_done(std::move(done))
    {
    }

    void next()
    {
        if (m_index >= m_years.size()) {
            finish();
            return;
        }
        const Year &y = m_years[m_index];
        // The list is read when the year's turn comes, so edits made during earlier writes are
        // included. A missing list becomes an empty array.
        const std::vector<FuncionarioPtr> *lista = y.cliente->pessoalPorAno().value(y.ano);
        const Json data = PessoalDocument::buildData(lista ? *lista : std::vector<FuncionarioPtr>{});
        m_registry.writes().submit(m_backend, y.cliente, y.ano, data, PessoalDocument::EmptyYear::DeleteRow, this,
                                   [this](const PessoalDocument::WriteOutcome &outcome) {
                                       // Must run before the index moves on, because record looks
                                       // up the year by m_index.
                                       record(outcome);
                                       ++m_index;
                                       next();
                                   });
    }

private:
    void record(const PessoalDocument::WriteOutcome &outcome)
    {
        // NoUser is not a failure here and leaves no trace in the summary.
        if (!outcome.failed())
            return;
        const Year &y = m_years[m_index];
        const QString text = PessoalDocument::errorText(outcome.error, m_backend);
        // The summary quotes just the first failure and the count; the later texts go to the debug
        // log.
        if (m_failures == 0)
            m_firstFailure = text;
        ++m_failures;
        qDebug().noquote() << QStringLiteral("flush pessoal failed (cliente=") + y.cliente->id()
                                  + QStringLiteral(", ano=") + QString::number(y.ano) + QStringLiteral("): ") + text;
    }

    void finish()
    {
        std::optional<QString> summary;
        if (m_failures > 0)
            summary = PessoalFlush::summaryText(m_failures, m_firstFailure);
        if (m_done && (!m_hasContext || m_context))
            m_done(summary);
        // Deferred, as finish runs inside this object's own next().
        deleteLater();
    }

    Backend *m_backend;
    PessoalLoadRegistry &m_registry;
    std::vector<Year> m_years;
    std::size_t m_index = 0;
    QPointer<QObject> m_context;
    bool m_hasContext;
    PessoalFlush::Done m_done;
    int m_failures = 0;
    QString m_firstFailure;
};

} // namespace

QString PessoalFlush::summaryText(int failures, const QString &firstFailure)
{
    return QStringLiteral("Falhou a gravação do Pessoal (") + QString::number(failures)
        + QStringLiteral("). Detalhe: ") + firstFailure;
}

void PessoalFlush::_flushPessoalAllToDbCollectErrors(Backend *backend, PessoalLoadRegistry &registry,
                                                     std::vector<ClientePtr> clientes, QObject *context, Done done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    auto answer = [ctx, hasContext, done](std::optional<QString> summary) {
        if (done && (!hasContext || ctx))
            done(std::move(summary));
    };
    const std::optional<Session> session = backend ? backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        answer(std::nullopt);
        return;
    }

    std::vector<FlushRun::Year> years;
    for (const ClientePtr &c : clientes) {
        if (!c)
            continue;
        for (const auto &entry : c->pessoalPorAno()) {
            // Years the registry does not report as held are left out, so their rows are not
            // touched by this run.
            if (registry.heldByPage(*c, entry.first))
                years.push_back({c, entry.first});
        }
    }
    auto *run = new FlushRun(backend, registry, std::move(years), context, std::move(done));
    // With no years chosen this finishes at once, and done is called before the function returns.
    run->next();
}

} // namespace folvarin
