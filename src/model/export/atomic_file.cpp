#include "model/export/atomic_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace folvarin {

namespace {

FileResult cancelled(QSaveFile &file, const QString &why)
{
    file.cancelWriting(); // the temporary file goes with `file`; the earlier file stays as it was
    return FileResult::failure(why.isEmpty() ? QStringLiteral("the file could not be written") : why);
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every byte written and flushed to disk, or the reason it was not. The file must be unbuffered:
// a buffered file's failed flush would go unseen.
std::optional<QString> writeAllToDisk(QFileDevice &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return file.errorString();
        written += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return file.errorString();
    // A file system that allocates late reports a full disk only here.
    if (::fsync(file.handle()) != 0)
        return systemErrorText(errno);
    return std::nullopt;
}

// Gives the file `from` the name `to` unless `to` exists, in one step; 0 or the error.
int claimName(const QByteArray &from, const QByteArray &to)
{
    const int renamed = renameNoReplace(from, to);
    if (renamed != EINVAL && renamed != ENOSYS)
        return renamed;
    // Without the no-replace rename, a second link claims the name just as surely; then the first goes.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

void syncFolderEntries(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems cannot flush a folder; the name is then as durable as they make it
    ::close(fd);
}

constexpr int kMaxNumberedNames = 1000;

} // namespace

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
#if defined(__linux__)
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
#else
    return ENOSYS;
#endif
}

FileResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                               std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // Unbuffered, every write reaches the system at once and its failure is seen here: commit()
    // does not notice a buffer whose flush failed, and would put an empty file in place of a good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FileResult::failure(file.errorString());
    if (permissions && !file.setPermissions(*permissions))
        return cancelled(file, file.errorString());
    // commit() would not tell of a failed write or a full disk found only at the flush.
    if (const std::optional<QString> why = writeAllToDisk(file, bytes))
        return cancelled(file, *why);
    if (!file.commit())
        return FileResult::failure(file.errorString());
    return FileResult::success(path);
}

QString numberedFileName(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    // The number goes before the last extension; a name without one (or only a leading dot) ends with it.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = dot > 0 ? dot : fileName.size();
    return fileName.left(cut) + QStringLiteral(" (%1)").arg(n) + fileName.mid(cut);
}

FileResult writeNewFileAtomically(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return FileResult::failure(QStringLiteral("invalid file name"));
    // A hidden temporary beside the final name, so that claiming the name is a rename in one folder;
    // short, so that a long name still fits the file system's limit.
    const QString temporary = folder + QStringLiteral("/.")
        + QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral(".part");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return FileResult::failure(file.errorString());
    const std::optional<QString> why = writeAllToDisk(file, bytes);
    file.close();
    if (why) {
        QFile::remove(temporary);
        return FileResult::failure(*why);
    }
    const QByteArray from = QFile::encodeName(temporary);
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString path = folder + QLatin1Char('/') + numberedFileName(fileName, n);
        const int error = claimName(from, QFile::encodeName(path));
        if (error == 0) {
            syncFolderEntries(folder);
            return FileResult::success(path);
        }
        if (error != EEXIST) {
            QFile::remove(temporary);
            return FileResult::failure(systemErrorText(error));
        }
    }
    QFile::remove(temporary);
    return FileResult::failure(QStringLiteral("every numbered name of %1 is taken").arg(fileName));
}

} // namespace folvarin
