#pragma once

#include <optional>

namespace folvarin {

// Digital-wallet figures of the selected clients for one year.
struct WalletAgg {
    int countAcoes = 0;
    int countCripto = 0;
    double investido = 0;
    double investidoAcoes = 0;
    double investidoCripto = 0;
    double potencial = 0;
    // Absent when no selected wallet of the year carries a valuation.
    std::optional<double> valorAtualEur{};

    // valorAtualEur - investido, absent without a valuation.
    std::optional<double> lucroPrejuizo() const
    {
        if (!valorAtualEur)
            return std::nullopt;
        return *valorAtualEur - investido;
    }

    friend bool operator==(const WalletAgg &, const WalletAgg &) = default;
};

} // namespace folvarin
