#include "model/export/atomic_file.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace folvarin {

namespace {

FileResult cancelled(QSaveFile &file, const QString &why)
{
    file.cancelWriting(); // the temporary file goes with `file`; the earlier file stays as it was
    return FileResult::failure(why.isEmpty() ? QStringLiteral("the file could not be written") : why);
}

} // namespace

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
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return cancelled(file, file.errorString());
        written += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return cancelled(file, file.errorString());
    // A file system that allocates late reports a full disk only here; commit() would not tell.
    if (::fsync(file.handle()) != 0)
        return cancelled(file, QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return FileResult::failure(file.errorString());
    return FileResult::success(path);
}

} // namespace folvarin
