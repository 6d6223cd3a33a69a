#pragma once

#include "model/acao_indicadores.h"
#include "model/crypto_indicadores.h"

#include <optional>
#include <vector>

namespace folvarin {

// The manual indicators of a position, in the order the forms and the cards show them.
template<typename T>
struct CarteiraIndicador {
    const char *key;     // the document's key and the form field's name
    const char *formPt;  // the form's label
    const char *formEn;
    const char *chip;    // the card's chip label
    std::optional<double> T::*member;
};

const std::vector<CarteiraIndicador<AcaoIndicadores>> &carteiraIndicadoresAcao();
const std::vector<CarteiraIndicador<CryptoIndicadores>> &carteiraIndicadoresCripto();

} // namespace folvarin
