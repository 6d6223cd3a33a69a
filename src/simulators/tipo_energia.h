#pragma once

#include "model/app_lang.h"

#include <QString>

#include <array>

namespace folvarin {

// The energy of a scenario's vehicle; it picks the depreciation cap and whether the purchase VAT
// can be deducted. Never stored: only its label is shown.
enum class TipoEnergia { diesel, gasolina, hibridoPlugIn, eletrico };

// In the order the page offers them.
inline constexpr std::array<TipoEnergia, 4> kTiposEnergia = {TipoEnergia::diesel, TipoEnergia::gasolina,
                                                             TipoEnergia::hibridoPlugIn, TipoEnergia::eletrico};

QString tipoEnergiaLabel(TipoEnergia energia, AppLang lang);

} // namespace folvarin
