#pragma once

#include "model/export/user_file_context.h"
#include "model/export/user_folder_move.h"

#include <QObject>
#include <QString>

#include <functional>

namespace folvarin {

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
// or through a link. Once every file is in place the journal goes, then the setting is saved and
// the record removed in one write of the preferences.
class BaseFolderMove
{
public:
    BaseFolderMove() = delete;

    // The journal of a move not yet finished.
    static const QString kPendingKey;
    // What the move may touch: its settings, bases and folders.
    static const QString kRecordKey;

    enum class Status {
        nothingPending, // resuming: no move was cut short
        moved,          // the setting names the new base; the outcome says what moved and what stayed
        refused,        // the outcome's refusal says why; nothing changed
        busy,           // another move is running; nothing changed
        notRecorded,    // the move could not be recorded before it began (`detail`); nothing changed
        stopped,        // stopped as the program closed; the next start finishes it
        notSaved,       // every file dealt with, but the setting could not be written (`detail`)
        recordLost,     // resuming: the record or the journal at `journalPath` cannot be trusted; the setting stays
        waitingForFolder, // resuming: the new base (`newSetting`) is not there; the record stays for a later start
    };
    struct Result {
        Status status = Status::nothingPending;
        UserFolderMove::Outcome outcome{};
        bool resumed = false;
        QString newSetting{};
        QString journalPath{};
        QString detail{};
    };

    // True while a move (or the finishing of one cut short) runs in this program.
    static bool running();
    // A move cut short is waiting to be finished.
    static bool pending();
    // Asks a running move to stop after the file it is copying (the program is closing).
    static void requestStop();

    // The base folder setting becomes `newSetting`, the user's folders going with it (from what the
    // preferences name now). Slow: not on the window's thread.
    static Result move(const UserFileContext &ctx, const QString &newSetting,
                       const UserFolderMove::Options &options = UserFolderMove::Options());
    // Finishes a move cut short, if any (at start-up).
    static Result resumePending(const UserFolderMove::Options &options = UserFolderMove::Options());

    // The same on a pool thread; `done` on the window's thread while `context` lives. The move
    // itself, the setting included, ends even when `context` goes first.
    static void start(const UserFileContext &ctx, const QString &newSetting, QObject *context,
                      std::function<void(const Result &)> done,
                      const UserFolderMove::Options &options = UserFolderMove::Options());
    static void startResume(QObject *context, std::function<void(const Result &)> done);

    // What happened, for the user: how many files moved and where, which stayed, where and why.
    static QString describe(const Result &result, bool pt);
    // A move that needs no more than a short message (nothing stayed, nothing refused).
    static bool isPlainSuccess(const Result &result);
    // The refusal of a move that is running, in the page's language.
    static QString busyText(bool pt);
};

} // namespace folvarin
