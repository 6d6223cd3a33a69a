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

    // The remembered password when remembering is on and it is not blank, trimmed; else "".
    QString rememberedPassword() const { return rememberPassword ? savedPassword.trimmed() : QString(); }
};

} // namespace folvarin
