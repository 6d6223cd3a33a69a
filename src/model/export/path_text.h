#pragma once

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

} // namespace folvarin::detail
