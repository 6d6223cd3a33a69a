/*
 * Turns chart values and point indexes into display texts. Numbers go through QString::number,
 * which ignores locales, so the locale argument affects only month names and the prefix of the
 * change line. That line joins a signed value and a signed percentage, both of which write the
 * sign separately from a formatted magnitude.
 */
#include "chart_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace folvarin::charts {

namespace {
const QChar kMinus(0x2212);
const QChar kDash(0x2014);
} // namespace

QLocale interfaceLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

bool isPortugueseLocale(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language()).toLower().startsWith(QLatin1String("pt"));
}

QString wholeNumberText(double x)
{
    if (!std::isfinite(x))
        return QString(kDash);
    const QString magnitude = QString::number(std::round(std::fabs(x)), 'f', 0);
    // The sign comes from x before rounding, so -0.4 gives "-0" and -2.5 gives "-3".
    return x < 0 ? QLatin1Char('-') + magnitude : magnitude;
}

QString signedValueText(double x, const ChartValueFormatter &valueFor)
{
    const QString sign = x >= 0 ? QStringLiteral("+") : QString(kMinus);
    const double magnitude = std::fabs(x);
    return sign + (valueFor ? valueFor(magnitude) : wholeNumberText(magnitude));
}

QString signedPctText(double current, double previous)
{
    if (std::fabs(previous) < 1e-9)
        return QString(kDash);
    // Dividing by the signed previous value flips the sign for a negative base: going from -100 to
    // -50 gives 50 / -100, shown as −50.0%, beside a value change of +50.
    const double d = (current - previous) / previous * 100.0;
    if (!std::isfinite(d))
        return QString(kDash);
    const QString sign = d >= 0 ? QStringLiteral("+") : QString(kMinus);
    return sign + QString::number(std::fabs(d), 'f', 1) + QLatin1Char('%');
}

QString monthAbbr(int index, const QLocale &locale)
{
    static const std::array<const char *, 12> pt = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                                    "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    static const std::array<const char *, 12> en = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int i = std::clamp(index, 0, 11);
    return QLatin1String(isPortugueseLocale(locale) ? pt[size_t(i)] : en[size_t(i)]);
}

QString pointLabel(int i, int valueCount, const QStringList &xLabels, int year, const QLocale &locale)
{
    QString base;
    // A supplied label wins. Without one, month names apply only to series of 1 to 12 values:
    // index 0 of 12 is "Jan", while index 12 of 13 is "#13".
    if (i >= 0 && i < xLabels.size())
        base = xLabels.at(i);
    else if (valueCount == 0 || valueCount > 12)
        base = QLatin1Char('#') + QString::number(i + 1);
    else
        base = monthAbbr(i, locale);
    return base + QLatin1Char(' ') + QString::number(year);
}

std::optional<QString> deltaLine(int i, const QList<double> &values, const ChartValueFormatter &valueFor,
                                 const QLocale &locale)
{
    if (i < 1 || i >= values.size())
        return std::nullopt;
    const double current = values.at(i);
    const double previous = values.at(i - 1);
    if (!std::isfinite(current) || !std::isfinite(previous))
        return std::nullopt;
    const QString prefix = isPortugueseLocale(locale) ? QStringLiteral("ΔM-1") : QStringLiteral("Δ prev");
    return prefix + QStringLiteral(": ") + signedValueText(current - previous, valueFor) + QStringLiteral(" (")
        + signedPctText(current, previous) + QLatin1Char(')');
}

int indexForFraction(int n, double t)
{
    // An empty series also gives 0, so the caller must check that there are values before using
    // the index.
    if (n < 2)
        return 0;
    // This has to precede the clamp, which would let NaN through to the integer conversion.
    // Infinity also becomes 0 here, not 1.
    if (!std::isfinite(t))
        t = 0;
    t = std::clamp(t, 0.0, 1.0);
    // For 12 values, t = 0.5 gives 5.5, which rounds to index 6.
    const int idx = int(std::round(t * (n - 1)));
    return std::clamp(idx, 0, n - 1);
}

} // namespace folvarin::charts
