#pragma once

#include "model/export/file_result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/stat.h>

namespace folvarin {

// The record of a move of the user's folders, written whole before the first file moves and kept
// beside the new folders until the base folder setting names them: a move cut short (a crash, a
// kill, the program closed) is finished from it at the next start.
struct FolderMoveJournal {
    struct Tree {
        QString from; // absolute, links resolved
        QString to;
    };
    struct Entry {
        int tree = 0;      // index into `trees`
        QByteArray path{}; // relative to the tree, "/" separators, the file system's own bytes
    };

    QString oldSetting{}; // the base folder setting while the move runs
    QString newSetting{}; // the setting once every file is in place
    QString placeToken{}; // the move's own mark of the folder it made (the program's record keeps it too)
    std::vector<Tree> trees{};
    std::vector<Entry> files{}; // the files to move, in order, each once; a file's index names its temporary copy

    // The journal's name in the folder that holds the new folders.
    static QString fileName();

    QByteArray toBytes() const;
    // Null for text that is not a whole journal. A file listed again is taken once.
    static std::optional<FolderMoveJournal> fromBytes(const QByteArray &bytes);

    // The place token of the journal at `path`, read from the head of the file alone (the program
    // writes it before the lists) with the checks of `read`; empty when there is none.
    static QString readPlaceToken(const QString &path);

    // Whole or not at all, readable by the user alone.
    FileResult write(const QString &path) const;
    // Null when the file cannot be read or is not a journal; `error` says which. Only a regular file
    // of the user's own, that nobody else may write, of at most `maxBytes`, opened without following a
    // link and without waiting (a pipe or a device put in its place is refused at once).
    static std::optional<FolderMoveJournal> read(const QString &path, QString *error = nullptr,
                                                 qint64 maxBytes = sizeLimit(0));
    // Why a journal file with the attributes `st` cannot be trusted by the user `user`: not a
    // regular file, someone else's, or one that group or others may write. Empty when it can.
    static QString untrustedFile(const struct stat &st, uid_t user);
    // What a journal of `plannedFiles` files may take on disk, the files found during the move included.
    static qint64 sizeLimit(qint64 plannedFiles);
    // `path` relative to a tree as this program writes it: not empty, not absolute, no "." or ".."
    // segment, no empty segment, no NUL.
    static bool isTreeRelative(const QByteArray &path);
};

} // namespace folvarin
