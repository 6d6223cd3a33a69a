#pragma once

namespace folvarin {

// The figures of one scenario, in euros.
struct VeiculoSimResultado {
    double ivaCompraDedutivel = 0;
    double ivaDespesasDedutivel = 0; // per year
    double baseCompra = 0;           // price excluding VAT
    double ivaCompra = 0;
    double custoCompraLiquido = 0;
    double despesasLiquidas = 0;     // per year
    // A year inside the depreciation period:
    double amortizacaoAnual = 0;
    double poupancaIrc = 0;
    double tributacaoAutonoma = 0;
    double custoLiquidoAnual = 0;
    // The whole holding period, each year with the depreciation only while it lasts.
    double custoTotalHorizonte = 0;
};

} // namespace folvarin
