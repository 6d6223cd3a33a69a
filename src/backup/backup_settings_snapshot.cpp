/*
 * Builds the settings block of a backup purely from the values passed in, under keys that must
 * match those BackupSettingsStore::fromBackupBlock() looks up when a backup is restored.
 */
#include "backup/backup_settings_snapshot.h"

#include "backup/backup_payload.h"
#include "model/export/export_paths.h"

namespace folvarin {

Json BackupSettingsSnapshot::forPage(const QString &effectiveFolder, const QString &baseFolder,
                                     const BackupSettings &settings, const UserFileContext &ctx)
{
    Json s = Json::object();
    s["backup_folder"] = toStd(baseFolder);
    s["backup_user_email"] = toStd(_getCurrentUserEmailLower(ctx));
    s["backup_user_folder"] = toStd(_backupUserFolderNameForCurrentUser(ctx));
    s["backup_effective_folder"] = toStd(effectiveFolder);
    s["auto_weekly"] = settings.autoWeekly;
    s["auto_cleanup"] = settings.autoCleanup;
    s["keep_last_n"] = settings.keepLastN;
    s["encrypt_enabled"] = settings.encrypt;
    // The bare preference, not remembers(), so it can be true on a computer without a secret
    // store.
    s["remember_password"] = settings.rememberPassword;
    // Null rather than a missing member when no manual backup has been made.
    s["export_last_at"] =
        settings.lastExportAt ? Json(toStd(BackupPayload::timeText(*settings.lastExportAt))) : Json(nullptr);
    return s;
}

Json BackupSettingsSnapshot::forWeeklyRun(const QString &baseFolder, const BackupSettings &settings,
                                          qint64 storedKeepLastN, const UserFileContext &ctx)
{
    Json s = Json::object();
    s["backup_folder"] = toStd(baseFolder);
    s["backup_user_email"] = toStd(ctx.email);
    s["backup_user_folder"] = toStd(_backupUserFolderNameForCurrentUser(ctx));
    s["auto_weekly"] = true;
    s["auto_cleanup"] = settings.autoCleanup;
    // Not clamped here, unlike the page's count: a stored 500 is written as 500 and becomes 200
    // when restored.
    s["keep_last_n"] = storedKeepLastN;
    s["encrypt_enabled"] = settings.encrypt;
    s["remember_password"] = settings.rememberPassword;
    return s;
}

} // namespace folvarin
