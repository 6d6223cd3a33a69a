#pragma once

#include "model/export/user_file_context.h"
#include "model/export/user_folder_move.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

// The end of every move, resume, give-up or new place of a move, on the window's thread: a page
// that shows a waiting move looks again.
class FolderMoveEvents : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

// A change of the base backup folder together with the user's attachment and export folders under
// it. The setting names the new base only once every file is in place; until then the program
// keeps reading the old one. One move runs at a time in the program.
//
// Before anything on disk changes, the move is recorded in the preferences (`kRecordKey`: the old and
// new settings and bases, the folders to move, the journal's path under `kPendingKey`), which only
// the user can write; then the new folders are made and the move's journal (the files to move) is
// written whole into the folder that holds them. A move cut short (a crash, a kill, the program
// closed) is finished at the next start from that record: the journal, which others who can write
// the chosen folder could have changed, is read only as a list of files and only when it agrees
// with the record, is the user's own, a small regular file, and names no path out of the folders
// or through a link; a journal refused is dropped and the move finished from the record alone, as
// when no journal was written. Once every file is in place the journal goes, then the setting is saved and
// the record removed in one write of the preferences.
//
// A move whose new base is away (a disk not mounted) waits on its record. The user can give it up
// (the files already moved stay where they are, and the attachments page lists them from there:
// `kLeftKey`) or point it at the place the disk is now, where it is finished.
class BaseFolderMove
{
public:
    BaseFolderMove() = delete;

    // The journal of a move not yet finished.
    static const QString kPendingKey;
    // What the move may touch: its settings, bases and folders.
    static const QString kRecordKey;
    // The attachment folders that moves given up left files in, with the user they belong to.
    static const QString kLeftKey;

    enum class Status {
        nothingPending, // resuming: no move was cut short
        moved,          // the setting names the new base; the outcome says what moved and what stayed
        refused,        // the outcome's refusal says why; nothing changed
        busy,           // another move is running; nothing changed
        notRecorded,    // the move could not be recorded before it began (`detail`); nothing changed
        stopped,        // stopped as the program closed; the next start finishes it
        notSaved,       // every file dealt with, but the setting could not be written (`detail`)
        recordLost,     // resuming: the record or the journal at `journalPath` cannot be trusted; the setting stays
        waitingForFolder, // resuming: the new base (`detail`) is not there; the record stays for a later start
        earlierWaiting, // a new base refused: the move on record still waits for its folder (`detail`)
        givenUp,        // the move on record was given up; its files stay where they are (`place`)
        wrongPlace,     // the folder chosen for a waiting move does not hold its folders (`detail` is missing)
        notMadeFolder,  // the folder chosen for a waiting move holds folders of its names, not those it made;
                        // it still waits for `detail`
    };
    struct Result {
        Status status = Status::nothingPending;
        UserFolderMove::Outcome outcome{};
        bool resumed = false;
        QString newSetting{};
        QString journalPath{};
        QString detail{};
        QString place{};          // the folder that holds the move's new folders
        QString journalRefused{}; // resuming: why the journal was refused; the move went on from the record
    };
    // A move on record, as recorded (no disk is looked at).
    struct Waiting {
        QString folder;  // the base folder it moves to, as chosen
        QString movedTo; // the folder that holds its new folders
    };

    // True while a move (or the finishing of one cut short) runs in this program.
    static bool running();
    // A move cut short is waiting to be finished.
    static bool pending();
    // The move on record, when there is one the program can read.
    static std::optional<Waiting> waiting();
    // Why the base folder cannot change now because the move on record waits for a folder that is
    // away (looked at on disk), in the page's language; empty when nothing waits or its folder is back.
    static QString waitingRefusal(bool pt);
    // Asks a running move to stop after the file it is copying (the program is closing).
    static void requestStop();

    // The base folder setting becomes `newSetting`, the user's folders going with it (from what the
    // preferences name now). Slow: not on the window's thread.
    static Result move(const UserFileContext &ctx, const QString &newSetting,
                       const UserFolderMove::Options &options = UserFolderMove::Options());
    // Finishes a move cut short, if any (at start-up).
    static Result resumePending(const UserFolderMove::Options &options = UserFolderMove::Options());
    // Drops the move on record: nothing on disk changes and the setting stays; the attachment folder
    // it made is remembered (`kLeftKey`) so that the files already there stay listed from there.
    static Result giveUp();
    // The move on record goes to `folder` (the disk's new place) instead, when that folder holds the
    // very folder the move made (the same folder, reached through a link or the disk mounted
    // elsewhere; folders of the same names are refused), and is finished there.
    static Result retarget(const QString &folder, const UserFolderMove::Options &options = UserFolderMove::Options());
    // The attachment folders that moves given up left files in, for the user whose folder name is `userTag`.
    static QStringList leftAttachmentRoots(const QString &userTag);

    // The same on a pool thread; `done` on the window's thread while `context` lives. The move
    // itself, the setting included, ends even when `context` goes first.
    static void start(const UserFileContext &ctx, const QString &newSetting, QObject *context,
                      std::function<void(const Result &)> done,
                      const UserFolderMove::Options &options = UserFolderMove::Options());
    static void startResume(QObject *context, std::function<void(const Result &)> done);
    static void startGiveUp(QObject *context, std::function<void(const Result &)> done);
    static void startRetarget(const QString &folder, QObject *context, std::function<void(const Result &)> done,
                              const UserFolderMove::Options &options = UserFolderMove::Options());
    static FolderMoveEvents *events();

    // What happened, for the user: how many files moved and where, which stayed, where and why.
    static QString describe(const Result &result, bool pt);
    // A move that needs no more than a short message (nothing stayed, nothing refused).
    static bool isPlainSuccess(const Result &result);
    // The refusal of a move that is running, in the page's language.
    static QString busyText(bool pt);
};

} // namespace folvarin
