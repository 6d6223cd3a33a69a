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
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class BackupCard;
class BackupFileDialogs;
class BackupHistoryTile;
class BackupSwitch;
class BackupYearChip;
class FlowLayout;

// The Backups section: the backup settings, the years that manual backups cover, manual and
// run-now backups, the import of a backup file into `clientes`, and the history of the folder's
// backup files with restore and delete. It only reads the clients' years; an import reloads the
// shell's list through `onReload`.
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
    void setFileDialogs(BackupFileDialogs *dialogs) { m_dialogs = dialogs; }
    // Tests watch (or hold) the moves of the user's folders this page starts.
    void setFolderMoveOptions(const UserFolderMove::Options &options) { m_folderMoveOptions = options; }

    // State, as the tests and the view read it.
    const std::vector<int> &availableYears() const { return _availableYears; }
    const std::set<int> &selectedYears() const { return m_selectedYears; }
    const BackupSettings &settings() const { return m_settings; }
    bool settingsLoaded() const { return m_settingsLoaded; }
    const std::vector<BackupHistoryEntry> &history() const { return m_history; }
    QString statusMessage() const { return m_statusMessage; }
    bool incremental() const { return m_incremental; }
    bool exportBusy() const { return m_exportBusy; }
    bool runNowBusy() const { return m_runNowBusy; }
    bool importBusy() const { return m_importRunning > 0; }
    // A move of the user's folders to a new base folder, started here, has not ended.
    bool folderMoveBusy() const { return m_folderMoving; }
    const AutoBackupOutcome &autoOutcome() const { return m_autoOutcome; }
    // The base folder the settings give (the folder text, or the default when empty), normalised.
    QString baseFolder() const;
    QString effectiveFolder() const;

    // Widgets, for tests.
    QPushButton *createButton() const { return m_create; }
    QPushButton *saveAsButton() const { return m_saveAs; }
    QPushButton *runNowButton() const { return m_runNow; }
    QPushButton *importButton() const { return m_import; }
    QCheckBox *incrementalCheck() const { return m_incrementalCheck; }
    BackupSwitch *autoWeeklySwitch() const { return m_autoWeekly; }
    BackupSwitch *encryptSwitch() const { return m_encrypt; }
    BackupSwitch *rememberSwitch() const { return m_remember; }
    BackupSwitch *cleanupSwitch() const { return m_cleanup; }
    QLineEdit *keepLastField() const { return m_keepField; }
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
    void build();
    void retranslate();
    void refreshView();
    void rebuildHistory();
    void setStatus(const QString &text);
    void snack(const QString &text);
    QString t(const char *pt, const char *en) const;
    bool isPt() const { return m_lang == AppLang::pt; }
    UserFileContext fileContext() const;

    void _saveBackupSettings(const BackupSettingsStore::Changes &changes, std::function<void(QString)> done = {});
    Json _backupSettingsSnapshot(const QString &effectiveFolder, const QString &baseFolder) const;
    void _buildBackupPayload(const std::optional<std::set<int>> &years, bool incremental,
                             const std::optional<Timestamp> &since, std::function<void(Result<Json>)> done);
    // The backup's folder replaces the current one only with `useBackupFolder`.
    void _applyBackupSettingsFromBackup(const QString &exportedAt, const QString &mode, const Json &block,
                                        bool useBackupFolder, std::function<void()> done);
    // The base folder becomes `newSetting` with the attachment and export folders under it, off the
    // window's thread; the setting changes once the files are in place. The user is told what moved,
    // what stayed and why, or why nothing changed.
    // `then` runs after the user was told, on every end (a refusal too).
    void startFolderMove(const QString &newSetting, std::function<void(const BaseFolderMove::Result &)> then = {});
    void folderMoveEnded(const BaseFolderMove::Result &result,
                         const std::function<void(const BaseFolderMove::Result &)> &then);
    // Why the base folder cannot become `newSetting` now (a move runs, or the checks refuse it); empty when it can.
    QString folderChangeRefusal(const QString &newSetting) const;
    // The picker of "Escolher pasta", then the move to the folder chosen.
    void pickFolderAndMove();
    // Asks whether to give up the waiting move, saying what that means; `thenChoose`: the user asked
    // for another folder, which is picked once it is given up.
    void askGiveUp(bool thenChoose);
    void startGiveUp(bool thenChoose);
    // Reads again whether a move on record waits (the preferences only).
    void refreshWaitingMove();
    void _askPasswordDialog(const QString &message, const QString &title,
                            std::function<void(std::optional<QString>)> done);
    // The same for a password that enciphers: typed twice, a mismatch refused.
    void _askNewPasswordDialog(const QString &message, const QString &title,
                               std::function<void(std::optional<QString>)> done);
    // `done(confirmed, restoreSettings)`.
    void _confirmImportDialog(const BackupImportDialog::Summary &summary,
                              std::function<void(BackupImportDialog::Answer)> done);
    void importLoaded(const QString &path, BackupReader::Loaded loaded);
    void continueImport(const QString &path, std::shared_ptr<const BackupContents> contents);
    void onAutoWeeklyToggled(bool on);
    void onEncryptToggled(bool on);
    void onRememberToggled(bool on);
    void onCleanupToggled(bool on);
    void submitKeepLastN();

    Services m_services;
    ClientesFn m_clientes;
    AppLang m_lang;
    ReloadFn m_onReload;
    std::unique_ptr<BackupFileDialogs> m_ownDialogs;
    BackupFileDialogs *m_dialogs = nullptr;

    std::vector<int> _availableYears;
    std::set<int> m_selectedYears;
    BackupSettings m_settings;
    bool m_settingsLoaded = false;
    bool m_loadStarted = false;
    AutoBackupOutcome m_autoOutcome;
    bool m_incremental = false;
    QString sessionPassword;
    bool m_exportBusy = false;
    bool m_runNowBusy = false;
    int m_importRunning = 0;
    bool m_folderMoving = false;
    QString m_folderMoveReport; // the last move's message when it had more to say than a success
    std::optional<BaseFolderMove::Waiting> m_waitingMove; // a move on record not running here
    UserFolderMove::Options m_folderMoveOptions;
    QString m_statusMessage;
    std::vector<BackupHistoryEntry> m_history;

    QLabel *m_heading = nullptr;
    QLabel *m_intro = nullptr;
    BackupCard *m_settingsCard = nullptr;
    QLabel *m_folderLabel = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QPushButton *m_openFolder = nullptr;
    QWidget *m_moveWaitingBox = nullptr;
    QLabel *m_moveWaitingText = nullptr;
    QPushButton *m_moveRetarget = nullptr;
    QPushButton *m_moveGiveUp = nullptr;
    BackupSwitch *m_autoWeekly = nullptr;
    QLabel *m_autoWeeklyTitle = nullptr;
    QLabel *m_autoWeeklyLine = nullptr;
    QLabel *m_autoOutcomeLine = nullptr;
    QPushButton *m_runNow = nullptr;
    BackupSwitch *m_encrypt = nullptr;
    QLabel *m_encryptTitle = nullptr;
    QLabel *m_encryptLine = nullptr;
    BackupSwitch *m_remember = nullptr;
    QLabel *m_rememberTitle = nullptr;
    QLabel *m_rememberLine = nullptr;
    BackupSwitch *m_cleanup = nullptr;
    QLabel *m_cleanupTitle = nullptr;
    QLabel *m_cleanupLine = nullptr;
    QLabel *m_keepLabel = nullptr;
    QLineEdit *m_keepField = nullptr;
    QPushButton *m_setPassword = nullptr;
    QPushButton *m_removePassword = nullptr;
    BackupCard *m_yearsCard = nullptr;
    QWidget *m_chipBox = nullptr;
    FlowLayout *m_chipFlow = nullptr;
    std::vector<BackupYearChip *> m_chips;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clearYears = nullptr;
    BackupCard *m_exportCard = nullptr;
    QLabel *m_exportText = nullptr;
    QCheckBox *m_incrementalCheck = nullptr;
    QLabel *m_incrementalLine = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_saveAs = nullptr;
    BackupCard *m_importCard = nullptr;
    QLabel *m_importText = nullptr;
    QPushButton *m_import = nullptr;
    BackupCard *m_historyCard = nullptr;
    QToolButton *m_historyRefresh = nullptr;
    QWidget *m_historyBox = nullptr;
    QVBoxLayout *m_historyList = nullptr;
    QLabel *m_historyEmpty = nullptr;
    QLabel *m_historyMore = nullptr;
    BackupCard *m_statusCard = nullptr;
    QLabel *m_statusText = nullptr;
};

} // namespace folvarin
