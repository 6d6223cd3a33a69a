#include "backup/client_attachments.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    // Walk by hand so that a sub-folder that cannot be read fails the listing instead of hiding files.
    std::vector<QString> pending{root.absoluteFilePath()};
    while (!pending.empty()) {
        const QString dirPath = pending.back();
        pending.pop_back();
        QDir dir(dirPath);
        if (!dir.isReadable()) {
            out.error = QStringLiteral("%1: permission denied").arg(dirPath);
            return out;
        }
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &e : entries) {
            if (e.isSymLink())
                continue;
            if (e.isDir()) {
                pending.push_back(e.absoluteFilePath());
                continue;
            }
            if (!e.isFile())
                continue;
            const QString name = _fileNameFromPath(e.absoluteFilePath());
            if (name.startsWith(QLatin1String("~$")))
                continue;
            out.files.push_back({e.absoluteFilePath(), name, e.lastModified().toLocalTime(), e.size(),
                                 _relFrom(root.absoluteFilePath(), e.absoluteFilePath())});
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
