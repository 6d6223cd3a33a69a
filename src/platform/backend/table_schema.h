#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace folvarin {

// The tables the embedded store knows, with their columns in table order. Names used in SQL text
// always come from here, never from a caller.
struct TableSchema {
    enum class Type { Text, Integer, Real, JsonDoc };
    struct Column {
        QString name;
        Type type = Type::Text;
        bool notNull = false;
        bool autoIncrement = false; // INTEGER PRIMARY KEY filled by the store
        bool defaultNow = false;    // filled with the current UTC time when not given
        bool stampedOnWrite = false; // set to the current UTC time by every insert and update
    };

    QString name;
    std::vector<Column> columns;
    QStringList primaryKey;
    std::vector<QStringList> uniqueKeys; // besides the primary key
    QString ownerColumn;                 // must equal the signed-in user's id
    std::vector<QStringList> indexes;    // the embedded store's own, for reads that skip the documents

    const Column *column(const QString &name) const;
    // True when `cols` (in any order) is the primary key or one of the unique keys.
    bool isUniqueKey(const QStringList &cols) const;
    std::vector<QStringList> allUniqueKeys() const;

    static const std::vector<TableSchema> &all();
    static const TableSchema *find(const QString &table);
};

} // namespace folvarin
