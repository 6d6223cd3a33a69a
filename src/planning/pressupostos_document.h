#pragma once

#include "model/cliente.h"
#include "model/json.h"
#include "model/pressuposto_item.h"
#include "model/timestamp.h"

#include <QString>

#include <optional>
#include <vector>

namespace folvarin {

// The budget year as its pressupostos_por_ano row holds it: `data` is one JSON element per item of the
// year. Reading is lenient (old and hand-made rows exist); writing is exact.
class PressupostosDocument
{
public:
    static QString table() { return QStringLiteral("pressupostos_por_ano"); }
    static QString onConflict() { return QStringLiteral("owner_id,cliente_id,ano"); }

    // The element's month, or null when it falls outside 1..12 (the element is then dropped).
    static std::optional<int> _mesFromJson(const Json &element);
    // One item from one element; `loadTime` stands in for a missing or unreadable creation time.
    static PressupostoItem _itemFromJson(const Json &element, const Timestamp &loadTime);
    // {mes, id, tipo, descricao, valor, criadoEm}, in that order.
    static Json _itemToJson(const PressupostoItem &item, int mes);

    // The year's map from a stored `data` array: months in the order of their first element, each list
    // sorted by criadoEm; non-objects, months outside 1..12 and the wallet's automatic item are skipped.
    static PressupostosDoAno readData(const Json &data, const Timestamp &loadTime);
    // Every item of the year but the wallet's automatic one, months in map order, lists in list order.
    // A null year gives an empty array.
    static Json buildData(const PressupostosDoAno *year);
    // The upserted row: owner_id, cliente_id, ano, data, updated_at.
    static Json buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                         const Timestamp &updatedAt);

    // Ascending criadoEm; equal times keep their order.
    static void sortByCriadoEm(std::vector<PressupostoItem> &items);

    // Puts into `into` every item of `stored` whose id `into` does not hold yet, then sorts the months.
    static void mergeMissing(PressupostosDoAno &into, const PressupostosDoAno &stored);

    // A decimal text as the stored rows write it: optional sign, digits with a point, optional exponent;
    // null as well for an amount no business has (isReadableAmount).
    static std::optional<double> readDecimal(const QString &text);
};

} // namespace folvarin
