/*
 * Holds the fixed layout of a budget month and the operations on its item list, which the caller
 * owns and passes in. The edits work on that vector in place and finish with the stable sort by
 * creation time when they add or change an item; removing needs no sort. Undo pairs take() with
 * putBack(), and copying a month pairs copySource() with paste(). Replacing and removing look
 * items up by id and turn the wallet's automatic item away before searching.
 */
#include "planning/pressupostos_mes.h"

#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_document.h"

#include "model/aggregations.h"
#include "model/timestamp.h"

#include <algorithm>

namespace folvarin {

// Built once and returned by reference, in the order the sections are declared.
const std::array<PressupostosMes::_PressSection, 6> &PressupostosMes::sections()
{
    static const std::array<_PressSection, 6> all = {
        _PressSection::resultados,    _PressSection::caixaOperacional, _PressSection::investimento,
        _PressSection::financiamento, _PressSection::passivos,         _PressSection::outros,
    };
    return all;
}

// No type appears in two sections, so adding up the sections counts no item twice. ativoFinanceiro
// is in none of them.
std::vector<PressupostoTipo> PressupostosMes::_typesForSection(_PressSection section)
{
    using T = PressupostoTipo;
    switch (section) {
    case _PressSection::resultados:
        return {T::receita, T::mercadorias, T::fse, T::depreciacao};
    case _PressSection::caixaOperacional:
        return {T::recebimentoClientes, T::recebimentoOutros, T::pagamentoFornecedores, T::pagamentoOutros};
    case _PressSection::investimento:
        return {T::ativo};
    case _PressSection::financiamento:
        return {T::financiamentoEntrada, T::financiamentoSaida};
    case _PressSection::passivos:
        return {T::dividaFornecedores};
    case _PressSection::outros:
        return {T::outroProveito, T::outroGasto};
    }
    return {};
}

QString PressupostosMes::sectionLabel(_PressSection section, AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    switch (section) {
    case _PressSection::resultados:
        return pt ? QStringLiteral("Resultados (DR)") : QStringLiteral("Performance (P&L)");
    case _PressSection::caixaOperacional:
        return pt ? QStringLiteral("Caixa operacional (Fluxo de Caixa)") : QStringLiteral("Operating cash (Cash Flow)");
    case _PressSection::investimento:
        return pt ? QStringLiteral("Investimento (Ativos)") : QStringLiteral("Investments (Assets)");
    case _PressSection::financiamento:
        return pt ? QStringLiteral("Financiamento") : QStringLiteral("Financing");
    case _PressSection::passivos:
        return pt ? QStringLiteral("Passivos / Dívidas") : QStringLiteral("Liabilities / Debt");
    case _PressSection::outros:
        return pt ? QStringLiteral("Outros") : QStringLiteral("Other");
    }
    return {};
}

// Kept apart from sectionLabel because these keys must not change with the language.
QString PressupostosMes::sectionKey(_PressSection section)
{
    switch (section) {
    case _PressSection::resultados:
        return QStringLiteral("resultados");
    case _PressSection::caixaOperacional:
        return QStringLiteral("caixaOperacional");
    case _PressSection::investimento:
        return QStringLiteral("investimento");
    case _PressSection::financiamento:
        return QStringLiteral("financiamento");
    case _PressSection::passivos:
        return QStringLiteral("passivos");
    case _PressSection::outros:
        return QStringLiteral("outros");
    }
    return {};
}

QString PressupostosMes::monthName(int mes, AppLang lang)
{
    static const char *const pt[] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                     "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    static const char *const en[] = {"January", "February", "March", "April", "May", "June",
                                     "July", "August", "September", "October", "November", "December"};
    // The range check has to precede the array access: 3 reads index 2, "March", while 0 or 13
    // gives an empty string.
    if (mes < 1 || mes > 12)
        return QString();
    return QString::fromUtf8(lang == AppLang::pt ? pt[mes - 1] : en[mes - 1]);
}

// Adds amounts without regard to direction: an inflow of 100 and an outflow of 40 give 140, not
// 60.
double PressupostosMes::_sum(const std::vector<PressupostoItem> &items)
{
    double total = 0;
    for (const PressupostoItem &item : items)
        total += item.valor();
    return total;
}

double PressupostosMes::_sumTipoLocal(const std::vector<PressupostoItem> &items, PressupostoTipo tipo)
{
    return _sumTipo(items, tipo);
}

