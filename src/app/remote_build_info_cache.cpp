/*
 * Fetches a JSON release feed, takes the newest version and the Last-Modified time from it, and
 * keeps them as one shared value whose listeners are told through changed(). sync checks the
 * address and waits for a reply limited in size and time; a good answer goes through
 * _extractLatestVersion to publish, and only then is `finished` called with true. A failed
 * exchange sets m_lastError and leaves the previous value standing.
 */
#include "app/remote_build_info_cache.h"

#include "model/json_text.h"
#include "platform/net/address_text.h"
#include "platform/net/bounded_reply.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>

#include <array>

namespace folvarin {

namespace {

std::optional<QString> textOf(const Json &v)
{
    // Asking for a string from a value of another type would throw, so the type is checked first.
    if (!v.is_string())
        return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

// Reads the leading digits and dots only, and a missing or unreadable piece counts as 0.
// "1.4.2-beta" gives 1, 4, 2 and "2.1" gives 2, 1, 0; text that does not start with a digit or a
// dot gives 0, 0, 0.
std::array<long long, 3> semverTriple(const QString &text)
{
    QString t = text.trimmed();
    qsizetype cut = 0;
    while (cut < t.size() && (t.at(cut).isDigit() || t.at(cut) == QLatin1Char('.')))
        ++cut;
    t = t.left(cut);
    const QStringList pieces = t.split(QLatin1Char('.'));
    std::array<long long, 3> out{0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const long long n = pieces.at(i).toLongLong(&ok);
        out[size_t(i)] = ok ? n : 0;
    }
    return out;
}

} // namespace

RemoteBuildInfoCache *RemoteBuildInfoCache::notifier()
{
    // The application object owns the instance and deletes it; the QPointer then turns null
    // instead of dangling.
    static QPointer<RemoteBuildInfoCache> instance;
    if (!instance)
        instance = new RemoteBuildInfoCache(QCoreApplication::instance());
    return instance;
}

void RemoteBuildInfoCache::publish(const RemoteBuildInfo &info)
{
    m_value = info;
    Q_EMIT changed();
}

void RemoteBuildInfoCache::sync(const QString &url, int timeoutMs, std::function<void(bool)> finished)
{
    auto report = [finished](bool published) {
        if (finished)
            finished(published);
    };
    const QUrl target(url);
    if (url.trimmed().isEmpty() || !target.isValid()
        || (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http"))) {
        // Reported through the event loop, so `finished` does not run before sync has returned to
        // its caller.
        QTimer::singleShot(0, this, [report] { report(false); });
        return;
    }

    // The limit covers the whole exchange, not only silence between packets; an answer past the
    // ceiling is no feed, as one that does not come, and a redirect is not followed.
    BoundedReply *bounded = BoundedReply::get(QNetworkRequest(target), {kMaxAnswerBytes, timeoutMs}, this);
    connect(bounded, &BoundedReply::finished, this, [this, bounded, report] {
        const int status = bounded->status();
        // The order picks the message: a redirect also lies outside 200 to 299 and would otherwise
        // be reported without its target.
        if (bounded->failed()) {
            m_lastError = bounded->errorString();
        } else if (bounded->isRedirect()) {
            m_lastError = QStringLiteral("The release feed answered with a redirect (HTTP %1) to %2, not followed")
                              .arg(status)
                              .arg(bounded->location());
        } else if (status < 200 || status > 299) {
            m_lastError = QStringLiteral("The release feed answered with HTTP %1").arg(status);
        } else {
            // An empty m_lastError marks success just below, so text left from an earlier failure
            // would turn this good answer into a failed one.
            m_lastError.clear();
        }
        if (!m_lastError.isEmpty()) {
            qWarning("Release feed %s: %s", qPrintable(addressText(bounded->url())), qPrintable(m_lastError));
            report(false);
            return;
        }
        RemoteBuildInfo info;
        const QByteArray lm = bounded->rawHeader("last-modified");
        const QString lmText = QString::fromLatin1(lm).trimmed();
        if (!lmText.isEmpty())
            info.lastModified = parseHttpDate(lmText);
        // A feed without a usable version is still published, with "?" as its version, and counts
        // as a success.
        info.version = _extractLatestVersion(bounded->takeBody()).value_or(QStringLiteral("?"));
        publish(info);
        report(true);
    });
}

std::optional<QString> RemoteBuildInfoCache::_extractLatestVersion(const QByteArray &body)
{
    // A feed nested thousands of levels deep is unreadable, like one that does not parse.
    const std::optional<Json> parsed = parseJsonLimited(body);
    if (!parsed)
        return std::nullopt;
    const Json &doc = *parsed;

    if (doc.is_object()) {
        for (const char *key : {"latestVersion", "currentVersion", "version"}) {
            auto it = doc.find(key);
            // Null counts as absent. With latestVersion null and version "1.2" the result is
            // "1.2"; with latestVersion 5 the loop stops and the releases decide.
            if (it == doc.end() || it->is_null())
                continue;
            if (const auto text = textOf(*it); text && !text->trimmed().isEmpty())
                return text->trimmed();
            break; // the first present value decides, even when it is not usable text
        }
        auto rel = doc.find("releases");
        if (rel != doc.end())
            return _maxVersionFromReleases(*rel);
        return std::nullopt;
    }
    if (doc.is_array())
        return _maxVersionFromReleases(doc);
    return std::nullopt;
}

std::optional<QString> RemoteBuildInfoCache::_maxVersionFromReleases(const Json &value)
{
    if (!value.is_array())
        return std::nullopt;
    std::optional<QString> best;
    for (const Json &el : value) {
        std::optional<QString> taken;
        if (el.is_string()) {
            taken = textOf(el);
        } else if (el.is_object()) {
            // The same rule for each entry: the first key that is not null decides, and an entry
            // whose value there is not text is skipped.
            for (const char *key : {"version", "tag", "name"}) {
                auto it = el.find(key);
                if (it == el.end() || it->is_null())
                    continue;
                taken = textOf(*it);
                break;
            }
        }
        if (!taken)
            continue;
        const QString t = taken->trimmed();
        if (t.isEmpty())
            continue;
        // On a tie the later entry wins: "1.2" followed by "1.2.0" compares equal and gives
        // "1.2.0".
        if (!best || _compareSemverLike(t, *best) >= 0)
            best = t;
    }
    return best;
}

int RemoteBuildInfoCache::_compareSemverLike(const QString &a, const QString &b)
{
    const auto x = semverTriple(a);
    const auto y = semverTriple(b);
    // Compared as numbers from the left, so 1.10.0 is above 1.9.0, which a text comparison would
    // reverse. Suffixes play no part: 1.4.2-beta equals 1.4.2.
    for (size_t i = 0; i < 3; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

std::optional<QDateTime> RemoteBuildInfoCache::parseHttpDate(const QString &text)
{
    // The asctime form pads a one-digit day with a second space, which the pattern below would not
    // match.
    const QString t = text.simplified();
    // Month names in these dates are English, whatever language the system uses.
    const QLocale c = QLocale::c();
    const QTimeZone utc = QTimeZone::utc();
    auto asUtc = [&](QDateTime dt) -> std::optional<QDateTime> {
        if (!dt.isValid())
            return std::nullopt;
        dt.setTimeZone(utc);
        // The same instant in local time, so a caller that wants UTC must convert it back.
        return dt.toLocalTime();
    };

    // Sun, 06 Nov 1994 08:49:37 GMT
    static const QRegularExpression rfc1123(QStringLiteral(
        R"(^[A-Za-z]{3}, (\d{2}) ([A-Za-z]{3}) (\d{4}) (\d{2}:\d{2}:\d{2}) GMT$)"));
    // Sunday, 06-Nov-94 08:49:37 GMT
    static const QRegularExpression rfc850(QStringLiteral(
        R"(^[A-Za-z]+, (\d{2})-([A-Za-z]{3})-(\d{2}) (\d{2}:\d{2}:\d{2}) GMT$)"));
    // Sun Nov 6 08:49:37 1994 (spaces already collapsed)
    static const QRegularExpression asctime(QStringLiteral(
        R"(^[A-Za-z]{3} ([A-Za-z]{3}) (\d{1,2}) (\d{2}:\d{2}:\d{2}) (\d{4})$)"));

    auto build = [&](const QString &day, const QString &mon, int year, const QString &hms) {
        // toInt drops the leading zero, so "06" becomes "6" and fits the single "d" of the format.
        const QDate d = c.toDate(QStringLiteral("%1 %2 %3").arg(day.toInt()).arg(mon).arg(year),
                                 QStringLiteral("d MMM yyyy"));
        const QTime tm = QTime::fromString(hms, QStringLiteral("HH:mm:ss"));
        // The patterns check only the shape: "31 Feb" or "25:00:00" gets through them and is
        // rejected here, and asUtc then returns no date.
        if (!d.isValid() || !tm.isValid())
            return QDateTime();
        return QDateTime(d, tm, utc);
    };

    if (auto m = rfc1123.match(t); m.hasMatch())
        return asUtc(build(m.captured(1), m.captured(2), m.captured(3).toInt(), m.captured(4)));
    if (auto m = rfc850.match(t); m.hasMatch()) {
        // Two-digit years: a year more than 50 years ahead is taken from the past century.
        int year = 2000 + m.captured(3).toInt();
        // If the current year is 2025, "94" is first 2094, above 2075, and becomes 1994, while
        // "30" stays 2030.
        if (year > QDate::currentDate().year() + 50)
            year -= 100;
        return asUtc(build(m.captured(1), m.captured(2), year, m.captured(4)));
    }
    // This form puts the month before the day and the year last, hence the different order of
    // captures.
    if (auto m = asctime.match(t); m.hasMatch())
        return asUtc(build(m.captured(2), m.captured(1), m.captured(4).toInt(), m.captured(3)));
    return std::nullopt;
}

} // namespace folvarin
