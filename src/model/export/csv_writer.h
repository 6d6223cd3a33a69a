#pragma once

#include "model/export/file_result.h"
#include "model/export/user_file_context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace folvarin {

// One cell: its text form, quoted when it holds ';', ',', a tab, a line break or '"' (quotes doubled).
// A null QVariant is an empty cell; doubles are written in plain decimal (1234.5, 1000000). A text
// starting with '=', '+', '-' or '@' (also after tabs or carriage returns) gets a leading
// apostrophe so spreadsheets do not run it as a formula, unless it only writes a number ("-12,50 €").
QString _csvEscape(const QVariant &value);

// The whole file text: header then rows, cells joined by ';', every line ending in "\n".
QString _csvContent(const QStringList &header, const QList<QVariantList> &rows);

// Writes <dir>/<safe base name>_<local time with '-' for ':'>.csv in UTF-8, whole or not at all.
// The folder is `directory` when given, else the export folder of the user.
FileResult _writeCsv(const QString &baseName, const QStringList &header, const QList<QVariantList> &rows,
                     const UserFileContext &ctx, const std::optional<QString> &directory = std::nullopt);

} // namespace folvarin
