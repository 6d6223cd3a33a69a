#pragma once

#include "backup/base_folder_move.h"
#include "model/export/folder_move_journal.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Used only by the files of BaseFolderMove.
namespace folvarin::folder_move_detail {

using Tree = FolderMoveJournal::Tree;

// What a move may touch, as this program recorded it in the preferences before it began.
struct Record {
    QString journal;
    QString oldSetting;
    QString newSetting;
    QStringList oldRoots; // the folders, links resolved, that hold the user's folders before the move
    QStringList newRoots; // and after it
    QString userTag;      // the attachments folder's user name
    QString userFolder;   // the exports folder's user name
    std::vector<Tree> trees;
    qint64 planned = 0;   // files in the journal as first written
    QString newPlace;     // the deepest folder of the new folders' place that was there before the move
    quint64 newDevice = 0; // and its disk and inode then: a mount point without its disk has others
    quint64 newInode = 0;
    QString journalFolder;
    // The folder that holds the new folders once the move made it: its disk and inode, and the mark
    // written into its journal. A folder that merely holds folders of the same names has other ones.
    // None in a record of an earlier release; inode 0 until the move has made its folders.
    QString placeToken;
    quint64 madeDevice = 0;
    quint64 madeInode = 0;
};

QString recordText(const Record &r);
std::optional<Record> recordFrom(const QString &text);

bool isPlainName(const QString &name);

// Where one of the user's own folders lies below the folder that holds it: in a chosen base, the
// attachments and the exports; in the documents folder, the same the other way round.
struct UserFolderPlace {
    QString root;
    QString rel;
    bool anexos = false;
    bool inBase = false; // under a chosen base, not the documents folder
};

// `folder` as one of the user's own attachment or export folders under one of `roots`.
std::optional<UserFolderPlace> userFolderPlace(const QString &folder, const QStringList &roots, const Record &r);

// Why the record cannot be acted on; empty when it can.
QString untrusted(const Record &r, const QString &journalPath);

bool sameRecordedMove(const FolderMoveJournal &j, const Record &r);

// The folder a move waits for: the base the user chose, or the one its files go to.
QString waitedFolder(const Record &r);

// The move on record: its journal's path and the record's text, both empty when there is none.
struct StoredMove
{
    QString journalPath;
    QString text;

    explicit StoredMove(QSettings &prefs)
        : journalPath(prefs.value(BaseFolderMove::kPendingKey).toString()),
          text(prefs.value(BaseFolderMove::kRecordKey).toString())
    {
    }
    bool none() const { return journalPath.isEmpty() && text.isEmpty(); }
    // A result about this move, placed at its journal's folder until the record says better.
    BaseFolderMove::Result result() const
    {
        BaseFolderMove::Result r;
        r.journalPath = journalPath;
        r.place = journalPath.isEmpty() ? QString() : QFileInfo(journalPath).absolutePath();
        return r;
    }
};

void dropRecord(QSettings &prefs);

} // namespace folvarin::folder_move_detail
