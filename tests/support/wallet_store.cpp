#include "wallet_store.h"

namespace folvarin::test {

Json WalletStore::row(const QString &table, const QString &clienteId, int ano)
{
    TableQuery q(table);
    q.eq(QStringLiteral("owner_id"), Json(toStd(userId())))
        .eq(QStringLiteral("cliente_id"), Json(toStd(clienteId)))
        .eq(QStringLiteral("ano"), Json(ano))
        .atMostOne();
    const Result<Json> r = select(q);
    return r.ok() ? r.value : Json();
}

bool WalletStore::putRow(const QString &table, const QString &clienteId, int ano, const Json &data)
{
    Json row = Json::object();
    row["owner_id"] = toStd(userId());
    row["cliente_id"] = toStd(clienteId);
    row["ano"] = ano;
    row["data"] = data;
    row["updated_at"] = "2026-01-01T00:00:00.000";
    return upsert(table, row, QStringLiteral("owner_id,cliente_id,ano")).ok();
}

} // namespace folvarin::test
