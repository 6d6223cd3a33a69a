#pragma once

#include "model/app_lang.h"
#include "model/pressuposto_item.h"
#include "model/pressuposto_tipo.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace folvarin {

class Cliente;

// What the risk score reads. The three guarded ratios read 0 both when they are healthy-by-absence
// and when they are at their worst, so the score also takes what lies behind them.
struct RiscoEntradas {
    double arDias = 0;
    double cashflowMes = 0;
    double debtEquity = 0;
    double liquidezCorrente = 0;
    double margemLiquidaYtd = 0; // percent
    double runway = 0;           // months; 0 means no runway figure
    double passivo = 0;
    double capitalProprio = 0;
    double caixaYtd = 0;
    double burn = 0;
};

// One row of the month-by-month table: year to date at month `mes`.
struct RelatorioDigitalMesRow {
    int mes = 0;
    double receitaYtd = 0;
    double ebitdaYtd = 0;
    double lucroYtd = 0;
    double caixaYtd = 0;
    bool breakEvenAplicavel = false;
    double breakEven = 0;
    int nivel = 0; // 0 OK, 1 watch, 2 risk
};

// The positive signals, alerts and advice of the page's opinions card.
struct RelatorioDigitalOpinioes {
    QStringList positivos;
    QStringList alertas;
    QStringList conselhos;
};

// Every figure of the digital report of one client-year at a selected month, from the client
// object as it is in memory. The readers here never add an entry to the client's budget map
// (they take the client as const), unlike the shared aggregations.
struct RelatorioDigitalFigures {
    int ano = 0;
    int mes = 1;

    // Year to date, January to `mes`.
    double receitaYtd = 0;
    double recebimentosYtd = 0;
    double contasReceber = 0;        // "AR (aprox.)"
    double taxaCobranca = 0;         // percent
    double receitaMediaMensal = 0;
    double arDias = 0;
    double cmvmcYtd = 0;
    double fseYtd = 0;
    double outrosGastosYtd = 0;
    double depreciacaoYtd = 0;
    double pessoalYtd = 0;
    double ebitdaYtd = 0;
    double lucroYtd = 0;
    double custosFixosYtd = 0;       // FSE + other expenses + staff + depreciation
    double razaoContribuicao = 0;
    bool breakEvenAplicavel = false;
    double breakEven = 0;
    double cobertura = 0;            // 0 to 2
    double margemBrutaYtd = 0;
    double margemEbitdaYtd = 0;
    double margemLiquidaYtd = 0;
    double caixaYtd = 0;
    double dividaFornecedores = 0;   // AP
    double emprestimos = 0;
    double passivo = 0;              // "Passivo (aprox.)"
    double liquidezCorrente = 0;
    double capitalGiro = 0;
    double arMenosAp = 0;
    double ativosFinanceiros = 0;    // the month's value only
    double ativoTotal = 0;
    double capitalProprio = 0;
    double debtEquity = 0;
    double giroAtivo = 0;
    std::optional<double> roe;       // percent
    double pesoPessoalYtd = 0;
    double pesoFseYtd = 0;
    double pesoCmvmcYtd = 0;

    // The selected month.
    double receitaMes = 0;
    double cmvmcMes = 0;
    double fseMes = 0;
    double outrosGastosMes = 0;
    double depreciacaoMes = 0;
    double pessoalMes = 0;
    double ebitdaMes = 0;
    double lucroMes = 0;
    double cashflowMes = 0;
    double margemBrutaMes = 0;
    double margemEbitdaMes = 0;
    double margemLiquidaMes = 0;
    double pesoPessoalMes = 0;
    double pesoFseMes = 0;
    double pesoCmvmcMes = 0;

    // Against the month before (both 0 in January).
    double receitaAnterior = 0;
    double ebitdaAnterior = 0;
    double variacaoReceita = 0;
    double variacaoEbitda = 0;
    std::optional<double> variacaoReceitaPct;
    std::optional<double> variacaoEbitdaPct;

    int headcount = 0;
    double headcountMedioYtd = 0;
    double custoPorPessoaMes = 0;
    double receitaPorPessoaMes = 0;
    double ebitdaPorPessoaMes = 0;
    double lucroPorPessoaMes = 0;
    double custoMedioPorPessoaYtd = 0;
    double receitaMediaPorPessoaYtd = 0;

    double mediaCashflow3m = 0;
    double burn = 0;
    double runway = 0; // 0: no runway figure

    int riscoScore = 0;

    // `mes` outside 1..12 is clamped.
    static RelatorioDigitalFigures calcular(const Cliente &cliente, int ano, int mes);

    RiscoEntradas riscoEntradas() const;
    // The fixed costs over the contribution ratio whenever that ratio is above 0, with no revenue
    // test: the text report's break-even.
    double breakEvenTexto() const;

    // The live list of a month, or an empty list when the year or the month has no entry.
    static const std::vector<PressupostoItem> &_pressupostosMesNoCreate(const Cliente &cliente, int ano, int mes);
    // Months 1 to k in month order, each in stored order.
    static std::vector<PressupostoItem> _pressupostosYTDNoCreate(const Cliente &cliente, int ano, int k);

    static int _headcountAteMes(const Cliente &cliente, int ano, int mes);
    static double _headcountMedioYtd(const Cliente &cliente, int ano, int mes);
    // The last month with items, or 12 when the year has staff of its own; the current month
    // when neither.
    static int _ultimoMesComDados(const Cliente &cliente, int ano);

    static int _riscoScore(const RiscoEntradas &e);
    static QString _riscoNivel(int score, AppLang lang);

    // The month-by-month table, months 1 to _ultimoMesComDados.
    static std::vector<RelatorioDigitalMesRow> _acumuladosMesAMes(const Cliente &cliente, int ano);

    // The drill-down's list: a month's items in stored order, optionally one type only.
    static std::vector<PressupostoItem> _itensDrilldown(const Cliente &cliente, int ano, int mes,
                                                        std::optional<PressupostoTipo> filtro);

    RelatorioDigitalOpinioes opinioes(AppLang lang) const;
};

} // namespace folvarin
