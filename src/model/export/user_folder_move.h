#pragma once

#include "model/export/user_file_context.h"

#include <QString>
#include <QStringList>

namespace folvarin {

// The attachment and export folders live under the base backup folder: when the base changes,
// what they hold goes with it, so the attachments page and the exports find their files.
class UserFolderMove
{
public:
    UserFolderMove() = delete;

    struct Outcome {
        int moved = 0;      // files now in the new folders
        QStringList kept{}; // files left where they were: the new folder already has one of that name, or it failed
        QString error{};    // a folder that could not be found or made; nothing was moved from it
    };

    // Moves every file under `from` to the same place under `to`, merging with what `to` holds;
    // a file whose name `to` already has stays in `from`. Emptied folders of `from` are removed.
    static Outcome moveTree(const QString &from, const QString &to);

    // The attachment and export folders of `ctx`'s user, from the base folder setting `oldSetting`
    // to the one `newSetting` gives. Nothing moves when both settings lead to the same folders.
    static Outcome moveUserFolders(const UserFileContext &ctx, const QString &oldSetting, const QString &newSetting);
};

} // namespace folvarin
