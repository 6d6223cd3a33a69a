#pragma once

#include "model/timestamp.h"

#include <QString>

#include <optional>

namespace folvarin {

// The backup settings as the backup page holds them (its copy of the stores).
struct BackupSettings {
    static constexpr int kDefaultKeepLastN = 20;

    QString folder{};                      // base backup folder, normalised
    bool autoWeekly = false;
    std::optional<Timestamp> lastAutoAt{};   // none: not run yet
    std::optional<Timestamp> lastExportAt{}; // none: no manual backup yet
    bool encrypt = false;
    bool rememberPassword = false;
    QString savedPassword{};               // from the secret store, "" when none
    bool autoCleanup = true;
    int keepLastN = kDefaultKeepLastN;
    // A system secret store answered when the settings were read. Without one a remembered
    // password would sit in a plain file, so remembering is off whatever the preference says.
    bool secretStoreAnswers = true;

    // Remembering as it applies: the preference, and a system secret store to keep the password.
    bool remembers() const { return rememberPassword && secretStoreAnswers; }
    // The remembered password when remembering applies and it is not blank, trimmed; else "".
    QString rememberedPassword() const { return remembers() ? savedPassword.trimmed() : QString(); }
};

} // namespace folvarin
