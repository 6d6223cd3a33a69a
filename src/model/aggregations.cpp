#include "model/aggregations.h"

#include <QSet>

namespace folvarin {

std::vector<PressupostoItem> &_pressupostosMes(Cliente &cliente, int ano, int mes)
{
    return cliente.pressupostosPorAnoMes()[ano][mes];
}

PressupostosYtd::iterator::iterator(Cliente *cliente, int ano, int mes)
    : m_cliente(cliente), m_ano(ano), m_mes(mes), m_month(0)
{
    settle();
}

void PressupostosYtd::iterator::settle()
{
    // Walk to the next month only once the current list is used up, so each month is looked up
    // exactly when the enumeration reaches it.
    while (!m_list || m_index >= m_list->size()) {
        ++m_month;
        if (m_month > m_mes) {
            m_list = nullptr;
            m_index = 0;
            return;
        }
        m_list = &_pressupostosMes(*m_cliente, m_ano, m_month);
        m_index = 0;
    }
}

PressupostosYtd::iterator &PressupostosYtd::iterator::operator++()
{
    ++m_index;
    settle();
    return *this;
}

std::vector<PressupostoItem> PressupostosYtd::toVector() const
{
    std::vector<PressupostoItem> out;
    for (const PressupostoItem &it : *this)
        out.push_back(it);
    return out;
}

PressupostosYtd _pressupostosYTD(Cliente &cliente, int ano, int mes)
{
    return PressupostosYtd(cliente, ano, mes);
}

std::vector<FuncionarioPtr> _allFuncionarios(const Cliente &cliente)
{
    std::vector<FuncionarioPtr> out;
    QSet<QString> seen;
    for (const auto &[ano, lista] : cliente.pessoalPorAno()) {
        for (const FuncionarioPtr &f : lista) {
            if (!f || seen.contains(f->id))
                continue;
            seen.insert(f->id);
            out.push_back(f);
        }
    }
    return out;
}

double _pessoalMensal(const Cliente &cliente, const YearMonth &ym)
{
    double total = 0;
    for (const FuncionarioPtr &f : _allFuncionarios(cliente)) {
        if (!f->startedBy(ym))
            continue;
        total += f->remuneracaoBrutaMensal(ym) + f->impostosEmpresaMensal(ym) + f->seguroTrabalhoMensal(ym)
            + f->totalFixosMensais(ym);
    }
    return total;
}

double _pessoalYTD(const Cliente &cliente, int ano, int mes)
{
    double total = 0;
    for (int m = 1; m <= mes; ++m)
        total += _pessoalMensal(cliente, YearMonth(ano, m));
    return total;
}

double _cashAtEnd(Cliente &cliente, int ano, int mes)
{
    if (mes < 1)
        return 0;
    const std::vector<PressupostoItem> items = _pressupostosYTD(cliente, ano, mes).toVector();
    auto s = [&items](PressupostoTipo t) { return _sumTipo(items, t); };
    using T = PressupostoTipo;
    return (s(T::recebimentoClientes) + s(T::recebimentoOutros)) - (s(T::pagamentoFornecedores) + s(T::pagamentoOutros))
        - s(T::ativo) + s(T::financiamentoEntrada) - s(T::financiamentoSaida) - _pessoalYTD(cliente, ano, mes);
}

} // namespace folvarin
