// The files of a base folder move as its tests make and compare them.
#pragma once

#include "model/export/user_file_context.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace folvarin::test {

// The other file system a move is tried on: a tmpfs on this machine's kind.
inline const QString kOtherDisk = QStringLiteral("/dev/shm");

// Why the other file system cannot serve here; empty when it can.
QString whyNoOtherDisk();

// What a moved file keeps: its bytes, size, permissions and modification time, or a link's target.
struct FileFacts {
    bool exists = false;
    QByteArray sha;
    qint64 size = -1;
    int mode = 0;
    qint64 mtimeNs = 0;
    bool link = false;
    QString linkTo;
    bool operator==(const FileFacts &o) const
    {
        return exists == o.exists && sha == o.sha && size == o.size && mode == o.mode && mtimeNs == o.mtimeNs
            && link == o.link && linkTo == o.linkTo;
    }
};
char *toString(const FileFacts &f);

// The entry at `path` itself (a link is not followed).
FileFacts factsOf(const QString &path);

// A file with these bytes, permissions and modification time (`secs`, with nanoseconds).
void makeFile(const QString &path, const QByteArray &bytes, int mode, qint64 secs, long mtimeNanos = 987654321);

// `root` and all it holds, whatever its names: QDir's removal cannot reach a name that is not UTF-8.
void removeTreeByBytes(const QByteArray &root);

// The temporary copies a move left under `root`.
QStringList moveLeftovers(const QString &root);

// `email`'s files under `home`, the base folder setting `setting`.
UserFileContext userFilesIn(const QString &home, const QString &setting, const QString &email);

// A disk that a move's new base lies on, mounted at `mountPoint` (a bind mount of a folder of its
// own), that can be taken away (unmounted: its empty mount point stays) and put back there or at
// another mount point. Where this process may not mount, the folder itself is renamed away and back.
// A `renumbered` disk is a file system of its own (an ext4 image on a loop device, root only) that
// comes back on another loop device, so with another device number, as a disk plugged in again may.
class RemovableDisk
{
public:
    enum class Kind { bindMount, renumbered };
    explicit RemovableDisk(const QString &mountPoint, Kind kind = Kind::bindMount);
    ~RemovableDisk();
    RemovableDisk(const RemovableDisk &) = delete;
    RemovableDisk &operator=(const RemovableDisk &) = delete;

    bool ok() const { return m_ok; }
    // Why a renumbered disk cannot be had here (not root, no loop device); empty when it can.
    QString whyNot() const { return m_whyNot; }
    bool realMount() const { return m_realMount; }
    QString mountPoint() const { return m_mountPoint; }
    // Where the disk is now; empty while it is away.
    QString at() const { return m_at; }

    bool takeAway();
    bool putBack() { return putBackAt(m_mountPoint); }
    bool putBackAt(const QString &mountPoint);

private:
    bool makeOwnFileSystem();
    // The image on a loop device of its own, mounted at `mountPoint`.
    bool mountImageAt(const QString &mountPoint);

    Kind m_kind;
    QString m_disk;       // the disk's own folder (a real mount) or image, or where a renamed folder waits
    QString m_mountPoint;
    QString m_at;
    QString m_whyNot;
    QStringList m_loops;  // the loop devices the image is on, the newest last
    bool m_ok = false;
    bool m_realMount = false;
};

// A second device: a tmpfs of its own mounted at `mountPoint` for as long as this lives, then
// unmounted, whatever the test did (a mount point it made goes too). A bind mount keeps its
// folder's device number; this has its own, as a disk plugged in has. Only root may mount here.
class OtherDevice
{
public:
    explicit OtherDevice(const QString &mountPoint);
    ~OtherDevice();
    OtherDevice(const OtherDevice &) = delete;
    OtherDevice &operator=(const OtherDevice &) = delete;

    // Why there is none (not root, the mount refused); empty once it is mounted.
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_mountPoint; }
    // Its device number, as `stat` gives it to what lies on it.
    quint64 device() const { return m_device; }

private:
    QString m_mountPoint;
    QString m_whyNot;
    quint64 m_device = 0;
    bool m_madePoint = false;
    bool m_mounted = false;
};

} // namespace folvarin::test
