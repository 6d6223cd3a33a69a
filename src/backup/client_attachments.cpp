/*
 * Lists the regular files below a client-year folder, words their sizes and dates for display, and
 * deletes one on request. A walk by native bytes makes one record per file; the records of the
 * main folder and of the extra folders are then merged, newest first. Each record carries the root
 * it was found under, and a deletion takes such a root back as its boundary. Nothing is remembered
 * between calls.
 */
#include "backup/client_attachments.h"

#include "model/export/path_text.h"
#include "model/export/user_folder_move.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

namespace folvarin {

namespace {

// Resolves links and dot segments; nullopt when the path cannot be resolved, for instance because
// it does not exist. The buffer is malloc'ed by realpath, so it is copied and then freed here.
std::optional<QByteArray> realPath(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

} // namespace

QString ClientAttachments::_fileNameFromPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/')).last();
}

// Leading slashes are dropped after the cut, so base "/a/b" or "/a/b/" with "/a/b/c/d.txt" gives
// "c/d.txt" either way. A path that does not begin with the base falls back to its last segment.
QString ClientAttachments::_relFrom(const QString &base, const QString &path)
{
    QString b = base;
    QString p = path;
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(b))
        return _fileNameFromPath(path);
    QString rest = p.mid(b.size());
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return rest;
}

// Steps are of 1024: 1023 gives "1023 B" and 1536 gives "1.5 KB".
QString ClientAttachments::_fmtSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const double k = double(bytes) / 1024.0;
    if (k < 1024)
        return QString::number(k, 'f', 1) + QStringLiteral(" KB");
    const double m = k / 1024.0;
    if (m < 1024)
        return QString::number(m, 'f', 1) + QStringLiteral(" MB");
    return QString::number(m / 1024.0, 'f', 2) + QStringLiteral(" GB");
}

AttachmentIcon ClientAttachments::_iconFor(const QString &name)
{
    const QString n = name.toLower();
    auto endsWithAny = [&n](std::initializer_list<const char *> exts) {
        return std::any_of(exts.begin(), exts.end(), [&n](const char *e) { return n.endsWith(QLatin1String(e)); });
    };
    if (endsWithAny({".pdf"}))
        return AttachmentIcon::pdf;
    // ".xlsx" needs its own entry, because a name ending in it does not end in ".xls".
    if (endsWithAny({".xlsx", ".xls", ".csv"}))
        return AttachmentIcon::table;
    if (endsWithAny({".png", ".jpg", ".jpeg", ".webp"}))
        return AttachmentIcon::image;
    if (endsWithAny({".txt", ".md"}))
        return AttachmentIcon::text;
    return AttachmentIcon::generic;
}

