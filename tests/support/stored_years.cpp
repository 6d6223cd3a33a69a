/*
 * Turns a client-year into two JSON arrays, budget and staff, and upserts each as one row through
 * storeRow(). A user must be signed in first, because the rows carry that user's id.
 */
#include "stored_years.h"

#include "embedded_store_decorator.h"

#include "model/pressuposto_tipo.h"
#include "model/timestamp.h"

namespace folvarin::test {

QString storeRow(EmbeddedStoreDecorator &store, const QString &table, const QString &clienteId, int ano,
                 const Json &data)
{
    const auto session = store.currentSession();
    if (!session)
        return QStringLiteral("nobody signed in");
    Json row = Json::object();
    row["owner_id"] = toStd(session->userId);
    row["cliente_id"] = toStd(clienteId);
    row["ano"] = ano;
    row["data"] = data;
    row["updated_at"] = toStd(Timestamp::now().toIsoString());
    // The three columns form the conflict key, so storing the same client and year again replaces
    // the row instead of adding another.
    const Result<Json> r = store.upsertNow(table, row, QStringLiteral("owner_id,cliente_id,ano"));
    return r.ok() ? QString() : r.error->message;
}

QString storeClienteYear(EmbeddedStoreDecorator &store, const Cliente &cliente, int ano)
{
    Json budget = Json::array();
    // A year without budget entries still writes an empty array, which replaces whatever was
    // stored before.
    if (const PressupostosDoAno *year = cliente.pressupostosPorAnoMes().value(ano)) {
        for (const auto &[mes, items] : *year) {
            for (const PressupostoItem &it : items) {
                // The entry with this id is left out of the stored budget in every month.
                if (it.id() == QLatin1String("_AUTO_CARTEIRA_VALOR"))
                    continue;
                Json e = Json::object();
                // In memory the month is the map's key; the stored array is flat, so each entry
                // has to carry its own.
                e["mes"] = mes;
                e["id"] = toStd(it.id());
                e["tipo"] = toStd(pressupostoTipoName(it.tipo()));
                e["descricao"] = toStd(it.descricao());
                e["valor"] = it.valor();
                e["criadoEm"] = toStd(it.criadoEm().toIsoString());
                budget.push_back(std::move(e));
            }
        }
    }
    Json staff = Json::array();
    if (const auto *lista = cliente.pessoalPorAno().value(ano)) {
        for (const FuncionarioPtr &f : *lista)
            staff.push_back(f->toJson());
    }
    // The rows are written one after the other, not as a unit: if the staff row fails, the budget
    // row stays.
    QString error = storeRow(store, QStringLiteral("pressupostos_por_ano"), cliente.id(), ano, budget);
    if (error.isEmpty())
        error = storeRow(store, QStringLiteral("pessoal_por_ano"), cliente.id(), ano, staff);
    return error;
}

} // namespace folvarin::test
