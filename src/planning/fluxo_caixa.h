#pragma once

namespace folvarin {

class Cliente;

// One column of the cash-flow statement; outflows are negative amounts.
struct FluxoCaixaColuna {
    double recebimentosClientes = 0;
    double outrosRecebimentos = 0;
    double pagamentosFornecedores = 0;
    double outrosPagamentos = 0;
    double pagamentosPessoal = 0;
    double caixaOperacional = 0;
    double aquisicaoAtivos = 0;
    double caixaInvestimento = 0;
    double entradasFinanciamento = 0;
    double saidasFinanciamento = 0;
    double caixaFinanciamento = 0;
    double variacaoCaixa = 0;
};

// The cash-flow statement of a client-year for one month: that month alone, January to that
// month, and the cash at the start and end of the month (the year starts from zero cash).
struct FluxoCaixa {
    FluxoCaixaColuna mes;
    FluxoCaixaColuna acumulado;
    double caixaInicial = 0;
    double caixaFinal = 0;

    static FluxoCaixa calcular(Cliente &cliente, int ano, int mes);
};

} // namespace folvarin
