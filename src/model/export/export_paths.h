#pragma once

#include "model/export/file_result.h"
#include "model/export/user_file_context.h"

#include <QString>

namespace folvarin {

// Per-user backup and export folders, named from the signed-in user's e-mail.

// Trimmed and lower-cased; empty when nobody is signed in.
QString _getCurrentUserEmailLower(const UserFileContext &ctx);

// A folder name from an e-mail: lower-case, no characters Windows rejects, no white space runs,
// at most 80 characters; "unknown_user" when nothing is left.
QString _sanitizeEmailForWindowsName(const QString &text);

QString _backupUserFolderNameForCurrentUser(const UserFileContext &ctx);

// The backup setting as a base folder; a setting that already ends in the user's own folder is
// taken back to its parent so the user folder is not added twice. Empty when unset.
QString _normalizeBackupBaseFolder(const QString &text, const UserFileContext &ctx);

// base + separator + user folder (the user folder alone when base is empty).
QString _backupFolderForCurrentUser(const QString &base, const UserFileContext &ctx);

// Creates the folder with any missing parents.
FileResult _ensureBackupFolder(const QString &path);

// The one documents folder that exports, reports, attachment folders and the default backup folder
// hang off: the desktop's documents folder; without one, the home folder, the user profile or the
// current folder, whichever is known first.
QString _documentsFolderPath(const UserFileContext &ctx);
// That folder, created when missing; when the desktop's one cannot be made, the one that stands for
// it without one.
FileResult _documentsFolder(const UserFileContext &ctx);

// documents/Folvarin/Backups.
QString _defaultBackupFolderPath(const UserFileContext &ctx);

// The export folder, created when missing: <setting>/<user>/Exports when the setting names an
// existing folder, else documents/Folvarin/Exports/<user>.
FileResult _resolveExportDir(const UserFileContext &ctx);

// Every character other than ASCII letters, digits, '_' and '-' becomes '_' (per UTF-16 unit).
QString _safeBaseName(const QString &text);

} // namespace folvarin
