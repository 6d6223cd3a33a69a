#pragma once

#include "backup/auto_backup_outcome.h"
#include "backup/backup_settings.h"
#include "backup/backup_settings_store.h"
#include "model/export/user_file_context.h"
#include "model/json.h"
#include "platform/services.h"

#include <QObject>

#include <functional>

namespace folvarin {

// The Backups page's copy of the backup settings, shared by its parts: the settings card edits it,
// the flows read it and record what they wrote. Every change is saved at once.
class BackupPageSettings : public QObject
{
    Q_OBJECT
public:
    explicit BackupPageSettings(const Services &services, QObject *parent = nullptr);

    const BackupSettings &values() const { return m_values; }
    // A part that changes a value says so through its own `changed` signal.
    BackupSettings &values() { return m_values; }
    bool loaded() const { return m_loaded; }
    const AutoBackupOutcome &autoOutcome() const { return m_autoOutcome; }
    // The password typed in this session for encrypted backups; never stored.
    const QString &sessionPassword() const { return m_sessionPassword; }
    void setSessionPassword(const QString &password) { m_sessionPassword = password; }

    UserFileContext fileContext() const;
    // The base folder the settings give (the folder text, or the default when empty), normalised.
    QString baseFolder() const;
    QString effectiveFolder() const;
    // The settings block a backup written now carries.
    Json _backupSettingsSnapshot() const;

    // Reads the stores; `done` runs once the values are in place.
    void _loadBackupSettings(std::function<void()> done);
    void _saveBackupSettings(const BackupSettingsStore::Changes &changes, std::function<void(QString)> done = {});
    // The folder the preferences name now (a folder move saves it once the files are in place).
    void readFolder();

    // What a backup's settings block would restore over the values here.
    BackupSettingsStore::Restored restoredFrom(const Json &block, const QString &exportedAt) const;
    // Saves what the block restores, the folder aside: `done(restored, newFolder)` runs after the
    // values changed; `newFolder`: the user took the backup's folder and it is on this computer,
    // so the caller moves the files there.
    void _applyBackupSettingsFromBackup(const QString &exportedAt, const QString &mode, const Json &block,
                                        bool useBackupFolder,
                                        std::function<void(const BackupSettingsStore::Restored &, bool newFolder)> done);

Q_SIGNALS:
    // The values were read or restored from a backup (the kept count's field shows them again).
    void reset();

private:
    Services m_services;
    BackupSettings m_values;
    bool m_loaded = false;
    AutoBackupOutcome m_autoOutcome;
    QString m_sessionPassword;
};

} // namespace folvarin
