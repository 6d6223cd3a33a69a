/*
 * Makes the files and disks that folder move tests work on, and reads back what a move left.
 * makeFile sets the bytes, mode and nanosecond time that factsOf later reads, so facts taken
 * before and after a move can be compared with ==. The two disk classes mount in their
 * constructors and undo it in their destructors; mounting may be refused, so a test asks ok() or
 * whyNot() before relying on them. RemovableDisk steers by `m_at`: it is empty exactly while the
 * disk is away, and takeAway and putBackAt each refuse to run twice in a row.
 */
#include "folder_move_files.h"

#include "model/export/user_folder_move.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
    // rename(2) cannot cross file systems, but with equal device numbers nothing would force a
    // move to copy.
    if (here.st_dev == there.st_dev)
        return QStringLiteral("%1 is on the same file system as %2").arg(kOtherDisk, QDir::tempPath());
    if (::access(QFile::encodeName(kOtherDisk).constData(), W_OK) != 0)
        return QStringLiteral("%1 cannot be written").arg(kOtherDisk);
    return QString();
}

// QtTest picks this overload up by argument-dependent lookup to print a failed QCOMPARE and frees
// the text with delete[], hence qstrdup. The hash is not printed: when two existing files show the
// same text, their bytes differ.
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
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits.
    f.mode = int(st.st_mode & 07777);
    // Widened to 64 bits before multiplying: 1700000000 s and 987654321 ns give
    // 1700000000987654321.
    f.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
        f.exists = true;
        f.link = true;
        char buffer[4096];
        // readlink writes no terminating zero, so the target is cut out by the returned length.
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
        f.linkTo = n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
        return f;
    }
    QFile file(path);
    // A folder, a special file or an unreadable file counts as not existing, yet keeps the mode
    // and time read above; a missing path has every field at its default.
    if (!S_ISREG(st.st_mode) || !file.open(QIODevice::ReadOnly))
        return f;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    f.exists = true;
    f.sha = hash.result();
    f.size = st.st_size;
    return f;
}

// QVERIFY and QCOMPARE return from this function only. After a failure here the calling test goes
// on unless it asks QTest::currentTestFailed().
void makeFile(const QString &path, const QByteArray &bytes, int mode, qint64 secs, long mtimeNanos)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // Access time first, then modification time, as utimensat expects them. The file is closed by
    // now, since a buffered write reaching it later would set a new time; the chmod that follows
    // touches only the change time.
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
        // The whole path is searched, not just the last name, so what lies inside a leftover
        // folder is listed as well. `root` itself must not contain this text, or everything under
        // it would match.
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

// Both folders must exist already. A bind mount ignores the file system type, so none is given.
bool bindMount(const QString &from, const QString &onto)
{
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(onto).constData(), nullptr, MS_BIND, nullptr) == 0;
}

struct ToolRun {
    bool ok = false;
    QString said; // its output, trimmed, or why it did not run
};

// `program` with `arguments`, to its end.
ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    // Error output is merged in, so that `said` holds the tool's own complaint for the whyNot()
    // text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(kWorkWaitMs))
        return {false, QStringLiteral("%1 does not start: %2").arg(program, p.errorString())};
    if (!p.waitForFinished(kWorkWaitMs)) {
        p.kill();
        // Waits again after the kill, so that the process is gone before its QProcess is
        // destroyed.
        p.waitForFinished(kWorkWaitMs);
        return {false, QStringLiteral("%1 did not end").arg(program)};
    }
    const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said};
}

} // namespace

// For a mount point /tmp/t/usb the disk is /tmp/t/usb.disk, or /tmp/t/usb.img when renumbered.
// With a real bind mount the contents live in that folder and merely show at the mount point;
// without one, the folder at the mount point is the disk itself.
RemovableDisk::RemovableDisk(const QString &mountPoint, Kind kind)
    : m_kind(kind)
    , m_disk(mountPoint + (kind == Kind::renumbered ? QStringLiteral(".img") : QStringLiteral(".disk")))
    , m_mountPoint(mountPoint)
{
    if (kind == Kind::renumbered) {
        m_ok = makeOwnFileSystem();
        return;
    }
    if (!QDir().mkpath(m_disk) || !QDir().mkpath(m_mountPoint))
        return;
    m_realMount = bindMount(m_disk, m_mountPoint);
    if (!m_realMount) {
        qInfo("no bind mount here (%s): the disk's folder is renamed away and back", std::strerror(errno));
        // takeAway will rename the disk to this name, so the folder just made must not stand in
        // its way.
        QDir().rmdir(m_disk);
    }
    m_at = m_mountPoint;
    m_ok = true;
}

