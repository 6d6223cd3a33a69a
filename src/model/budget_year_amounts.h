#pragma once

#include "model/cliente.h"

#include <span>

namespace folvarin {

// One client-year's budget as the cross-client figures read it: the items in memory, or, for a
// stored year read as its summary only, the summary's amounts followed by whatever memory alone
// holds for the month (the wallet's automatic item). Reads only: no lookup creates an entry.
class BudgetYearAmounts
{
public:
    BudgetYearAmounts(const Cliente &cliente, int ano)
        : m_year(cliente.pressupostosPorAnoMes().value(ano)), m_resumo(cliente.pressupostosResumoPorAno().value(ano))
    {
    }

    // f(PressupostoTipo tipo, double valor, bool automatic) for each amount of month `mes`, in order.
    template<typename F>
    void forEach(int mes, F &&f) const
    {
        if (m_resumo) {
            for (const PressupostosResumo::Amount &a : m_resumo->mes(mes))
                f(a.tipo, a.valor, false);
        }
        if (const auto *list = m_year ? m_year->value(mes) : nullptr) {
            for (const PressupostoItem &it : *list)
                f(it.tipo(), it.valor(), it.isCarteiraAuto());
        }
    }
    // The lines the user typed in the month (the automatic item is none of them).
    int typed(int mes) const
    {
        int n = 0;
        forEach(mes, [&n](PressupostoTipo, double, bool automatic) { n += automatic ? 0 : 1; });
        return n;
    }
    bool anyTyped() const
    {
        for (int m = 1; m <= 12; ++m) {
            if (typed(m) > 0)
                return true;
        }
        return false;
    }
    // The year is in memory, whole or as its summary.
    bool exists() const { return m_year || m_resumo; }

private:
    const PressupostosDoAno *m_year;
    const PressupostosResumo *m_resumo;
};

} // namespace folvarin
