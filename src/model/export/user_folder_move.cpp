#include "model/export/user_folder_move.h"

#include "model/export/atomic_file.h"
#include "model/export/attachment_paths.h"
#include "model/export/export_paths.h"
#include "model/export/path_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace folvarin {

namespace {

using Tree = FolderMoveJournal::Tree;
using Entry = FolderMoveJournal::Entry;
using Kept = UserFolderMove::Kept;
using KeptReason = UserFolderMove::KeptReason;
using Refusal = UserFolderMove::Refusal;
using Stage = UserFolderMove::Stage;

// A file copied more often than this, changing each time, stays where it is.
constexpr int kCopyAttempts = 3;
// Rounds of looking again for files that reached the old folders while the move ran.
constexpr int kRescans = 3;
constexpr qint64 kCopyChunk = 1 << 20;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<struct stat> lstatOf(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return st;
}

std::optional<struct stat> lstatOf(const QString &path)
{
    return lstatOf(native(path));
}

// ".folvarin-move-<n>.part", the name of a copy not yet in place.
bool isTemporaryName(const QByteArray &name)
{
    static const QByteArray head(".folvarin-move-");
    static const QByteArray tail(".part");
    if (!name.startsWith(head) || !name.endsWith(tail) || name.size() <= head.size() + tail.size())
        return false;
    const QByteArray digits = name.mid(head.size(), name.size() - head.size() - tail.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return name.isEmpty() ? folder : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut <= 0 ? QByteArray("/") : path.left(cut);
}

QString shown(const QByteArray &path)
{
    return detail::readableName(path);
}

bool isInside(const QString &inner, const QString &outer)
{
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The path with every folder that exists resolved (links, ".."), the rest as written.
QString resolved(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute;
    QStringList rest;
    for (;;) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        if (head == QLatin1String("/") || head.isEmpty())
            return absolute;
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        rest.prepend(head.mid(cut + 1));
        head = cut <= 0 ? QStringLiteral("/") : head.left(cut);
    }
}

// The deepest part of `path` that exists (never empty for an absolute path).
QString existingPart(const QString &path)
{
    QString head = QDir::cleanPath(path);
    while (!lstatOf(head) && head != QLatin1String("/")) {
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        head = cut <= 0 ? QStringLiteral("/") : head.left(cut);
    }
    return head;
}

QString commonFolder(const std::vector<Tree> &trees)
{
    if (trees.empty())
        return {};
    QStringList common = trees.front().to.split(QLatin1Char('/'));
    for (const Tree &t : trees) {
        const QStringList parts = t.to.split(QLatin1Char('/'));
        int n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n])
            ++n;
        common = common.mid(0, n);
    }
    const QString joined = common.join(QLatin1Char('/'));
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

// The move's rename: where the file system cannot refuse a taken name itself, the name is checked first.
int moveNoReplace(const QByteArray &a, const QByteArray &b)
{
    const int renamed = renameNoReplace(a, b);
    if (renamed != EINVAL && renamed != ENOSYS)
        return renamed;
    if (lstatOf(b))
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

void syncFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot flush a folder; the rename is then as durable as they make it.
    ::fsync(fd);
    ::close(fd);
}

// By the effective user, as the writes will be made.
bool canWriteIn(const QByteArray &folder)
{
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool canWriteIn(const QString &folder)
{
    return canWriteIn(native(folder));
}

bool removeEntry(const QByteArray &path)
{
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

// The folders of the path `path`, from the top: `/a`, `/a/b`, ... for `a/b` or `/a/b`.
QList<QByteArray> foldersOf(const QByteArray &path)
{
    QList<QByteArray> out;
    QByteArray at;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty())
            out << (at += '/' + part);
    }
    return out;
}

// The folders from `root` down to `rel`'s parent: `root/a`, `root/a/b`, ... for `a/b/file`.
QList<QByteArray> foldersBelow(const QByteArray &root, const QByteArray &rel)
{
    QList<QByteArray> out = foldersOf(rel.left(qMax(qsizetype(0), rel.lastIndexOf('/'))));
    for (QByteArray &folder : out)
        folder.prepend(root);
    return out;
}

// Each of `folders` that is there is a folder, not a link; those not there yet are no link either.
bool noLinkAmong(const QList<QByteArray> &folders)
{
    for (const QByteArray &at : folders) {
        const std::optional<struct stat> st = lstatOf(at);
        if (!st)
            return errno == ENOENT;
        if (!S_ISDIR(st->st_mode))
            return false;
    }
    return true;
}

// `folders` made one at a time where missing, none through a link; `made` gets those it made, deepest first.
bool makeEach(const QList<QByteArray> &folders, QStringList *made)
{
    for (const QByteArray &at : folders) {
        if (::mkdir(at.constData(), 0777) == 0) {
            if (made)
                made->prepend(shown(at));
        } else if (errno != EEXIST) {
            return false;
        }
        const std::optional<struct stat> st = lstatOf(at);
        if (!st || !S_ISDIR(st->st_mode))
            return false;
    }
    return true;
}

// Every folder from `root` down to `rel`'s parent is a folder, not a link: a path the journal names
// is never followed out of its tree.
bool foldersBelowAreReal(const QByteArray &root, const QByteArray &rel)
{
    return noLinkAmong(foldersBelow(root, rel));
}

// The folders of `rel`'s parent under `root`, made one at a time, none through a link.
bool makeFoldersBelow(const QByteArray &root, const QByteArray &rel)
{
    return makeEach(foldersBelow(root, rel), nullptr);
}

// The folders of one tree, checked from an open descriptor of its root: each folder on an entry's
// way is looked at once (`fstatat`, never following a link) and remembered once found real, so an
// entry costs a lookup of its parent, not a walk of its whole path. A folder not there is not
// remembered: it may be made later.
class TreeFolders
{
public:
    explicit TreeFolders(const QByteArray &root)
        : m_fd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~TreeFolders()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TreeFolders(const TreeFolders &) = delete;
    TreeFolders &operator=(const TreeFolders &) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Every folder of `rel`'s parent that is there is a folder, not a link (as `foldersBelowAreReal`).
    // A folder found missing is taken as missing for the rest of the run: only what is found in a
    // folder's listing is acted on, and a file that is there goes the whole checked way.
    bool wayIsReal(const QByteArray &rel)
    {
        const qsizetype cut = rel.lastIndexOf('/');
        if (cut <= 0)
            return true;
        const QByteArray parent = QByteArray::fromRawData(rel.constData(), cut);
        if (m_real.contains(parent) || m_missing.contains(parent))
            return true;
        for (qsizetype at = rel.indexOf('/'); at > 0 && at <= cut; at = rel.indexOf('/', at + 1)) {
            const QByteArray folder = rel.left(at);
            if (m_real.contains(folder))
                continue;
            struct stat st {};
            if (::fstatat(m_fd, folder.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    return false;
                m_missing.insert(QByteArray(parent.constData(), parent.size()));
                return true;
            }
            if (!S_ISDIR(st.st_mode))
                return false;
            m_real.insert(folder);
        }
        return true;
    }
    // Whether the folder of `rel` names it, as that folder was listed the first time it was asked
    // about (a folder not there names nothing); none when it cannot be listed. A journal naming a
    // million files that are not there costs a listing per folder, not a lookup per file: a file
    // that reaches a folder after its listing is found by the run's look at the old folders at the end.
    std::optional<bool> names(const QByteArray &rel)
    {
        const Listing *l = listingOf(rel);
        if (!l->readable)
            return std::nullopt;
        const qsizetype cut = rel.lastIndexOf('/');
        return l->names.contains(cut < 0 ? rel : QByteArray::fromRawData(rel.constData() + cut + 1, rel.size() - cut - 1));
    }
    // The folder of `rel` held, when it was listed, a copy a run left unfinished.
    bool hadCopies(const QByteArray &rel) { return listingOf(rel)->copies; }

private:
    struct Listing {
        bool readable = true;
        bool copies = false;
        QSet<QByteArray> names;
    };

    // Most entries of a journal follow the one before in its folder: that folder is kept at hand.
    const Listing *listingOf(const QByteArray &rel)
    {
        const qsizetype cut = rel.lastIndexOf('/');
        const QByteArray folder = cut < 0 ? QByteArray::fromRawData(".", 1) : QByteArray::fromRawData(rel.constData(), cut);
        if (m_last && m_lastFolder == folder)
            return m_last;
        auto it = m_listings.find(folder);
        if (it == m_listings.end())
            it = m_listings.emplace(QByteArray(folder.constData(), folder.size()), listing(folder)).first;
        m_lastFolder = it->first;
        m_last = &it->second;
        return m_last;
    }
    Listing listing(const QByteArray &folder) const
    {
        Listing out;
        const QByteArray path(folder.constData(), folder.size()); // NUL-terminated
        const int fd = ::openat(m_fd, path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            out.readable = errno == ENOENT;
            return out;
        }
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            out.readable = false;
            return out;
        }
        while (const dirent *e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            out.copies = out.copies || isTemporaryName(name);
            out.names.insert(name);
        }
        ::closedir(dir);
        return out;
    }

