#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace folvarin {

// One running program per data folder. Two windows on one folder would rotate each other's stored
// session away and overwrite each other's edits without a word. The lock is a file in the folder;
// a lock left by a program that has ended (a crash) is taken over.
class DataFolderLock
{
public:
    DataFolderLock();
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    enum class Outcome { Acquired, HeldElsewhere, Failed };

    // Creates the folder when missing and takes its lock. Taking it again while held is Acquired.
    Outcome acquire(const QString &folder);
    void release();
    bool isHeld() const;

    QString folder() const { return m_folder; }
    // The lock file's path in `folder`.
    static QString lockFilePath(const QString &folder);
    // The id of the process that holds the lock of `folder`, 0 when unknown or free.
    static qint64 holderPid(const QString &folder);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_folder;
};

} // namespace folvarin