// The lazy unmount succeeds even while a test still holds a file open on the disk. With no real
// mount there is nothing to undo, and the folder stays wherever it was last renamed to.
RemovableDisk::~RemovableDisk()
{
    if (m_realMount && !m_at.isEmpty())
        ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    // A loop device still held by a lazy unmount lets go of the image once that ends.
    for (const QString &loop : std::as_const(m_loops))
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
}

bool RemovableDisk::makeOwnFileSystem()
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("a disk of its own (an ext4 image on a loop device) needs root to be mounted; this runs as user %1")
                       .arg(::geteuid());
        return false;
    }
    QFile image(m_disk);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(32 * 1024 * 1024)) {
        m_whyNot = QStringLiteral("the disk's image %1 cannot be made").arg(m_disk);
        return false;
    }
    image.close();
    // -F is needed because the target is an ordinary file and not a block device.
    if (const ToolRun made = runTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), m_disk}); !made.ok) {
        m_whyNot = QStringLiteral("mkfs.ext4 cannot make a file system here (%1)").arg(made.said);
        return false;
    }
    if (!mountImageAt(m_mountPoint))
        return false;
    m_realMount = true;
    return true;
}

bool RemovableDisk::mountImageAt(const QString &mountPoint)
{
    // The image's earlier loop device is still attached: the one found now is another.
    const ToolRun attached = runTool(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), m_disk});
    if (!attached.ok) {
        m_whyNot = QStringLiteral("no loop device can be had here (%1)").arg(attached.said);
        return false;
    }
    const QString loop = attached.said;
    // Noted before the mount is tried, so that the destructor detaches the device even if the
    // mount fails.
    m_loops << loop;
    if (!QDir().mkpath(mountPoint)
        || ::mount(QFile::encodeName(loop).constData(), QFile::encodeName(mountPoint).constData(), "ext4", MS_NOSUID | MS_NODEV, nullptr) != 0) {
        m_whyNot = QStringLiteral("%1 cannot be mounted at %2 (%3)").arg(loop, mountPoint, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_at = mountPoint;
    // Older devices are let go only once the new one is mounted; freed earlier, the same one could
    // be handed out again and the device number would not change. With loop3 and loop5 in the
    // list, loop3 is detached and loop5 stays.
    while (m_loops.size() > 1)
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loops.takeFirst()});
    return true;
}

bool RemovableDisk::takeAway()
{
    if (m_at.isEmpty())
        return false;
    // Without MNT_DETACH the unmount fails while something on the disk is in use. `m_at` then
    // keeps its value and the disk still counts as present.
    const bool gone = m_realMount ? ::umount2(QFile::encodeName(m_at).constData(), 0) == 0 : QDir().rename(m_at, m_disk);
    if (gone)
        m_at.clear();
    return gone;
}

bool RemovableDisk::putBackAt(const QString &mountPoint)
{
    if (!m_at.isEmpty())
        return false;
    if (m_kind == Kind::renumbered)
        return mountImageAt(mountPoint);
    bool back = false;
    // A mount needs its mount point to exist, so it is made; a rename needs the name to be free,
    // so an existing path is refused.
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
    // Asked before mkpath, after which the folder exists either way. The destructor removes only a
    // mount point that was not there before.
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
    // Set before the stat, so that the destructor unmounts even when the device number cannot be
    // read.
    m_mounted = true;
    struct stat st {};
    if (::stat(at.constData(), &st) != 0) {
        m_whyNot = QStringLiteral("%1 cannot be looked at once mounted").arg(m_mountPoint);
        return;
    }
    m_device = quint64(st.st_dev);
}

// If the unmount fails, the mount point is left alone with a warning. Otherwise, also when nothing
// was ever mounted, a folder made here is removed; rmdir takes it only if it is empty.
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
    // lstat, so that a link to a folder is unlinked itself and what it points to is not entered.
    struct stat st {};
    if (::lstat(root.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // Children go first, since rmdir takes only an empty folder. A folder whose names cannot
        // be read is treated as empty; its rmdir then fails without a word if it holds anything.
        for (const QByteArray &name : UserFolderMove::namesIn(root).value_or(QList<QByteArray>()))
            removeTreeByBytes(root + '/' + name);
        ::rmdir(root.constData());
        return;
    }
    ::unlink(root.constData());
}

} // namespace folvarin::test
