/*
 * Turns a client's staff lists and monthly budget items into staff cost and closing cash. Cash is
 * reached by two routes that share one formula: _cashAtEnd copies the items of months 1..mes
 * through the lazy iterator, which creates missing months, while walkCash feeds a running total
 * from a const client and creates nothing. Both add the same terms in the same order, so their
 * doubles agree exactly. Staff cost draws on the deduplicated employees of every year, whichever
 * year is being computed.
 */
#include "model/aggregations.h"

#include <QSet>

namespace folvarin {

namespace {

using T = PressupostoTipo;

// One month's staff cost over the employees of all years (deduplicated), in their order.
double pessoalDoMes(const std::vector<FuncionarioPtr> &todos, const YearMonth &ym)
{
    double total = 0;
    for (const FuncionarioPtr &f : todos) {
        // Dereferenced without a null check: the lists passed in come from _allFuncionarios, which
        // drops null entries.
        if (!f->startedBy(ym))
            continue;
        total += f->remuneracaoBrutaMensal(ym) + f->impostosEmpresaMensal(ym) + f->seguroTrabalhoMensal(ym)
            + f->totalFixosMensais(ym);
    }
    return total;
}

// The cash formula over the type sums of months 1..mes and their staff cost, left to right.
template<typename Sum>
double cashFormula(const Sum &s, double pessoalYtd)
{
    // Receipts 1000 + 200, payments 300 + 100, ativo 50, financing 500 in and 20 out, staff 400:
    // 1200 - 400 - 50 + 500 - 20 - 400 = 830. Floating-point sums depend on grouping, so both
    // routes must go through this one expression to match to the last bit.
    return (s(T::recebimentoClientes) + s(T::recebimentoOutros)) - (s(T::pagamentoFornecedores) + s(T::pagamentoOutros))
        - s(T::ativo) + s(T::financiamentoEntrada) - s(T::financiamentoSaida) - pessoalYtd;
}

// Months 1..last once, in order, handing each month's closing cash to `at`.
template<typename At>
void walkCash(const Cliente &cliente, int ano, int last, const At &at)
{
    // Built once ahead of the loop, since deduplicating the staff does not depend on the month.
    const std::vector<FuncionarioPtr> todos = _allFuncionarios(cliente);
    const PressupostosDoAno *year = cliente.pressupostosPorAnoMes().value(ano);
    CashAtEndWalk walk;
    for (int m = 1; m <= last; ++m) {
        // A missing year or month only adds no items; its staff cost is still charged and `at` is
        // still called, so the cash carries on through the gap.
        if (const std::vector<PressupostoItem> *list = year ? year->value(m) : nullptr) {
            for (const PressupostoItem &it : *list)
                walk.addItem(it);
        }
        walk.addPessoal(pessoalDoMes(todos, YearMonth(ano, m)));
        at(m, walk.caixa());
    }
}

} // namespace

std::vector<PressupostoItem> &_pressupostosMes(Cliente &cliente, int ano, int mes)
{
    return cliente.pressupostosPorAnoMes()[ano][mes];
}

// The month starts at 0 because settle() steps forward before it looks up a list. Settling here
// puts begin() on a real item, or makes it equal to end() when months 1..mes are all empty.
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
        // With mes = 3, two items in month 1 and none in month 2, index 2 uses up month 1, month 2
        // is fetched and found empty, and the loop goes on to month 3.
        ++m_month;
        if (m_month > m_mes) {
            // A null list is the whole end state: operator== ignores the index then, so this
            // matches a default-constructed iterator.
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
    forEachStaffYear(cliente, [&](int, const std::vector<FuncionarioPtr> &lista) {
        for (const FuncionarioPtr &f : lista) {
            // The first record of an id wins, and forEachStaffYear hands over the earliest year
            // first, so a later year's changed pay for the same id is not used.
            if (!f || seen.contains(f->id))
                continue;
            seen.insert(f->id);
            out.push_back(f);
        }
    });
    return out;
}

double _pessoalMensal(const Cliente &cliente, const YearMonth &ym)
{
    return pessoalDoMes(_allFuncionarios(cliente), ym);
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
    // The formula asks for seven types, so the items are copied once and the copy is summed seven
    // times, instead of running the month-creating enumeration for each type.
    const std::vector<PressupostoItem> items = _pressupostosYTD(cliente, ano, mes).toVector();
    const auto s = [&items](PressupostoTipo t) { return _sumTipo(items, t); };
    return cashFormula(s, _pessoalYTD(cliente, ano, mes));
}

double CashAtEndWalk::caixa() const
{
    const auto s = [this](T t) { return m_sums[std::size_t(pressupostoTipoIndex(t))]; };
    return cashFormula(s, m_pessoal);
}

std::array<double, 12> _pessoalMensalAno(const Cliente &cliente, int ano)
{
    const std::vector<FuncionarioPtr> todos = _allFuncionarios(cliente);
    std::array<double, 12> out{};
    for (int m = 1; m <= 12; ++m)
        out[std::size_t(m - 1)] = pessoalDoMes(todos, YearMonth(ano, m));
    return out;
}

std::array<double, 12> _cashAtEndAno(const Cliente &cliente, int ano)
{
    std::array<double, 12> out{};
    walkCash(cliente, ano, 12, [&out](int m, double cash) { out[std::size_t(m - 1)] = cash; });
    return out;
}

double _cashAtEndNoCreate(const Cliente &cliente, int ano, int mes)
{
    double out = 0;
    walkCash(cliente, ano, mes, [&out, mes](int m, double cash) {
        if (m == mes)
            out = cash;
    });
    return out;
}

} // namespace folvarin
