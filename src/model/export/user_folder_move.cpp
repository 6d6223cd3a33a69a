#include "model/export/user_folder_move.h"

#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace folvarin {

namespace {

QString canonical(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

bool isInside(const QString &inner, const QString &outer)
{
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// A file moved as a whole: renamed, or across file systems copied, checked and then removed.
bool moveFile(const QString &source, const QString &target)
{
    if (QFile::rename(source, target))
        return true;
    const QFileInfo info(source);
    if (info.isSymLink() || !QFile::copy(source, target))
        return false;
    if (QFileInfo(target).size() != info.size()) {
        QFile::remove(target);
        return false;
    }
    QFile::setPermissions(target, QFile::permissions(source));
    return QFile::remove(source);
}

// The folders under `root` (deepest first) and `root` itself, removed when empty.
void removeEmptyFolders(const QString &root)
{
    QStringList folders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &f : folders)
        QDir().rmdir(f);
    QDir().rmdir(root);
}

void add(UserFolderMove::Outcome &into, const UserFolderMove::Outcome &part)
{
    into.moved += part.moved;
    into.kept += part.kept;
    if (into.error.isEmpty())
        into.error = part.error;
}

} // namespace

UserFolderMove::Outcome UserFolderMove::moveTree(const QString &from, const QString &to)
{
    Outcome out;
    if (!QFileInfo(from).isDir())
        return out;
    const QString source = canonical(from);
    const QString target = canonical(to);
    if (source == target)
        return out;
    // One inside the other would move the folder into itself.
    if (isInside(target, source) || isInside(source, target)) {
        out.error = QStringLiteral("%1 and %2 lie inside each other").arg(QDir::toNativeSeparators(source),
                                                                           QDir::toNativeSeparators(target));
        return out;
    }
    if (!QDir().mkpath(target)) {
        out.error = QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(target));
        return out;
    }
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    for (const QString &file : files) {
        const QString relative = QDir(source).relativeFilePath(file);
        const QString destination = QDir(target).filePath(relative);
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()
            || !QDir().mkpath(QFileInfo(destination).absolutePath()) || !moveFile(file, destination)) {
            out.kept << file;
            continue;
        }
        ++out.moved;
    }
    removeEmptyFolders(source);
    return out;
}

UserFolderMove::Outcome UserFolderMove::moveUserFolders(const UserFileContext &ctx, const QString &oldSetting,
                                                        const QString &newSetting)
{
    UserFileContext before = ctx;
    before.backupFolderSetting = oldSetting;
    UserFileContext after = ctx;
    after.backupFolderSetting = newSetting;
    Outcome out;
    const FileResult anexosFrom = AttachmentPaths::resolveUserAnexosRoot(before);
    const FileResult anexosTo = AttachmentPaths::resolveUserAnexosRoot(after);
    if (anexosFrom.ok && anexosTo.ok)
        add(out, moveTree(anexosFrom.path, anexosTo.path));
    else
        out.error = anexosFrom.ok ? anexosTo.error : anexosFrom.error;
    const FileResult exportsFrom = _resolveExportDir(before);
    const FileResult exportsTo = _resolveExportDir(after);
    if (exportsFrom.ok && exportsTo.ok)
        add(out, moveTree(exportsFrom.path, exportsTo.path));
    else if (out.error.isEmpty())
        out.error = exportsFrom.ok ? exportsTo.error : exportsFrom.error;
    return out;
}

} // namespace folvarin
