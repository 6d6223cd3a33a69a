#pragma once

#include <QString>

namespace folvarin {

// What the folder rules need from outside the model: the platform fills it from the session,
// the preferences, the standard folders and the installation settings.
struct UserFileContext {
    QString email{};               // the session user's e-mail as given; empty when nobody is signed in
    QString backupFolderSetting{}; // the "backup_folder" preference; empty when unset
    QString homeDir{};             // the user's home folder; empty when unknown
    QString documentsDir{};        // the platform's documents folder; empty when unknown
    QString userProfileDir{};      // USERPROFILE, the next fallback after home; empty when unknown
    QString makerAccountEmail{}; // the maker's own account (decides report branding)
};

} // namespace folvarin