    int m_fd;
    QSet<QByteArray> m_real;
    QSet<QByteArray> m_missing;
    struct Hash {
        size_t operator()(const QByteArray &b) const { return qHash(b); }
    };
    std::unordered_map<QByteArray, Listing, Hash> m_listings; // its nodes stay put as others are added
    QByteArray m_lastFolder;
    const Listing *m_last = nullptr;
};

// Both sides of each tree of a journal, opened once for a run.
struct JournalTrees {
    std::vector<std::unique_ptr<TreeFolders>> from, to;
    explicit JournalTrees(const FolderMoveJournal &journal)
    {
        for (const Tree &t : journal.trees) {
            from.push_back(std::make_unique<TreeFolders>(QFile::encodeName(t.from)));
            to.push_back(std::make_unique<TreeFolders>(QFile::encodeName(t.to)));
        }
    }
};

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes and tells whether the last writes reached the file.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

qint64 readSome(int fd, char *buffer, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The original as its copy began: any write, replacement or change of its dates since shows here.
bool unchangedSince(const QByteArray &path, const struct stat &start)
{
    const std::optional<struct stat> now = lstatOf(path);
    return now && now->st_dev == start.st_dev && now->st_ino == start.st_ino && now->st_size == start.st_size
        && sameTime(now->st_mtim, start.st_mtim) && sameTime(now->st_ctim, start.st_ctim);
}

std::optional<QByteArray> hashOf(const QByteArray &path, qint64 *size)
{
    Fd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(static_cast<size_t>(kCopyChunk));
    qint64 total = 0;
    for (;;) {
        const qint64 n = readSome(fd.get(), buffer.data(), kCopyChunk);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
        total += n;
    }
    if (size)
        *size = total;
    return hash.result();
}

QByteArray linkText(const QByteArray &path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0 || n >= buffer.size())
        return {};
    return buffer.left(n);
}

// Both are the same file's content (or the same link): the copy a cut-short move had put in place.
bool sameThing(const QByteArray &a, const struct stat &sa, const QByteArray &b, const struct stat &sb)
{
    if (S_ISLNK(sa.st_mode) && S_ISLNK(sb.st_mode)) {
        const QByteArray text = linkText(a);
        return !text.isEmpty() && text == linkText(b);
    }
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    qint64 na = -1;
    qint64 nb = -1;
    const std::optional<QByteArray> ha = hashOf(a, &na);
    const std::optional<QByteArray> hb = hashOf(b, &nb);
    return ha && hb && na == nb && *ha == *hb;
}

// ----- the files of a tree -----

struct Found {
    enum Kind { file, link, other, unreadable, failed };
    QByteArray rel;
    Kind kind = file;
    qint64 size = 0;
    int error = 0;
};


void walk(const QByteArray &root, const QByteArray &rel, std::vector<Found> &out)
{
    const std::optional<QList<QByteArray>> names = UserFolderMove::namesIn(joined(root, rel));
    if (!names) {
        out.push_back({rel, Found::unreadable});
        return;
    }
    for (const QByteArray &name : *names) {
        const QByteArray childRel = rel.isEmpty() ? name : rel + '/' + name;
        const std::optional<struct stat> st = lstatOf(root + '/' + childRel);
        if (!st) {
            if (errno != ENOENT) // not gone: it stays, and is named
                out.push_back({childRel, Found::failed, 0, errno});
            continue;
        }
        if (S_ISDIR(st->st_mode))
            walk(root, childRel, out);
        else if (S_ISLNK(st->st_mode))
            out.push_back({childRel, Found::link});
        else if (S_ISREG(st->st_mode))
            out.push_back({childRel, Found::file, qint64(st->st_size)});
        else
            out.push_back({childRel, Found::other});
    }
}

std::vector<Found> filesOf(const QString &tree)
{
    std::vector<Found> out;
    const QByteArray root = native(tree);
    if (lstatOf(root))
        walk(root, QByteArray(), out);
    return out;
}

// The folders under `root` (deepest first) and `root` itself, removed when empty.
void removeEmptyFolders(const QByteArray &root)
{
    QList<QByteArray> folders;
    std::function<void(const QByteArray &)> collect = [&](const QByteArray &folder) {
        for (const QByteArray &name : UserFolderMove::namesIn(folder).value_or(QList<QByteArray>())) {
            const QByteArray child = folder + '/' + name;
            const std::optional<struct stat> st = lstatOf(child);
            if (st && S_ISDIR(st->st_mode)) {
                collect(child);
                folders << child;
            }
        }
    };
    collect(root);
    for (const QByteArray &f : folders)
        ::rmdir(f.constData());
    ::rmdir(root.constData());
}

// ----- one file -----

enum class Settled { moved, kept, gone, stopped };

struct Copy {
    enum Result { ok, changed, failed, stopped } result = failed;
    QString detail{};
    struct stat start {};
};

Copy failedCopy(const QString &what, int error)
{
    Copy c;
    c.result = Copy::failed;
    c.detail = error ? what + QStringLiteral(": ") + errnoText(error) : what;
    return c;
}

bool stopAsked(const UserFolderMove::Options &options)
{
    return options.stop && options.stop->load();
}

void tell(const UserFolderMove::Options &options, Stage stage, int index, qint64 bytes = 0)
{
    if (options.observer)
        options.observer(UserFolderMove::Step{stage, index, bytes});
}

Copy copyLink(const QByteArray &source, const QByteArray &temporary)
{
    Copy c;
    const std::optional<struct stat> st = lstatOf(source);
    if (!st || !S_ISLNK(st->st_mode)) {
        c.result = Copy::changed;
        return c;
    }
    const QByteArray text = linkText(source);
    if (text.isEmpty())
        return failedCopy(QStringLiteral("reading the link"), errno);
    if (::symlink(text.constData(), temporary.constData()) != 0)
        return failedCopy(QStringLiteral("making the link"), errno);
    const timespec times[2] = {st->st_atim, st->st_mtim};
    ::utimensat(AT_FDCWD, temporary.constData(), times, AT_SYMLINK_NOFOLLOW);
    c.result = Copy::ok;
    c.start = *st;
    return c;
}

// The original copied to `temporary` (which must not exist): every write checked, its permissions
// and dates kept, flushed to disk, then read back and compared with what was read from the original.
Copy copyFile(const QByteArray &source, const QByteArray &temporary, int index, const UserFolderMove::Options &options)
{
    Copy c;
    // Never through a link: a file swapped for one since it was listed is not followed out.
    Fd in(::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.ok()) {
        if (errno == ELOOP || errno == ENOENT) {
            c.result = Copy::changed;
            return c;
        }
        return failedCopy(QStringLiteral("opening the file"), errno);
    }
    struct stat start {};
    if (::fstat(in.get(), &start) != 0)
        return failedCopy(QStringLiteral("reading the file"), errno);
    if (!S_ISREG(start.st_mode)) {
        c.result = Copy::changed;
        return c;
    }
    // The user's alone until it is whole; its own permissions come at the end.
    Fd out(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.ok())
        return failedCopy(QStringLiteral("creating the copy"), errno);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(static_cast<size_t>(kCopyChunk));
    qint64 total = 0;
    for (;;) {
        const qint64 n = readSome(in.get(), buffer.data(), kCopyChunk);
        if (n < 0)
            return failedCopy(QStringLiteral("reading the file"), errno);
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
        if (!writeAll(out.get(), buffer.data(), n))
            return failedCopy(QStringLiteral("writing the copy"), errno);
        total += n;
        tell(options, Stage::copying, index, total);
        if (stopAsked(options)) {
            c.result = Copy::stopped;
            return c;
        }
    }
    if (total != qint64(start.st_size)) {
        c.result = Copy::changed;
        return c;
    }
    if (::fchmod(out.get(), start.st_mode & 07777) != 0)
        return failedCopy(QStringLiteral("setting the permissions"), errno);
    const timespec times[2] = {start.st_atim, start.st_mtim};
    if (::futimens(out.get(), times) != 0)
        return failedCopy(QStringLiteral("setting the dates"), errno);
    // A disk that allocates late reports that it is full only here.
    if (::fsync(out.get()) != 0)
        return failedCopy(QStringLiteral("writing the copy"), errno);
    if (!out.close())
        return failedCopy(QStringLiteral("writing the copy"), errno);

    qint64 copied = -1;
    const std::optional<QByteArray> check = hashOf(temporary, &copied);
    if (!check)
        return failedCopy(QStringLiteral("reading the copy back"), errno);
    if (copied != total || *check != hash.result())
        return failedCopy(QStringLiteral("the copy differs from the original"), 0);
    struct stat end {};
    if (::fstat(in.get(), &end) != 0 || end.st_size != start.st_size || !sameTime(end.st_mtim, start.st_mtim)
        || !sameTime(end.st_ctim, start.st_ctim)) {
        c.result = Copy::changed;
        return c;
    }
    c.result = Copy::ok;
    c.start = start;
    return c;
}

Kept kept(const QByteArray &path, KeptReason why, const QString &detail = QString())
{
    return Kept{shown(path), why, detail, path};
}

// The original is gone only once a whole copy has its name; when it cannot be taken out, the copy
// goes again, so the file is in one place.
Settled takeOriginal(const QByteArray &source, const QByteArray &target, Kept &why)
{
    if (removeEntry(source))
        return Settled::moved;
    const int error = errno;
    removeEntry(target);
    why = kept(source, KeptReason::oldFolderLocked, errnoText(error));
    return Settled::kept;
}

QByteArray temporaryName(int index)
{
    return ".folvarin-move-" + QByteArray::number(index) + ".part";
}

// An entry whose file is not in the old folder, settled from the trees' open folders: a few calls,
// none walking the whole path; none when the file is there (or cannot be told), to be moved.
std::optional<Settled> settledAbsent(const Entry &e, int index, JournalTrees *trees, Kept &why, const Tree &tree)
{
    if (!trees)
        return std::nullopt;
    TreeFolders &from = *trees->from[size_t(e.tree)];
    TreeFolders &to = *trees->to[size_t(e.tree)];
    if (!from.ok() || !to.ok() || !FolderMoveJournal::isTreeRelative(e.path))
        return std::nullopt;
    if (!from.wayIsReal(e.path) || !to.wayIsReal(e.path)) {
        why = kept(native(tree.from) + '/' + e.path, KeptReason::failed, QStringLiteral("a folder on its way is a link"));
        return Settled::kept;
    }
    const std::optional<bool> inOld = from.names(e.path);
    const std::optional<bool> inNew = to.names(e.path);
    if (!inOld || *inOld || !inNew)
        return std::nullopt;
    // A copy an earlier run left unfinished goes; the original is not there to lose.
    if (to.hadCopies(e.path)) {
        const qsizetype cut = e.path.lastIndexOf('/');
        const QByteArray temporary = cut < 0 ? temporaryName(index) : e.path.left(cut + 1) + temporaryName(index);
        if (to.names(temporary).value_or(false))
            ::unlinkat(to.fd(), temporary.constData(), 0);
    }
    return *inNew ? Settled::moved : Settled::gone;
}

Settled settle(const FolderMoveJournal &journal, int index, const UserFolderMove::Options &options, Kept &why,
               JournalTrees *trees)
{
    const Entry &e = journal.files[size_t(index)];
    const Tree &tree = journal.trees[size_t(e.tree)];
    if (const std::optional<Settled> absent = settledAbsent(e, index, trees, why, tree))
        return *absent;
    const QByteArray from = native(tree.from);
    const QByteArray to = native(tree.to);
    const QByteArray source = from + '/' + e.path;
    const QByteArray target = to + '/' + e.path;
    const QByteArray temporary = parentOf(target) + '/' + temporaryName(index);

    // Nothing is taken from or put through a link in place of one of the trees' folders.
    if (!FolderMoveJournal::isTreeRelative(e.path) || !UserFolderMove::isLinkFree(tree.from)
        || !UserFolderMove::isLinkFree(tree.to) || !foldersBelowAreReal(from, e.path) || !foldersBelowAreReal(to, e.path)) {
        why = kept(source, KeptReason::failed, QStringLiteral("a folder on its way is a link"));
        return Settled::kept;
    }
    // A copy an earlier run left unfinished: the original is still there (it goes only after the rename).
    if (lstatOf(temporary))
        removeEntry(temporary);
    const std::optional<struct stat> was = lstatOf(source);
    const int sourceError = errno;
    const std::optional<struct stat> there = lstatOf(target);
    if (!was) {
        if (sourceError != ENOENT) {
            why = kept(source, KeptReason::failed, errnoText(sourceError));
            return Settled::kept;
        }
        return there ? Settled::moved : Settled::gone;
    }
    const bool link = S_ISLNK(was->st_mode);
    if (!link && !S_ISREG(was->st_mode)) {
        why = kept(source, KeptReason::notAFile);
        return Settled::kept;
    }
    if (there) {
        // An earlier run put the copy in place and was cut short before removing the original.
        if (sameThing(source, *was, target, *there))
            return takeOriginal(source, target, why);
        why = kept(source, KeptReason::nameTaken);
        return Settled::kept;
    }
    if (!canWriteIn(parentOf(source))) {
        why = kept(source, KeptReason::oldFolderLocked, errnoText(errno));
        return Settled::kept;
    }
    if (!UserFolderMove::makeFolders(tree.to) || !makeFoldersBelow(to, e.path)) {
        why = kept(source, KeptReason::failed, QStringLiteral("cannot create folder %1").arg(shown(parentOf(target))));
        return Settled::kept;
    }
    const int renamed = moveNoReplace(source, target);
    if (renamed == 0) {
        tell(options, Stage::moved, index);
        return Settled::moved;
    }
    if (renamed == EEXIST) {
        why = kept(source, KeptReason::nameTaken);
        return Settled::kept;
    }
    if (renamed != EXDEV) {
        // The new folder was checked and made by us: a refusal comes from the old one.
        const bool locked = renamed == EACCES || renamed == EPERM || renamed == EROFS;
        why = kept(source, locked ? KeptReason::oldFolderLocked : KeptReason::failed, errnoText(renamed));
        return Settled::kept;
    }

    // Across file systems.
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const Copy copy = link ? copyLink(source, temporary) : copyFile(source, temporary, index, options);
        if (copy.result != Copy::ok) {
            removeEntry(temporary);
            if (copy.result == Copy::stopped)
                return Settled::stopped;
            if (copy.result == Copy::failed) {
                why = kept(source, KeptReason::failed, copy.detail);
                return Settled::kept;
            }
            if (!lstatOf(source))
                return Settled::gone;
            continue;
        }
        const int placed = moveNoReplace(temporary, target);
        if (placed != 0) {
            removeEntry(temporary);
            why = placed == EEXIST ? kept(source, KeptReason::nameTaken)
                                   : kept(source, KeptReason::failed, errnoText(placed));
            return Settled::kept;
        }
        // The new name reaches the disk before the original goes.
        syncFolder(parentOf(target));
        tell(options, Stage::committed, index);
        if (!unchangedSince(source, copy.start)) {
            removeEntry(target);
            continue;
        }
        const Settled taken = takeOriginal(source, target, why);
        if (taken == Settled::moved) {
            syncFolder(parentOf(source));
            tell(options, Stage::moved, index);
        }
        return taken;
    }
    why = kept(source, KeptReason::changing);
    return Settled::kept;
}

