#pragma once

#include "model/export/folder_move_journal.h"
#include "model/export/user_file_context.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace folvarin {

// The attachment and export folders live under the base backup folder: when the base changes,
// what they hold goes with it, so the attachments page and the exports find their files.
//
// Each file is in one place at every moment: on one file system it is renamed; across file systems
// it is copied beside its target under a temporary name (checked, flushed to disk, with its dates
// and permissions), the copy compared with the original and renamed into place, and only then is the
// original removed. Links are moved as links, never followed. A move that is cut short is finished
// from its journal by running it again.
class UserFolderMove
{
public:
    UserFolderMove() = delete;

    // Why nothing moved; nothing changed on disk.
    enum class Refusal {
        none,
        baseMissing,     // the new base folder does not exist or is not a folder
        baseNotWritable, // the new folders cannot be made or written there
        nested,          // the new base or a new folder lies inside a folder to move, or holds one
        noRoom,          // the new base's disk has less room than the files need
    };

    // Why a file stayed where it was (in the old folder, whole, and only there).
    enum class KeptReason {
        nameTaken,       // the new folder has another file of that name
        notAFile,        // neither a regular file nor a link (a device, a pipe, a socket)
        oldFolderLocked, // the old folder does not let it be taken out
        changing,        // it changed during each of its copies
        unreadable,      // a folder that cannot be read
        failed,          // reading, writing or placing the copy failed (`detail` says how)
    };
    struct Kept {
        QString path{}; // where it is, as shown to the user
        KeptReason why = KeptReason::failed;
        QString detail{};
        QByteArray nativePath{}; // where it is, the file system's own bytes
    };

    struct Outcome {
        int moved = 0;           // files now in the new folders
        std::vector<Kept> kept{}; // files left in the old folders, and why
        Refusal refusal = Refusal::none;
        QString refusalPath{};   // the folder the refusal is about
        QString refusalOther{};  // nested: the folder it lies in or holds; noRoom: bytes needed
        QString error{};         // the refusal, or the journal's failure, in a line for the log
        bool stopped = false;    // stopped before the end: the journal finishes it next time
    };

    // What a move is doing, as it does it (on the moving thread).
    enum class Stage {
        recorded,       // the move is on the program's own record; nothing on disk has changed yet
        journalWritten, // the new folders are made and the journal written; no file has moved yet
        copying,   // `bytes` of file `index` copied so far (across file systems only)
        committed, // the checked copy has its name; the original is still there
        moved,     // file `index` is only in its new place
        allInPlace // every file has been dealt with; the setting is not yet changed
    };
    struct Step {
        Stage stage = Stage::moved;
        int index = -1;
        qint64 bytes = 0;
    };
    struct Options {
        std::function<void(const Step &)> observer{};
        const std::atomic<bool> *stop = nullptr; // set: stop after the file being copied
    };

    // The checks made before anything changes, and the move's journal (the files to move): the
    // folders of `ctx`'s user from the setting `oldSetting` to the one `newSetting` gives. No
    // trees when both lead to the same folders.
    struct Plan {
        Refusal refusal = Refusal::none;
        QString refusalPath{};
        QString refusalOther{};
        QString error{};
        FolderMoveJournal journal{};
        QString journalFolder{}; // the folder that holds every new folder
        QString base{};          // the new base folder, links resolved; empty for the documents folder
    };
    static Plan plan(const UserFileContext &ctx, const QString &oldSetting, const QString &newSetting);
    // The same checks for moving `trees` (from, to) alone.
    static Plan planTrees(const std::vector<FolderMoveJournal::Tree> &trees);
    // The checks of `planTrees` that need no listing of the files, with `newBase` the base they go to.
    static Plan checkTrees(const std::vector<FolderMoveJournal::Tree> &trees, const QString &newBase);
    // The checks of `plan` that need no listing of the files: the new base and where the new folders go.
    static Plan check(const UserFileContext &ctx, const QString &oldSetting, const QString &newSetting);

    // Moves the journal's files, taking up whatever an earlier run of the same journal left: a
    // temporary copy is removed, a file in both places is taken from the old one. Files that reach
    // the old folders while it runs are added to the journal (written again at `journalPath`, when
    // given) and moved too. Emptied folders of the old trees are removed.
    static Outcome run(FolderMoveJournal &journal, const QString &journalPath, const Options &options);
    static Outcome run(FolderMoveJournal &journal, const QString &journalPath);

    // Plan and run without a journal on disk.
    static Outcome moveTree(const QString &from, const QString &to);
    static Outcome moveUserFolders(const UserFileContext &ctx, const QString &oldSetting, const QString &newSetting);

    // The temporary name of the journal's file `index`, beside `target`.
    static QString temporaryPath(const QString &target, int index);
    // Removes the temporary copies an earlier run left in the new folders of `journal`, whichever
    // file they were of (never the only copy: an original goes only after its copy has its name).
    static void removeLeftoverCopies(const FolderMoveJournal &journal);

    // `path` made absolute with every folder of it that exists resolved (links, ".."), the rest as written.
    static QString resolvedPath(const QString &path);
    // No component of the absolute `path` that exists is a link or other than a folder.
    static bool isLinkFree(const QString &path);
    // `path` is absolute, written without `.`, `..` or doubled slashes, and link-free.
    static bool isPlainFolder(const QString &path);
    // The names `folder` holds, as the file system's bytes (a name need not be UTF-8), in byte
    // order; none when it cannot be read.
    static std::optional<QList<QByteArray>> namesIn(const QByteArray &folder);
    // `path` and the folders above it, made one at a time where missing, none through a link;
    // `made` gets those it made, deepest first.
    static bool makeFolders(const QString &path, QStringList *made = nullptr);
    // Why the journal's trees or files cannot be run as they stand (a tree not a plain absolute path,
    // a link in place of a folder on the way to a file, a file path that climbs out); empty when they can.
    static QString unsafePaths(const FolderMoveJournal &journal);
};

} // namespace folvarin
