/*
 * Works out the year-to-date figures of the overview and turns them into display text. calcular()
 * runs top to bottom, because later ratios use earlier results: revenue and costs first, then
 * break-even, balance figures, returns, growth and the per-project and per-employee averages.
 * Ratios without a usable divisor stay empty, and the formatting helpers show them as a dash.
 */
#include "planning/visao_geral_figures.h"

#include "model/aggregations.h"
#include "model/formats.h"
#include "planning/fte.h"

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

std::optional<double> dividirSePositivo(double a, double b)
{
    // Zero, negative and NaN divisors all fail this test and give an empty result, so no infinity
    // reaches the page.
    if (b > 0)
        return a / b;
    return std::nullopt;
}

} // namespace

VisaoGeralFigures VisaoGeralFigures::calcular(Cliente &cliente, int ano, int mes, double pctFseVariavel,
                                              double pctOutrosVariavel)
{
    using T = PressupostoTipo;
    const std::vector<PressupostoItem> y = _pressupostosYTD(cliente, ano, mes).toVector();
    const std::vector<PressupostoItem> &m = _pressupostosMes(cliente, ano, mes);
    auto s = [&y](T t) { return _sumTipo(y, t); };

    VisaoGeralFigures f;
    f.receita = s(T::receita) + s(T::outroProveito);
    f.pessoal = _pessoalYTD(cliente, ano, mes);
    f.custosOperacionais = s(T::mercadorias) + s(T::fse) + s(T::outroGasto) + f.pessoal;
    f.ebitda = f.receita - f.custosOperacionais;
    f.resultadoLiquido = f.ebitda - s(T::depreciacao);
    const double r = f.receita;
    f.margemBruta = r == 0 ? 0 : (r - s(T::mercadorias)) / r * 100;
    f.margemLiquida = r == 0 ? 0 : f.resultadoLiquido / r * 100;

    // Payroll and depreciation are wholly fixed, merchandise wholly variable.
    f.custosVariaveis = s(T::mercadorias) + s(T::fse) * pctFseVariavel / 100
                        + s(T::outroGasto) * pctOutrosVariavel / 100;
    f.margemContribuicao = r == 0 ? 0 : (r - f.custosVariaveis) / r;
    f.custosFixos = f.custosOperacionais + s(T::depreciacao) - f.custosVariaveis;
    // Example: revenue 1000, merchandise 400, external services 200 at 50 %, payroll 100 and
    // depreciation 50 give variable costs 500, margin 0.5 and fixed costs 700 + 50 - 500 = 250, so
    // break-even is 250 / 0.5 = 500. A margin of zero or less has no break-even.
    f.breakEven = dividirSePositivo(f.custosFixos, f.margemContribuicao);

    f.contasReceber = std::max(0.0, r - (s(T::recebimentoClientes) + s(T::recebimentoOutros)));
    f.contasPagar = std::max(0.0, s(T::dividaFornecedores) - s(T::pagamentoFornecedores));
    f.caixa = _cashAtEnd(cliente, ano, mes);
    f.emprestimos = std::max(0.0, s(T::financiamentoEntrada) - s(T::financiamentoSaida));
    f.ativosFinanceiros = _sumTipo(m, T::ativoFinanceiro);
    f.liquidezCorrente = dividirSePositivo(f.caixa + f.contasReceber + f.ativosFinanceiros, f.contasPagar);
    f.ativoTotal = s(T::ativo) + f.caixa + f.contasReceber + f.ativosFinanceiros;
    f.passivoTotal = f.emprestimos + f.contasPagar;
    f.capitalProprio = f.ativoTotal - f.passivoTotal;
    f.giroAtivo = dividirSePositivo(r, f.ativoTotal);
    if (f.ativoTotal > 0) {
        f.roi = f.resultadoLiquido / f.ativoTotal * 100;
        f.solvabilidade = f.capitalProprio / f.ativoTotal * 100;
    }
    // Negative equity would flip the sign: a loss of 50 on equity of -200 would read as a return
    // of +25 %.
    if (f.capitalProprio > 0) {
        f.roe = f.resultadoLiquido / f.capitalProprio * 100;
        f.debtEquity = f.passivoTotal / f.capitalProprio;
    }
    f.capitalGiro = f.caixa + f.contasReceber + f.ativosFinanceiros - f.contasPagar;
    // Built from receipts and payments, not from revenue and costs; payroll counts as paid in
    // full, and loans are left out.
    f.fluxoCaixaOperacional = s(T::recebimentoClientes) + s(T::recebimentoOutros)
                              - (s(T::pagamentoFornecedores) + s(T::pagamentoOutros) + f.pessoal);

    const std::vector<PressupostoItem> anterior = _pressupostosYTD(cliente, ano - 1, mes).toVector();
    f.receitaAnoAnterior = _sumTipo(anterior, T::receita) + _sumTipo(anterior, T::outroProveito);
    // Growth stays empty when the earlier year has no revenue, which is also how a year without
    // items ends up.
    if (f.receitaAnoAnterior > 0)
        f.crescimentoReceita = (r - f.receitaAnoAnterior) / f.receitaAnoAnterior * 100;

    f.projetos = _projetosYtd(cliente, ano, mes);
    f.ticketMedio = f.projetos > 0 ? std::optional<double>(r / f.projetos) : std::nullopt;
    f.fte = _fteAno(cliente, ano);
    f.receitaPorFte = f.fte > 0 ? std::optional<double>(r / f.fte) : std::nullopt;
    return f;
}

int VisaoGeralFigures::_projetosYtd(const Cliente &cliente, int ano, int mes)
{
    // The list is a pointer, null when the year has no staff list; that counts as no projects and
    // leaves the average per project empty.
    const auto *lista = cliente.pessoalPorAno().value(ano);
    if (!lista)
        return 0;
    int total = 0;
    for (const FuncionarioPtr &f : *lista) {
        for (int m = 1; m <= mes; ++m)
            total += f->projetos(YearMonth(ano, m));
    }
    return total;
}

QString VisaoGeralFigures::_eur(double x)
{
    // Infinity and NaN show the same dash as an empty figure.
    if (!std::isfinite(x))
        return QString::fromUtf8("—");
    // A zero result of a subtraction must not read "€ -0.00".
    return QString::fromUtf8("€ ") + QString::number(x == 0 ? 0.0 : x, 'f', 2);
}

QString VisaoGeralFigures::eurOuTraco(const std::optional<double> &x)
{
    return x ? _eur(*x) : QString::fromUtf8("—");
}

QString VisaoGeralFigures::razao(const std::optional<double> &x)
{
    if (!x || !std::isfinite(*x))
        return QString::fromUtf8("—");
    return QString::number(*x, 'f', 2);
}

QString VisaoGeralFigures::pctOuTraco(const std::optional<double> &x)
{
    return x ? fmtPct(*x) : QString::fromUtf8("—");
}

} // namespace folvarin