UserFolderMove::Plan refused(Refusal refusal, const QString &path, const QString &other, const QString &error)
{
    UserFolderMove::Plan p;
    p.refusal = refusal;
    p.refusalPath = path;
    p.refusalOther = other;
    p.error = error;
    return p;
}

// Nothing on disk changes: the folders are compared and the new ones' places looked at.
UserFolderMove::Plan checkTreesAt(std::vector<Tree> trees, const QString &newBase)
{
    std::vector<Tree> distinct;
    for (Tree &t : trees) {
        t.from = resolved(t.from);
        t.to = resolved(t.to);
        if (t.from != t.to)
            distinct.push_back(t);
    }
    trees = distinct;
    const QString base = newBase.isEmpty() ? QString() : resolved(newBase);
    for (const Tree &a : trees) {
        for (const Tree &b : trees) {
            if (isInside(a.to, b.from) || isInside(b.from, a.to))
                return refused(Refusal::nested, base.isEmpty() ? a.to : base, b.from,
                               QStringLiteral("%1 and %2 lie inside each other")
                                   .arg(QDir::toNativeSeparators(a.to), QDir::toNativeSeparators(b.from)));
        }
        if (!base.isEmpty() && isInside(base, a.from))
            return refused(Refusal::nested, base, a.from,
                           QStringLiteral("%1 lies inside %2").arg(QDir::toNativeSeparators(base),
                                                                    QDir::toNativeSeparators(a.from)));
    }
    for (const Tree &t : trees) {
        const QString existing = existingPart(t.to);
        const std::optional<struct stat> st = lstatOf(existing);
        const bool folder = st && S_ISDIR(st->st_mode);
        if (!folder || !canWriteIn(existing))
            return refused(Refusal::baseNotWritable, base.isEmpty() ? existing : base, existing,
                           QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(t.to)));
    }
    UserFolderMove::Plan p;
    p.journal.trees = trees;
    p.journalFolder = commonFolder(trees);
    p.base = base;
    return p;
}

