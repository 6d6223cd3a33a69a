/*
 * Computes the dashboard's figures for a year and month from the client list. The single
 * operations each answer one question by walking the clients again, while compute gathers a whole
 * snapshot around one main walk. Both routes go through addAmount, fromSums, rank and alertsFrom,
 * so a rule changed there changes both. Totals cover the selected clients; the rankings, the
 * pipeline and the list of years cover all of them. Cash is taken from the cash-flow statement's
 * closing balances and not derived from the other sums.
 */
#include "dashboard/dashboard_figures.h"

#include "dashboard/counted_staff.h"
#include "dashboard/dashboard_texts.h"
#include "model/aggregations.h"
#include "model/budget_year_amounts.h"
#include "planning/pressupostos_carteira_auto_item.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace folvarin {

namespace {

using T = PressupostoTipo;

constexpr int idx(T t) { return pressupostoTipoIndex(t); }

// Null when the client has no such year or the year has no such month, so callers test the pointer
// before reading.
const std::vector<PressupostoItem> *monthList(const Cliente &c, int ano, int mes)
{
    const PressupostosDoAno *year = c.pressupostosPorAnoMes().value(ano);
    return year ? year->value(mes) : nullptr;
}

const std::vector<FuncionarioPtr> *staffList(const Cliente &c, int ano)
{
    return c.pessoalPorAno().value(ano);
}

// One month's staff cost from one client's list: a missing list costs 0, repeated ids count once,
// and employees who have not started by that month are left out.
double staffCost(const std::vector<FuncionarioPtr> *list, int ano, int mes)
{
    double total = 0;
    if (!list)
        return total;
    const YearMonth ym(ano, mes);
    forEachCountedStaff(*list, [&](const Funcionario &f) {
        if (f.startedBy(ym))
            total += f.custoTotalMensal(ym);
    });
    return total;
}

// No other year's staff list holds anyone.
bool onlyOwnStaffList(const Cliente &c, int ano)
{
    // Empty lists of other years do not count, so compute can still reuse its own month sums when
    // another year is present but holds nobody.
    for (const auto &[y, lista] : c.pessoalPorAno()) {
        if (y != ano && !lista.empty())
            return false;
    }
    return true;
}

// A client's closing cash of months mes - 1 and mes, the cash-flow statement's own figures (0
// before January; a month past December reads as December).
std::pair<double, double> cashAround(const Cliente &c, int ano, int mes)
{
    if (mes < 1)
        return {0, 0};
    // Works out all twelve months of the year even though two are used, so calling this month by
    // month repeats the whole statement.
    const std::array<double, 12> caixa = _cashAtEndAno(c, ano);
    const int last = std::min(mes, 12);
    // Month 1 gives 0 and the January closing; month 5 gives the closings of April and May, at
    // indexes 3 and 4. The 0 makes January's change equal to its closing cash.
    return {last >= 2 ? caixa[std::size_t(last - 2)] : 0.0, caixa[std::size_t(last - 1)]};
}

// A wallet entry without positions still counts when it holds a current value, even one of 0.
bool hasWallet(const Cliente &c, int ano)
{
    const CarteiraDigitalAno *w = c.carteiraPorAno().value(ano);
    return w && (!w->cripto.empty() || !w->acoes.empty() || w->valorAtualEur.has_value());
}

} // namespace

// Keeps a pointer to the caller's list, not a copy: the list must outlive this object, and later
// changes to it show up in the next call.
DashboardFigures::DashboardFigures(const std::vector<ClientePtr> &clientes, AppLang lang, QString selectedClienteId)
    : m_clientes(&clientes), m_lang(lang), m_selected(std::move(selectedClienteId))
{
}

bool DashboardFigures::isCarteiraAutoItem(const PressupostoItem &item)
{
    return PressupostosCarteiraAutoItem::isAutoItem(item);
}

void DashboardFigures::addItem(TipoSums &s, const PressupostoItem &item)
{
    // Goes through addAmount, so items and the bare amounts in compute obey the same exclusion of
    // the automatic wallet item.
    addAmount(s, item.tipo(), item.valor(), isCarteiraAutoItem(item));
}

