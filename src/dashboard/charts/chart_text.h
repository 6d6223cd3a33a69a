#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace folvarin {

using ChartValueFormatter = std::function<QString(double)>;

// Texts shared by the line chart and the sparkline. They never read the
// machine's locale: numbers are written by fixed rules, month names follow
// the interface locale the caller hands in.
namespace charts {

// The application's interface locale: English (United States), whatever the page language.
QLocale interfaceLocale();

// True when the locale's language code, in lower case, starts with "pt".
bool isPortugueseLocale(const QLocale &locale);

// x rounded half away from zero, no grouping, "-" before negatives ("-0" included);
// "—" for a value that is not a finite number.
QString wholeNumberText(double x);

// "+" or "−" (U+2212) and the formatted magnitude; zero of either sign is "+".
QString signedValueText(double x, const ChartValueFormatter &valueFor);

// Change from previous to current in percent of previous (sign included), one decimal;
// "—" when previous is (nearly) zero.
QString signedPctText(double current, double previous);

// Month abbreviation of index 0..11 (clamped) in the locale's language.
QString monthAbbr(int index, const QLocale &locale);

// Tooltip label of point i: xLabels[i] when present, "#i+1" for series that are not
// months, else the month abbreviation; then a space and the year.
QString pointLabel(int i, int valueCount, const QStringList &xLabels, int year, const QLocale &locale);

// "Δ prev: +12 (+5.0%)"; none for the first point, an index out of range or a
// change between values that are not finite numbers.
std::optional<QString> deltaLine(int i, const QList<double> &values, const ChartValueFormatter &valueFor,
                                 const QLocale &locale);

// Index nearest to fraction t (clamped to 0..1) of a series of n >= 2 values.
int indexForFraction(int n, double t);

} // namespace charts
} // namespace folvarin
