/*
 * Builds, reads, writes, shifts and compares points in time held as a date, a count of
 * microseconds within that day and a UTC flag. Parsing tries the fixed written form first and a
 * pattern second, and both feed fromParts(), which carries overflow into the date. Whatever
 * depends on the local zone goes through QDateTime in milliseconds, with the last three digits set
 * aside and added back. The count stays within one day because each place that computes it rounds
 * days downwards.
 */
#include "model/timestamp.h"

#include <QRegularExpression>
#include <QTime>

#include <chrono>

namespace folvarin {

namespace {

constexpr qint64 kMicrosPerDay = 86400LL * 1000 * 1000;
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Shared by now() and setClock(). Being local to a function, the clock is built on first use, so
// the order in which other static objects start does not matter.
Timestamp::Clock &clockSlot()
{
    static Timestamp::Clock clock;
    return clock;
}

// Rounds down where / rounds towards zero, so a positive divisor leaves no negative remainder:
// floorDiv(-1, 1000) is -1 with 999 left over, while -1 / 1000 is 0 with -1 left over.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString pad(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

} // namespace

Timestamp Timestamp::fromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                               int microsecond, bool utc)
{
    // Out-of-range parts roll over as on a calendar (month 13 is January of the next year).
    const qint64 monthIndex = qint64(year) * 12 + (month - 1);
    // The index counts months from year 0: month 13 of 2026 is 24324, which gives year 2027 and
    // month 1.
    const int y = int(floorDiv(monthIndex, 12));
    const int m = int(monthIndex - qint64(y) * 12) + 1;
    // QDate knows no year 0, so month 0 of year 1 gives an invalid date that addDays() leaves
    // invalid; parseIso() tests for that.
    QDate date = QDate(y, m, 1);
    qint64 micros = ((qint64(hour) * 60 + minute) * 60 + second) * 1000000LL + qint64(millisecond) * 1000 + microsecond;
    // Days past the first join the time of day, so one division carries everything: 31 April is 1
    // April plus 30 days, which is 1 May, and hour -1 becomes 23:00 of the day before.
    micros += qint64(day - 1) * kMicrosPerDay;
    const qint64 days = floorDiv(micros, kMicrosPerDay);
    Timestamp t;
    t.m_date = date.addDays(days);
    t.m_microsOfDay = micros - days * kMicrosPerDay;
    t.m_utc = utc;
    return t;
}

// QDateTime applies the zone to the whole milliseconds, and the remaining 0 to 999 microseconds
// are added afterwards. In UTC, -1 splits into -1 ms and 999, which reads
// 1969-12-31T23:59:59.999999.
Timestamp Timestamp::fromMicrosSinceEpoch(qint64 micros, bool utc)
{
    const qint64 ms = floorDiv(micros, 1000);
    const qint64 rest = micros - ms * 1000;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
    Timestamp t;
    t.m_date = dt.date();
    t.m_microsOfDay = qint64(dt.time().msecsSinceStartOfDay()) * 1000 + rest;
    t.m_utc = utc;
    return t;
}

// UTC stays UTC, and a value with another zone or offset becomes local time. An invalid input
// gives the default timestamp, not an error.
Timestamp Timestamp::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return Timestamp();
    if (dt.timeSpec() == Qt::UTC)
        return fromParts(dt.date().year(), dt.date().month(), dt.date().day(), 0, 0, 0,
                         dt.time().msecsSinceStartOfDay(), 0, true);
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return fromParts(local.date().year(), local.date().month(), local.date().day(), 0, 0, 0,
                     local.time().msecsSinceStartOfDay(), 0, false);
}

namespace {

// The fields of an ISO text as parseIso reads them.
struct IsoParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
    // True for a Z and for an offset alike, as both end up as UTC.
    bool zoned = false;
    int offsetSign = 0; // 0: no offset
    int offsetHours = 0, offsetMinutes = 0;
};

