#pragma once

#include "backup/base_folder_move_record_internal.h"

#include <QString>

#include <optional>

#include <sys/stat.h>

// Used only by the files of BaseFolderMove.
namespace folvarin::folder_move_detail {

std::optional<struct stat> lstatOf(const QString &path);
bool isFolder(const QString &path);

// `folder` is the folder the move made to hold its new folders, reached where it is now (a link
// resolved, the disk mounted elsewhere): on the disk it was made on, its inode; on a disk whose number
// changed with the mount, the mark its journal keeps. Files the move has already placed lie only there.
bool isMadeFolder(const Record &r, const QString &folder);

// The new base is there: its folders are, or the folder that held them is the same folder of the same
// disk as when the move began (the empty mount point of a disk not mounted is not), or holds something.
// Once the move has made its folder, only that folder will do: another disk mounted in its place, or
// folders of the same names made there meanwhile, are not where its files went.
bool newPlaceIsThere(const Record &r);

// The deepest part of `path` that is there.
QString existingPart(const QString &path);

} // namespace folvarin::folder_move_detail
