/*
 * Finds, and creates along the way, the folder for a client's attachments of one year. An existing
 * backup folder from the settings is tried first and gives base/user/Anexos; otherwise the
 * documents folder gives Folvarin/Anexos/user. Each step creates one level and passes its path to
 * the next, and a failure that has no fallback is returned in place of a path. The user tag,
 * client name, client id and subfolder are cleaned before they become folder names.
 */
#include "model/export/attachment_paths.h"

#include "model/export/export_paths.h"
#include "model/export/path_text.h"

#include <QDir>
#include <QFileInfo>

namespace folvarin {

namespace {

bool isSep(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

QString AttachmentPaths::currentUserEmailLower(const UserFileContext &ctx)
{
    return ctx.email.trimmed().toLower();
}

// Built from the lower-cased email, so the letter case typed at sign-in does not split a user's
// files over two folders. Everyone without an email shares one tag.
QString AttachmentPaths::userTag(const UserFileContext &ctx)
{
    const QString email = currentUserEmailLower(ctx);
    return sanitizeForPath(email.isEmpty() ? QStringLiteral("unknown_user") : email);
}

QString AttachmentPaths::sanitizeForPath(const QString &text, int maxLen)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("item");
    const QString name = detail::sanitizeFolderName(trimmed);
    // Cleaning can leave nothing of a non-empty text, hence a second fallback. The length is then
    // held to at least 1, so the result is never empty even for maxLen 0.
    if (name.isEmpty())
        return QStringLiteral("item");
    return name.left(qMax(1, maxLen));
}

// The setting may already point at the user's own folder. Dropping that last piece keeps the
// caller from nesting it twice: with tag "ana", "/backup/Ana" becomes "/backup".
QString AttachmentPaths::_normalizeBackupBaseFolder(const QString &text, const QString &userTag)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    QString path = trimmed;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = detail::chopSeparators(path);
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return path;
    const qsizetype lastSep = path.lastIndexOf(QLatin1Char('/'));
    // A separator at position 0 means the folder sits directly under the root, so "/ana" is kept
    // whole instead of being cut to an empty path.
    if (pieces.last().toLower() == userTag.toLower() && lastSep > 0)
        return path.left(lastSep);
    return path;
}

QString AttachmentPaths::_join(const QString &a, const QString &b)
{
    QString left = detail::chopSeparators(a);
    QString right = b;
    while (!right.isEmpty() && isSep(right.front()))
        right.remove(0, 1);
    // A root folder ("/") keeps its root instead of turning the result into a relative path.
    if (left.isEmpty() && !a.isEmpty())
        return right.isEmpty() ? QStringLiteral("/") : QLatin1Char('/') + right;
    // With an empty first part the second has already lost its leading separators, so the result
    // is relative.
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return left + QLatin1Char('/') + right;
}

FileResult AttachmentPaths::_ensureDir(const QString &path)
{
    if (path.trimmed().isEmpty())
        return FileResult::failure(QStringLiteral("empty folder path"));
    // The folder is looked up again after mkpath because callers build deeper paths on a success.
    if (detail::isExistingDir(path) || (QDir().mkpath(path) && detail::isExistingDir(path)))
        return FileResult::success(path);
    return FileResult::failure(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(path)));
}

FileResult AttachmentPaths::_documentsBaseDir(const UserFileContext &ctx)
{
    // The same documents folder as the exports and reports.
    return _documentsFolder(ctx);
}

FileResult AttachmentPaths::resolveUserAnexosRoot(const UserFileContext &ctx)
{
    const QString tag = userTag(ctx);
    const QString base = _normalizeBackupBaseFolder(ctx.backupFolderSetting.trimmed(), tag);
    // The chosen base itself is never created: if it is missing, the documents layout is used
    // instead.
    if (!base.isEmpty() && detail::isExistingDir(base)) {
        const FileResult user = _ensureDir(_join(base, tag));
        if (user.ok) {
            const FileResult anexos = _ensureDir(_join(user.path, QStringLiteral("Anexos")));
            if (anexos.ok)
                return anexos;
        }
        // A chosen folder that fails falls back to the documents layout.
    }
    const FileResult docs = _documentsBaseDir(ctx);
    if (!docs.ok)
        return docs;
    FileResult step = _ensureDir(_join(docs.path, QStringLiteral("Folvarin")));
    if (!step.ok)
        return step;
    step = _ensureDir(_join(step.path, QStringLiteral("Anexos")));
    if (!step.ok)
        return step;
    return _ensureDir(_join(step.path, tag));
}

FileResult AttachmentPaths::resolveClientAnoDir(const UserFileContext &ctx, int ano, const QString &clienteId,
                                                const QString &nomeCliente, const std::optional<QString> &subfolder)
{
    const FileResult root = resolveUserAnexosRoot(ctx);
    if (!root.ok)
        return root;
    // The id keeps clients of the same name apart. The name is part of the folder too, so a
    // renamed client resolves to a different folder.
    const FileResult cliente =
        _ensureDir(_join(root.path, sanitizeForPath(nomeCliente) + QLatin1Char('_') + sanitizeForPath(clienteId)));
    if (!cliente.ok)
        return cliente;
    const FileResult year = _ensureDir(_join(cliente.path, QString::number(ano)));
    // Also passes on a failed year folder; a missing or blank subfolder simply means the year
    // folder itself.
    if (!year.ok || !subfolder || subfolder->trimmed().isEmpty())
        return year;
    return _ensureDir(_join(year.path, sanitizeForPath(*subfolder, 50)));
}

} // namespace folvarin
