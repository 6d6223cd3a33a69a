#pragma once

#include "backup/base_folder_move.h"
#include "model/app_lang.h"
#include "model/export/user_folder_move.h"
#include "platform/services.h"

#include <QObject>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace folvarin {

class BackupFileDialogs;
class BackupPageSettings;

// The Backups page's folder: where backups go, "Escolher pasta" and "Abrir pasta", and the move of
// the user's folders to a new base folder over `BaseFolderMove` (a move on record that waits for
// its folder: given up or pointed elsewhere). Its rows sit in the settings card's own layout; the
// page shows its status texts and refreshes.
class BackupFolderMovePanel : public QObject
{
    Q_OBJECT
public:
    using Then = std::function<void(const BaseFolderMove::Result &)>;

    // The rows are made in `host` and go at the end of `rows`, a layout of the host.
    BackupFolderMovePanel(const Services &services, BackupPageSettings &settings, BackupFileDialogs *dialogs,
                          AppLang lang, QWidget *host, QVBoxLayout *rows);

    void setFileDialogs(BackupFileDialogs *dialogs) { m_dialogs = dialogs; }
    void setFolderMoveOptions(const UserFolderMove::Options &options) { m_folderMoveOptions = options; }
    void retranslate(AppLang lang);
    void refreshView();

    // A move of the user's folders, started here, has not ended.
    bool busy() const { return m_folderMoving; }
    // The last move's message when it had more to say than a success.
    const QString &lastReport() const { return m_folderMoveReport; }
    void clearReport() { m_folderMoveReport.clear(); }

    void chooseFolder();
    void openBackupFolder();
    // The move on record that waits for its folder: given up (asked first), or pointed at the
    // folder where that disk is now.
    void giveUpFolderMove();
    void retargetFolderMove();
    // Reads again whether a move on record waits (the preferences only).
    void refreshWaitingMove();

    // Why the base folder cannot become `newSetting` now (a move runs, or the checks refuse it); empty when it can.
    QString folderChangeRefusal(const QString &newSetting) const;
    // The base folder becomes `newSetting` with the attachment and export folders under it, off the
    // window's thread; the setting changes once the files are in place. The user is told what moved,
    // what stayed and why, or why nothing changed.
    // `then` runs after the user was told, on every end (a refusal too).
    void startFolderMove(const QString &newSetting, Then then = {});

Q_SIGNALS:
    void statusChanged(const QString &text);
    void changed();
    // The folder's backups are to be listed again.
    void historyStale();
    // A change of the base folder has ended: `moved` files went to the new folders, `kept` stayed
    // in the old ones (both 0 when it was refused).
    void userFoldersMoved(int moved, int kept);

private:
    QString t(const char *pt, const char *en) const;
    bool isPt() const { return m_lang == AppLang::pt; }
    // Refused while a move runs here or elsewhere in the program.
    bool refuseWhileMoving();
    void folderMoveEnded(const BaseFolderMove::Result &result, const Then &then);
    // The picker of "Escolher pasta", then the move to the folder chosen.
    void pickFolderAndMove();
    // Asks whether to give up the waiting move, saying what that means; `thenChoose`: the user asked
    // for another folder, which is picked once it is given up.
    void askGiveUp(bool thenChoose);
    void startGiveUp(bool thenChoose);

    Services m_services;
    QWidget *m_host;
    BackupPageSettings &m_settings;
    BackupFileDialogs *m_dialogs;
    AppLang m_lang;
    bool m_folderMoving = false;
    QString m_folderMoveReport;
    std::optional<BaseFolderMove::Waiting> m_waitingMove; // a move on record not running here
    UserFolderMove::Options m_folderMoveOptions;

    QLabel *m_folderLabel = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QPushButton *m_openFolder = nullptr;
    QWidget *m_moveWaitingBox = nullptr;
    QLabel *m_moveWaitingText = nullptr;
    QPushButton *m_moveRetarget = nullptr;
    QPushButton *m_moveGiveUp = nullptr;
};

} // namespace folvarin
