#include "backup/client_attachments.h"

#include "model/export/user_folder_move.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace folvarin {

QString ClientAttachments::_fileNameFromPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/')).last();
}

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

ClientAttachments::Listing ClientAttachments::list(const QString &folder)
{
    Listing out;
    const QFileInfo root(folder);
    if (!root.exists()) {
        out.ok = true;
        return out;
    }
    if (!root.isDir() || !root.isReadable()) {
        out.error = QStringLiteral("%1: not a readable folder").arg(folder);
        return out;
    }
    // Walk by hand so that a sub-folder that cannot be read fails the listing instead of hiding files;
    // by the file system's own bytes, so that a name that is not UTF-8 is listed too.
    std::vector<QByteArray> pending{QFile::encodeName(root.absoluteFilePath())};
    const QByteArray rootPath = pending.front();
    while (!pending.empty()) {
        const QByteArray dirPath = pending.back();
        pending.pop_back();
        std::optional<QList<QByteArray>> read = UserFolderMove::namesIn(dirPath);
        if (!read) {
            out.error = QStringLiteral("%1: permission denied").arg(QFile::decodeName(dirPath));
            return out;
        }
        QList<QByteArray> names = std::move(*read);
        std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
            const int c = QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive);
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
            const QString name = QFile::decodeName(entry);
            if (name.startsWith(QLatin1String("~$")))
                continue;
            const QDateTime modified =
                QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000).toLocalTime();
            out.files.push_back({QFile::decodeName(path), name, modified, qint64(st.st_size),
                                 QFile::decodeName(path.mid(rootPath.size() + 1)), path});
        }
    }
    std::stable_sort(out.files.begin(), out.files.end(),
                     [](const _AttachmentFile &a, const _AttachmentFile &b) { return a.modified > b.modified; });
    out.ok = true;
    return out;
}

ClientAttachments::DeleteOutcome ClientAttachments::remove(const QString &folder, const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return DeleteOutcome::missing;
    const QString base = QFileInfo(folder).canonicalFilePath();
    // The parent is resolved, the last segment must itself be a regular file and not a link.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (base.isEmpty() || parent.isEmpty() || info.isSymLink() || !info.isFile())
        return DeleteOutcome::outside;
    if (parent != base && !parent.startsWith(base + QLatin1Char('/')))
        return DeleteOutcome::outside;
    return QFile::remove(parent + QLatin1Char('/') + info.fileName()) ? DeleteOutcome::deleted
                                                                      : DeleteOutcome::failed;
}

} // namespace folvarin
