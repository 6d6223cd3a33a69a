/*
 * Provides a per-user temporary folder and writes files into it. The name built from the user id
 * is tried first; a random folder, created at most once per process, is the fallback. Either must
 * pass isPrivateFolder before its path is handed out, and each write asks for the folder again.
 */
#include "model/export/private_temp.h"

#include "model/export/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace folvarin {

namespace {

bool isPrivateFolder(const QByteArray &path)
{
    // lstat does not follow a link, so a link placed at this name fails the folder test. The mask
    // wants no group or other bits: 0700 passes, 0750 leaves 050 and fails.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString randomPrivateFolder()
{
    // Kept for the session: the print handler or the browser may read the file after we return.
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir(systemTempFolder() + QStringLiteral("/folvarin-XXXXXX"));
        d->setAutoRemove(false);
        return d;
    }();
    // A failed creation is remembered too: later calls also return an empty path.
    return dir->isValid() ? dir->path() : QString();
}

} // namespace

QString systemTempFolder()
{
    // QDir::tempPath() is empty when TMPDIR names a folder that does not exist, which would put
    // the folder at the filesystem's root.
    const QString fromEnvironment = QDir::tempPath();
    return fromEnvironment.isEmpty() ? QStringLiteral(P_tmpdir) : fromEnvironment;
}

FileResult privateTempDir()
{
    const QString path = systemTempFolder() + QStringLiteral("/folvarin-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is normal after an earlier run, and the check below decides whether that folder is
    // used. Other errors end here without trying the fallback.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return FileResult::failure(QString::fromLocal8Bit(std::strerror(errno)));
    if (isPrivateFolder(native))
        return FileResult::success(path);
    const QString fallback = randomPrivateFolder();
    if (fallback.isEmpty() || !isPrivateFolder(QFile::encodeName(fallback)))
        return FileResult::failure(QStringLiteral("no private temporary folder"));
    return FileResult::success(fallback);
}

FileResult writePrivateTempFile(const QString &fileName, const QByteArray &bytes)
{
    // "a/b.pdf" gives "b.pdf" and "a/" gives nothing; ".." would otherwise name the parent folder.
    const QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return FileResult::failure(QStringLiteral("invalid file name"));
    const FileResult dir = privateTempDir();
    if (!dir.ok)
        return dir;
    return writeFileAtomically(dir.path + QLatin1Char('/') + name, bytes);
}

} // namespace folvarin
