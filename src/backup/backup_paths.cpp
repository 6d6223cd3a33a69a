#include "backup/backup_paths.h"

#include <QDir>
#include <QFileInfo>

namespace folvarin {

bool BackupPaths::isInsideFolder(const QString &path, const QString &folder)
{
    QString file = path.trimmed();
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString dir = folder.trimmed();
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.isEmpty() || dir.isEmpty())
        return false;
    const QFileInfo target(file);
    if (target.isDir())
        return false;
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(dir).canonicalFilePath();
    if (parent.isEmpty() || root.isEmpty())
        return false;
    if (parent.compare(root, Qt::CaseInsensitive) == 0)
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return parent.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace folvarin
