/*
 * Works out the home page's figures from the clients in memory: the year to show, how many clients
 * hold data for it, staff and budget counts, and revenue, cost and result by month. compute
 * settles the year first, since the year's counts and sums depend on it, and returns everything as
 * one snapshot. The other functions give single figures by the same rules. Nothing is kept between
 * calls.
 */
#include "dashboard/home_figures.h"

#include "model/budget_year_amounts.h"

#include "dashboard/counted_staff.h"
#include "dashboard/dashboard_texts.h"
#include "planning/pressupostos_carteira_auto_item.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace folvarin {

namespace {

// Null means the client has no staff entry for the year. Callers must test for it, and for an
// empty list too where only clients with staff count.
const std::vector<FuncionarioPtr> *staffOf(const Cliente &c, int ano)
{
    return c.pessoalPorAno().value(ano);
}

// Adds up what typed reports for months 1 to 12; compute and _totalPressupostosItensAno both count
// through here, so they agree.
int budgetItems(const Cliente &c, int ano)
{
    const BudgetYearAmounts year(c, ano);
    int n = 0;
    for (int m = 1; m <= 12; ++m)
        n += year.typed(m);
    return n;
}

// The years of the client's budget in memory, whole or as their summary.
template<typename F>
void forEachBudgetYear(const Cliente &c, F &&f)
{
    for (const auto &kv : c.pressupostosPorAnoMes())
        f(kv.first);
    for (const auto &kv : c.pressupostosResumoPorAno()) {
        // A year held in both forms is visited once: whole years 2023 and 2024 with summaries for
        // 2022 and 2024 give 2023, 2024, 2022. Callers must not rely on ascending order.
        if (!c.pressupostosPorAnoMes().contains(kv.first))
            f(kv.first);
    }
}

} // namespace

// Takes the highest year found in any of the four sources, even when that year's staff list is
// empty. With data for 2022 and 2024 and a clock in 2025 the result is 2024.
int HomeFigures::_latestYearAvailable(const std::vector<ClientePtr> &clientes, int currentYear)
{
    // Stays empty until a year is seen, so currentYear is used only when no client has one.
    std::optional<int> best;
    auto see = [&best](int y) { best = best ? std::max(*best, y) : y; };
    for (const ClientePtr &c : clientes) {
        for (int y : c->anos())
            see(y);
        for (const auto &kv : c->pessoalPorAno())
            see(kv.first);
        forEachBudgetYear(*c, see);
        for (const auto &kv : c->carteiraPorAno())
            see(kv.first);
    }
    return best.value_or(currentYear);
}

int HomeFigures::_clientesComAno(const std::vector<ClientePtr> &clientes)
{
    return int(std::count_if(clientes.begin(), clientes.end(), [](const ClientePtr &c) { return !c->anos().empty(); }));
}

int HomeFigures::_clientesComPessoalAno(const std::vector<ClientePtr> &clientes, int ano)
{
    return int(std::count_if(clientes.begin(), clientes.end(), [ano](const ClientePtr &c) {
        const auto *staff = staffOf(*c, ano);
        return staff && !staff->empty();
    }));
}

int HomeFigures::_clientesComPressupostosAno(const std::vector<ClientePtr> &clientes, int ano)
{
    return int(std::count_if(clientes.begin(), clientes.end(), [ano](const ClientePtr &c) {
        return BudgetYearAmounts(*c, ano).anyTyped();
    }));
}

// Counts everyone in the year's list, whatever their start month, while the money totals take only
// counted staff who have started.
int HomeFigures::_totalFuncionariosAno(const std::vector<ClientePtr> &clientes, int ano)
{
    int n = 0;
    for (const ClientePtr &c : clientes) {
        if (const auto *staff = staffOf(*c, ano))
            n += int(staff->size());
    }
    return n;
}

int HomeFigures::_totalPressupostosItensAno(const std::vector<ClientePtr> &clientes, int ano)
{
    int n = 0;
    for (const ClientePtr &c : clientes)
        n += budgetItems(*c, ano);
    return n;
}

// Tests from the fullest stage down, over all years and not just the home year. Typed budget
// amounts alone make a client Completo, even without staff.
HomeFigures::Stage HomeFigures::stageOf(const Cliente &c)
{
    if (c.anos().empty() && c.pessoalPorAno().empty() && c.pressupostosPorAnoMes().empty()
        && c.pressupostosResumoPorAno().empty())
        return SemAno;
    bool budget = false;
    // The walk cannot stop early, but once budget is true the short circuit spares building
    // further BudgetYearAmounts.
    forEachBudgetYear(c, [&](int ano) { budget = budget || BudgetYearAmounts(c, ano).anyTyped(); });
    if (budget)
        return Completo;
    for (const auto &year : c.pessoalPorAno()) {
        if (!year.second.empty())
            return ComPessoal;
    }
    return AnoCriado;
}

