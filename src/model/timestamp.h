#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <compare>
#include <functional>
#include <optional>

namespace folvarin {

// A point in time as rows, documents and file names write it: wall-clock fields to the
// microsecond, either local time without a zone or UTC (written with a trailing Z).
// QDateTime stops at milliseconds, and the stored texts keep microseconds.
class Timestamp
{
public:
    // 1970-01-01T00:00:00.000, local.
    Timestamp() = default;

    static Timestamp fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               int millisecond = 0, int microsecond = 0, bool utc = false);
    // Microseconds since the epoch, shown as local time or UTC.
    static Timestamp fromMicrosSinceEpoch(qint64 micros, bool utc = false);
    static Timestamp fromQDateTime(const QDateTime &dt);

    // Reads 2026-12-14, 2026-12-14T09:05:07, ...07.123456, a space instead of T, and a trailing Z or
    // +hh:mm (an offset gives UTC). Null for anything else, and for a date outside years 1 to 9999.
    static std::optional<Timestamp> parseIso(const QString &text);

    // 2026-12-14T09:05:07.123, with three more digits when there are microseconds, and Z for UTC.
    QString toIsoString() const;
    QDateTime toQDateTime() const;
    qint64 toMicrosSinceEpoch() const;
    qint64 toMSecsSinceEpoch() const;

    bool isUtc() const { return m_utc; }
    Timestamp toLocal() const;
    Timestamp toUtc() const;

    QDate date() const { return m_date; }
    int year() const { return m_date.year(); }
    int month() const { return m_date.month(); }
    int day() const { return m_date.day(); }
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const; // 0..999, below the millisecond
    qint64 microsOfDay() const { return m_microsOfDay; }

    Timestamp addMicros(qint64 micros) const;
    Timestamp addDays(qint64 days) const;

    // Same instant (a local and a UTC value compare through the epoch).
    friend bool operator==(const Timestamp &a, const Timestamp &b);
    friend std::strong_ordering operator<=>(const Timestamp &a, const Timestamp &b);

    // Local now from the clock in use (the system clock unless a test set another).
    static Timestamp now();
    using Clock = std::function<Timestamp()>;
    // Tests pin the time; an empty function brings back the system clock.
    static void setClock(Clock clock);

private:
    QDate m_date = QDate(1970, 1, 1);
    qint64 m_microsOfDay = 0;
    bool m_utc = false;
};

// Pins Timestamp::now() for the lifetime of a scope (tests).
class ScopedClock
{
public:
    explicit ScopedClock(const Timestamp &fixed) { Timestamp::setClock([fixed] { return fixed; }); }
    explicit ScopedClock(Timestamp::Clock clock) { Timestamp::setClock(std::move(clock)); }
    ~ScopedClock() { Timestamp::setClock({}); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace folvarin
