#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace folvarin::test {

// Reads back what the CSV writer writes: cells separated by ';', quoted cells with doubled quotes
// (and separators or line breaks inside), every line ending in "\n". Null when the text is malformed
// (an unterminated quote, text after a closing quote, a last line without its line feed).
std::optional<QList<QStringList>> readCsv(const QString &text);

// The file's text read as UTF-8; null when it cannot be opened or begins with a byte-order mark.
std::optional<QList<QStringList>> readCsvFile(const QString &path);

} // namespace folvarin::test
