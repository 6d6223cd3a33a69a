#pragma once

#include "model/export/file_result.h"

#include <QByteArray>
#include <QString>

namespace folvarin {

// The temporary folder TMPDIR names when it exists, else the system's own (/tmp).
QString systemTempFolder();

// The user's own folder inside the system temporary folder (mode 0700, owned by this user), created
// when missing. A folder of that name that is a link, belongs to someone else or is open to others is
// never used: a fresh private folder with a random name takes its place.
FileResult privateTempDir();

// Writes `fileName` (its last path segment only) into privateTempDir(), whole or not at all. Print and
// mail files go here so that another local user can neither pre-create nor read them.
FileResult writePrivateTempFile(const QString &fileName, const QByteArray &bytes);

} // namespace folvarin
