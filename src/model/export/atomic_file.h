#pragma once

#include "model/export/file_result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace folvarin {

// Writes a user file whole or not at all: every write and the flush to disk are checked before the
// file takes the name, so a failed write (a full disk among them) leaves any earlier file untouched
// and no partial one. `permissions`, when given, are set before the first byte is written.
FileResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                               std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Writes a new file into `folder`, whole or not at all, and never in place of another: when
// `fileName` is taken the file is named "<name> (2)<.ext>", then (3) and so on. The name is claimed
// only once the bytes are on disk, in one step that fails when the name exists, so two writers at
// once never take the same name. The result holds the path written.
FileResult writeNewFileAtomically(const QString &folder, const QString &fileName, const QByteArray &bytes);

// "<name> (n)<.ext>", the n-th name writeNewFileAtomically tries (the name itself for n = 1).
QString numberedFileName(const QString &fileName, int n);

// Renames `from` to `to` in one step that fails with EEXIST when `to` exists: 0 or the error, which
// is EINVAL or ENOSYS where the file system cannot rename so (the caller then has its own way).
int renameNoReplace(const QByteArray &from, const QByteArray &to);

} // namespace folvarin
