#pragma once

#include "analysis/diagnostico_records.h"
#include "analysis/future_planner_prefill.h"
#include "model/cliente.h"
#include "model/pressuposto_item.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace folvarin {

// Month and year-to-date figures of one client-year up to month M (the "month" figures are M's).
struct DiagnosticoNumeros {
    int mes = 1;
    double receitaYtd = 0, receitaMes = 0;
    double cmvmcYtd = 0, cmvmcMes = 0;
    double fseYtd = 0, fseMes = 0;
    double depreciacaoYtd = 0, depreciacaoMes = 0;
    double outrosGastosYtd = 0, outrosGastosMes = 0;
    double pessoalYtd = 0, pessoalMes = 0;
    double ebitdaYtd = 0, ebitdaMes = 0;
    double lucroYtd = 0, lucroMes = 0;
    double margemBruta = 0, margemEbitda = 0, margemLiquida = 0; // percent, 0 without revenue
    double cashOpYtd = 0, cashOpMes = 0;
    double contasReceber = 0;
    double receitaMediaMensal = 0;
    std::optional<double> arDias;
    double passivoCorrente = 0;
    double ativosFinanceirosMes = 0;
    double caixa = 0;
    std::optional<double> liquidez;
    std::optional<double> runway; // months; absent when the last months burn no cash
    int fte = 0;
    std::optional<double> receitaPorFte, ebitdaPorFte, lucroPorFte;
    double pesoPessoal = 0; // percent

    friend bool operator==(const DiagnosticoNumeros &, const DiagnosticoNumeros &) = default;
};

// Previous year's growth, present only when the client lists year Y - 1.
struct DiagnosticoCrescimento {
    double receita = 0;
    double ebitda = 0;
    double cashOp = 0;

    friend bool operator==(const DiagnosticoCrescimento &, const DiagnosticoCrescimento &) = default;
};

// Everything one redraw of the diagnosis shows.
struct DiagnosticoResultado {
    int ano = 0;
    DiagnosticoTipoNegocio tipo = DiagnosticoTipoNegocio::servicos;
    DiagnosticoNumeros n;
    std::optional<DiagnosticoCrescimento> yoy;
    Semaforo semRentabilidade = Semaforo::ok;
    Semaforo semLiquidez = Semaforo::ok;
    Semaforo semTesouraria = Semaforo::ok;
    Semaforo semCobrancas = Semaforo::ok;
    Semaforo semPessoas = Semaforo::ok;
    int score = 0;
    Semaforo semGlobal = Semaforo::ok;
    std::vector<DiagnosticoAlerta> alertas;
    std::vector<DiagnosticoMesScore> meses; // January to M
    QStringList sinais;
    QStringList riscos;
    QStringList recomendacoes;
    std::vector<DiagnosticoAcao> acoes; // at most five, largest impact first

    friend bool operator==(const DiagnosticoResultado &, const DiagnosticoResultado &) = default;
};

// The diagnosis of a client-year at a month for a business type, recomputed from the client object
// each time. Reading months through the shared aggregations leaves their empty entries behind.
class DiagnosticoFigures
{
public:
    static DiagnosticoResultado compute(Cliente &cliente, int ano, int mes, DiagnosticoTipoNegocio tipo);

    // The figures of months 1..mes of year ano (mes clamped to 1..12).
    static DiagnosticoNumeros numeros(Cliente &cliente, int ano, int mes);

    static double _receitasMes(const std::vector<PressupostoItem> &items);
    static double _recebimentosMes(const std::vector<PressupostoItem> &items);
    static double _pagamentosMes(const std::vector<PressupostoItem> &items);
    // Staff cost of one month over that year's own list, with no hire-date test.
    static double _pessoalMesCalc(const Cliente &cliente, int ano, int mes);
    static double _cashOpMes(Cliente &cliente, int ano, int mes);
    static double _cashflowOperacionalYTD(Cliente &cliente, int ano, int mes);
    static int _fteAno(const Cliente &cliente, int ano);

    static Semaforo _semMargemEbitda(double margemEbitda, DiagnosticoTipoNegocio tipo);
    static Semaforo _semPesoPessoal(double pesoPessoal, DiagnosticoTipoNegocio tipo);
    static Semaforo semLiquidez(std::optional<double> liquidez);
    static Semaforo semRunway(std::optional<double> runway);
    static Semaforo semArDias(std::optional<double> arDias);
    static int _score(std::optional<double> arDias, std::optional<double> liquidez, std::optional<double> runway,
                      double margemEbitda, double pesoPessoal);
    static Semaforo semScore(int score);
    static DiagnosticoMesScore _calcMesScore(Cliente &cliente, int ano, int mes);
    static QStringList _uniq(const QStringList &texts);

    // (current - previous) / |previous| x 100, so the sign is the sign of the change; 100 or 0
    // when there was nothing before.
    static double crescimento(double atual, double anterior);

    // The planner's prefill for a tapped action of `r`'s plan; absent when no rule knows the title.
    static std::optional<FuturePlannerPrefill> _prefillForAcao(const DiagnosticoAcao &acao,
                                                             const DiagnosticoResultado &r);

    // The plan as report lines (the recommendations when there is no action).
    static QStringList planLines(const DiagnosticoResultado &r);
    static QString acaoImpactoText(const DiagnosticoAcao &acao); // "EBITDA: ~150,00 €/mês"
};

} // namespace folvarin
