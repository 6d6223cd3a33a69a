#pragma once

#include "model/export/file_result.h"

#include <QByteArray>
#include <QString>

namespace folvarin {

// Writes a user file whole or not at all: a failed write leaves any earlier file untouched.
FileResult writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace folvarin