// The files to move; files the new folders already have a name for, and anything else that will
// stay, are found again at the end of the run and named there.
void listFiles(UserFolderMove::Plan &p)
{
    qint64 across = 0;
    for (int k = 0; k < int(p.journal.trees.size()); ++k) {
        const Tree &t = p.journal.trees[size_t(k)];
        const std::optional<struct stat> from = lstatOf(t.from);
        const std::optional<struct stat> to = lstatOf(existingPart(t.to));
        const bool sameDisk = from && to && from->st_dev == to->st_dev;
        for (const Found &f : filesOf(t.from)) {
            if (f.kind != Found::file && f.kind != Found::link)
                continue;
            if (lstatOf(native(t.to) + '/' + f.rel))
                continue;
            p.journal.files.push_back({k, f.rel});
            if (!sameDisk)
                across += f.size;
        }
    }
    if (across == 0 || p.journal.trees.empty())
        return;
    struct statvfs vfs {};
    const QString where = existingPart(p.journal.trees.front().to);
    if (::statvfs(native(where).constData(), &vfs) != 0)
        return;
    const qint64 room = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    if (room < across) {
        const FolderMoveJournal journal = p.journal;
        p = refused(Refusal::noRoom, where, QString::number(across),
                    QStringLiteral("%1 has %2 bytes free, the files need %3")
                        .arg(QDir::toNativeSeparators(where)).arg(room).arg(across));
        p.journal.trees = journal.trees;
    }
}

