/*
 * Describes one coin holding as a plain value: amount and purchase price, an optional planned sale
 * and the indicators typed in for it.
 */
#pragma once

#include "model/crypto_indicadores.h"
#include "model/sentimento_mercado.h"
#include "model/timestamp.h"

#include <QString>

#include <optional>

namespace folvarin {

// One crypto position; build with designated initializers (id, simbolo, dataUltimoTrade expected).
struct CryptoPosicao {
    QString id{};
    QString simbolo{};
    double quantidade = 0;
    double precoCompra = 0;
    Timestamp dataUltimoTrade{};
    std::optional<Timestamp> dataVendaFutura{};
    std::optional<double> precoVendaEstimado{};
    SentimentoMercado sentimento = SentimentoMercado::neutral;
    CryptoIndicadores indicadores{};

    // Every member counts, indicators and their update time included, so a refreshed indicator
    // alone makes two positions differ.
    friend bool operator==(const CryptoPosicao &, const CryptoPosicao &) = default;
};

} // namespace folvarin
