#include "backup/base_folder_move_identity_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace folvarin::folder_move_detail {

std::optional<struct stat> lstatOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool isFolder(const QString &path)
{
    const std::optional<struct stat> st = lstatOf(path);
    return st && S_ISDIR(st->st_mode);
}

bool isMadeFolder(const Record &r, const QString &folder)
{
    const std::optional<struct stat> st = lstatOf(folder);
    if (!st || !S_ISDIR(st->st_mode))
        return false;
    const QString journal = QDir(folder).filePath(FolderMoveJournal::fileName());
    if (r.placeToken.isEmpty()) {
        // Recorded by an earlier release, which kept no mark: the journal of this very move is there.
        const std::optional<FolderMoveJournal> j = FolderMoveJournal::read(journal, nullptr, FolderMoveJournal::sizeLimit(r.planned));
        return j && j->oldSetting == r.oldSetting && j->trees.size() == r.trees.size()
            && std::equal(j->trees.begin(), j->trees.end(), r.trees.begin(), [](const Tree &a, const Tree &b) { return a.from == b.from; });
    }
    // Not made yet: no file has moved, any place of the same folders will do.
    if (r.madeInode == 0)
        return true;
    const bool sameDisk = quint64(st->st_dev) == r.madeDevice;
    if (sameDisk && quint64(st->st_ino) != r.madeInode)
        return false;
    const QString token = FolderMoveJournal::readPlaceToken(journal);
    if (!token.isEmpty())
        return token == r.placeToken;
    // No journal (the move had placed every file): the inode alone, on its own disk.
    return sameDisk;
}

bool newPlaceIsThere(const Record &r)
{
    if (isFolder(r.journalFolder))
        return r.madeInode == 0 || isMadeFolder(r, r.journalFolder);
    if (r.madeInode != 0)
        return false;
    const std::optional<struct stat> st = lstatOf(r.newPlace);
    if (!st || !S_ISDIR(st->st_mode))
        return false;
    return (quint64(st->st_dev) == r.newDevice && quint64(st->st_ino) == r.newInode) || !QDir(r.newPlace).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString existingPart(const QString &path)
{
    QString head = QDir::cleanPath(path);
    while (!lstatOf(head) && head != QLatin1String("/"))
        head = QFileInfo(head).absolutePath();
    return head;
}

} // namespace folvarin::folder_move_detail
