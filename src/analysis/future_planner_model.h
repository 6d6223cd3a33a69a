#pragma once

#include "analysis/future_planner_prefill.h"
#include "model/app_lang.h"
#include "model/cliente.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

namespace folvarin {

// One year of the planner's projection.
struct FuturePlannerRow {
    int year = 0;
    double rev = 0;
    double ebit = 0;
    double fcf = 0;
    double pv = 0;
};

// One year-on-year line: last year's value, this year's and the change as a fraction.
struct FuturePlannerYoy {
    double anterior = 0;
    double atual = 0;
    double variacao = 0;
};

// The forward planner of one client-year: its eighteen inputs and every figure derived from them
// and from the client's budget and staff in memory. Nothing is cached, so the figures always
// follow the inputs and the client's data. Reading a month creates its empty entry in the client's
// budget map, as the shared aggregations do.
class FuturePlannerModel
{
public:
    FuturePlannerModel(ClientePtr cliente, int ano, const std::optional<FuturePlannerPrefill> &prefill = std::nullopt);

    // Inputs, with the values a page opened without a prefill starts from.
    double _salarioMensal = 1500;
    double _subsidioRefeicao = 176;
    double _outrosCustosFixos = 0;
    double _receitaExtra = 3000;
    double _margemContribuicao = 0.35;
    double _crescimento = 0.20;
    double _fseVariavelPct = 0.40;
    double _cac = 150;
    double _receitaMediaCliente = 1200;
    double _investimentoMarketing = 5000;
    int _horizonteAnos = 3;
    double _taxaIrc = 0.21;
    double _taxaDesconto = 0.12;
    double _crescimentoTerminal = 0.02;
    double _capexAnual = 0;
    int _arDias = 45;
    int _apDias = 30;
    int _inventarioDias = 0;

    // The percent fields store entry / 100 within their limits.
    void setTaxaIrcPercent(double entry);
    void setTaxaDescontoPercent(double entry);
    void setCrescimentoTerminalPercent(double entry);

    // Every present field replaces its input; receivable days are kept within 0..365.
    void applyPrefill(const FuturePlannerPrefill &prefill);
    // Every input 0, the horizon 1.
    void _limparPlanner();

    int ano() const { return m_ano; }
    const ClientePtr &cliente() const { return m_cliente; }

    // Twelve-month sums of the year's budget items.
    double _anoReceitas(int ano) const; // receita + outroProveito
    double _anoCMVMC(int ano) const;
    double _anoFSE(int ano) const;
    double _anoDep(int ano) const;
    double _anoOutrosGastos(int ano) const;
    double _anoPessoal(int ano) const;
    // Distinct employee ids listed in the staff of that year or of an earlier one.
    int _funcionariosAtivosNoAno(int ano) const;

    // This year at a glance.
    double custos() const;
    double rentabilidade() const;
    double margem() const;               // 0 without revenue
    double receitaPorFuncionario() const; // 0 without staff
    double _solvabilidadeAtual() const;  // equity over assets at December; 0 without assets

    // Hiring: the employee's monthly cost with charges, insurance and two twelfths of the salary.
    double custoTotalColaborador() const;
    double _paybackMeses() const; // +inf when the extra revenue brings no margin

    // Growth and break-even.
    double faturacaoProjetada() const;
    double racioContribuicaoProjetado() const;
    double pontoEquilibrioProjetado() const; // +inf without a positive contribution ratio
    double clientesNovosNecessarios() const;
    double investimentoPeloCac() const;
    double diferencaInvestimento() const;

    // Revenue, COGS, external services, payroll, depreciation, other expenses: last year vs this.
    std::array<FuturePlannerYoy, 6> yoy() const;

    std::vector<FuturePlannerRow> _projecaoDCF() const;
    double _valorEmpresaDCF() const;

    // The projection as exported: year, revenue, EBIT, FCF and PV, amounts with two decimals
    // and the language's decimal mark.
    static QStringList csvHeader(AppLang lang);
    QList<QVariantList> csvRows(AppLang lang) const;
    QString csvBaseName() const; // projetar_futuro_<nome>_<ano>

private:
    double anoTipos(int ano, std::initializer_list<PressupostoTipo> tipos) const;
    int horizonte() const;
    double taxaDescontoUsada() const;

    ClientePtr m_cliente;
    int m_ano;
};

} // namespace folvarin
