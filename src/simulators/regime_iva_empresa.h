#pragma once

#include "model/app_lang.h"

#include <QString>

#include <array>

namespace folvarin {

// The company's VAT regime for the vehicle: under the deduction sector the purchase VAT is
// always deductible.
enum class RegimeIvaEmpresa { geral, setorComDeducao };

inline constexpr std::array<RegimeIvaEmpresa, 2> kRegimesIva = {RegimeIvaEmpresa::geral,
                                                                RegimeIvaEmpresa::setorComDeducao};

QString regimeIvaLabel(RegimeIvaEmpresa regime, AppLang lang);

} // namespace folvarin
