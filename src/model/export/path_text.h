#pragma once

#include <QByteArray>
#include <QString>

namespace folvarin::detail {

// Shared by the backup, export and attachment folder names: '<', '>', ':', '"', '/', '\', '|',
// '?', '*' and control characters become '_', white space runs one '_', '_' runs one '_', and
// no '_' at either end.
QString sanitizeFolderName(const QString &text);

// Removes every '/' and '\' at the end.
QString chopSeparators(const QString &text);

// True for a folder that exists (not a file).
bool isExistingDir(const QString &path);

// A name or path as the file system's bytes, for the user to read: UTF-8 when it is, else read as
// Windows-1252 (what names from old Windows archives and shares mostly are); never a control character.
QString readableName(const QByteArray &bytes);

} // namespace folvarin::detail
