#pragma once

#include "backup/auto_backup_outcome.h"
#include "backup/backup_history.h"
#include "backup/backup_import_dialog.h"
#include "backup/backup_reader.h"
#include "backup/backup_settings.h"
#include "backup/backup_settings_store.h"
#include "backup/base_folder_move.h"
#include "model/app_lang.h"
#include "model/cliente.h"
#include "model/export/user_file_context.h"
#include "platform/backend/backend.h"
#include "platform/services.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace folvarin {

class BackupCard;
class BackupExportFlow;
class BackupFileDialogs;
class BackupFolderMovePanel;
class BackupHistoryCard;
class BackupHistoryTile;
class BackupImportFlow;
class BackupPageSettings;
class BackupSettingsCard;
class BackupSwitch;
class BackupYearChip;
class BackupYearsCard;
class Timestamp;

// The Backups section: the backup settings, the years that manual backups cover, manual and
// run-now backups, the import of a backup file into `clientes`, and the history of the folder's
// backup files with restore and delete. It only reads the clients' years; an import reloads the
// shell's list through `onReload`.
//
// The page lays out one part per flow (the folder and its move, the settings card, the years, the
// export, the import, the history), keeps the status line and the language, and refreshes every
// part when one of them says something changed.
class BackupRestorePage : public QWidget
{
    Q_OBJECT
public:
    using ClientesFn = std::function<const std::vector<ClientePtr> &()>;
    // Reloads the shell's client list; calls its argument when that has ended.
    using ReloadFn = std::function<void(std::function<void()>)>;

    BackupRestorePage(const Services &services, ClientesFn clientes, AppLang lang, ReloadFn onReload,
                      QWidget *parent = nullptr);
    ~BackupRestorePage() override;

    AppLang lang() const { return m_lang; }
    void setLang(AppLang lang);
    // Tests answer the file dialogs themselves (the page does not own them).
    void setFileDialogs(BackupFileDialogs *dialogs);
    // Tests watch (or hold) the moves of the user's folders this page starts.
    void setFolderMoveOptions(const UserFolderMove::Options &options);

    // State, as the tests and the view read it.
    const std::vector<int> &availableYears() const;
    const std::set<int> &selectedYears() const;
    const BackupSettings &settings() const;
    bool settingsLoaded() const;
    const std::vector<BackupHistoryEntry> &history() const;
    QString statusMessage() const { return m_statusMessage; }
    bool incremental() const;
    bool exportBusy() const;
    bool runNowBusy() const;
    bool importBusy() const;
    // A move of the user's folders to a new base folder, started here, has not ended.
    bool folderMoveBusy() const;
    const AutoBackupOutcome &autoOutcome() const;
    // The base folder the settings give (the folder text, or the default when empty), normalised.
    QString baseFolder() const;
    QString effectiveFolder() const;

    // Widgets, for tests.
    QPushButton *createButton() const;
    QPushButton *saveAsButton() const;
    QPushButton *runNowButton() const;
    QPushButton *importButton() const;
    QCheckBox *incrementalCheck() const;
    BackupSwitch *autoWeeklySwitch() const;
    BackupSwitch *encryptSwitch() const;
    BackupSwitch *rememberSwitch() const;
    BackupSwitch *cleanupSwitch() const;
    QLineEdit *keepLastField() const;
    QList<BackupHistoryTile *> historyTiles() const;
    BackupYearChip *yearChip(int year) const;

    // The actions, as the buttons start them.
    void _loadBackupSettings();
    void _refreshHistory();
    void _exportBackup(bool saveAs);
    void _runAutoBackupNow();
    void _importBackup();
    void _importBackupFromPath(const QString &path);
    void _deleteBackupFile(const QString &path);
    void _openBackupFolder();
    void _chooseFolder();
    // The move on record that waits for its folder: given up (asked first), or pointed at the
    // folder where that disk is now.
    void _giveUpFolderMove();
    void _retargetFolderMove();
    void _setPassword();
    void _removeSavedPassword();
    void setYearSelected(int year, bool selected);
    void selectAllYears();
    void clearYears();
    void setIncremental(bool on);

    // 2026-03-07 09:05 (the history and the last automatic backup)
    static QString _fmtDateTime(const QDateTime &at);
    // 07/03/2026 09:05 (the last manual backup)
    static QString _formatDt(const Timestamp &at);

Q_SIGNALS:
    void settingsReady();
    void historyRefreshed();
    void exportFinished();
    void runNowFinished();
    void importFinished();
    void deleteFinished();
    // A change of the base folder has ended: `moved` files went to the new folders, `kept` stayed
    // in the old ones (both 0 when it was refused).
    void userFoldersMoved(int moved, int kept);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(const ClientesFn &clientes, const ReloadFn &onReload);
    // Each part tells the page what changed; the page redraws them all and shows its status.
    template<typename Part>
    void listen(Part *part);
    void retranslate();
    void refreshView();
    void setStatus(const QString &text);
    QString t(const char *pt, const char *en) const;

    Services m_services;
    AppLang m_lang;
    std::unique_ptr<BackupFileDialogs> m_ownDialogs;
    bool m_loadStarted = false;
    QString m_statusMessage;

    BackupPageSettings *m_settings = nullptr;
    BackupFolderMovePanel *m_folderMove = nullptr;
    BackupSettingsCard *m_settingsCard = nullptr;
    BackupYearsCard *m_yearsCard = nullptr;
    BackupExportFlow *m_export = nullptr;
    BackupImportFlow *m_import = nullptr;
    BackupHistoryCard *m_historyCard = nullptr;

    QLabel *m_heading = nullptr;
    QLabel *m_intro = nullptr;
    BackupCard *m_statusCard = nullptr;
    QLabel *m_statusText = nullptr;
};

} // namespace folvarin
