#pragma once

#include "backup/auto_backup_outcome.h"
#include "backup/backup_settings.h"
#include "model/export/user_file_context.h"
#include "model/json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

class SecretStore;

// The backup settings in the preferences (nine "backup_" keys and the weekly run's last outcome)
// and the remembered password in the secret store, never in the preferences.
class BackupSettingsStore
{
public:
    BackupSettingsStore() = delete;

    static const QString kFolder;
    static const QString kAutoWeekly;
    static const QString kLastAutoMs;
    static const QString kLastExportMs;
    static const QString kLastExportMode;
    static const QString kEncrypt;
    static const QString kRememberPassword;
    static const QString kAutoCleanup;
    static const QString kKeepLastN;
    // The secret store's key; also the key an earlier installation left in the plain preferences.
    static const QString kSavedPassword;
    static const QString kAutoOutcomeKind;
    static const QString kAutoOutcomeMs;
    static const QString kAutoOutcomeDetail;

    static int clampKeepLastN(qint64 n);
    // The kept count as stored (20 when missing), not clamped.
    static qint64 storedKeepLastN();
    // The cleanup switch as stored (on when missing).
    static bool storedAutoCleanup();
    // The last automatic backup as stored, in milliseconds; 0 when missing.
    static qint64 storedLastAutoMs();

    // The base folder as the settings hold it: the text, else the default, trimmed and
    // normalised; the default again when that leaves nothing.
    static QString baseFolder(const QString &text, const UserFileContext &ctx);
    // The folder every backup of the user lives in: the base folder and the user's folder name.
    static QString effectiveFolder(const QString &baseFolderText, const UserFileContext &ctx);

    // Reads the preferences and the secret store. A password an earlier installation left in the
    // preferences is first moved into the secret store (it stays where it is only when that
    // write fails, so it is never lost).
    static void load(SecretStore *secrets, const UserFileContext &ctx, QObject *context,
                     std::function<void(BackupSettings)> done);

    // Only the values given are written, in this order; the password goes to the secret store
    // ("" removes it). `done` gets an empty text, or the first failure (the rest is then not written).
    struct Changes {
        std::optional<QString> folder;
        std::optional<bool> autoWeekly;
        std::optional<bool> encrypt;
        std::optional<bool> rememberPassword;
        std::optional<QString> savedPassword;
        std::optional<bool> autoCleanup;
        std::optional<int> keepLastN;
        std::optional<Timestamp> lastAutoAt;
        std::optional<Timestamp> lastExportAt;
        std::optional<QString> lastExportMode;
    };
    static void save(const Changes &changes, SecretStore *secrets, QObject *context,
                     std::function<void(QString error)> done = {});

    // The values an import restores from a backup's settings block, worked out from the page's
    // current folder and count: the folder only when it exists here, the four switches only
    // when the block says true, the count when it parses. Never the password, the last
    // automatic backup time or the block's user and effective folders.
    struct Restored {
        QString folder;
        bool folderFromBackup = false; // false: the block's folder is missing or not on this computer
        QString backupFolderText;      // the block's folder as written (trimmed)
        bool autoWeekly = false;
        bool autoCleanup = false;
        bool encrypt = false;
        bool rememberPassword = false;
        int keepLastN = BackupSettings::kDefaultKeepLastN;
        std::optional<Timestamp> exportedAt; // none when the text is not a date-time
    };
    static Restored fromBackupBlock(const Json &block, const QString &currentFolder, int currentKeepLastN,
                                    const QString &exportedAtText, const UserFileContext &ctx);

    // The weekly run's record of its last outcome.
    static AutoBackupOutcome readAutoOutcome();
    static QString writeAutoOutcome(const AutoBackupOutcome &outcome);
};

} // namespace folvarin
