#pragma once

#include "model/export/file_result.h"
#include "model/export/user_file_context.h"

#include <QString>

#include <optional>

namespace folvarin {

// Where each client-year's attachment folder lives, under a folder of the signed-in user;
// folders are created on demand.
class AttachmentPaths
{
public:
    AttachmentPaths() = delete;

    static QString currentUserEmailLower(const UserFileContext &ctx);
    // sanitizeForPath of the e-mail, "unknown_user" without a session.
    static QString userTag(const UserFileContext &ctx);
    // A safe folder name; case kept; "item" when nothing is left; cut to maxLen characters.
    static QString sanitizeForPath(const QString &text, int maxLen = 80);

    static QString _normalizeBackupBaseFolder(const QString &text, const QString &userTag);
    static QString _join(const QString &a, const QString &b);
    static FileResult _ensureDir(const QString &path);
    // The documents folder, else home, else the user profile, else the current folder.
    static FileResult _documentsBaseDir(const UserFileContext &ctx);

    // <setting>/<tag>/Anexos when the setting names an existing folder, else
    // <documents>/Folvarin/Anexos/<tag>.
    static FileResult resolveUserAnexosRoot(const UserFileContext &ctx);
    // <root>/<name>_<id>/<year>[/<subfolder>], created when missing.
    static FileResult resolveClientAnoDir(const UserFileContext &ctx, int ano, const QString &clienteId,
                                          const QString &nomeCliente,
                                          const std::optional<QString> &subfolder = std::nullopt);
};

} // namespace folvarin
