/*
 * Derives a client's balance sheet at the end of a month from its budget items. Totals for the
 * year to date give most balances, and equity is what the assets leave after the liabilities. The
 * history repeats this month by month, and the risk level is read from the finished sheet alone.
 */
#include "planning/balanco.h"

#include "model/aggregations.h"

#include <algorithm>

namespace folvarin {

BalancoSnapshot Balanco::_snapshot(int mes) const
{
    using T = PressupostoTipo;
    const std::vector<PressupostoItem> ytd = _pressupostosYTD(m_cliente, m_ano, mes).toVector();
    const std::vector<PressupostoItem> &doMes = _pressupostosMes(m_cliente, m_ano, mes);

    BalancoSnapshot s;
    s.caixaFim = _cashAtEnd(m_cliente, m_ano, mes);
    // Income not yet received, held at zero once receipts exceed it: 1000 of income against 1200
    // received gives 0, not -200. Payables and loans below have the same floor.
    s.clientesAReceber = std::max(0.0, _sumTipo(ytd, T::receita) + _sumTipo(ytd, T::outroProveito)
                                           - (_sumTipo(ytd, T::recebimentoClientes)
                                              + _sumTipo(ytd, T::recebimentoOutros)));
    s.ativoFixo = _sumTipo(ytd, T::ativo);
    // The wallet's value is a position at that month, not a flow: the month alone.
    s.ativosFinanceiros = _sumTipo(doMes, T::ativoFinanceiro);
    s.totalAtivo = s.caixaFim + s.clientesAReceber + s.ativoFixo + s.ativosFinanceiros;
    s.fornecedoresAPagar =
        std::max(0.0, _sumTipo(ytd, T::dividaFornecedores) - _sumTipo(ytd, T::pagamentoFornecedores));
    s.emprestimos =
        std::max(0.0, _sumTipo(ytd, T::financiamentoEntrada) - _sumTipo(ytd, T::financiamentoSaida));
    s.totalPassivo = s.fornecedoresAPagar + s.emprestimos;
    s.capitalProprio = s.totalAtivo - s.totalPassivo;
    return s;
}

std::vector<BalancoSnapshot> Balanco::historico(int ate) const
{
    std::vector<BalancoSnapshot> out;
    for (int m = 1; m <= ate; ++m)
        out.push_back(_snapshot(m));
    return out;
}

BalancoRisco Balanco::_riskStatus(const BalancoSnapshot &s)
{
    const double e = s.capitalProprio;
    if (e <= 0)
        return BalancoRisco::risco;
    // Equity is above zero here, and below one cent a fixed high figure replaces the division.
    // Liabilities of 300 on equity of 100 give 3 and atencao; 250 on 100 gives exactly 2.5 and is
    // still ok.
    const double alavancagem = e >= 0.01 ? s.totalPassivo / e : 999;
    return alavancagem > 2.5 ? BalancoRisco::atencao : BalancoRisco::ok;
}

QString Balanco::riscoTexto(BalancoRisco risco)
{
    switch (risco) {
    case BalancoRisco::risco:
        return QStringLiteral("RISCO");
    case BalancoRisco::atencao:
        return QString::fromUtf8("ATENÇÃO");
    case BalancoRisco::ok:
        break;
    }
    return QStringLiteral("OK");
}

} // namespace folvarin
