#pragma once

namespace folvarin {

class Cliente;

// One column of the income statement by nature. Expenses are positive amounts.
struct DRNaturezaColuna {
    double proveitos = 0;     // revenue + other income
    double cmvmc = 0;         // merchandise / raw materials
    double fse = 0;           // external services
    double pessoal = 0;       // payroll
    double depreciacoes = 0;
    double outrosGastos = 0;
    double totalGastos = 0;
    double resultado = 0;     // pre-tax: income minus expenses
};

// The income statement by nature of a client-year for one month: that month alone and January
// to that month. Recomputed from the client's items and staff on every call; reading creates the
// missing month lists as the shared aggregations do.
struct DRNatureza {
    DRNaturezaColuna mes;
    DRNaturezaColuna acumulado;

    static DRNatureza calcular(Cliente &cliente, int ano, int mes);
};

} // namespace folvarin
