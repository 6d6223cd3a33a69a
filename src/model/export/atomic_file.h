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

} // namespace folvarin