void DashboardFigures::addAmount(TipoSums &s, PressupostoTipo tipo, double valor, bool automatic)
{
    // The automatic wallet item repeats the wallet's value in every month; it is no result figure.
    if (tipo == T::ativoFinanceiro && automatic)
        return;
    s[std::size_t(idx(tipo))] += valor;
}

AggMes DashboardFigures::fromSums(const TipoSums &s, double pessoal, double cashflow)
{
    // Looks sums up by type, which keeps the order of the array out of the assignments below.
    auto S = [&s](T t) { return s[std::size_t(idx(t))]; };
    AggMes a;
    a.receita = S(T::receita);
    a.cmvmc = S(T::mercadorias);
    a.fse = S(T::fse);
    a.depreciacao = S(T::depreciacao);
    a.outrosProveitos = S(T::outroProveito);
    a.outrosGastos = S(T::outroGasto);
    a.pessoal = pessoal;
    // The cash is the cash-flow statement's, staff and all, never a formula of its own.
    a.cashflow = cashflow;
    return a;
}

double DashboardFigures::margem(const AggMes &mes)
{
    // Revenue closer to zero than 0.0001 gives a margin of 0 instead of a division by almost
    // nothing. With revenue 1000 and EBITDA 80 the margin is 8, a percentage and not a fraction.
    return std::abs(mes.receita) >= 0.0001 ? mes.ebitda() / mes.receita * 100 : 0;
}

// ---- single operations ----

std::vector<int> DashboardFigures::_anosDisponiveis() const
{
    // The set both removes duplicates and sorts, so the years come out ascending. Years known only
    // from a staff list are included.
    std::set<int> years;
    for (const ClientePtr &c : *m_clientes) {
        years.insert(c->anos().begin(), c->anos().end());
        for (const auto &kv : c->pessoalPorAno())
            years.insert(kv.first);
    }
    return {years.begin(), years.end()};
}

