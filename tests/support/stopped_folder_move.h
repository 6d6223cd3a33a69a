// A base folder move cut short, for the tests of what a later start makes of it. Only for the
// programs whose layer has the backup folder code.
#pragma once

#include "backup/base_folder_move.h"

#include <atomic>

namespace folvarin::test {

// The move to `newBase` stopped once its first file has moved, as when the program closed during it.
inline BaseFolderMove::Result moveStoppedAfterFirstFile(const UserFileContext &ctx, const QString &newBase)
{
    std::atomic<bool> stop{false};
    UserFolderMove::Options options;
    options.stop = &stop;
    options.observer = [&stop](const UserFolderMove::Step &s) {
        if (s.stage == UserFolderMove::Stage::moved)
            stop = true;
    };
    return BaseFolderMove::move(ctx, newBase, options);
}

} // namespace folvarin::test
