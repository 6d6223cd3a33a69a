/*
 * Collects the user's details for the folder rules, read again on each call, so a new session or a
 * changed preference is seen next time.
 */
#include "platform/user_file_context.h"

#include "platform/backend/backend.h"
#include "platform/preferences.h"
#include "platform/services.h"

#include <QSettings>
#include <QStandardPaths>

namespace folvarin {

UserFileContext currentUserFileContext(const Services &services)
{
    UserFileContext ctx;
    if (services.backend) {
        // A backend with no session leaves the e-mail as it was.
        if (const std::optional<Session> session = services.backend->currentSession())
            ctx.email = session->email;
    }
    ctx.backupFolderSetting = Preferences::open()->value(QStringLiteral("backup_folder")).toString();
    ctx.homeDir = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    ctx.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A Windows variable; empty where it is not set.
    ctx.userProfileDir = qEnvironmentVariable("USERPROFILE");
    ctx.makerAccountEmail = services.config.makerAccountEmail;
    return ctx;
}

} // namespace folvarin