// The form every stored row and document is written in, 2026-12-14T09:05:07.123 with an optional
// Z, read without the pattern: a year of budget items holds thousands of such texts. Anything else
// (other separators, an offset, blanks, more year digits) is left to the pattern.
std::optional<IsoParts> writtenForm(const QString &text)
{
    const qsizetype n = text.size();
    // Nineteen characters run from the year to the seconds, so the fixed positions read below are
    // all within the text.
    if (n < 19)
        return std::nullopt;
    const QChar *c = text.constData();
    auto digits = [c](qsizetype at, int count, int &out) {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t d = c[at + i].unicode();
            if (d < u'0' || d > u'9')
                return false;
            v = v * 10 + int(d - u'0');
        }
        out = v;
        return true;
    };
    IsoParts p;
    if (!digits(0, 4, p.year) || c[4] != u'-' || !digits(5, 2, p.month) || c[7] != u'-' || !digits(8, 2, p.day)
        || (c[10] != u'T' && c[10] != u' ') || !digits(11, 2, p.hour) || c[13] != u':' || !digits(14, 2, p.minute)
        || c[16] != u':' || !digits(17, 2, p.second))
        return std::nullopt;
    qsizetype at = 19;
    if (at < n && (c[at] == u'.' || c[at] == u',')) {
        const qsizetype first = ++at;
        // Digits past the microsecond are dropped.
        int kept = 0;
        while (at < n && c[at].unicode() >= u'0' && c[at].unicode() <= u'9') {
            if (kept < 6) {
                p.micros = p.micros * 10 + int(c[at].unicode() - u'0');
                ++kept;
            }
            ++at;
        }
        if (at == first)
            return std::nullopt;
        // Fills a short fraction up to microseconds: ".5" is kept as 5 and grows to 500000.
        for (; kept < 6; ++kept)
            p.micros *= 10;
    }
    if (at < n && (c[at] == u'Z' || c[at] == u'z')) {
        p.zoned = true;
        ++at;
    }
    if (at != n)
        return std::nullopt;
    return p;
}

// Separators are optional and missing time parts count as zero: "20261214 0905+01:00" gives
// 2026-12-14, 09:05:00 and an offset of one hour. The pattern is static, so it is built once and
// not for each text.
std::optional<IsoParts> anyForm(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    IsoParts p;
    p.year = m.captured(1).toInt();
    p.month = m.captured(2).toInt();
    p.day = m.captured(3).toInt();
    p.hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    p.minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    p.second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (!m.captured(7).isEmpty()) {
        // Digits past the microsecond are dropped.
        const QString frac = (m.captured(7) + QStringLiteral("000000")).left(6);
        p.micros = frac.toInt();
    }
    p.zoned = !m.captured(8).isEmpty();
    if (!m.captured(9).isEmpty()) {
        p.offsetSign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        p.offsetHours = m.captured(10).toInt();
        p.offsetMinutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
    }
    return p;
}

} // namespace

std::optional<Timestamp> Timestamp::parseIso(const QString &text)
{
    std::optional<IsoParts> parts = writtenForm(text);
    if (!parts)
        parts = anyForm(text);
    if (!parts)
        return std::nullopt;
    const IsoParts &p = *parts;
    // Outside years 1 to 9999 the microseconds since the epoch no longer fit the arithmetic (and no
    // row was ever written then): such a text is unreadable.
    if (p.year < kFirstYear || p.year > kLastYear)
        return std::nullopt;
    Timestamp t = fromParts(p.year, p.month, p.day, p.hour, p.minute, p.second, 0, p.micros, p.zoned);
    if (!t.m_date.isValid())
        return std::nullopt;
    // A plain date and time of day stays in its year: no calendar walk back from the day number to
    // check it (a year of budget items holds thousands of these).
    if (p.offsetSign == 0 && p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 28 && p.hour < 24
        && p.minute < 60 && p.second < 60 && p.micros >= 0 && p.micros < 1000000)
        return t;
    if (p.offsetSign != 0) {
        const qint64 offsetMinutes = qint64(p.offsetHours) * 60 + p.offsetMinutes;
        // The text's clock runs ahead of UTC by a positive offset, so the offset is taken away:
        // 09:05+01:00 becomes 08:05Z. The value is already marked UTC here, so addMicros() uses
        // plain calendar arithmetic.
        t = t.addMicros(-p.offsetSign * offsetMinutes * 60 * 1000000LL);
    }
    // The year is tested again because rolling over or an offset can leave the range:
    // 9999-12-31T23:00-02:00 falls in year 10000 as UTC.
    if (t.year() < kFirstYear || t.year() > kLastYear)
        return std::nullopt;
    return t;
}