UserFolderMove::Outcome refusedOutcome(const UserFolderMove::Plan &p)
{
    UserFolderMove::Outcome out;
    out.refusal = p.refusal;
    out.refusalPath = p.refusalPath;
    out.refusalOther = p.refusalOther;
    out.error = p.error;
    return out;
}

} // namespace

QString UserFolderMove::temporaryPath(const QString &target, int index)
{
    return parentOf(target) + QStringLiteral("/.folvarin-move-%1.part").arg(index);
}

void UserFolderMove::removeLeftoverCopies(const FolderMoveJournal &journal)
{
    std::function<void(const QByteArray &)> sweep = [&sweep](const QByteArray &folder) {
        for (const QByteArray &name : namesIn(folder).value_or(QList<QByteArray>())) {
            const QByteArray path = folder + '/' + name;
            const std::optional<struct stat> st = lstatOf(path);
            if (!st)
                continue;
            if (S_ISDIR(st->st_mode))
                sweep(path);
            else if (isTemporaryName(name) && (S_ISREG(st->st_mode) || S_ISLNK(st->st_mode)))
                removeEntry(path);
        }
    };
    for (const Tree &t : journal.trees) {
        if (isLinkFree(t.to))
            sweep(native(t.to));
    }
}

QString UserFolderMove::resolvedPath(const QString &path)
{
    return resolved(path);
}