QString ClientAttachments::fmtDate(const QDateTime &modified)
{
    return modified.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

namespace {

// The files below `root` into `out`; false (with `error`) when a folder below cannot be read.
bool listInto(const QByteArray &rootPath, const QString &elsewhere, std::vector<_AttachmentFile> &out, QString *error)
{
    // Walk by hand so that a sub-folder that cannot be read fails the listing instead of hiding files;
    // by the file system's own bytes, so that a name that is not UTF-8 is listed too.
    std::vector<QByteArray> pending{rootPath};
    while (!pending.empty()) {
        const QByteArray dirPath = pending.back();
        pending.pop_back();
        std::optional<QList<QByteArray>> read = UserFolderMove::namesIn(dirPath);
        if (!read) {
            *error = QStringLiteral("%1: permission denied").arg(detail::readableName(dirPath));
            return false;
        }
        QList<QByteArray> names = std::move(*read);
        // Names that differ only in case, or read the same after decoding, are ordered by their
        // bytes, so the order does not depend on how the disk returns them.
        std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
            const int c = detail::readableName(a).compare(detail::readableName(b), Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        for (const QByteArray &entry : names) {
            const QByteArray path = dirPath + '/' + entry;
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
                continue;
            if (S_ISDIR(st.st_mode)) {
                pending.push_back(path);
                continue;
            }
            if (!S_ISREG(st.st_mode))
                continue;
            const QString name = detail::readableName(entry);
            if (name.startsWith(QLatin1String("~$")))
                continue;
            const QDateTime modified =
                QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000).toLocalTime();
            // The relative path skips the root and one slash: root "/a/b" and file "/a/b/c/d.txt"
            // give "c/d.txt".
            out.push_back({detail::readableName(path), name, modified, qint64(st.st_size),
                           detail::readableName(path.mid(rootPath.size() + 1)), path, rootPath, elsewhere});
        }
    }
    return true;
}

} // namespace

ClientAttachments::Listing ClientAttachments::list(const QString &folder)
{
    return list(folder, {});
}

ClientAttachments::Listing ClientAttachments::list(const QString &folder, const QStringList &elsewhere)
{
    Listing out;
    const QFileInfo root(folder);
    if (root.exists() && (!root.isDir() || !root.isReadable())) {
        out.error = QStringLiteral("%1: not a readable folder").arg(folder);
        return out;
    }
    if (root.exists() && !listInto(QFile::encodeName(root.absoluteFilePath()), QString(), out.files, &out.error))
        return out;
    for (const QString &other : elsewhere) {
        // Each extra folder fills its own vector first, so one that fails halfway leaves no
        // partial rows in the result.
        std::vector<_AttachmentFile> files;
        QString ignored;
        if (detail::isExistingDir(other) && listInto(QFile::encodeName(other), other, files, &ignored))
            out.files.insert(out.files.end(), files.begin(), files.end());
    }
    // Stable, so files with equal times keep the order of the walk, with the main folder ahead of
    // the others.
    std::stable_sort(out.files.begin(), out.files.end(),
                     [](const _AttachmentFile &a, const _AttachmentFile &b) { return a.modified > b.modified; });
    out.ok = true;
    return out;
}

QStringList ClientAttachments::sameFolderUnder(const QString &root, const QString &dir, const QStringList &otherRoots)
{
    QStringList out;
    // The slash keeps a sibling out: "/r/ab" is not under "/r/a".
    if (!dir.startsWith(root + QLatin1Char('/')))
        return out;
    const QString rel = dir.mid(root.size() + 1);
    const QString own = QFileInfo(dir).canonicalFilePath();
    for (const QString &other : otherRoots) {
        const QString there = QDir::cleanPath(other + QLatin1Char('/') + rel);
        // The text comparison catches the same spelling, the canonical one the same folder reached
        // through another spelling or a link higher up. When `dir` does not exist its canonical
        // path is empty and only the text counts.
        if (!UserFolderMove::isPlainFolder(there) || there == dir || (!own.isEmpty() && QFileInfo(there).canonicalFilePath() == own))
            continue;
        out << there;
    }
    out.removeDuplicates();
    return out;
}

ClientAttachments::DeleteOutcome ClientAttachments::remove(const NativePath &folder, const NativePath &file)
{
    struct stat st {};
    // lstat describes the entry itself, so a link fails the regular-file test below instead of
    // passing as its target.
    if (::lstat(file.bytes().constData(), &st) != 0)
        return DeleteOutcome::missing;
    // The parent is resolved, the last segment must itself be a regular file and not a link.
    const std::optional<QByteArray> base = realPath(folder.bytes());
    const std::optional<QByteArray> parent = realPath(file.parent().bytes());
    if (!base || !parent || !S_ISREG(st.st_mode))
        return DeleteOutcome::outside;
    // Both sides are resolved before they are compared, and the added slash keeps "/a/bc" from
    // counting as inside "/a/b".
    if (*parent != *base && !parent->startsWith(*base + '/'))
        return DeleteOutcome::outside;
    QByteArray name = file.bytes();
    while (name.endsWith('/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf('/') + 1);
    return ::unlink((*parent + '/' + name).constData()) == 0 ? DeleteOutcome::deleted : DeleteOutcome::failed;
}

} // namespace folvarin
