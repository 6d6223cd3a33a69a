#pragma once

#include <QString>

#include <optional>

namespace folvarin {

// Path rules of the backup page.
class BackupPaths
{
public:
    BackupPaths() = delete;

    // The canonical path of the file `path` (trimmed, "/" and "\" alike, links and ".." of its
    // folder resolved) when it lies in `folder` or below it, comparing the canonical folders with
    // letters without case, so a sibling whose name merely begins with the folder's name is
    // outside; none otherwise. A folder that does not exist holds nothing. What is checked is
    // what gets written.
    static std::optional<QString> pathInsideFolder(const QString &path, const QString &folder);
    static bool isInsideFolder(const QString &path, const QString &folder)
    {
        return pathInsideFolder(path, folder).has_value();
    }
};

} // namespace folvarin
