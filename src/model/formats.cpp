/*
 * Turns numbers into display text and typed text back into numbers. One pair of formatters writes
 * a decimal comma, with amounts also grouped in thousands; the underscore pair and the field text
 * keep the point. The strict parsers check the whole text against a pattern before converting it,
 * and return nothing when it fails. The entry-field reader builds on one of them but turns each
 * failure into 0. Nothing here keeps state beyond the compiled patterns.
 */
#include "model/formats.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace folvarin {

namespace {

// Two decimals of the magnitude. QString::number rounds the exact binary value half up,
// unlike printf, which rounds exact ties to even (0.125 -> 0.12).
QString twoDecimals(double magnitude)
{
    return QString::number(magnitude, 'f', 2);
}

// Takes bare digits, since a sign would count as a digit: "-123" would become "- 123". A space
// follows a digit when a multiple of three remain after it, so "1234567" gives "1 234 567".
QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += digits.at(i);
        const qsizetype rest = n - 1 - i;
        if (rest > 0 && rest % 3 == 0)
            out += QLatin1Char(' ');
    }
    return out;
}

std::optional<QString> nonFinite(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    return std::nullopt;
}

} // namespace

QString fmtEur(double x)
{
    if (auto special = nonFinite(x))
        return *special + QStringLiteral(" €");
    // Works on the magnitude and puts the sign back last: -1234.5 becomes "1234.50", then "1 234"
    // and "50", then "-1 234,50 €".
    const QString fixed = twoDecimals(std::fabs(x));
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    const QString whole = fixed.left(dot);
    const QString decimals = fixed.mid(dot + 1);
    const QString text = groupThousands(whole) + QLatin1Char(',') + decimals + QStringLiteral(" €");
    return x < 0 ? QLatin1Char('-') + text : text;
}

QString fmtPct(double x)
{
    if (auto special = nonFinite(x))
        return *special + QLatin1Char('%');
    QString text = twoDecimals(std::fabs(x));
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    text += QLatin1Char('%');
    return x < 0 ? QLatin1Char('-') + text : text;
}

QString _pct(double x)
{
    // Negative zero also equals 0, so this drops its sign.
    if (x == 0)
        x = 0;
    return QString::number(x, 'f', 1) + QLatin1Char('%');
}

std::optional<double> parseUserNumber(const QString &text)
{
    // Needs at least one digit and allows one separator: "1," and ",5" pass, while "1 234", "1e5"
    // and "inf" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    std::string s = t.toStdString();
    for (char &c : s) {
        if (c == ',')
            c = '.';
    }
    const char *first = s.data();
    // std::from_chars accepts a leading minus but not a plus.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
    // Besides leftover characters, this rejects numbers outside the range of double, such as
    // "1e999".
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseDecimalNumber(const QString &text)
{
    // Unlike parseUserNumber, accepts an exponent but no comma: "1.5e3" gives 1500.
    static const QRegularExpression re(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    const std::string s = t.toStdString();
    const char *first = s.data();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString _eur(double x)
{
    if (auto special = nonFinite(x))
        return *special + QStringLiteral(" €");
    if (x == 0)
        x = 0;
    return QString::number(x, 'f', 2) + QStringLiteral(" €");
}

QString decimalFieldText(double v)
{
    // Zero shows as an empty field, which readDecimalField reads back as 0.
    return v == 0 ? QString() : QString::number(v, 'f', 2);
}

double readDecimalField(const QString &text)
{
    // Signs and spaces end here, so "-5" gives 0 and the result is never negative.
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char('.') && c != QLatin1Char(','))
            return 0;
    }
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // "1.234,56" has become "1.234.56", which the parser refuses, so it gives 0.
    return parseUserNumber(t).value_or(0);
}

} // namespace folvarin
