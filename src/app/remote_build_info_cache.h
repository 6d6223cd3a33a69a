#pragma once

#include "model/json.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace folvarin {

// What the release feed last said.
struct RemoteBuildInfo {
    QString version = QStringLiteral("?");
    std::optional<QDateTime> lastModified; // local time
};

// Program-wide holder of the release feed's newest version; views follow changed().
class RemoteBuildInfoCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 10000;
    // A feed of releases is a few kilobytes; anything near this is not one.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

    static RemoteBuildInfoCache *notifier();

    RemoteBuildInfo value() const { return m_value; }
    void publish(const RemoteBuildInfo &info);

    // Fetches the feed in the background; publishes only when it answers in time with a 2xx status
    // and a body within kMaxAnswerBytes.
    // `finished` (optional) is told whether something was published.
    // A redirect is not followed.
    void sync(const QString &url, int timeoutMs = defaultTimeoutMs,
              std::function<void(bool published)> finished = {});

    // Why the last sync published nothing; empty after one that did.
    QString lastError() const { return m_lastError; }

    static std::optional<QString> _extractLatestVersion(const QByteArray &body);
    static std::optional<QString> _maxVersionFromReleases(const Json &value);
    static int _compareSemverLike(const QString &a, const QString &b);
    // The three date forms of HTTP/1.1, as local time; none when the text is none of them.
    static std::optional<QDateTime> parseHttpDate(const QString &text);

Q_SIGNALS:
    void changed();

private:
    using QObject::QObject;

    RemoteBuildInfo m_value;
    QString m_lastError;
};

} // namespace folvarin
