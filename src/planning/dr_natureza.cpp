/*
 * Sums a month's budget items by type into one income statement column, then does the same for
 * January to that month. Payroll is passed in separately because it comes from the staff, not from
 * the items.
 */
#include "planning/dr_natureza.h"

#include "model/aggregations.h"

namespace folvarin {

namespace {

template<typename Items>
DRNaturezaColuna coluna(const Items &items, double pessoal)
{
    using T = PressupostoTipo;
    DRNaturezaColuna c;
    c.proveitos = _sumTipo(items, T::receita) + _sumTipo(items, T::outroProveito);
    c.cmvmc = _sumTipo(items, T::mercadorias);
    c.fse = _sumTipo(items, T::fse);
    c.pessoal = pessoal;
    c.depreciacoes = _sumTipo(items, T::depreciacao);
    c.outrosGastos = _sumTipo(items, T::outroGasto);
    c.totalGastos = c.cmvmc + c.fse + c.pessoal + c.depreciacoes + c.outrosGastos;
    // Income 1000 with expenses 300, 200, 250, 50 and 20 gives totalGastos 820 and resultado 180.
    c.resultado = c.proveitos - c.totalGastos;
    return c;
}

} // namespace

DRNatureza DRNatureza::calcular(Cliente &cliente, int ano, int mes)
{
    // This refers to a list held elsewhere, so it is summed before the year-to-date call runs.
    const std::vector<PressupostoItem> &doMes = _pressupostosMes(cliente, ano, mes);
    DRNatureza dr;
    dr.mes = coluna(doMes, _pessoalMensal(cliente, YearMonth(ano, mes)));
    const std::vector<PressupostoItem> ytd = _pressupostosYTD(cliente, ano, mes).toVector();
    dr.acumulado = coluna(ytd, _pessoalYTD(cliente, ano, mes));
    return dr;
}

} // namespace folvarin
