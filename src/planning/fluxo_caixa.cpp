/*
 * Turns a month's budget items and payroll into signed cash flows, for the month alone and for
 * January to that month, and adds the cash held before and after the month. Outflows are negated
 * as they are read, so each subtotal is a plain sum.
 */
#include "planning/fluxo_caixa.h"

#include "model/aggregations.h"

namespace folvarin {

namespace {

template<typename Items>
FluxoCaixaColuna coluna(const Items &items, double pessoal)
{
    using T = PressupostoTipo;
    FluxoCaixaColuna c;
    c.recebimentosClientes = _sumTipo(items, T::recebimentoClientes);
    c.outrosRecebimentos = _sumTipo(items, T::recebimentoOutros);
    c.pagamentosFornecedores = -_sumTipo(items, T::pagamentoFornecedores);
    c.outrosPagamentos = -_sumTipo(items, T::pagamentoOutros);
    c.pagamentosPessoal = -pessoal;
    // Receipts of 1000 and 50 with payments of 400, 30 and 250 give 1000 + 50 - 400 - 30 - 250 =
    // 370.
    c.caixaOperacional = c.recebimentosClientes + c.outrosRecebimentos + c.pagamentosFornecedores
                         + c.outrosPagamentos + c.pagamentosPessoal;
    c.aquisicaoAtivos = -_sumTipo(items, T::ativo);
    c.caixaInvestimento = c.aquisicaoAtivos;
    c.entradasFinanciamento = _sumTipo(items, T::financiamentoEntrada);
    c.saidasFinanciamento = -_sumTipo(items, T::financiamentoSaida);
    c.caixaFinanciamento = c.entradasFinanciamento + c.saidasFinanciamento;
    // With 370 operating, -100 investing and 120 financing, the change is 390.
    c.variacaoCaixa = c.caixaOperacional + c.caixaInvestimento + c.caixaFinanciamento;
    return c;
}

} // namespace

FluxoCaixa FluxoCaixa::calcular(Cliente &cliente, int ano, int mes)
{
    FluxoCaixa f;
    f.mes = coluna(_pressupostosMes(cliente, ano, mes), _pessoalMensal(cliente, YearMonth(ano, mes)));
    const std::vector<PressupostoItem> ytd = _pressupostosYTD(cliente, ano, mes).toVector();
    f.acumulado = coluna(ytd, _pessoalYTD(cliente, ano, mes));
    // Opening cash is the previous month's closing cash. For January this asks for month 0, which
    // has to yield the year's zero start.
    f.caixaInicial = _cashAtEnd(cliente, ano, mes - 1);
    f.caixaFinal = _cashAtEnd(cliente, ano, mes);
    return f;
}

} // namespace folvarin