// A client without a staff entry for the year adds nothing. The result is taken once from the
// finished sums: 3000 revenue and 3500 cost give -500.
HomeFigures::Totais HomeFigures::_totaisMes(const std::vector<ClientePtr> &clientes, int ano, int mes)
{
    Totais t;
    const YearMonth ym(ano, mes);
    for (const ClientePtr &c : clientes) {
        const auto *staff = staffOf(*c, ano);
        if (!staff)
            continue;
        // From the hire month on, as the statements count payroll.
        forEachCountedStaff(*staff, [&](const Funcionario &f) {
            if (!f.startedBy(ym))
                return;
            t.receita += f.faturacao(ym);
            t.custo += f.custoTotalMensal(ym);
        });
    }
    t.resultado = t.receita - t.custo;
    return t;
}

// Walks all staff once per month, where compute gets the same series from a single walk. The first
// value is January.
QList<double> HomeFigures::_serieResultadoAno(const std::vector<ClientePtr> &clientes, int ano)
{
    QList<double> out;
    for (int m = 1; m <= 12; ++m)
        out.append(_totaisMes(clientes, ano, m).resultado);
    return out;
}

HomeFigures::Snapshot HomeFigures::compute(const std::vector<ClientePtr> &clientes, int mes, int currentYear)
{
    Snapshot s;
    s.ano = _latestYearAvailable(clientes, currentYear);
    s.mes = mes;
    s.clientes = int(clientes.size());
    std::array<Totais, 12> months{};
    for (const ClientePtr &cp : clientes) {
        const Cliente &c = *cp;
        if (!c.anos().empty())
            ++s.clientesComAno;
        if (const auto *staff = staffOf(c, s.ano)) {
            if (!staff->empty())
                ++s.clientesComPessoal;
            s.funcionarios += int(staff->size());
        }
        if (BudgetYearAmounts(c, s.ano).anyTyped())
            ++s.clientesComPressupostos;
        s.pressupostosItens += budgetItems(c, s.ano);
        // The stage's number is the index, and each client adds to one slot, so the four slots sum
        // to s.clientes.
        ++s.stages[std::size_t(stageOf(c))];
    }
    // Clients in list order, employees in list order, each month its own sums: the same
    // order as one month's rule, with every employee's month evaluated once.
    for (const ClientePtr &cp : clientes) {
        const auto *staff = staffOf(*cp, s.ano);
        if (!staff)
            continue;
        forEachCountedStaff(*staff, [&](const Funcionario &f) {
            // One call yields the whole year's costs, with January at index 0, hence m - 1 below.
            const std::array<double, 12> costs = f.custosMensaisDoAno(s.ano);
            // With no assigned revenue at all, the twelve faturacao calls are skipped and 0.0 is
            // added.
            const bool billed = !f.faturacaoAtribuidaPorMes.empty();
            for (int m = 1; m <= 12; ++m) {
                const YearMonth ym(s.ano, m);
                if (!f.startedBy(ym))
                    continue;
                months[std::size_t(m - 1)].receita += billed ? f.faturacao(ym) : 0.0;
                months[std::size_t(m - 1)].custo += costs[std::size_t(m - 1)];
            }
        });
    }
    for (int m = 1; m <= 12; ++m) {
        Totais &t = months[std::size_t(m - 1)];
        t.resultado = t.receita - t.custo;
        s.serieResultado.append(t.resultado);
    }
    // A month outside 1..12 has no slot in months, so it goes through the single-month rule
    // instead of indexing out of range.
    if (mes >= 1 && mes <= 12)
        s.mesTotais = months[std::size_t(mes - 1)];
    else
        s.mesTotais = _totaisMes(clientes, s.ano, mes);
    return s;
}

// The sign comes from x before rounding and the digits from its absolute value: -0.004 gives
// "0.00", then "-0,00 €". QString::number writes a dot in any locale, so one replacement is
// enough.
QString HomeFigures::_fmtMoney(double x)
{
    const bool negative = x < 0;
    QString digits = QString::number(std::abs(x), 'f', 2);
    digits.replace(QLatin1Char('.'), QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" €");
}

// Converts to local time before splitting, so the day shown is the user's own. Month and day are
// padded, which keeps the text's width steady.
QString HomeFigures::clockDate(const Timestamp &t)
{
    const Timestamp l = t.toLocal();
    return QString::number(l.year()) + QLatin1Char('-') + DashboardTexts::twoDigits(l.month()) + QLatin1Char('-')
        + DashboardTexts::twoDigits(l.day());
}

QString HomeFigures::clockTime(const Timestamp &t)
{
    const Timestamp l = t.toLocal();
    return DashboardTexts::twoDigits(l.hour()) + QLatin1Char(':') + DashboardTexts::twoDigits(l.minute())
        + QLatin1Char(':') + DashboardTexts::twoDigits(l.second());
}

} // namespace folvarin
