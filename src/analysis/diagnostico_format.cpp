/*
 * Turns the diagnosis' numbers, dates and enum values into display text. Amounts and percentages
 * go through decimalComma(), so the way a decimal is written is decided in one place. The enum
 * labels return an empty string for a value that no case names.
 */
#include "analysis/diagnostico_format.h"

#include "analysis/diagnostico_records.h"

namespace folvarin {

QString diagnosticoTipoNegocioLabel(DiagnosticoTipoNegocio tipo)
{
    switch (tipo) {
    case DiagnosticoTipoNegocio::servicos: return QString::fromUtf8("Serviços");
    case DiagnosticoTipoNegocio::comercio: return QString::fromUtf8("Comércio");
    case DiagnosticoTipoNegocio::industria: return QString::fromUtf8("Indústria");
    }
    return QString();
}

QString semaforoLabel(Semaforo sem)
{
    switch (sem) {
    case Semaforo::ok: return QStringLiteral("OK");
    case Semaforo::warn: return QString::fromUtf8("ATENÇÃO");
    case Semaforo::risk: return QStringLiteral("RISCO");
    }
    return QString();
}

QString DiagnosticoFormat::decimalComma(double x, int decimals)
{
    // QString::number always writes a point and no grouping, whatever the locale, so replacing
    // that one character is enough: 1234.5 becomes 1234,50.
    QString s = QString::number(x, 'f', decimals);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString DiagnosticoFormat::_money(double x)
{
    return decimalComma(x, 2) + QString::fromUtf8(" €");
}

QString DiagnosticoFormat::_pct(double x)
{
    return decimalComma(x, 1) + QLatin1Char('%');
}

QString DiagnosticoFormat::_fmtYM(int year, int month)
{
    return QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

QString DiagnosticoFormat::_fmtDateTime(const Timestamp &t)
{
    const Timestamp local = t.toLocal();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The year fills %1 first; the four texts then fill %2 to %5 in a single pass.
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(local.year(), 4, 10, QLatin1Char('0'))
        .arg(two(local.month()), two(local.day()), two(local.hour()), two(local.minute()));
}

} // namespace folvarin
