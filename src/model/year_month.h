/*
 * A calendar month as a small value to compare, print and use as a hash key. The year is declared
 * before the month, which makes the default comparison chronological.
 */
#pragma once

#include <QString>

#include <cstddef>
#include <functional>

namespace folvarin {

// A year and a month (1 to 12); the readers clamp, the record does not.
struct YearMonth {
    int year = 1970;
    int month = 1;

    constexpr YearMonth() = default;
    constexpr YearMonth(int y, int m) : year(y), month(m) {}

    friend constexpr bool operator==(const YearMonth &, const YearMonth &) = default;
    friend constexpr auto operator<=>(const YearMonth &, const YearMonth &) = default;

    // 2026-03
    QString toString() const
    {
        return QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    }
};

} // namespace folvarin

template<>
struct std::hash<folvarin::YearMonth> {
    std::size_t operator()(const folvarin::YearMonth &ym) const noexcept
    {
        // The shift leaves the low eight bits to the month, so valid months do not collide before
        // hashing: 2026-03 gives 518659.
        return std::hash<long long>()((static_cast<long long>(ym.year) << 8) ^ ym.month);
    }
};
