/*
 * Turns the vehicle's energy and the company's VAT regime into display text. Portuguese is used
 * for pt and English for any other language; accented labels go through UTF-8 decoding.
 */
#include "simulators/regime_iva_empresa.h"
#include "simulators/tipo_energia.h"

namespace folvarin {

QString tipoEnergiaLabel(TipoEnergia energia, AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    switch (energia) {
    case TipoEnergia::diesel: return QStringLiteral("Diesel");
    case TipoEnergia::gasolina: return pt ? QStringLiteral("Gasolina") : QStringLiteral("Petrol");
    case TipoEnergia::hibridoPlugIn: return pt ? QString::fromUtf8("Híbrido Plug-in") : QStringLiteral("Plug-in Hybrid");
    case TipoEnergia::eletrico: return pt ? QString::fromUtf8("Elétrico") : QStringLiteral("Electric");
    }
    // Reached only by a value outside the enumerators, which gets an empty label. Diesel reads the
    // same in both languages.
    return QString();
}

QString regimeIvaLabel(RegimeIvaEmpresa regime, AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    switch (regime) {
    case RegimeIvaEmpresa::geral: return pt ? QStringLiteral("Geral") : QStringLiteral("General");
    case RegimeIvaEmpresa::setorComDeducao: return pt ? QString::fromUtf8("Setor com dedução") : QStringLiteral("Deduction sector");
    }
    return QString();
}

} // namespace folvarin
