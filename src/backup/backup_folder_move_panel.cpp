/*
 * Lays out the folder rows and drives a change of base folder as a chain of asynchronous steps: an
 * earlier move on record is resumed or given up, then a folder is picked, then the files move.
 * m_folderMoving goes up before a BaseFolderMove operation starts and comes down first thing in
 * its callback. The ends then meet in folderMoveEnded, except a resume that still waits for its
 * folder, which leads to the give-up question. Callbacks hold a QPointer, since the panel may be
 * gone by the time they run.
 */
#include "backup/backup_folder_move_panel.h"

#include "backup/backup_file_dialogs.h"
#include "backup/backup_page_common.h"
#include "backup/backup_page_settings.h"
#include "model/export/export_paths.h"
#include "platform/files/file_actions.h"
#include "platform/ui/confirm_dialog.h"
#include "platform/ui/toast.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

using namespace backup_page;

// The panel is a child of `host` and goes with it; `settings` is kept by reference and must
// outlive the panel. No captions or folder texts are set here: they come from retranslate and
// refreshView, and a waiting move shows only after refreshWaitingMove has read it.
BackupFolderMovePanel::BackupFolderMovePanel(const Services &services, BackupPageSettings &settings,
                                             BackupFileDialogs *dialogs, AppLang lang, QWidget *host,
                                             QVBoxLayout *rows)
    : QObject(host)
    , m_services(services)
    , m_host(host)
    , m_settings(settings)
    , m_dialogs(dialogs)
    , m_lang(lang)
{
    QVBoxLayout *b = rows;
    auto *folderRow = new QHBoxLayout;
    auto *icon = new QLabel(host);
    icon->setPixmap(host->style()->standardIcon(QStyle::SP_DirIcon).pixmap(20, 20));
    folderRow->addWidget(icon, 0, Qt::AlignTop);
    m_folderLabel = selectableText(host, QStringLiteral("backupFolderLabel"));
    folderRow->addWidget(m_folderLabel, 1);
    b->addLayout(folderRow);
    m_chooseFolder = actionButton(host, QStringLiteral("backupChooseFolder"), QStyle::SP_DirOpenIcon);
    m_openFolder = actionButton(host, QStringLiteral("backupOpenFolder"), QStyle::SP_DirLinkIcon);
    b->addLayout(leftRow({m_chooseFolder, m_openFolder}));
    connect(m_chooseFolder, &QPushButton::clicked, this, &BackupFolderMovePanel::chooseFolder);
    connect(m_openFolder, &QPushButton::clicked, this, &BackupFolderMovePanel::openBackupFolder);

    // A move on record waiting for its folder: what it waits for, and the two ways out of it.
    auto *waitingBox = new QFrame(host);
    waitingBox->setObjectName(QStringLiteral("backupMoveWaiting"));
    waitingBox->setFrameShape(QFrame::StyledPanel);
    auto *waitingLayout = new QVBoxLayout(waitingBox);
    m_moveWaitingText = selectableText(waitingBox, QStringLiteral("backupMoveWaitingText"));
    waitingLayout->addWidget(m_moveWaitingText);
    auto *warning = new QLabel(waitingBox);
    warning->setPixmap(host->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    m_moveRetarget = actionButton(waitingBox, QStringLiteral("backupMoveRetarget"), QStyle::SP_DirOpenIcon);
    m_moveGiveUp = actionButton(waitingBox, QStringLiteral("backupMoveGiveUp"), QStyle::SP_DialogCancelButton);
    waitingLayout->addLayout(leftRow({warning, m_moveRetarget, m_moveGiveUp}));
    b->addWidget(waitingBox);
    m_moveWaitingBox = waitingBox;
    connect(m_moveRetarget, &QPushButton::clicked, this, &BackupFolderMovePanel::retargetFolderMove);
    connect(m_moveGiveUp, &QPushButton::clicked, this, &BackupFolderMovePanel::giveUpFolderMove);

    // A move that ends elsewhere (the start's resume) may end the wait this panel shows.
    connect(BaseFolderMove::events(), &FolderMoveEvents::ended, this, &BackupFolderMovePanel::refreshWaitingMove);
}

QString BackupFolderMovePanel::t(const char *pt, const char *en) const
{
    return text(m_lang, pt, en);
}

// Sets the button captions only. The folder and waiting texts are built in refreshView, so that
// must run afterwards for the waiting text to change language.
void BackupFolderMovePanel::retranslate(AppLang lang)
{
    m_lang = lang;
    m_chooseFolder->setText(t("Escolher pasta", "Choose folder"));
    m_openFolder->setText(t("Abrir pasta", "Open folder"));
    m_moveRetarget->setText(t("Indicar onde está a pasta", "Point to where the folder is"));
    m_moveGiveUp->setText(t("Desistir da mudança", "Give up the move"));
}

void BackupFolderMovePanel::refreshView()
{
    m_folderLabel->setText(QDir::toNativeSeparators(m_settings.effectiveFolder()));
    // While an operation runs here the box stays hidden even if m_waitingMove is still set, as
    // during a give-up or a retarget, so its two buttons are not offered a second time.
    m_moveWaitingBox->setVisible(m_waitingMove && !m_folderMoving);
    if (m_waitingMove) {
        // The two-argument arg() fills both places in one pass, so a folder whose own name
        // contains "%2" is shown as it is.
        m_moveWaitingText->setText(
            t("Mudança de pasta por concluir: os anexos e as exportações estão a passar para %1, que não estava "
              "acessível quando a Folvarin tentou concluir a mudança. A pasta base continua a ser %2.",
              "Unfinished folder move: attachments and exports are moving to %1, which could not be reached when "
              "Folvarin tried to finish the move. The base folder is still %2.")
                .arg(QDir::toNativeSeparators(m_waitingMove->folder), QDir::toNativeSeparators(m_settings.baseFolder())));
    }
}

// True means the caller must stop; the busy text has already gone out. Asking
// BaseFolderMove::running() as well catches a move this panel did not start, for which
// m_folderMoving is false.
bool BackupFolderMovePanel::refuseWhileMoving()
{
    if (!m_folderMoving && !BaseFolderMove::running())
        return false;
    Q_EMIT statusChanged(BaseFolderMove::busyText(isPt()));
    return true;
}

void BackupFolderMovePanel::chooseFolder()
{
    // A refusal still emits userFoldersMoved(0, 0), so a listener waiting for the end gets one.
    // Cancelling the picker later emits nothing.
    if (refuseWhileMoving()) {
        Q_EMIT userFoldersMoved(0, 0);
        return;
    }
    if (!BaseFolderMove::pending()) {
        pickFolderAndMove();
        return;
    }
    // A move on record goes first: finished when its folder is back, else given up by the user's
    // own choice, never both moves left half done.
    m_folderMoving = true;
    // The flag is raised before this signal, so a slot called directly from it already sees busy()
    // as true.
    Q_EMIT statusChanged(
        t("A concluir primeiro a mudança de pasta anterior...", "Finishing the earlier folder move first..."));
    QPointer<BackupFolderMovePanel> self(this);
    BaseFolderMove::startResume(this, [self](const BaseFolderMove::Result &r) {
        if (!self)
            return;
        self->m_folderMoving = false;
        // The earlier move still stands, so this does not go through folderMoveEnded. The record
        // is read again first because askGiveUp returns at once without m_waitingMove. The status
        // is changed on a copy to earlierWaiting, so that the text answers a user who asked for
        // another folder.
        if (r.status == BaseFolderMove::Status::waitingForFolder) {
            self->refreshWaitingMove();
            BaseFolderMove::Result waiting = r;
            waiting.status = BaseFolderMove::Status::earlierWaiting;
            Q_EMIT self->statusChanged(BaseFolderMove::describe(waiting, self->isPt()));
            self->askGiveUp(true);
            return;
        }
        // Any other status is reported through the shared end, and only then does the picker open,
        // so the picker starts from the base folder as just read again.
        self->folderMoveEnded(r, [self](const BaseFolderMove::Result &) {
            if (self)
                self->pickFolderAndMove();
        });
    });
}

void BackupFolderMovePanel::pickFolderAndMove()
{
    QPointer<BackupFolderMovePanel> self(this);
    m_dialogs->_windowsPickFolderDialog(m_host, m_settings.baseFolder(), isPt(), [self](std::optional<QString> answer) {
        // No answer or a blank one leaves the setting as it was. The flag is not raised while the
        // picker is open, which is why startFolderMove checks it again.
        if (!self || !answer || answer->trimmed().isEmpty())
            return;
        self->startFolderMove(_normalizeBackupBaseFolder(answer->trimmed(), self->m_settings.fileContext()));
    });
}

void BackupFolderMovePanel::refreshWaitingMove()
{
    // While a move runs anywhere in the program, its record does not count as waiting. The view is
    // not redrawn from here: `changed` tells the page that m_waitingMove may differ.
    m_waitingMove = BaseFolderMove::running() ? std::nullopt : BaseFolderMove::waiting();
    Q_EMIT changed();
}

void BackupFolderMovePanel::giveUpFolderMove()
{
    if (refuseWhileMoving())
        return;
    // The box may be out of date, as the move can have ended elsewhere since it was drawn. Reading
    // again means nothing is asked about a move no longer waiting.
    refreshWaitingMove();
    if (m_waitingMove)
        askGiveUp(false);
}

void BackupFolderMovePanel::askGiveUp(bool thenChoose)
{
    if (!m_waitingMove)
        return;
    const QString folder = QDir::toNativeSeparators(m_waitingMove->folder);
    // Each half fills its own placeholders before they are joined, so %1 is the waiting folder in
    // the first and the base folder in the second. The first half is there only when another
    // folder is to be chosen.
    const QString text =
        (thenChoose ? t("A mudança anterior, para %1, ainda não terminou: essa pasta não está acessível. Para escolher "
                        "outra pasta, desiste primeiro dessa mudança.\n\n",
                        "The earlier move, to %1, has not finished: that folder cannot be reached. To choose another "
                        "folder, give that move up first.\n\n")
                          .arg(folder)
                    : QString())
        + t("A pasta base continua a ser %1. Os ficheiros que já tinham passado para %2 ficam lá, e a página de anexos "
            "continua a mostrá-los a partir dessa pasta sempre que estiver acessível; os restantes ficam onde estão. "
            "Nada é apagado.",
            "The base folder stays %1. The files that had already moved to %2 stay there, and the attachments page "
            "keeps listing them from that folder whenever it can be reached; the others stay where they are. "
            "Nothing is deleted.")
              .arg(QDir::toNativeSeparators(m_settings.baseFolder()), QDir::toNativeSeparators(m_waitingMove->movedTo));
    // The answer comes later through the callback; a "no" starts nothing and leaves the move on
    // record.
    QPointer<BackupFolderMovePanel> self(this);
    ConfirmDialog *dialog = ConfirmDialog::ask(
        m_host, t("Desistir da mudança de pasta?", "Give up the folder move?"), text, t("Cancelar", "Cancel"),
        thenChoose ? t("Desistir e escolher outra pasta", "Give up and choose another folder")
                   : t("Desistir da mudança", "Give up the move"),
        [self, thenChoose](bool yes) {
            if (self && yes)
                self->startGiveUp(thenChoose);
        },
        /*destructive=*/true);
    dialog->setObjectName(QStringLiteral("backupGiveUpDialog"));
}

void BackupFolderMovePanel::startGiveUp(bool thenChoose)
{
    // Checked again because another operation of this panel may have begun while the question was
    // open.
    if (m_folderMoving)
        return;
    m_folderMoving = true;
    // Lets the page refresh, which hides the waiting box now that the flag is up.
    Q_EMIT changed();
    QPointer<BackupFolderMovePanel> self(this);
    BaseFolderMove::startGiveUp(this, [self, thenChoose](const BaseFolderMove::Result &r) {
        if (!self)
            return;
        self->m_folderMoving = false;
        self->folderMoveEnded(r, [self, thenChoose](const BaseFolderMove::Result &ended) {
            // The picker follows only a move really given up. After any other end the earlier move
            // may still be on record, and a second one must not start on top of it.
            if (self && thenChoose && ended.status == BaseFolderMove::Status::givenUp)
                self->pickFolderAndMove();
        });
    });
}

void BackupFolderMovePanel::retargetFolderMove()
{
    if (refuseWhileMoving())
        return;
    refreshWaitingMove();
    if (!m_waitingMove)
        return;
    QPointer<BackupFolderMovePanel> self(this);
    m_dialogs->_windowsPickFolderDialog(m_host, m_waitingMove->folder, isPt(), [self](std::optional<QString> answer) {
        // The flag is tested once more here, since it was down while the picker was open and
        // another operation may have started meanwhile.
        if (!self || !answer || answer->trimmed().isEmpty() || self->m_folderMoving)
            return;
        self->m_folderMoving = true;
        Q_EMIT self->statusChanged(self->t("A retomar a mudança de pasta em %1...", "Resuming the folder move in %1...")
                                       .arg(QDir::toNativeSeparators(answer->trimmed())));
        BaseFolderMove::startRetarget(answer->trimmed(), self, [self](const BaseFolderMove::Result &r) {
            if (!self)
                return;
            self->m_folderMoving = false;
            // The empty continuation means that pointing the move elsewhere ends with the report
            // and opens no picker.
            self->folderMoveEnded(r, {});
        }, self->m_folderMoveOptions);
    });
}

QString BackupFolderMovePanel::folderChangeRefusal(const QString &newSetting) const
{
    // The first reason found is the one returned: a running move, then a move waiting on record,
    // then the check of the folders themselves. Nothing is changed or emitted, so this can be
    // asked before startFolderMove.
    if (m_folderMoving || BaseFolderMove::running())
        return BaseFolderMove::busyText(isPt());
    if (const QString waiting = BaseFolderMove::waitingRefusal(isPt()); !waiting.isEmpty())
        return waiting;
    const UserFileContext ctx = m_settings.fileContext();
    const UserFolderMove::Plan checked = UserFolderMove::check(ctx, ctx.backupFolderSetting, newSetting);
    if (checked.refusal == UserFolderMove::Refusal::none)
        return {};
    // The refusal is wrapped in a Result so that describe() words it just as it does for a move
    // that ended refused.
    BaseFolderMove::Result refused;
    refused.status = BaseFolderMove::Status::refused;
    refused.outcome.refusal = checked.refusal;
    refused.outcome.refusalPath = checked.refusalPath;
    refused.outcome.refusalOther = checked.refusalOther;
    return BaseFolderMove::describe(refused, isPt());
}

void BackupFolderMovePanel::startFolderMove(const QString &newSetting, Then then)
{
    // A second start is turned away, yet still goes through folderMoveEnded so that `then` runs on
    // this end too. In this case `then` is called before startFolderMove returns, and the flag
    // stays up for the move already running.
    if (m_folderMoving) {
        BaseFolderMove::Result busy;
        busy.status = BaseFolderMove::Status::busy;
        folderMoveEnded(busy, then);
        return;
    }
    m_folderMoving = true;
    Q_EMIT statusChanged(t("A mudar a pasta base: os anexos e as exportações vão para a nova pasta...",
                           "Changing the base folder: attachments and exports are moving to the new folder..."));
    QPointer<BackupFolderMovePanel> self(this);
    BaseFolderMove::start(m_settings.fileContext(), newSetting, this, [self, then](const BaseFolderMove::Result &r) {
        if (!self)
            return;
        self->m_folderMoving = false;
        self->folderMoveEnded(r, then);
    }, m_folderMoveOptions);
}

// The order matters. The setting is read first, because refreshWaitingMove emits `changed` and
// historyStale asks for a new listing, and both should find the folder now in force. Callers lower
// m_folderMoving beforehand, or the refresh would keep a waiting move hidden.
void BackupFolderMovePanel::folderMoveEnded(const BaseFolderMove::Result &result, const Then &then)
{
    // The folder the preferences name now: the new one once the files are in place, else the old one.
    m_settings.readFolder();
    refreshWaitingMove();
    Q_EMIT historyStale();
    const QString text = BaseFolderMove::describe(result, isPt());
    const bool plain = BaseFolderMove::isPlainSuccess(result);
    // A plain success empties the report and shows a toast instead; any other end keeps its text
    // for lastReport() until clearReport() or the next end.
    m_folderMoveReport = plain ? QString() : text;
    Q_EMIT statusChanged(text);
    if (plain && !text.isEmpty())
        showToast(m_host, text);
    // With 12 files moved and 3 kept, listeners get (12, 3).
    Q_EMIT userFoldersMoved(result.outcome.moved, int(result.outcome.kept.size()));
    // Last, because `then` may open the picker or start another move, whose status text must come
    // after this one.
    if (then)
        then(result);
}

void BackupFolderMovePanel::openBackupFolder()
{
    // Opens the path _ensureBackupFolder hands back, and only if that succeeded and a file service
    // is present; otherwise nothing opens.
    const FileResult made = _ensureBackupFolder(m_settings.effectiveFolder());
    if (made.ok && m_services.files)
        m_services.files->openFile(made.path, this);
}

} // namespace folvarin
