#include "planning/pressupostos_write_queue.h"

#include "planning/pressupostos_document.h"
#include "planning/pressupostos_resumo_cache.h"

#include <memory>
#include <optional>

namespace folvarin {

namespace {

struct Kept {
    QString owner;
    PressupostosResumoCache::Entry entry;
};

// The summary of a row about to be stored, read back from its data as a load reads it, with the
// row's time; null for a row without them.
std::optional<Kept> keptOf(const Json &row)
{
    const auto text = [&row](const char *key) -> std::optional<QString> {
        const auto it = row.find(key);
        if (it == row.end() || !it->is_string())
            return std::nullopt;
        return fromStd(it->get<std::string>());
    };
    const auto owner = text("owner_id");
    const auto cliente = text("cliente_id");
    const auto at = text("updated_at");
    const auto data = row.find("data");
    if (!owner || !cliente || !at || data == row.end() || !data->is_array())
        return std::nullopt;
    const PressupostosDoAno year = PressupostosDocument::readData(*data, Timestamp::now());
    return Kept{*owner, {*cliente, *at, PressupostosResumo::of(&year)}};
}

} // namespace

PressupostosWriteQueue::PressupostosWriteQueue(QObject *parent) : QObject(parent)
{
    m_lanes.start = [this](const auto &lane, const Job &job) {
        const Cliente *key = lane.cliente.get();
        const int ano = lane.ano;
        // The summary of exactly the row that goes, kept once it is stored with its time.
        auto kept = std::make_shared<std::optional<Kept>>();
        if (m_resumos)
            *kept = keptOf(job.row);
        job.backend->upsert(PressupostosDocument::table(), job.row, PressupostosDocument::onConflict(), this,
                            [this, key, ano, kept](Result<Json> result) {
                                if (result.ok() && m_resumos && kept->has_value())
                                    m_resumos->write((*kept)->owner, ano, {std::move((*kept)->entry)});
                                if (m_lanes.finish(key, ano, result) && m_lanes.empty())
                                    Q_EMIT idle();
                            });
    };
}

void PressupostosWriteQueue::submit(Backend *backend, const ClientePtr &cliente, int ano, Json row, QObject *context,
                                    Done done)
{
    if (!backend || !cliente)
        return;
    m_lanes.submit(cliente, ano, Job{backend, std::move(row)}, context, std::move(done));
}

} // namespace folvarin