// Returns copies of the items, client after client in list order; that order fixes how the
// floating-point sums add up.
std::vector<PressupostoItem> DashboardFigures::_itensMes(int ano, int mes) const
{
    std::vector<PressupostoItem> out;
    for (const ClientePtr &c : *m_clientes) {
        if (!isSelected(*c))
            continue;
        if (const auto *list = monthList(*c, ano, mes))
            out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

std::vector<FuncionarioPtr> DashboardFigures::_pessoalSelecionado(int ano) const
{
    // The lists are joined as they stand, null entries and repeated ids included; the counting
    // rule is applied later by whoever sums them.
    std::vector<FuncionarioPtr> out;
    for (const ClientePtr &c : *m_clientes) {
        if (!isSelected(*c))
            continue;
        if (const auto *list = staffList(*c, ano))
            out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

double DashboardFigures::_sumTipo(const std::vector<PressupostoItem> &items, PressupostoTipo tipo)
{
    double total = 0;
    for (const PressupostoItem &it : items) {
        // Takes every item of the type, so the automatic wallet item is counted here, unlike in
        // addItem.
        if (it.tipo() == tipo)
            total += it.valor();
    }
    return total;
}

AggMes DashboardFigures::_aggMes(int ano, int mes) const
{
    TipoSums s{};
    for (const PressupostoItem &it : _itensMes(ano, mes))
        addItem(s, it);
    double pessoal = 0;
    double cash = 0;
    for (const ClientePtr &c : *m_clientes) {
        if (!isSelected(*c))
            continue;
        // Repeats are dropped per client: an employee listed under two selected clients costs once
        // in each.
        pessoal += staffCost(staffList(*c, ano), ano, mes);
        const auto [before, after] = cashAround(*c, ano, mes);
        // The month's cash is the change in closing cash: closings of 100 and then 150 give 50.
        cash += after - before;
    }
    return fromSums(s, pessoal, cash);
}

AggMes DashboardFigures::_aggYtd(int ano, int m) const
{
    AggMes total;
    // The cash these months add up is overwritten below; the loop is needed for the other figures.
    for (int i = 1; i <= m; ++i)
        total += _aggMes(ano, i);
    // The cash to date is the statement's closing cash, not the months' changes added up.
    double cash = 0;
    for (const ClientePtr &c : *m_clientes) {
        if (isSelected(*c))
            cash += cashAround(*c, ano, m).second;
    }
    total.cashflow = cash;
    return total;
}

std::vector<PressupostoItem> DashboardFigures::_itensAteDoCliente(const Cliente &cliente, int ano, int m)
{
    std::vector<PressupostoItem> out;
    for (int i = 1; i <= m; ++i) {
        if (const auto *list = monthList(cliente, ano, i))
            out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

// The year to date of a single client, selected or not. Staff cost is added month by month because
// starting dates and monthly costs can differ within the year.
AggMes DashboardFigures::_aggYtdCliente(const Cliente &cliente, int ano, int m)
{
    TipoSums s{};
    for (const PressupostoItem &it : _itensAteDoCliente(cliente, ano, m))
        addItem(s, it);
    double pessoal = 0;
    const auto *staff = staffList(cliente, ano);
    for (int i = 1; i <= m; ++i)
        pessoal += staffCost(staff, ano, i);
    return fromSums(s, pessoal, cashAround(cliente, ano, m).second);
}

WalletAgg DashboardFigures::_walletAgg(int ano) const
{
    WalletAgg w;
    for (const ClientePtr &c : *m_clientes) {
        if (!isSelected(*c))
            continue;
        const CarteiraDigitalAno *cw = c->carteiraPorAno().value(ano);
        if (!cw)
            continue;
        // The total stays absent until some selected client has a current value, which keeps "no
        // value known" apart from a value of 0.
        if (cw->valorAtualEur)
            w.valorAtualEur = w.valorAtualEur.value_or(0) + *cw->valorAtualEur;
        for (const CryptoPosicao &p : cw->cripto) {
            ++w.countCripto;
            w.investidoCripto += p.precoCompra * p.quantidade;
            // A position without an estimated sale price still counts as invested but adds nothing
            // to the potential.
            if (p.precoVendaEstimado)
                w.potencial += p.quantidade * *p.precoVendaEstimado;
        }
        for (const AcaoPosicao &p : cw->acoes) {
            ++w.countAcoes;
            w.investidoAcoes += p.precoCompra * p.quantidade;
            if (p.precoVendaEstimado)
                w.potencial += p.quantidade * *p.precoVendaEstimado;
        }
    }
    w.investido = w.investidoCripto + w.investidoAcoes;
    return w;
}

QList<DashboardAlert> DashboardFigures::_alerts(int ano, int mes, double cashflowMes, double cashflowYtd,
                                                double margemEbitda, double pessoalMes, double receitaMes) const
{
    // Averages up to three months ending at mes, never reaching before January: month 7 uses 5 to
    // 7, month 2 uses 1 and 2.
    const int from = std::max(1, mes - 2);
    double sum = 0;
    int n = 0;
    for (int i = from; i <= mes; ++i, ++n)
        sum += _aggMes(ano, i).cashflow;
    // A negative average means cash is being spent, and alertsFrom relies on that sign.
    const double burn = n > 0 ? sum / n : 0;
    return alertsFrom(m_lang, burn, cashflowMes, cashflowYtd, margemEbitda, pessoalMes, receitaMes);
}

// Depends on its arguments alone, so _alerts and compute give the same alerts for the same
// numbers. The order of the checks is the order shown, and each pair of thresholds yields one
// alert at most.
QList<DashboardAlert> DashboardFigures::alertsFrom(AppLang lang, double burn, double cashflowMes, double cashflowYtd,
                                                   double margemEbitda, double pessoalMes, double receitaMes)
{
    auto tr = [lang](const char *pt, const char *en) {
        return DashboardTexts::t(lang, QString::fromUtf8(pt), QString::fromUtf8(en));
    };
    QList<DashboardAlert> out;
    // Without revenue the margin is just the 0 set by margem, which would raise a false low-margin
    // alert. A margin of exactly 5 falls in the warning band, and exactly 10 raises nothing.
    if (std::abs(receitaMes) > 0.0001) {
        if (margemEbitda < 5)
            out.append({tr("Margem EBITDA baixa", "Low EBITDA margin"),
                        tr("Abaixo de 5% no mês. Rever preços, CMVMC e FSE.",
                           "Below 5% this month. Review pricing, COGS and OPEX."),
                        2});
        else if (margemEbitda < 10)
            out.append({tr("Margem EBITDA a melhorar", "EBITDA margin needs improvement"),
                        tr("Entre 5% e 10%. Identificar cortes rápidos e ganhos de preço.",
                           "Between 5% and 10%. Find quick savings and price gains."),
                        1});
    }
    // Payroll of 350 on revenue of 1000 is 35, a warning. Exactly 40 is still a warning and
    // exactly 30 raises nothing; no revenue gives 0 and so no alert.
    const double share = std::abs(receitaMes) >= 0.0001 ? pessoalMes / receitaMes * 100 : 0;
    if (share > 40)
        out.append({tr("Peso do pessoal elevado", "High payroll weight"),
                    tr("Pessoal > 40% da receita. Ajustar pricing, produtividade ou estrutura.",
                       "Payroll > 40% of revenue. Improve pricing, productivity or structure."),
                    2});
    else if (share > 30)
        out.append({tr("Peso do pessoal acima do ideal", "Payroll weight above ideal"),
                    tr("Pessoal > 30% da receita. Monitorizar e otimizar.",
                       "Payroll > 30% of revenue. Monitor and optimize."),
                    1});
    if (cashflowMes < 0)
        out.append({tr("Cashflow negativo", "Negative cashflow"),
                    tr("O mês fechou com cashflow negativo. Reforçar cobranças e rever pagamentos.",
                       "Month ended with negative cashflow. Improve collections and review payments."),
                    1});
    // A runway exists only when cash is shrinking and some is left; both guards also keep the
    // division away from zero.
    if (burn < -0.0001 && cashflowYtd > 0.0001) {
        const double runway = cashflowYtd / std::abs(burn);
        // The text is rounded but the tests below are not: 2.96 reads as 3.0 and is still
        // critical. Cash of 1000 with a burn of -400 gives 2.5 months.
        const QString r = QString::number(runway, 'f', 1);
        if (runway < 3)
            out.append({tr("Runway curto", "Short runway"),
                        tr("Estimativa: ~", "Estimate: ~") + r
                            + tr(" meses. Prioridade: tesouraria.", " months. Priority: cash management."),
                        2});
        else if (runway < 6)
            out.append({tr("Runway a monitorizar", "Runway to monitor"),
                        tr("Estimativa: ~", "Estimate: ~") + r
                            + tr(" meses. Criar plano de caixa.", " months. Build a cash plan."),
                        1});
    }
    // The all-clear appears only by itself, so the list is never empty.
    if (out.isEmpty())
        out.append({tr("Sem alertas críticos", "No critical alerts"),
                    tr("Os principais sinais estão estáveis para o mês selecionado.",
                       "Key signals look stable for the selected month."),
                    0});
    return out;
}

// Sorts by magnitude, so a loss of -900 ranks above a gain of 500; the entries keep their signs.
QList<Top5Entry> DashboardFigures::rank(QList<Top5Entry> entries)
{
    // Equal magnitudes keep the list order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Top5Entry &a, const Top5Entry &b) { return std::abs(a.v) > std::abs(b.v); });
    if (entries.size() > 5)
        entries.resize(5);
    return entries;
}

QList<Top5Entry> DashboardFigures::_top5Clientes(int ano, int mes, int metric) const
{
    QList<Top5Entry> entries;
    for (const ClientePtr &c : *m_clientes) {
        const AggMes x = _aggYtdCliente(*c, ano, mes);
        // Metric 1 is EBITDA and 2 is cash; any other number falls back to revenue.
        const double v = metric == 1 ? x.ebitda() : metric == 2 ? x.cashflow : x.receita;
        entries.append({c->nome(), v});
    }
    return rank(std::move(entries));
}

// Counts clients at each stage, whatever the selection. The stages are tested separately, so a
// later count can exceed an earlier one.
QList<int> DashboardFigures::pipelineCounts(int ano) const
{
    int comAno = 0, comPessoal = 0, comPressupostos = 0, comCarteira = 0;
    for (const ClientePtr &c : *m_clientes) {
        const auto *staff = staffList(*c, ano);
        const bool pessoal = staff && !staff->empty();
        const auto &anos = c->anos();
        // Staff for the year is enough to count the client as having that year, even when its own
        // list of years lacks it.
        if (pessoal || std::find(anos.begin(), anos.end(), ano) != anos.end())
            ++comAno;
        if (pessoal)
            ++comPessoal;
        const PressupostosDoAno *year = c->pressupostosPorAnoMes().value(ano);
        const PressupostosResumo *resumo = c->pressupostosResumoPorAno().value(ano);
        // Budgets count whether they are stored as monthly items or as a yearly summary.
        if ((year && !year->empty()) || (resumo && !resumo->empty()))
            ++comPressupostos;
        if (hasWallet(*c, ano))
            ++comCarteira;
    }
    // Readers of this list depend on the order: all clients, then with the year, with staff, with
    // budgets, with a wallet.
    return {int(m_clientes->size()), comAno, comPessoal, comPressupostos, comCarteira};
}

// ---- one pass ----

DashboardSnapshot DashboardFigures::compute(int ano, int mes) const
{
    DashboardSnapshot s;
    s.ano = ano;
    s.mes = mes;
    s.anos = _anosDisponiveis();
    s.clientCount = int(m_clientes->size());

    // These arrays run from January at index 0 and cover the selected clients only; months are
    // numbered from 1 elsewhere, hence the i - 1.
    std::array<TipoSums, 12> monthSums{};
    std::array<double, 12> monthPessoal{};
    std::array<double, 12> monthCash{};
    std::array<double, 12> closingCash{};
    QList<Top5Entry> rev, ebitda, cash;
    rev.reserve(int(m_clientes->size()));
    ebitda.reserve(int(m_clientes->size()));
    cash.reserve(int(m_clientes->size()));

    for (const ClientePtr &cp : *m_clientes) {
        const Cliente &c = *cp;
        const bool sel = isSelected(c);
        // Filled for unselected clients too, because the rankings below need every client's staff
        // cost.
        std::array<double, 12> clientMonthPessoal{};
        if (const auto *staff = staffList(c, ano)) {
            // Each month of the client sums its employees in list order, as one month's rule does;
            // an employee's year is read in one go.
            const YearMonth selectedMonth(ano, mes);
            forEachCountedStaff(*staff, [&](const Funcionario &f) {
                const std::array<double, 12> costs = f.custosMensaisDoAno(ano);
                for (int i = 1; i <= 12; ++i) {
                    if (f.startedBy(YearMonth(ano, i)))
                        clientMonthPessoal[std::size_t(i - 1)] += costs[std::size_t(i - 1)];
                }
                // Employee revenue is for the chosen month alone, while the costs above cover all
                // twelve.
                if (sel && f.startedBy(selectedMonth))
                    s.employeeRevenue += f.faturacao(selectedMonth);
            });
            if (sel) {
                for (int i = 0; i < 12; ++i)
                    monthPessoal[std::size_t(i)] += clientMonthPessoal[std::size_t(i)];
                s.staffCount += int(staff->size());
            }
        }
        double clientPessoal = 0;
        // A month past December adds nothing more, and a month below 1 leaves the sum at 0.
        for (int i = 1; i <= mes && i <= 12; ++i)
            clientPessoal += clientMonthPessoal[std::size_t(i - 1)];
        // The statement's payroll: the month sums just made when the year's own list is the only
        // one (the same employees in the same order), else every year's employees.
        const std::array<double, 12> pessoalDoExtrato =
            onlyOwnStaffList(c, ano) ? clientMonthPessoal : _pessoalMensalAno(c, ano);

        TipoSums clientSums{};
        // Carries the cash from month to month, so it needs one fresh instance per client and the
        // months in ascending order.
        CashAtEndWalk walk;
        std::array<double, 12> clientCash{};
        // Clients are walked in list order and each month keeps its own sums, so every sum adds
        // its terms in the same order as the single operations; the statement's closing cash of
        // every month comes from the same walk.
        const BudgetYearAmounts year(c, ano);
        for (int i = 1; i <= 12; ++i) {
            // Each amount feeds up to three totals: the month's sum if the client is selected, the
            // client's sum up to mes for the rankings, and the cash walk for all twelve months.
            year.forEach(i, [&](T tipo, double valor, bool automatic) {
                if (sel)
                    addAmount(monthSums[std::size_t(i - 1)], tipo, valor, automatic);
                if (i <= mes)
                    addAmount(clientSums, tipo, valor, automatic);
                // The walk gets every amount, including the automatic ones that addAmount leaves
                // out of the results.
                walk.addAmount(tipo, valor);
            });
            // Payroll must go in before the balance is read, or the month's closing cash would
            // miss it.
            walk.addPessoal(pessoalDoExtrato[std::size_t(i - 1)]);
            clientCash[std::size_t(i - 1)] = walk.caixa();
        }
        if (sel) {
            for (std::size_t i = 0; i < 12; ++i) {
                // Closings of 100, 150 and 120 become changes of 100, 50 and -30; January has no
                // earlier month and keeps its full closing.
                monthCash[i] += clientCash[i] - (i > 0 ? clientCash[i - 1] : 0.0);
                closingCash[i] += clientCash[i];
            }
        }
        // Same limits as cashAround: 0 before January, and December for any later month.
        const double clientCashToDate = mes < 1 ? 0.0 : clientCash[std::size_t(std::min(mes, 12) - 1)];
        const AggMes x = fromSums(clientSums, clientPessoal, clientCashToDate);
        rev.append({c.nome(), x.receita});
        ebitda.append({c.nome(), x.ebitda()});
        cash.append({c.nome(), x.cashflow});
    }
    // Revenue, EBITDA, cash: the same positions as metrics 0, 1 and 2 of _top5Clientes.
    s.top5 = {rank(std::move(rev)), rank(std::move(ebitda)), rank(std::move(cash))};

    AggMes running;
    for (int i = 0; i < 12; ++i) {
        s.meses[std::size_t(i)] =
            fromSums(monthSums[std::size_t(i)], monthPessoal[std::size_t(i)], monthCash[std::size_t(i)]);
        running += s.meses[std::size_t(i)];
        s.ytd[std::size_t(i)] = running;
        // Replaces the summed cash in the stored copy only; running goes on adding up the other
        // figures.
        s.ytd[std::size_t(i)].cashflow = closingCash[std::size_t(i)];
        const AggMes &a = s.meses[std::size_t(i)];
        s.serieReceita.append(a.receita);
        s.serieEbitda.append(a.ebitda());
        s.serieLucro.append(a.lucro());
        s.serieCashflow.append(a.cashflow);
        s.seriePessoal.append(a.pessoal);
        s.serieCaixaAcumulada.append(s.ytd[std::size_t(i)].cashflow);
    }

    const bool inRange = mes >= 1 && mes <= 12;
    // Outside 1 to 12 the month, year-to-date and previous figures keep their initial values, and
    // no array is read out of bounds.
    if (inRange) {
        s.mesAgg = s.meses[std::size_t(mes - 1)];
        s.ytdAgg = s.ytd[std::size_t(mes - 1)];
        // January has no previous month within the year, so anterior stays as it was initialised.
        if (mes > 1)
            s.anterior = s.meses[std::size_t(mes - 2)];
    }
    s.margem = margem(s.mesAgg);
    s.payroll = s.mesAgg.pessoal;
    // The total is held at 0 when negative entries outweigh the costs.
    s.monthTotalCost = std::max(0.0, s.mesAgg.cmvmc + s.mesAgg.fse + s.mesAgg.pessoal + s.mesAgg.outrosGastos
                                         + s.mesAgg.depreciacao);
    // Each segment is a magnitude. The last joins other costs and depreciation before dropping the
    // sign, so -30 and 10 give 20.
    s.costSegments = {std::abs(s.mesAgg.cmvmc), std::abs(s.mesAgg.fse), std::abs(s.mesAgg.pessoal),
                      std::abs(s.mesAgg.outrosGastos + s.mesAgg.depreciacao)};

    s.pipeline = pipelineCounts(ano);
    s.wallet = _walletAgg(ano);

    double burnSum = 0;
    int burnN = 0;
    // The same window as in _alerts, read from the months already computed. For a month below 1
    // the loop never runs and the burn is 0.
    for (int i = std::max(1, mes - 2); i <= mes && i <= 12; ++i, ++burnN)
        burnSum += s.meses[std::size_t(i - 1)].cashflow;
    const double burn = burnN > 0 ? burnSum / burnN : 0;
    s.alerts = alertsFrom(m_lang, burn, s.mesAgg.cashflow, s.ytdAgg.cashflow, s.margem, s.mesAgg.pessoal,
                          s.mesAgg.receita);
    return s;
}

// ---- heat map and bars ----

DashboardFigures::HeatScale DashboardFigures::heatScale(const QList<double> &values)
{
    // A range of 1 is returned whenever the scale is flat, so dividing by it stays valid even for
    // a caller that ignores the flag.
    if (values.isEmpty())
        return {0, 1, true};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double range = *hi - *lo;
    // Values closer together than 0.0001 count as equal; otherwise rounding noise would be
    // stretched over the full red-to-green scale.
    if (range == 0 || std::abs(range) < 0.0001)
        return {*lo, 1, true};
    return {*lo, range, false};
}

QColor DashboardFigures::colorFor(double v, const HeatScale &scale, bool dark)
{
    // Twelve equal months have no worst or best one: they sit in the middle of the scale.
    const double t = scale.flat ? 0.5 : std::clamp((v - scale.min) / scale.range, 0.0, 1.0);
    const QColor red(0xFF, 0x52, 0x52);
    const QColor green(0x4C, 0xAF, 0x50);
    // Blends channel by channel, t = 0 being red and t = 1 green. With minimum 100 and range 200,
    // a value of 150 gives t = 0.25 and a red channel of 255 - 179 * 0.25 = 210.25.
    auto lerp = [t](int a, int b) { return a + (b - a) * t; };
    QColor c = QColor::fromRgbF(float(lerp(red.red(), green.red()) / 255.0),
                                float(lerp(red.green(), green.green()) / 255.0),
                                float(lerp(red.blue(), green.blue()) / 255.0));
    c.setAlphaF(dark ? 0.85f : 0.95f);
    return c;
}

QColor DashboardFigures::heatTextColor(const QColor &cell)
{
    // Undoes the sRGB curve so that the weighted sum is a relative luminance.
    auto lin = [](double ch) { return ch <= 0.03928 ? ch / 12.92 : std::pow((ch + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * lin(cell.redF()) + 0.7152 * lin(cell.greenF()) + 0.0722 * lin(cell.blueF());
    // Holds for a luminance above about 0.337, where black text is chosen. The cell's own
    // transparency is not taken into account.
    const bool light = (l + 0.05) * (l + 0.05) > 0.15;
    QColor c = light ? QColor(Qt::black) : QColor(Qt::white);
    c.setAlphaF(0.95f);
    return c;
}

// The bar's length relative to the largest magnitude in the list: among 200 and -50, the value -50
// gives 0.25.
double DashboardFigures::barFraction(double v, const QList<Top5Entry> &entries)
{
    double m = 0;
    for (const Top5Entry &e : entries)
        m = std::max(m, std::abs(e.v));
    // An empty list or one of near-zero values would otherwise divide by zero; with 1 the bars
    // stay practically empty.
    if (!(m > 0.0001))
        m = 1;
    return std::min(1.0, std::abs(v) / m);
}

// Zero counts as positive; the sign shows in the colour alone, because barFraction drops it.
QColor DashboardFigures::barColor(double v)
{
    return v >= 0 ? QColor(0x4C, 0xAF, 0x50) : QColor(0xFF, 0x52, 0x52);
}

} // namespace folvarin
