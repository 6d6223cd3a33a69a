/*
 * Turns figures and times into display strings without keeping any state. Numbers go through
 * QString::number, which ignores the system locale, so the decimal point is the same everywhere.
 */
#include "dashboard/dashboard_texts.h"

#include "model/formats.h"

#include <cmath>

namespace folvarin {

namespace {

// Used by the two delta texts; _eur alone writes a plain hyphen for negatives.
const QChar kMinus(0x2212);

} // namespace

QString DashboardTexts::twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString DashboardTexts::_eur(double x)
{
    // A zero of either sign reads 0.00; a negative that rounds to zero keeps its sign.
    if (x == 0)
        x = 0;
    return QStringLiteral("€ ") + QString::number(x, 'f', 2);
}

QString DashboardTexts::_pct(double x)
{
    // The full qualification reaches the free function; a bare _pct would find this method and
    // recurse without end.
    return ::folvarin::_pct(x);
}

QString DashboardTexts::_deltaPct(double a, double b)
{
    // Written as a negated >= so that a NaN base also gives the dash.
    if (!(std::abs(b) >= 0.0001))
        return QStringLiteral("—");
    // 120 against 100 gives 20 and reads +20.0%.
    const double d = (a - b) / b * 100;
    const QString sign = d >= 0 ? QStringLiteral("+") : QString(kMinus);
    return sign + QString::number(std::abs(d), 'f', 1) + QLatin1Char('%');
}

QString DashboardTexts::_deltaEur(double a, double b)
{
    const double d = a - b;
    // The sign is chosen before rounding, so a difference of -0.001 still shows a minus before €
    // 0.00. _eur gets the absolute value and adds no second sign.
    const QString sign = d >= 0 ? QStringLiteral("+") : QString(kMinus);
    return sign + _eur(std::abs(d));
}

QString DashboardTexts::_fmtNow(const Timestamp &t)
{
    const Timestamp local = t.toLocal();
    return twoDigits(local.day()) + QLatin1Char('/') + twoDigits(local.month()) + QLatin1Char('/')
        + QString::number(local.year()) + QLatin1Char(' ') + twoDigits(local.hour()) + QLatin1Char(':')
        + twoDigits(local.minute());
}

QStringList DashboardTexts::_monthAbbrs(int n, AppLang lang)
{
    static const char *const pt[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                       "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    static const char *const en[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList out;
    if (n < 1)
        return out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Index 12 is the first past the tables and becomes #13.
        if (i < 12)
            out.append(QString::fromLatin1(lang == AppLang::pt ? pt[i] : en[i]));
        else
            out.append(QLatin1Char('#') + QString::number(i + 1));
    }
    return out;
}

} // namespace folvarin
