#include "folder_move_files.h"

#include "model/export/user_folder_move.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folvarin::test {

QString whyNoOtherDisk()
{
    struct stat here {};
    struct stat there {};
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &here) != 0
        || ::stat(QFile::encodeName(kOtherDisk).constData(), &there) != 0 || !S_ISDIR(there.st_mode))
        return QStringLiteral("there is no %1 on this machine").arg(kOtherDisk);
    if (here.st_dev == there.st_dev)
        return QStringLiteral("%1 is on the same file system as %2").arg(kOtherDisk, QDir::tempPath());
    if (::access(QFile::encodeName(kOtherDisk).constData(), W_OK) != 0)
        return QStringLiteral("%1 cannot be written").arg(kOtherDisk);
    return QString();
}

char *toString(const FileFacts &f)
{
    if (!f.exists)
        return qstrdup("nothing there");
    return qstrdup(QStringLiteral("%1 bytes, mode %2, mtime %3 ns%4")
                       .arg(f.size)
                       .arg(f.mode, 0, 8)
                       .arg(f.mtimeNs)
                       .arg(f.link ? QStringLiteral(", link to ") + f.linkTo : QString())
                       .toUtf8()
                       .constData());
}

FileFacts factsOf(const QString &path)
{
    FileFacts f;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return f;
    f.mode = int(st.st_mode & 07777);
    f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
        f.exists = true;
        f.link = true;
        char buffer[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
        f.linkTo = n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
        return f;
    }
    QFile file(path);
    if (!S_ISREG(st.st_mode) || !file.open(QIODevice::ReadOnly))
        return f;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    f.exists = true;
    f.sha = hash.result();
    f.size = st.st_size;
    return f;
}

void makeFile(const QString &path, const QByteArray &bytes, int mode, qint64 secs, long mtimeNanos)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    const timespec times[2] = {{secs, 123456789}, {secs, mtimeNanos}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

QStringList moveLeftovers(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.contains(QLatin1String(".folvarin-move-")))
            out << p;
    }
    return out;
}

UserFileContext userFilesIn(const QString &home, const QString &setting, const QString &email)
{
    UserFileContext ctx;
    ctx.email = email;
    ctx.homeDir = home;
    ctx.documentsDir = home + QStringLiteral("/Documents");
    ctx.backupFolderSetting = setting;
    return ctx;
}

namespace {

bool bindMount(const QString &from, const QString &onto)
{
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(onto).constData(), nullptr, MS_BIND, nullptr) == 0;
}

} // namespace

RemovableDisk::RemovableDisk(const QString &mountPoint)
    : m_disk(mountPoint + QStringLiteral(".disk"))
    , m_mountPoint(mountPoint)
{
    if (!QDir().mkpath(m_disk) || !QDir().mkpath(m_mountPoint))
        return;
    m_realMount = bindMount(m_disk, m_mountPoint);
    if (!m_realMount) {
        qInfo("no bind mount here (%s): the disk's folder is renamed away and back", std::strerror(errno));
        QDir().rmdir(m_disk);
    }
    m_at = m_mountPoint;
    m_ok = true;
}

RemovableDisk::~RemovableDisk()
{
    if (m_realMount && !m_at.isEmpty())
        ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
}

bool RemovableDisk::takeAway()
{
    if (m_at.isEmpty())
        return false;
    const bool gone = m_realMount ? ::umount2(QFile::encodeName(m_at).constData(), 0) == 0 : QDir().rename(m_at, m_disk);
    if (gone)
        m_at.clear();
    return gone;
}

bool RemovableDisk::putBackAt(const QString &mountPoint)
{
    if (!m_at.isEmpty())
        return false;
    bool back = false;
    if (m_realMount)
        back = QDir().mkpath(mountPoint) && bindMount(m_disk, mountPoint);
    else
        back = !QFileInfo::exists(mountPoint) && QDir().rename(m_disk, mountPoint);
    if (back)
        m_at = mountPoint;
    return back;
}

OtherDevice::OtherDevice(const QString &mountPoint) : m_mountPoint(mountPoint)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("a second device needs a file system of its own (a tmpfs), which only root may mount; "
                                  "this runs as user %1")
                       .arg(::geteuid());
        return;
    }
    m_madePoint = !QFileInfo::exists(m_mountPoint);
    if (!QDir().mkpath(m_mountPoint)) {
        m_whyNot = QStringLiteral("%1 cannot be made").arg(m_mountPoint);
        return;
    }
    const QByteArray at = QFile::encodeName(m_mountPoint);
    if (::mount("folvarin-test", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64m,mode=0700") != 0) {
        m_whyNot = QStringLiteral("a tmpfs cannot be mounted at %1 (%2)").arg(m_mountPoint, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
    struct stat st {};
    if (::stat(at.constData(), &st) != 0) {
        m_whyNot = QStringLiteral("%1 cannot be looked at once mounted").arg(m_mountPoint);
        return;
    }
    m_device = quint64(st.st_dev);
}

OtherDevice::~OtherDevice()
{
    // Detached even when something on it is still open: the test's temporary folder then goes whole.
    if (m_mounted && ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH) != 0)
        qWarning("%s stays mounted: %s", qPrintable(m_mountPoint), std::strerror(errno));
    else if (m_madePoint)
        QDir().rmdir(m_mountPoint);
}

// `root` and all it holds, whatever its names: QDir's removal cannot reach a name that is not UTF-8.
void removeTreeByBytes(const QByteArray &root)
{
    struct stat st {};
    if (::lstat(root.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        for (const QByteArray &name : UserFolderMove::namesIn(root).value_or(QList<QByteArray>()))
            removeTreeByBytes(root + '/' + name);
        ::rmdir(root.constData());
        return;
    }
    ::unlink(root.constData());
}

} // namespace folvarin::test
