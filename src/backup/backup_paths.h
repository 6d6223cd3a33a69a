#pragma once

#include <QString>

namespace folvarin {

// Path rules of the backup page.
class BackupPaths
{
public:
    BackupPaths() = delete;

    // True when the file `path` would lie in `folder` or below it, comparing the canonical
    // folders (links and ".." resolved, "/" and "\" alike, letters without case), so a sibling
    // whose name merely begins with the folder's name is outside. A folder that does not exist
    // holds nothing.
    static bool isInsideFolder(const QString &path, const QString &folder);
};

} // namespace folvarin
