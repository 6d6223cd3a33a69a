#pragma once

#include "model/cliente.h"
#include "model/pressuposto_item.h"
#include "model/pressuposto_tipo.h"
#include "model/year_month.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

namespace folvarin {

// The live item list of a client's month, created (with its year) when missing. Callers that
// add to or remove from it change the client's data; reading leaves the empty entries behind.
std::vector<PressupostoItem> &_pressupostosMes(Cliente &cliente, int ano, int mes);

// Items of months 1..mes of a year, looked up lazily: each month is fetched (and created) only
// when the enumeration reaches it, and every new enumeration sees the current contents.
class PressupostosYtd
{
public:
    class iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PressupostoItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const PressupostoItem *;
        using reference = const PressupostoItem &;

        iterator() = default;
        reference operator*() const { return (*m_list)[m_index]; }
        pointer operator->() const { return &(*m_list)[m_index]; }
        iterator &operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator &a, const iterator &b)
        {
            return a.m_list == b.m_list && (a.m_list == nullptr || a.m_index == b.m_index);
        }

    private:
        friend class PressupostosYtd;
        iterator(Cliente *cliente, int ano, int mes);
        void settle(); // moves to the next month that has an item, or to the end

        Cliente *m_cliente = nullptr;
        int m_ano = 0;
        int m_mes = 0;
        int m_month = 0;
        const std::vector<PressupostoItem> *m_list = nullptr; // null: end
        std::size_t m_index = 0;
    };

    PressupostosYtd(Cliente &cliente, int ano, int mes) : m_cliente(&cliente), m_ano(ano), m_mes(mes) {}

    // Starting an enumeration looks up month 1.
    iterator begin() const { return iterator(m_cliente, m_ano, m_mes); }
    iterator end() const { return iterator(); }

    // Enumerates everything (creating months 1..mes) into a copy.
    std::vector<PressupostoItem> toVector() const;

private:
    Cliente *m_cliente;
    int m_ano;
    int m_mes;
};

PressupostosYtd _pressupostosYTD(Cliente &cliente, int ano, int mes);

// Sum of valor of the items of one type, in sequence order, from 0.
template<typename Range>
double _sumTipo(const Range &items, PressupostoTipo tipo)
{
    double total = 0;
    for (const PressupostoItem &it : items) {
        if (it.tipo() == tipo)
            total += it.valor();
    }
    return total;
}

// The staff list of each year held in memory, earliest year first. The order the years came into
// memory in (which page read which year first) must not change a figure.
template<typename Fn>
void forEachStaffYear(const Cliente &cliente, Fn &&fn)
{
    const PessoalPorAno &map = cliente.pessoalPorAno();
    if (map.size() == 1) {
        fn(map.begin()->first, map.begin()->second);
        return;
    }
    std::vector<int> anos = map.keys();
    std::sort(anos.begin(), anos.end());
    for (int ano : anos)
        fn(ano, *map.value(ano));
}

// Employees of all years, earliest year first, each id once: the earliest year's record of an id
// wins, whichever year was read first.
std::vector<FuncionarioPtr> _allFuncionarios(const Cliente &cliente);

// Staff cost of a month: every employee (of any year) hired by that month, with no end date.
double _pessoalMensal(const Cliente &cliente, const YearMonth &ym);
double _pessoalYTD(const Cliente &cliente, int ano, int mes);

// Cash at the end of month `mes`, starting from 0 at the beginning of the year: receipts minus
// payments, capex and repaid financing, plus financing received, minus staff costs.
double _cashAtEnd(Cliente &cliente, int ano, int mes);

// _cashAtEnd built up month by month: give it each month's items and staff cost in month order,
// and after each month it reads that month's closing cash, equal to _cashAtEnd's to the last bit
// (each sum adds the same terms in the same order). For a page walking the year anyway.
class CashAtEndWalk
{
public:
    void addItem(const PressupostoItem &item) { addAmount(item.tipo(), item.valor()); }
    void addAmount(PressupostoTipo tipo, double valor) { m_sums[std::size_t(pressupostoTipoIndex(tipo))] += valor; }
    void addPessoal(double pessoalMes) { m_pessoal += pessoalMes; }
    double caixa() const;

private:
    std::array<double, kPressupostoTipos.size()> m_sums{};
    double m_pessoal = 0;
};

// The same cash at the end of each month 1..12, read without creating any entry (a missing month
// is empty): value k - 1 equals _cashAtEnd(cliente, ano, k) to the last bit, so every page that
// shows cash shows the cash-flow statement's figure.
std::array<double, 12> _cashAtEndAno(const Cliente &cliente, int ano);
// One month of it (months 1..mes walked once); 0 for a month below 1.
double _cashAtEndNoCreate(const Cliente &cliente, int ano, int mes);
// _pessoalMensal of each month 1..12, the employees of all years deduplicated once.
std::array<double, 12> _pessoalMensalAno(const Cliente &cliente, int ano);

} // namespace folvarin
