#pragma once

#include <QString>

#include <optional>

namespace folvarin {

// 1 234,50 € — two decimals rounded half up from the exact binary value, comma as decimal
// mark, spaces between thousands; a negative that rounds to zero keeps its sign (-0,00 €).
QString fmtEur(double x);

// 12,35% — as fmtEur without grouping or suffix; NaN%, Infinity%, -Infinity%.
QString fmtPct(double x);

// 12.5% — one decimal with a point, no grouping, in both languages (the dashboard and the digital
// report); a zero of either sign reads 0.0%.
QString _pct(double x);

// A number typed by the user, independent of the locale: digits with at most one decimal mark,
// "." or "," (1234.56, 1234,56, -3, ,5), surrounding spaces ignored. Anything else is null,
// including thousands separators (1.234,56), exponents, inf and nan, so no page misreads a figure.
std::optional<double> parseUserNumber(const QString &text);

// A number in the standard notation that stored documents and outside services write: optional
// sign, digits with an optional point and fraction (or a point and digits), optional exponent;
// surrounding white space ignored. Null for anything else (a comma, inf, nan) and for values beyond
// the range of a double.
std::optional<double> parseDecimalNumber(const QString &text);

// 1234.50 € — two decimals with a point, no grouping, in both languages; a negative keeps its
// minus sign, a zero of either sign reads 0.00 €; NaN €, Infinity €, -Infinity €.
QString _eur(double x);

// The numeric fields of the planner and the vehicle simulator hold only digits, "." and ",".
// Shown text: two decimals with a point, empty for 0.
QString decimalFieldText(double v);
// Typed text: "," reads as ".", and a text that is no number (empty, 1.2.3, 1.000,50) counts 0.
double readDecimalField(const QString &text);

} // namespace folvarin
