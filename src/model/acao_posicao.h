/*
 * Describes one share holding as a plain value: what was bought, an optional planned sale and the
 * indicators typed in for it.
 */
#pragma once

#include "model/acao_indicadores.h"
#include "model/sentimento_mercado.h"
#include "model/timestamp.h"

#include <QString>

#include <optional>

namespace folvarin {

// One share position; build with designated initializers (id, ticker, dataUltimoTrade expected).
struct AcaoPosicao {
    QString id{};
    QString ticker{};
    std::optional<QString> bolsa{};
    double quantidade = 0;
    double precoCompra = 0;
    Timestamp dataUltimoTrade{};
    std::optional<Timestamp> dataVendaFutura{};
    std::optional<double> precoVendaEstimado{};
    SentimentoMercado sentimento = SentimentoMercado::neutral;
    AcaoIndicadores indicadores{};

    // Compares member by member, so an equal id is not enough; a NaN price makes a position
    // unequal even to itself.
    friend bool operator==(const AcaoPosicao &, const AcaoPosicao &) = default;
};

} // namespace folvarin
