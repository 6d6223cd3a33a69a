#pragma once

#include "model/timestamp.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class QSettings;

namespace folvarin {

// The installed version as last seen and since when.
struct BuildInfo {
    QString version = QStringLiteral("?");
    std::optional<QDateTime> updatedAt; // local time
};

// Program-wide holder of the installed version; views follow changed().
class BuildInfoCache : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *versionKey = "buildinfo.version";
    static constexpr const char *updatedAtKey = "buildinfo.updatedAtIso";

    // Created on first use, lives as long as the application object.
    static BuildInfoCache *notifier();

    BuildInfo value() const { return m_value; }
    void publish(const BuildInfo &info);

    // Refreshes the stored build information in the program's preferences and publishes it.
    static BuildInfo syncOnAppStart(bool force);
    // Same, with every input given (used by the above and by tests).
    static BuildInfo syncOnAppStart(bool force, QSettings &prefs, const QString &currentVersion,
                                    const QString &executablePath);

    static QString currentVersion();

    // The file's modification time to the microsecond, local; none when it cannot be read.
    static std::optional<Timestamp> executableTime(const QString &executablePath);
    // ISO-8601 text (with or without zone, any fraction) to local time; none when it does not parse.
    static std::optional<QDateTime> fromIsoText(const QString &text);
    // "14/12/2026 09:05"
    static QString footerTime(const QDateTime &local);

Q_SIGNALS:
    void changed();

private:
    using QObject::QObject;
    BuildInfo m_value;
};

} // namespace folvarin
