#pragma once

#include "model/timestamp.h"

#include <QString>

#include <optional>

namespace folvarin {

// What the last weekly run that found a backup due did; the run itself stays silent, so this
// is how the user learns that weekly backups fail or are skipped.
struct AutoBackupOutcome {
    enum class Kind { None, Written, Failed, SkippedNoPassword };

    Kind kind = Kind::None;
    std::optional<Timestamp> at{}; // when the run made its check
    QString detail{};              // the written file, or the failure's text

    // One line for the settings card: time and outcome in the page's language.
    QString describe(bool isPt) const;

    static QString kindName(Kind kind);
    static Kind kindFromName(const QString &name);
};

} // namespace folvarin