bool UserFolderMove::isLinkFree(const QString &path)
{
    const QByteArray p = native(QDir::cleanPath(path));
    return p.startsWith('/') && noLinkAmong(foldersOf(p));
}

bool UserFolderMove::isPlainFolder(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path && isLinkFree(path);
}

std::optional<QList<QByteArray>> UserFolderMove::namesIn(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QString UserFolderMove::unsafePaths(const FolderMoveJournal &journal)
{
    for (const Tree &t : journal.trees) {
        for (const QString &root : {t.from, t.to}) {
            if (!isPlainFolder(root))
                return QStringLiteral("%1 is not a plain folder").arg(QDir::toNativeSeparators(root));
        }
    }
    JournalTrees trees(journal);
    for (const Entry &e : journal.files) {
        if (e.tree < 0 || e.tree >= int(journal.trees.size()) || !FolderMoveJournal::isTreeRelative(e.path))
            return QStringLiteral("%1 is not a path inside its folder").arg(shown(e.path));
        const Tree &t = journal.trees[size_t(e.tree)];
        TreeFolders &from = *trees.from[size_t(e.tree)];
        TreeFolders &to = *trees.to[size_t(e.tree)];
        const bool real = (from.ok() ? from.wayIsReal(e.path) : foldersBelowAreReal(native(t.from), e.path))
            && (to.ok() ? to.wayIsReal(e.path) : foldersBelowAreReal(native(t.to), e.path));
        if (!real)
            return QStringLiteral("a folder on the way to %1 is a link").arg(shown(e.path));
    }
    return {};
}

bool UserFolderMove::makeFolders(const QString &path, QStringList *made)
{
    const QByteArray p = native(QDir::cleanPath(path));
    return p.startsWith('/') && makeEach(foldersOf(p), made);
}

UserFolderMove::Plan UserFolderMove::check(const UserFileContext &ctx, const QString &oldSetting,
                                           const QString &newSetting)
{
    UserFileContext before = ctx;
    before.backupFolderSetting = oldSetting;
    const QString tag = AttachmentPaths::userTag(ctx);
    const QString userFolder = _backupUserFolderNameForCurrentUser(ctx);

    // Where the new folders go, from the new setting alone: a base that cannot hold them is
    // refused, never swapped for the documents folder behind the user's back.
    QString base = AttachmentPaths::_normalizeBackupBaseFolder(newSetting.trimmed(), tag);
    QString anexosTo;
    QString exportsTo;
    if (!base.isEmpty()) {
        if (!detail::isExistingDir(base))
            return refused(Refusal::baseMissing, base, QString(),
                           QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(base)));
        anexosTo = AttachmentPaths::_join(AttachmentPaths::_join(base, tag), QStringLiteral("Anexos"));
        exportsTo = _backupFolderForCurrentUser(_normalizeBackupBaseFolder(newSetting, ctx), ctx)
            + QStringLiteral("/Exports");
    } else {
        const QString documents = _documentsFolderPath(ctx);
        anexosTo = documents + QStringLiteral("/Folvarin/Anexos/") + tag;
        exportsTo = documents + QStringLiteral("/Folvarin/Exports/") + userFolder;
    }

    std::vector<Tree> trees;
    const FileResult anexosFrom = AttachmentPaths::resolveUserAnexosRoot(before);
    if (anexosFrom.ok)
        trees.push_back({anexosFrom.path, anexosTo});
    const FileResult exportsFrom = _resolveExportDir(before);
    if (exportsFrom.ok)
        trees.push_back({exportsFrom.path, exportsTo});
    return checkTreesAt(trees, base);
}

