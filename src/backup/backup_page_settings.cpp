/*
 * Holds one set of backup settings in memory and passes reading, saving and the folder rules on to
 * BackupSettingsStore. Loading replaces the whole set and then emits reset; restoring from a
 * backup saves first and changes the values in the save's callback, so listeners and callers see
 * them only afterwards. Folder questions are answered afresh from the current folder text and user
 * context on each call, not from a stored result. The folder itself takes a separate path: a
 * restore only reports that it should change, and readFolder picks up the new one after the move.
 */
#include "backup/backup_page_settings.h"

#include "backup/backup_settings_snapshot.h"
#include "platform/preferences.h"
#include "platform/user_file_context.h"

#include <QSettings>

namespace folvarin {

BackupPageSettings::BackupPageSettings(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // Until the stores are read, the folder is the one an empty setting gives, so the page has a
    // path to show from the start.
    m_values.folder = BackupSettingsStore::baseFolder(QString(), fileContext());
}

UserFileContext BackupPageSettings::fileContext() const
{
    return currentUserFileContext(m_services);
}

QString BackupPageSettings::baseFolder() const
{
    return BackupSettingsStore::baseFolder(m_values.folder, fileContext());
}

QString BackupPageSettings::effectiveFolder() const
{
    return BackupSettingsStore::effectiveFolder(m_values.folder, fileContext());
}

Json BackupPageSettings::_backupSettingsSnapshot() const
{
    return BackupSettingsSnapshot::forPage(effectiveFolder(), baseFolder(), m_values, fileContext());
}

void BackupPageSettings::_loadBackupSettings(std::function<void()> done)
{
    BackupSettingsStore::load(m_services.secrets, fileContext(), this, [this, done](BackupSettings loaded) {
        m_values = std::move(loaded);
        m_loaded = true;
        // Read before reset is emitted, so whoever answers the signal finds the outcome and the
        // loaded flag already in step with the values.
        m_autoOutcome = BackupSettingsStore::readAutoOutcome();
        Q_EMIT reset();
        if (done)
            done();
    });
}

void BackupPageSettings::_saveBackupSettings(const BackupSettingsStore::Changes &changes, std::function<void(QString)> done)
{
    BackupSettingsStore::save(changes, m_services.secrets, this, std::move(done));
}

void BackupPageSettings::readFolder()
{
    m_values.folder = BackupSettingsStore::baseFolder(
        Preferences::open()->value(BackupSettingsStore::kFolder).toString(), fileContext());
}

BackupSettingsStore::Restored BackupPageSettings::restoredFrom(const Json &block, const QString &exportedAt) const
{
    // The current folder and kept count go in as well, so the result depends on the values at the
    // time of the call; ask before changing them.
    return BackupSettingsStore::fromBackupBlock(block, m_values.folder, m_values.keepLastN, exportedAt, fileContext());
}

void BackupPageSettings::_applyBackupSettingsFromBackup(const QString &exportedAt, const QString &mode,
                                                        const Json &block, bool useBackupFolder,
                                                        std::function<void(const BackupSettingsStore::Restored &, bool)> done)
{
    // Worked out once and copied into the callback, so what is saved, what lands in the values and
    // what the caller receives are the same answer even if the values change while the save runs.
    const BackupSettingsStore::Restored r = restoredFrom(block, exportedAt);
    // The current folder stays unless the user took the backup's (and it is on this computer).
    // The backup's folder is saved by its move, once the files are in place.
    const bool newFolder = useBackupFolder && r.folderFromBackup;
    BackupSettingsStore::Changes c;
    c.autoWeekly = r.autoWeekly;
    c.autoCleanup = r.autoCleanup;
    c.keepLastN = r.keepLastN;
    c.encrypt = r.encrypt;
    c.rememberPassword = r.rememberPassword;
    c.lastExportAt = r.exportedAt ? *r.exportedAt : Timestamp::now();
    c.lastExportMode = mode;
    _saveBackupSettings(c, [this, r, newFolder, done](const QString &) {
        m_values.autoWeekly = r.autoWeekly;
        m_values.autoCleanup = r.autoCleanup;
        m_values.encrypt = r.encrypt;
        m_values.rememberPassword = r.rememberPassword;
        m_values.keepLastN = r.keepLastN;
        if (r.exportedAt)
            m_values.lastExportAt = r.exportedAt;
        // Comes before `done`, so the fields already show the restored values when the caller
        // starts moving files.
        Q_EMIT reset();
        if (done)
            done(r, newFolder);
    });
}

} // namespace folvarin
