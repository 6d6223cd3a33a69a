/*
 * Builds the row stored for one client and year, and checks the shape of the answer when such a
 * row is read back. Reading has two separate checks: readOne finds the row and its `data`, and
 * checkData compares the kind of that data with the kind the document needs. A malformed answer
 * comes back as a BackendError rather than as an empty result.
 */
#include "planning/cliente_ano_row.h"

namespace folvarin {

namespace {

QString kindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::object: return QStringLiteral("an object");
    case Json::value_t::array: return QStringLiteral("a list");
    case Json::value_t::string: return QStringLiteral("a text");
    case Json::value_t::boolean: return QStringLiteral("a boolean");
    default: return QStringLiteral("a number");
    }
}

// Meant for the two kinds a document can have: whatever is not an object reads as "a list".
QString kindName(Json::value_t kind)
{
    return kind == Json::value_t::object ? QStringLiteral("an object") : QStringLiteral("a list");
}

} // namespace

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

BackendError ClienteAnoRow::unreadable(const QString &table, const QString &why)
{
    return {QStringLiteral("unreadable %1 answer: %2").arg(table, why), 0, QStringLiteral("invalid_answer")};
}

// The result points into `answer`, so the answer must outlive it. For example `[]` gives no row,
// `[{"data": {}}]` points at the inner object, and `[null]` fails with "null where a row was
// expected".
ClienteAnoRow::Stored ClienteAnoRow::readOne(const Json &answer, const QString &table)
{
    Stored out;
    const Json *row = &answer;
    if (answer.is_array()) {
        // Some stores answer a one-row select with a list; more than one row is an error.
        if (answer.size() > 1) {
            out.error = BackendError{QStringLiteral("more than one %1 row for the client and year").arg(table), 406,
                                     QStringLiteral("PGRST116")};
            return out;
        }
        if (answer.empty())
            return out;
        row = &answer.front();
    } else if (answer.is_null()) {
        return out;
    }
    if (!row->is_object()) {
        out.error = unreadable(table, QStringLiteral("%1 where a row was expected").arg(kindName(*row)));
        return out;
    }
    // find tells a missing key apart from a null value: the first is a failure, the second means
    // nothing stored.
    auto it = row->find("data");
    if (it == row->end()) {
        out.error = unreadable(table, QStringLiteral("the row has no data"));
        return out;
    }
    if (!it->is_null())
        out.data = &*it;
    return out;
}

// With kind object, a stored text gives "its data is a text, not an object".
std::optional<BackendError> ClienteAnoRow::checkData(const Json &data, const QString &table, Json::value_t kind)
{
    if (data.is_null() || data.type() == kind)
        return std::nullopt;
    return unreadable(table, QStringLiteral("its data is %1, not %2").arg(kindName(data), kindName(kind)));
}

} // namespace folvarin
