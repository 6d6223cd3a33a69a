/*
 * Decides whether a file path lies within a folder by resolving both on disk and comparing the
 * results, and gives back the resolved path for use.
 */
#include "backup/backup_paths.h"

#include <QDir>
#include <QFileInfo>

namespace folvarin {

std::optional<QString> BackupPaths::pathInsideFolder(const QString &path, const QString &folder)
{
    QString file = path.trimmed();
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString dir = folder.trimmed();
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.isEmpty() || dir.isEmpty())
        return std::nullopt;
    const QFileInfo target(file);
    const QString name = target.fileName();
    if (target.isDir() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    // The file's folder is resolved, not the file, because canonicalFilePath is empty for
    // something that does not exist and a backup about to be written has no file yet.
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(dir).canonicalFilePath();
    if (parent.isEmpty() || root.isEmpty())
        return std::nullopt;
    // The closing slash keeps siblings out: with root /data/back, /data/back/old passes and
    // /data/backup does not.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (parent.compare(root, Qt::CaseInsensitive) != 0 && !parent.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    return QDir(parent).filePath(name);
}

} // namespace folvarin
