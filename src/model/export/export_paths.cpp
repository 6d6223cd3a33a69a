/*
 * Works out, and creates on demand, the folders that the signed-in user's exports go to.
 * _resolveExportDir drives it: the backup setting is normalized to a base, the user folder and
 * Exports are made below it, and a failure there drops to the documents folder. The user folder
 * name comes from the e-mail through one chain of functions, so removing it from a setting and
 * appending it again agree. No state is kept between calls; results depend on the given context
 * and the disk at that moment.
 */
#include "model/export/export_paths.h"

#include "model/export/path_text.h"

#include <QDir>
#include <QFileInfo>

namespace folvarin {

namespace {

QString sep()
{
    return QString(QDir::separator());
}

// Both separators as the platform's one, none at the end.
QString unifySeparators(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('/'), QDir::separator());
    out.replace(QLatin1Char('\\'), QDir::separator());
    // Callers append a separator themselves, so one left here would be doubled. A text of
    // separators alone comes out empty.
    while (out.endsWith(QDir::separator()))
        out.chop(1);
    return out;
}

// What stands for the documents folder when the desktop names none (or it cannot be made): the
// home folder, else the user profile, else the current folder.
QString documentsFallback(const UserFileContext &ctx)
{
    for (const QString &candidate : {ctx.homeDir, ctx.userProfileDir}) {
        if (!candidate.trimmed().isEmpty())
            return candidate;
    }
    return QStringLiteral(".");
}

} // namespace

QString _getCurrentUserEmailLower(const UserFileContext &ctx)
{
    return ctx.email.trimmed().toLower();
}

QString _sanitizeEmailForWindowsName(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    if (lower.isEmpty())
        return QStringLiteral("unknown_user");
    const QString name = detail::sanitizeFolderName(lower);
    if (name.isEmpty())
        return QStringLiteral("unknown_user");
    return name.left(80);
}

QString _backupUserFolderNameForCurrentUser(const UserFileContext &ctx)
{
    return _sanitizeEmailForWindowsName(_getCurrentUserEmailLower(ctx));
}

QString _normalizeBackupBaseFolder(const QString &text, const UserFileContext &ctx)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    const QString path = unifySeparators(trimmed);
    const QStringList pieces = path.split(QDir::separator(), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return path;
    const qsizetype lastSep = path.lastIndexOf(QDir::separator());
    // The user name is lower-case but the setting may be typed in any case, hence the folded
    // comparison. With lastSep > 0, "/data/<user>/" gives "/data", while "/<user>" stays whole,
    // since cutting at 0 would leave an empty base.
    if (pieces.last().toLower() == _backupUserFolderNameForCurrentUser(ctx).toLower() && lastSep > 0)
        return path.left(lastSep);
    return path;
}

QString _backupFolderForCurrentUser(const QString &base, const UserFileContext &ctx)
{
    const QString b = unifySeparators(base.trimmed());
    const QString user = _backupUserFolderNameForCurrentUser(ctx);
    return b.isEmpty() ? user : b + sep() + user;
}

FileResult _ensureBackupFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return FileResult::failure(QStringLiteral("empty folder path"));
    if (detail::isExistingDir(path) || (QDir().mkpath(path) && detail::isExistingDir(path)))
        return FileResult::success(path);
    return FileResult::failure(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(path)));
}

// Only picks the path and never touches the disk, so it can differ from _documentsFolder when the
// desktop's folder cannot be created.
QString _documentsFolderPath(const UserFileContext &ctx)
{
    if (!ctx.documentsDir.trimmed().isEmpty())
        return ctx.documentsDir;
    return documentsFallback(ctx);
}

FileResult _documentsFolder(const UserFileContext &ctx)
{
    if (!ctx.documentsDir.trimmed().isEmpty()) {
        const FileResult documents = _ensureBackupFolder(ctx.documentsDir);
        if (documents.ok)
            return documents;
    }
    return _ensureBackupFolder(documentsFallback(ctx));
}

QString _defaultBackupFolderPath(const UserFileContext &ctx)
{
    return _documentsFolderPath(ctx) + sep() + QStringLiteral("Folvarin") + sep() + QStringLiteral("Backups");
}

FileResult _resolveExportDir(const UserFileContext &ctx)
{
    const QString base = _normalizeBackupBaseFolder(ctx.backupFolderSetting, ctx);
    // The base itself must already exist and is not created here; a setting naming a missing
    // folder takes the default layout below.
    if (!base.trimmed().isEmpty() && detail::isExistingDir(base)) {
        const FileResult user = _ensureBackupFolder(_backupFolderForCurrentUser(base, ctx));
        if (user.ok) {
            const FileResult exports = _ensureBackupFolder(user.path + sep() + QStringLiteral("Exports"));
            if (exports.ok)
                return exports;
        }
        // Any failure in the chosen folder falls back to the default layout.
    }
    const FileResult documents = _documentsFolder(ctx);
    if (!documents.ok)
        return documents;
    // Here the user folder comes last (Exports/<user>), the reverse of the <user>/Exports order
    // under a chosen folder.
    const QString fallbackBase = documents.path + sep() + QStringLiteral("Folvarin") + sep() + QStringLiteral("Exports");
    return _ensureBackupFolder(_backupFolderForCurrentUser(fallbackBase, ctx));
}

QString _safeBaseName(const QString &text)
{
    QString out = text;
    // Replaced in place, so the length stays the same and an empty text stays empty: "Total 1.5"
    // becomes "Total_1_5".
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

} // namespace folvarin
