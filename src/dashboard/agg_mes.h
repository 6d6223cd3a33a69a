#pragma once

namespace folvarin {

// Aggregate of a month, of months 1..m, or of one client's year to date (euros).
struct AggMes {
    double cashflow = 0;
    double cmvmc = 0;
    double depreciacao = 0;
    double fse = 0;
    double outrosGastos = 0;
    double outrosProveitos = 0;
    double pessoal = 0;
    double receita = 0;

    double ebitda() const { return receita + outrosProveitos - (cmvmc + fse + outrosGastos + pessoal); }
    // Approximate profit.
    double lucro() const { return ebitda() - depreciacao; }

    AggMes &operator+=(const AggMes &o)
    {
        cashflow += o.cashflow;
        cmvmc += o.cmvmc;
        depreciacao += o.depreciacao;
        fse += o.fse;
        outrosGastos += o.outrosGastos;
        outrosProveitos += o.outrosProveitos;
        pessoal += o.pessoal;
        receita += o.receita;
        return *this;
    }

    friend bool operator==(const AggMes &, const AggMes &) = default;
};

} // namespace folvarin
