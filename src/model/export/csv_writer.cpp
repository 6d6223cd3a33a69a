#include "model/export/csv_writer.h"

#include "model/export/atomic_file.h"
#include "model/export/export_paths.h"
#include "model/timestamp.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

QString cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        // Plain decimal digits, shortest form that reads back the same value; never an exponent.
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

// A text that only writes a number, such as a formatted amount ("-1 234,50 €", "-3,25%").
bool readsAsNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^[+-]?(?:[0-9][0-9 \\x{00A0}\\x{202F}.,]*|Infinity)(?:[ \\x{00A0}\\x{202F}]?[€%])?$"));
    return re.match(text).hasMatch();
}

// Spreadsheets run a cell that starts with one of these as a formula, also after leading tabs
// and carriage returns, which some of them drop on import.
bool startsLikeFormula(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char('\t') || text.at(i) == QLatin1Char('\r')))
        ++i;
    if (i == text.size())
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}

} // namespace

QString _csvEscape(const QVariant &value)
{
    QString text = cellText(value);
    // Text (what a user typed) that a spreadsheet would run is written with a leading apostrophe,
    // which spreadsheets take as "this is text"; numbers and number-only texts stay as they are.
    if (value.typeId() == QMetaType::QString && startsLikeFormula(text) && !readsAsNumber(text))
        text.prepend(QLatin1Char('\''));
    // Quoted whenever it holds a separator a spreadsheet's import may split on by default (the
    // semicolon we write, the comma, the tab), a line break or a quote: split there, the rest of the
    // cell would begin a cell of its own, past the formula guard. A blank is no default separator.
    const bool quote =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return QStringView(u";,\t\n\r\"").contains(c); });
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return quote ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

QString _csvContent(const QStringList &header, const QList<QVariantList> &rows)
{
    QString out;
    auto line = [&out](const QVariantList &cells) {
        QStringList escaped;
        escaped.reserve(cells.size());
        for (const QVariant &c : cells)
            escaped << _csvEscape(c);
        out += escaped.join(QLatin1Char(';'));
        out += QLatin1Char('\n');
    };
    QVariantList headerCells;
    for (const QString &h : header)
        headerCells << h;
    line(headerCells);
    for (const QVariantList &row : rows)
        line(row);
    return out;
}

FileResult _writeCsv(const QString &baseName, const QStringList &header, const QList<QVariantList> &rows,
                     const UserFileContext &ctx, const std::optional<QString> &directory)
{
    QString dir;
    if (directory) {
        dir = *directory;
    } else {
        const FileResult exportDir = _resolveExportDir(ctx);
        if (!exportDir.ok)
            return exportDir;
        dir = exportDir.path;
    }
    const QString stamp = Timestamp::now().toLocal().toIsoString().replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString path = QDir(dir).filePath(_safeBaseName(baseName) + QLatin1Char('_') + stamp + QStringLiteral(".csv"));
    return writeFileAtomically(path, _csvContent(header, rows).toUtf8());
}

} // namespace folvarin
