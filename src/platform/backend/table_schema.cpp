/*
 * Holds the fixed description of the embedded store's tables and answers lookups on it. The list
 * is built once, on the first call to all(), and serves the whole run; find() hands out pointers
 * into it, and column() into the schema it is called on. Names are compared exactly, case
 * included, and an unknown one gives null.
 */
#include "platform/backend/table_schema.h"

#include <QSet>

namespace folvarin {

namespace {

using Type = TableSchema::Type;
using Column = TableSchema::Column;

// These helpers fill Column by position: after the type come notNull, autoIncrement, defaultNow
// and stampedOnWrite. All four are bools, so reordering the struct's fields would change meanings
// here without a compile error.
Column text(const char *n, bool notNull = false) { return {QString::fromLatin1(n), Type::Text, notNull, false, false}; }
Column integer(const char *n, bool notNull = false) { return {QString::fromLatin1(n), Type::Integer, notNull, false, false}; }
Column json(const char *n) { return {QString::fromLatin1(n), Type::JsonDoc, false, false, false}; }
Column now(const char *n) { return {QString::fromLatin1(n), Type::Text, false, false, true}; }
Column serial(const char *n) { return {QString::fromLatin1(n), Type::Integer, true, true, false}; }
Column stamped(const char *n) { return {QString::fromLatin1(n), Type::Text, false, false, false, true}; }

TableSchema perYear(const char *name)
{
    TableSchema t;
    t.name = QString::fromLatin1(name);
    // updated_at is plain text here, without the stampedOnWrite flag it carries in clientes.
    t.columns = {text("owner_id", true), text("cliente_id", true), integer("ano", true), json("data"),
                 text("updated_at")};
    // One row per owner, client and year: the same client id under two owners makes two rows.
    t.primaryKey = {QStringLiteral("owner_id"), QStringLiteral("cliente_id"), QStringLiteral("ano")};
    t.ownerColumn = QStringLiteral("owner_id");
    // A year's rows' stamps, read without the documents stored before them in each row.
    t.indexes = {{QStringLiteral("owner_id"), QStringLiteral("ano"), QStringLiteral("cliente_id"),
                  QStringLiteral("updated_at")}};
    return t;
}

std::vector<TableSchema> build()
{
    std::vector<TableSchema> all;

    TableSchema clientes;
    clientes.name = QStringLiteral("clientes");
    clientes.columns = {text("id", true), text("owner_id", true), text("nome"), text("nif"), text("responsavel"),
                        text("email"), text("telemovel"), text("tipo_cliente"), text("idioma_preferido"),
                        json("anos"), text("lang"), now("created_at"), stamped("updated_at")};
    clientes.primaryKey = {QStringLiteral("id")};
    clientes.ownerColumn = QStringLiteral("owner_id");
    all.push_back(clientes);

    all.push_back(perYear("pressupostos_por_ano"));
    all.push_back(perYear("pessoal_por_ano"));
    all.push_back(perYear("carteira_digital_por_ano"));
    all.push_back(perYear("eni_lda_por_ano"));

    TableSchema anexos;
    anexos.name = QStringLiteral("cliente_anexos");
    anexos.columns = {serial("id"), text("owner_id", true), text("cliente_id", true), integer("ano"),
                      text("title"), text("mime"), text("bytes_base64"), integer("size"), text("source"),
                      now("created_at")};
    // The row's own number is the whole key, so one client and year can have several rows.
    anexos.primaryKey = {QStringLiteral("id")};
    anexos.ownerColumn = QStringLiteral("owner_id");
    all.push_back(anexos);

    TableSchema profiles;
    profiles.name = QStringLiteral("profiles");
    profiles.columns = {text("id", true), text("email"), text("last_login_at"), now("created_at")};
    profiles.primaryKey = {QStringLiteral("id")};
    // The row's id is itself the user's id, so key and owner are one column.
    profiles.ownerColumn = QStringLiteral("id");
    all.push_back(profiles);

    TableSchema requests;
    requests.name = QStringLiteral("folvarin_requests");
    requests.columns = {serial("id"), text("email"), text("user_id", true), text("type"), text("reason"),
                        now("created_at")};
    requests.primaryKey = {QStringLiteral("id")};
    requests.ownerColumn = QStringLiteral("user_id");
    all.push_back(requests);

    return all;
}

} // namespace

const TableSchema::Column *TableSchema::column(const QString &n) const
{
    for (const Column &c : columns) {
        if (c.name == n)
            return &c;
    }
    return nullptr;
}

std::vector<QStringList> TableSchema::allUniqueKeys() const
{
    std::vector<QStringList> keys;
    keys.push_back(primaryKey);
    keys.insert(keys.end(), uniqueKeys.begin(), uniqueKeys.end());
    return keys;
}

bool TableSchema::isUniqueKey(const QStringList &cols) const
{
    // A repeated name shrinks the set: {id, id} has two entries but a set of one, so it is
    // refused.
    const QSet<QString> wanted(cols.begin(), cols.end());
    if (wanted.size() != cols.size())
        return false;
    // Whole sets are compared: {ano, owner_id, cliente_id} matches a per-year table, while
    // {owner_id, ano} does not.
    for (const QStringList &key : allUniqueKeys()) {
        if (QSet<QString>(key.begin(), key.end()) == wanted)
            return true;
    }
    return false;
}

const std::vector<TableSchema> &TableSchema::all()
{
    // A local static is initialised once even with several threads calling, and the const vector
    // never changes afterwards, so pointers into it hold until exit.
    static const std::vector<TableSchema> tables = build();
    return tables;
}

const TableSchema *TableSchema::find(const QString &table)
{
    for (const TableSchema &t : all()) {
        if (t.name == table)
            return &t;
    }
    return nullptr;
}

} // namespace folvarin
