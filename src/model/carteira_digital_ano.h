#pragma once

#include "model/acao_posicao.h"
#include "model/crypto_posicao.h"
#include "model/timestamp.h"

#include <optional>
#include <vector>

namespace folvarin {

// The wallet of one client-year; created empty and changed in place by the wallet page.
struct CarteiraDigitalAno {
    std::vector<CryptoPosicao> cripto{};
    std::vector<AcaoPosicao> acoes{};
    std::optional<double> valorAtualEur{};
    std::optional<Timestamp> valorAtualAt{};

    friend bool operator==(const CarteiraDigitalAno &, const CarteiraDigitalAno &) = default;
};

} // namespace folvarin
