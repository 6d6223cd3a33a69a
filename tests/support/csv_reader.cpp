/*
 * Splits semicolon-separated text into rows in one pass over the characters, with two flags that
 * tell whether a quoted cell is open or just closed. Malformed text gives null instead of partial
 * rows, while empty text gives an empty list.
 */
#include "csv_reader.h"

#include <QFile>

namespace folvarin::test {

std::optional<QList<QStringList>> readCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;   // inside a quoted cell
    bool closed = false;   // the cell's closing quote was read
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" in quotes reads as a"b, and the second
                // quote is skipped.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                    closed = true;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char(';') || c == QLatin1Char('\n')) {
            row << cell;
            cell.clear();
            closed = false;
            if (c == QLatin1Char('\n')) {
                rows << row;
                row.clear();
            }
            continue;
        }
        // Only a separator or line feed may follow a closing quote, so a carriage return there is
        // refused too.
        if (closed)
            return std::nullopt;
        // A quote opens a quoted cell only at its start; in a"b it is kept as text.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            continue;
        }
        cell += c;
    }
    // Leftovers mean the last line has no line feed: "a;" ends with an empty cell but one cell in
    // the row.
    if (quoted || !cell.isEmpty() || !row.isEmpty() || closed)
        return std::nullopt;
    return rows;
}

std::optional<QList<QStringList>> readCsvFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    return readCsv(QString::fromUtf8(bytes));
}

} // namespace folvarin::test
