/*
 * Works out the budget figures for two periods with one formula, first from the month's own items
 * and then from the items of the year to date. Receipts, payments, ativo and financing types enter
 * the cash sums, while pessoal comes from separate functions of the client and is added to the
 * outflows.
 */
#include "planning/pressupostos_figures.h"

#include "planning/pressupostos_mes.h"

#include "model/aggregations.h"

namespace folvarin {

PressupostosFigures PressupostosFigures::compute(Cliente &cliente, int ano, int mes)
{
    using T = PressupostoTipo;
    PressupostosFigures f;
    const std::vector<PressupostoItem> &items = _pressupostosMes(cliente, ano, mes);
    auto m = [&](T t) { return PressupostosMes::_sumTipoLocal(items, t); };

    f.inputsMes = PressupostosMes::_sum(items);
    f.pessoalMes = _pessoalMensal(cliente, YearMonth(ano, mes));
    f.caixaFimMes = _cashAtEnd(cliente, ano, mes);

    // Result types such as receita stay out: a month with receita 500 and recebimentoClientes 300,
    // and nothing else, shows 300 coming in.
    f.entradasMes = m(T::recebimentoClientes) + m(T::recebimentoOutros) + m(T::financiamentoEntrada);
    f.saidasMes = m(T::pagamentoFornecedores) + m(T::pagamentoOutros) + f.pessoalMes + m(T::ativo)
        + m(T::financiamentoSaida);

    const std::vector<PressupostoItem> ytd = _pressupostosYTD(cliente, ano, mes).toVector();
    auto y = [&](T t) { return _sumTipo(ytd, t); };
    f.pessoalYtd = _pessoalYTD(cliente, ano, mes);
    f.entradasYtd = y(T::recebimentoClientes) + y(T::recebimentoOutros) + y(T::financiamentoEntrada);
    f.saidasYtd = y(T::pagamentoFornecedores) + y(T::pagamentoOutros) + f.pessoalYtd + y(T::ativo)
        + y(T::financiamentoSaida);
    return f;
}

} // namespace folvarin