std::vector<PressupostoItem> PressupostosMes::itemsOfTipo(const std::vector<PressupostoItem> &items,
                                                         PressupostoTipo tipo)
{
    std::vector<PressupostoItem> out;
    for (const PressupostoItem &item : items) {
        if (item.tipo() == tipo)
            out.push_back(item);
    }
    // Sorts the copy, so the caller's list keeps its order.
    PressupostosDocument::sortByCriadoEm(out);
    return out;
}

QString PressupostosMes::newId()
{
    // Two items made within one microsecond (or under a pinned test clock) must still differ.
    static qint64 last = 0;
    // With the clock held at 1000, three calls give "1000", "1001" and "1002". A clock that steps
    // back is covered too, since the result goes on from the last id handed out.
    qint64 micros = Timestamp::now().toMicrosSinceEpoch();
    if (micros <= last)
        micros = last + 1;
    last = micros;
    return QString::number(micros);
}

void PressupostosMes::add(std::vector<PressupostoItem> &items, const PressupostoItem &item)
{
    items.push_back(item);
    // The sort is stable, so a new item lands after those with the same creation time.
    PressupostosDocument::sortByCriadoEm(items);
}

bool PressupostosMes::replace(std::vector<PressupostoItem> &items, const PressupostoItem &item)
{
    if (PressupostosCarteiraAutoItem::isAutoItem(item))
        return false;
    // The search goes by id alone, so the new item may differ in type, amount or creation time;
    // the last is why the list is sorted again.
    auto it = std::find_if(items.begin(), items.end(), [&](const PressupostoItem &x) { return x.id() == item.id(); });
    if (it == items.end())
        return false;
    *it = item;
    PressupostosDocument::sortByCriadoEm(items);
    return true;
}

int PressupostosMes::remove(std::vector<PressupostoItem> &items, const QString &id)
{
    if (id == PressupostosCarteiraAutoItem::id())
        return 0;
    const auto before = items.size();
    // remove_if moves the kept items forward in their order and erase cuts the tail. Five items
    // with two matches leave three, and the size difference returns 2.
    items.erase(std::remove_if(items.begin(), items.end(), [&](const PressupostoItem &x) { return x.id() == id; }),
                items.end());
    return int(before - items.size());
}

std::vector<PressupostosMes::Taken> PressupostosMes::take(std::vector<PressupostoItem> &items, const QString &id)
{
    std::vector<Taken> taken;
    if (id == PressupostosCarteiraAutoItem::id())
        return taken;
    // Places are noted before anything is removed, so they refer to the full list: taking b from
    // [a, b, c] records index 1.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].id() == id)
            taken.push_back({i, items[i]});
    }
    remove(items, id);
    return taken;
}

void PressupostosMes::putBack(std::vector<PressupostoItem> &items, const std::vector<Taken> &taken)
{
    for (const Taken &t : taken) {
        const bool there = std::any_of(items.begin(), items.end(),
                                       [&](const PressupostoItem &x) { return x.id() == t.item.id(); });
        if (there)
            continue;
        // Continuing that example, b goes back into [a, c] at index 1 and gives [a, b, c]. If the
        // list has since been emptied, min(1, 0) puts it at 0 instead of past the end. The place
        // still matters after the sort, because it decides the order among equal creation times.
        items.insert(items.begin() + std::ptrdiff_t(std::min(t.index, items.size())), t.item);
    }
    // Items added meanwhile keep the list in creation order around it.
    PressupostosDocument::sortByCriadoEm(items);
}

std::vector<PressupostoItem> PressupostosMes::copySource(const std::vector<PressupostoItem> &previous)
{
    std::vector<PressupostoItem> out;
    for (const PressupostoItem &item : previous) {
        if (!PressupostosCarteiraAutoItem::isAutoItem(item))
            out.push_back(item);
    }
    return out;
}

// `source` must be a different vector from `items`: clearing would empty it, and appending while
// looping over it would invalidate the loop. copySource() returns such a separate list.
void PressupostosMes::paste(std::vector<PressupostoItem> &items, const std::vector<PressupostoItem> &source,
                            bool replaceAll)
{
    if (replaceAll)
        items.clear();
    for (const PressupostoItem &item : source) {
        // Item "1000" pasted at microsecond 2000 becomes "2000_1000", and a copy of that copy
        // grows another prefix. The new prefix keeps ids apart even when the same source is pasted
        // twice. Copies stamped with the same time stay in source order through the stable sort.
        items.emplace_back(newId() + QLatin1Char('_') + item.id(), item.tipo(), item.descricao(), item.valor(),
                           Timestamp::now());
    }
    PressupostosDocument::sortByCriadoEm(items);
}

} // namespace folvarin
