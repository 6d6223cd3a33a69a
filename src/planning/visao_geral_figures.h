#pragma once

#include <QString>

#include <optional>

namespace folvarin {

class Cliente;

// The year-to-date ratios of a client-year up to a month, as the overview shows them. A figure
// whose divisor is not positive is left empty (shown as "—"). Balance figures follow the balance
// sheet's rules: no opening balance, receivables, payables and loans never below zero.
struct VisaoGeralFigures {
    double receita = 0;              // R: revenue + other income
    double pessoal = 0;              // P: payroll to date
    double custosOperacionais = 0;   // T
    double ebitda = 0;
    double resultadoLiquido = 0;     // N
    double margemBruta = 0;          // percent; 0 without revenue
    double margemLiquida = 0;        // percent; 0 without revenue
    double custosVariaveis = 0;      // V
    double margemContribuicao = 0;   // CM, a ratio; 0 without revenue
    double custosFixos = 0;          // FC
    std::optional<double> breakEven;
    double contasReceber = 0;        // AR
    double contasPagar = 0;          // AP
    double caixa = 0;
    double emprestimos = 0;
    double ativosFinanceiros = 0;    // FA: the selected month alone
    std::optional<double> liquidezCorrente;
    double ativoTotal = 0;           // TA
    double passivoTotal = 0;         // TL
    double capitalProprio = 0;       // E
    std::optional<double> giroAtivo;
    std::optional<double> roi;       // percent
    std::optional<double> roe;       // percent
    std::optional<double> debtEquity;
    std::optional<double> solvabilidade; // percent
    double capitalGiro = 0;
    double fluxoCaixaOperacional = 0;
    double receitaAnoAnterior = 0;   // R0: same months of the year before
    std::optional<double> crescimentoReceita; // percent
    int projetos = 0;
    std::optional<double> ticketMedio;
    int fte = 0;
    std::optional<double> receitaPorFte;

    // Reads months 1 to `mes` of `ano` and of the year before (creating their empty month lists).
    static VisaoGeralFigures calcular(Cliente &cliente, int ano, int mes, double pctFseVariavel,
                                      double pctOutrosVariavel);

    // Projects of the year's staff list in months 1 to `mes`, without a hire-date filter.
    static int _projetosYtd(const Cliente &cliente, int ano, int mes);

    // "€ 1234.50": two decimals, a point, no grouping; "—" when not finite.
    static QString _eur(double x);
    static QString eurOuTraco(const std::optional<double> &x);
    // Ratios: two decimals and a point, or "—".
    static QString razao(const std::optional<double> &x);
    // fmtPct, or "—".
    static QString pctOuTraco(const std::optional<double> &x);
};

} // namespace folvarin
