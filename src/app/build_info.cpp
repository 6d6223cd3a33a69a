/*
 * Works out which version is running and since when, keeps both in the preferences and hands them
 * to the views. At start-up syncOnAppStart() compares the stored version with the running one,
 * keeps or rewrites the stored pair, then publishes through the single notifier(), whose changed()
 * signal tells listeners to read value() again.
 */
#include "app/build_info.h"

#include "platform/preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSettings>

#include <sys/stat.h>

namespace folvarin {

BuildInfoCache *BuildInfoCache::notifier()
{
    // The application object owns the instance; the QPointer turns null when that object deletes
    // it, so no dangling pointer is returned.
    static QPointer<BuildInfoCache> instance;
    if (!instance)
        instance = new BuildInfoCache(QCoreApplication::instance());
    return instance;
}

void BuildInfoCache::publish(const BuildInfo &info)
{
    m_value = info;
    Q_EMIT changed();
}

QString BuildInfoCache::currentVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(FOLVARIN_VERSION) : v;
}

BuildInfo BuildInfoCache::syncOnAppStart(bool force)
{
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    return syncOnAppStart(force, *prefs, currentVersion(), QCoreApplication::applicationFilePath());
}

BuildInfo BuildInfoCache::syncOnAppStart(bool force, QSettings &prefs, const QString &version,
                                         const QString &executablePath)
{
    const QVariant storedVersion = prefs.value(QString::fromLatin1(versionKey));
    const QVariant storedIso = prefs.value(QString::fromLatin1(updatedAtKey));
    const std::optional<QDateTime> storedTime =
        storedIso.isValid() ? fromIsoText(storedIso.toString()) : std::nullopt;

    // A file that cannot be read counts as updated now.
    const Timestamp exeTime = executableTime(executablePath).value_or(Timestamp::now());

    QDateTime time;
    // With 1.0 stored and 1.1 running, the pair is rewritten with the executable's time; with 1.1
    // stored and a time that parses, the stored time stays even if the file is newer, unless force
    // is set.
    const bool versionDiffers = !storedVersion.isValid() || storedVersion.toString() != version;
    if (force || versionDiffers || !storedTime) {
        prefs.setValue(QString::fromLatin1(versionKey), version);
        prefs.setValue(QString::fromLatin1(updatedAtKey), exeTime.toIsoString());
        prefs.sync();
        time = exeTime.toQDateTime();
    } else {
        time = *storedTime;
    }

    BuildInfo info{version, time};
    notifier()->publish(info);
    return info;
}

std::optional<Timestamp> BuildInfoCache::executableTime(const QString &executablePath)
{
    // QFileInfo's time stops at milliseconds; the stored text keeps the file's microseconds.
    struct stat st {};
    if (executablePath.isEmpty() || ::stat(QFile::encodeName(executablePath).constData(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds both become microseconds: 5 s and 1234567 ns give 5000000 + 1234 =
    // 5001234.
    return Timestamp::fromMicrosSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000);
}

std::optional<QDateTime> BuildInfoCache::fromIsoText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toLocalTime();
}

QString BuildInfoCache::footerTime(const QDateTime &local)
{
    return local.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace folvarin