UserFolderMove::Plan UserFolderMove::plan(const UserFileContext &ctx, const QString &oldSetting,
                                          const QString &newSetting)
{
    Plan p = check(ctx, oldSetting, newSetting);
    if (p.refusal == Refusal::none)
        listFiles(p);
    p.journal.oldSetting = oldSetting;
    p.journal.newSetting = newSetting;
    return p;
}

UserFolderMove::Plan UserFolderMove::checkTrees(const std::vector<FolderMoveJournal::Tree> &trees, const QString &newBase)
{
    return checkTreesAt(trees, newBase);
}

UserFolderMove::Plan UserFolderMove::planTrees(const std::vector<FolderMoveJournal::Tree> &trees)
{
    Plan p = checkTreesAt(trees, QString());
    if (p.refusal == Refusal::none)
        listFiles(p);
    return p;
}

UserFolderMove::Outcome UserFolderMove::run(FolderMoveJournal &journal, const QString &journalPath,
                                            const Options &options)
{
    Outcome out;
    QSet<QByteArray> stayed;
    std::vector<Kept> keptFiles;
    size_t next = 0;
    // Only folders that are not links: a tree swapped for a link is refused file by file below.
    std::optional<JournalTrees> trees;
    const bool plain = std::all_of(journal.trees.begin(), journal.trees.end(),
                                   [](const Tree &t) { return isLinkFree(t.from) && isLinkFree(t.to); });
    if (plain)
        trees.emplace(journal);
    for (int round = 0;; ++round) {
        for (; next < journal.files.size(); ++next) {
            if (stopAsked(options)) {
                out.stopped = true;
                break;
            }
            Kept why;
            const Settled s = settle(journal, int(next), options, why, trees ? &*trees : nullptr);
            if (s == Settled::stopped) {
                out.stopped = true;
                break;
            }
            if (s == Settled::moved)
                ++out.moved;
            else if (s == Settled::kept) {
                stayed.insert(why.nativePath);
                keptFiles.push_back(why);
            }
        }
        if (out.stopped)
            break;

        // What is still in the old folders: files that stay (named), and files written there
        // while the move ran, which go too.
        std::vector<Entry> added;
        for (int k = 0; k < int(journal.trees.size()); ++k) {
            const Tree &t = journal.trees[size_t(k)];
            for (const Found &f : filesOf(t.from)) {
                const QByteArray source = joined(native(t.from), f.rel);
                if (stayed.contains(source))
                    continue;
                std::optional<Kept> why;
                if (f.kind == Found::unreadable)
                    why = kept(source, KeptReason::unreadable);
                else if (f.kind == Found::failed)
                    why = kept(source, KeptReason::failed, errnoText(f.error));
                else if (f.kind == Found::other)
                    why = kept(source, KeptReason::notAFile);
                else if (lstatOf(native(t.to) + '/' + f.rel))
                    why = kept(source, KeptReason::nameTaken);
                else if (round >= kRescans)
                    why = kept(source, KeptReason::changing);
                if (why) {
                    stayed.insert(source);
                    keptFiles.push_back(*why);
                } else {
                    added.push_back({k, f.rel});
                }
            }
        }
        if (added.empty())
            break;
        journal.files.insert(journal.files.end(), added.begin(), added.end());
        if (!journalPath.isEmpty()) {
            const FileResult written = journal.write(journalPath);
            if (!written.ok) {
                // Not recorded, not moved: they stay and are named.
                for (const Entry &e : added) {
                    const QByteArray source = native(journal.trees[size_t(e.tree)].from) + '/' + e.path;
                    keptFiles.push_back(kept(source, KeptReason::failed, written.error));
                }
                journal.files.resize(journal.files.size() - added.size());
                out.error = written.error;
                break;
            }
        }
    }
    std::sort(keptFiles.begin(), keptFiles.end(), [](const Kept &a, const Kept &b) { return a.nativePath < b.nativePath; });
    out.kept = std::move(keptFiles);
    if (out.stopped)
        return out;
    for (const Tree &t : journal.trees)
        removeEmptyFolders(native(t.from));
    tell(options, Stage::allInPlace, -1);
    return out;
}

UserFolderMove::Outcome UserFolderMove::run(FolderMoveJournal &journal, const QString &journalPath)
{
    return run(journal, journalPath, Options());
}

UserFolderMove::Outcome UserFolderMove::moveTree(const QString &from, const QString &to)
{
    if (!detail::isExistingDir(from))
        return {};
    Plan p = planTrees({{from, to}});
    if (p.refusal != Refusal::none)
        return refusedOutcome(p);
    return run(p.journal, QString());
}

UserFolderMove::Outcome UserFolderMove::moveUserFolders(const UserFileContext &ctx, const QString &oldSetting,
                                                        const QString &newSetting)
{
    Plan p = plan(ctx, oldSetting, newSetting);
    if (p.refusal != Refusal::none)
        return refusedOutcome(p);
    return run(p.journal, QString());
}

} // namespace folvarin
