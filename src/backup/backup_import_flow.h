#pragma once

#include "backup/backup_card.h"
#include "backup/backup_import_dialog.h"
#include "backup/backup_reader.h"
#include "model/app_lang.h"
#include "platform/services.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace folvarin {

class BackupFileDialogs;
class BackupFolderMovePanel;
class BackupPageSettings;

// The Backups page's import: a backup file chosen (or restored from the history), deciphered with
// a password when it is protected, confirmed, its settings restored when the user asks (its folder
// through the folder move), its clients upserted into `clientes`, and the shell's list reloaded.
class BackupImportFlow : public BackupCard
{
    Q_OBJECT
public:
    // Reloads the shell's client list; calls its argument when that has ended.
    using ReloadFn = std::function<void(std::function<void()>)>;

    BackupImportFlow(const Services &services, BackupPageSettings &settings, BackupFolderMovePanel &folderMove,
                     BackupFileDialogs *dialogs, ReloadFn onReload, AppLang lang, QWidget *parent = nullptr);

    void setFileDialogs(BackupFileDialogs *dialogs) { m_dialogs = dialogs; }
    void retranslate(AppLang lang);
    void refreshView();

    QPushButton *importButton() const { return m_import; }
    bool busy() const { return m_importRunning > 0; }

    void importBackup();
    void importBackupFromPath(const QString &path);

Q_SIGNALS:
    void statusChanged(const QString &text);
    void changed();
    void historyStale();
    void importFinished();

private:
    QString t(const char *pt, const char *en) const;
    void loaded(const QString &path, BackupReader::Loaded loaded);
    void confirm(const QString &path, std::shared_ptr<const BackupContents> contents);
    void _confirmImportDialog(const BackupImportDialog::Summary &summary,
                              std::function<void(BackupImportDialog::Answer)> done);
    void upsert(std::shared_ptr<const BackupContents> contents, bool takesFolder);
    // The end of one import, whatever it was: the status line says `status`.
    void ended(const QString &status);
    void failed(const QString &why);

    Services m_services;
    BackupPageSettings &m_settings;
    BackupFolderMovePanel &m_folderMove;
    BackupFileDialogs *m_dialogs;
    ReloadFn m_onReload;
    AppLang m_lang;
    int m_importRunning = 0;

    QLabel *m_importText = nullptr;
    QPushButton *m_import = nullptr;
};

} // namespace folvarin
