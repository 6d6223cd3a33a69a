#pragma once

#include "model/app_lang.h"
#include "model/timestamp.h"

#include <QString>
#include <QStringList>

namespace folvarin {

// The dashboard's own number and date texts; they differ from fmtEur and fmtPct on purpose
// (decimal point, no grouping, the euro sign first).
class DashboardTexts
{
public:
    // "07": at least two digits, zero first.
    static QString twoDigits(int v);
    // "€ 12.50", "€ -12.50".
    static QString _eur(double x);
    // "12.3%".
    static QString _pct(double x);
    // "+20.0%" / "−20.0%" (U+2212) of a against b; "—" when b is (nearly) zero.
    static QString _deltaPct(double a, double b);
    // "+€ 20.00" / "−€ 20.00" (U+2212).
    static QString _deltaEur(double a, double b);
    // "05/03/2025 09:07".
    static QString _fmtNow(const Timestamp &t);
    // The first n month abbreviations; beyond twelve "#13", "#14", ...
    static QStringList _monthAbbrs(int n, AppLang lang);

    static QString t(AppLang lang, const QString &pt, const QString &en) { return lang == AppLang::pt ? pt : en; }
};

} // namespace folvarin