QString Timestamp::toIsoString() const
{
    const int y = m_date.year();
    QString out;
    // Other years get a sign and six digits, such as +012026. parseIso() refuses them, so such a
    // text does not read back.
    if (y >= 0 && y <= 9999)
        out = pad(y, 4);
    else
        out = (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(qAbs(y), 6);
    out += QLatin1Char('-') + pad(m_date.month(), 2) + QLatin1Char('-') + pad(m_date.day(), 2) + QLatin1Char('T')
        + pad(hour(), 2) + QLatin1Char(':') + pad(minute(), 2) + QLatin1Char(':') + pad(second(), 2)
        + QLatin1Char('.') + pad(millisecond(), 3);
    if (microsecond() != 0)
        out += pad(microsecond(), 3);
    if (m_utc)
        out += QLatin1Char('Z');
    return out;
}

QDateTime Timestamp::toQDateTime() const
{
    return QDateTime(m_date, QTime::fromMSecsSinceStartOfDay(int(m_microsOfDay / 1000)),
                     m_utc ? Qt::UTC : Qt::LocalTime);
}

qint64 Timestamp::toMicrosSinceEpoch() const
{
    // The conversion to QDateTime cuts the time to milliseconds, so the last three digits are
    // added back here.
    return toQDateTime().toMSecsSinceEpoch() * 1000 + m_microsOfDay % 1000;
}

qint64 Timestamp::toMSecsSinceEpoch() const
{
    return floorDiv(toMicrosSinceEpoch(), 1000);
}

Timestamp Timestamp::toLocal() const
{
    return m_utc ? fromMicrosSinceEpoch(toMicrosSinceEpoch(), false) : *this;
}

Timestamp Timestamp::toUtc() const
{
    return m_utc ? *this : fromMicrosSinceEpoch(toMicrosSinceEpoch(), true);
}

// These fields are all cut from the one count: 32707123456 is 09:05:07.123456.
int Timestamp::hour() const { return int(m_microsOfDay / 3600000000LL); }
int Timestamp::minute() const { return int(m_microsOfDay / 60000000LL % 60); }
int Timestamp::second() const { return int(m_microsOfDay / 1000000LL % 60); }
int Timestamp::millisecond() const { return int(m_microsOfDay / 1000 % 1000); }
int Timestamp::microsecond() const { return int(m_microsOfDay % 1000); }

Timestamp Timestamp::addMicros(qint64 micros) const
{
    if (m_utc) {
        // UTC has no gaps: plain calendar arithmetic keeps the microseconds exact.
        const qint64 total = m_microsOfDay + micros;
        const qint64 days = floorDiv(total, kMicrosPerDay);
        Timestamp t = *this;
        t.m_date = m_date.addDays(days);
        t.m_microsOfDay = total - days * kMicrosPerDay;
        return t;
    }
    // A local value moves by elapsed time through the epoch, so where the clocks change its
    // wall-clock time can shift by more or less than the amount given.
    return fromMicrosSinceEpoch(toMicrosSinceEpoch() + micros, false);
}

// Moves the date and keeps the time of day. For a local value this can differ from adding 24 hours
// with addMicros() when the clocks change in between.
Timestamp Timestamp::addDays(qint64 days) const
{
    Timestamp t = *this;
    t.m_date = m_date.addDays(days);
    return t;
}

bool operator==(const Timestamp &a, const Timestamp &b)
{
    if (a.m_utc == b.m_utc)
        return a.m_date == b.m_date && a.m_microsOfDay == b.m_microsOfDay;
    return a.toMicrosSinceEpoch() == b.toMicrosSinceEpoch();
}

std::strong_ordering operator<=>(const Timestamp &a, const Timestamp &b)
{
    // Values of the same kind are ordered by date and then time of day, with no zone conversion;
    // just a local value against a UTC one goes through the epoch.
    if (a.m_utc == b.m_utc) {
        if (auto c = a.m_date.toJulianDay() <=> b.m_date.toJulianDay(); c != 0)
            return c;
        return a.m_microsOfDay <=> b.m_microsOfDay;
    }
    return a.toMicrosSinceEpoch() <=> b.toMicrosSinceEpoch();
}

Timestamp Timestamp::now()
{
    if (const Clock &clock = clockSlot())
        return clock();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromMicrosSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false);
}

// One clock serves the whole process and the former one is not kept, so pins do not stack: the end
// of an inner ScopedClock brings back the system clock, not the outer pin.
void Timestamp::setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

} // namespace folvarin
