#include "planning/cliente_ano_row.h"

namespace folvarin {

Json ClienteAnoRow::build(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                          const Timestamp &updatedAt)
{
    Json row = Json::object();
    row["owner_id"] = toStd(ownerId);
    row["cliente_id"] = toStd(clienteId);
    row["ano"] = ano;
    row["data"] = data;
    row["updated_at"] = toStd(updatedAt.toIsoString());
    return row;
}

} // namespace folvarin
