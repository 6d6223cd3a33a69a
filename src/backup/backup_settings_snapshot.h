#pragma once

#include "backup/backup_settings.h"
#include "model/export/user_file_context.h"
#include "model/json.h"

#include <QString>

namespace folvarin {

// The `settings` block a backup carries. The remembered password is never part of it.
class BackupSettingsSnapshot
{
public:
    BackupSettingsSnapshot() = delete;

    // The page's ten members, from its copy of the settings at the moment the backup is built.
    static Json forPage(const QString &effectiveFolder, const QString &baseFolder, const BackupSettings &settings,
                        const UserFileContext &ctx);
    // The weekly run's eight members (the e-mail as the session holds it, the switch always on,
    // the kept count as stored).
    static Json forWeeklyRun(const QString &baseFolder, const BackupSettings &settings, qint64 storedKeepLastN,
                             const UserFileContext &ctx);
};

} // namespace folvarin
