#include "platform/data_folder_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace folvarin {

DataFolderLock::DataFolderLock() = default;

DataFolderLock::~DataFolderLock()
{
    release();
}

QString DataFolderLock::lockFilePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("folvarin.lock"));
}

DataFolderLock::Outcome DataFolderLock::acquire(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (m_lock && m_lock->isLocked() && clean == m_folder)
        return Outcome::Acquired;
    release();
    if (clean.isEmpty() || !QDir().mkpath(clean))
        return Outcome::Failed;
    auto lock = std::make_unique<QLockFile>(lockFilePath(clean));
    // Never stale by age: the program holds it for hours. A holder that is no longer running is
    // still recognised, and its lock taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return lock->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Failed;
    }
    // Readable by the user alone, like the rest of the data folder (it names the host and process).
    QFile::setPermissions(lockFilePath(clean), QFile::ReadOwner | QFile::WriteOwner);
    m_lock = std::move(lock);
    m_folder = clean;
    return Outcome::Acquired;
}

void DataFolderLock::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    m_folder.clear();
}

bool DataFolderLock::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

qint64 DataFolderLock::holderPid(const QString &folder)
{
    QLockFile probe(lockFilePath(folder));
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app))
        return 0;
    return pid;
}

} // namespace folvarin
