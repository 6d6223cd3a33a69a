#pragma once

#include "model/timestamp.h"

#include <QString>

namespace folvarin {

// How backup files are named and told apart from the other files of a folder.
class BackupFileNames
{
public:
    BackupFileNames() = delete;

    // The last path segment (after the last "/" or "\").
    static QString fileName(const QString &path);
    // A name as it may be shown on one line: control characters and line or paragraph separators
    // written as visible escapes ("\n", "\t", "\r", else "\u" and four hex digits).
    static QString visibleName(const QString &name);

    // Lower-cased, the name begins "folvarin_backup_" or "folvarin_auto_backup_" and ends
    // ".folvarin.json", ".folvarin.enc" or ".folvarin.json.enc".
    static bool _isBackupFileName(const QString &path);

    // folvarin_backup_<user>_2026-03-07[_inc].folvarin.json, from the local clock's reading `at`.
    static QString manualName(const QString &userFolder, const Timestamp &at, bool incremental);
    // folvarin_auto_backup_<user>_2026-03-07_0905.folvarin.json
    static QString autoName(const QString &userFolder, const Timestamp &at);
};

} // namespace folvarin
