/*
 * Turns one client-year into a financial diagnosis: figures for a month and for the year up to it,
 * lights, a score from 0 to 100, alerts, texts and a plan of actions. numeros() is the base.
 * compute() calls it for the chosen month, derives the lights and the score from the result, then
 * goes through it again for each month from January to build the history. Texts and actions come
 * last, because they read lights and figures already stored in the result. No state is kept
 * between calls, but the client is taken as non-const, since looking up a month may add entries to
 * it.
 */
#include "analysis/diagnostico_figures.h"

#include "analysis/diagnostico_format.h"
#include "model/utf8.h"
#include "model/aggregations.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

using T = PressupostoTipo;

// One row of thresholds for a business type. The lights are tested from ok towards risk, so a has
// to stay above b, and c below d; otherwise the warn band between them disappears.
struct Limites {
    double a, b, c, d; // EBITDA margin ok / warn floors, staff weight ok / warn ceilings
};

// The same figure can get different lights by type. A margin of 8% is warn for comercio (floors 10
// and 6) but risk for servicos (floors 18 and 12); a staff weight of 40% is risk for comercio and
// ok for servicos.
Limites limites(DiagnosticoTipoNegocio tipo)
{
    switch (tipo) {
    case DiagnosticoTipoNegocio::servicos: return {18, 12, 55, 65};
    case DiagnosticoTipoNegocio::comercio: return {10, 6, 25, 35};
    case DiagnosticoTipoNegocio::industria: return {12, 8, 35, 45};
    }
    // Reached only by a value that none of the cases names, such as a stray integer cast to the
    // enum. It is then judged like servicos.
    return {18, 12, 55, 65};
}

double percentOf(double part, double receita)
{
    // A division by revenue happens whenever revenue is not 0, negative revenue included.
    return receita != 0 ? part / receita * 100 : 0;
}

// With nobody on the list there is no figure per person. Returning an absent value instead of 0
// lets the page leave the row out and keeps textos() from calling the revenue per person low.
std::optional<double> perFte(double value, int fte)
{
    if (fte < 1)
        return std::nullopt;
    return value / fte;
}

// An ok light adds nothing, so the list holds warn and risk entries only. The page's worst()
// relies on that.
void addAlert(std::vector<DiagnosticoAlerta> &out, Semaforo light, const char *riskMsg, const char *warnMsg)
{
    if (light == Semaforo::risk)
        out.push_back({u(riskMsg), Semaforo::risk});
    else if (light == Semaforo::warn)
        out.push_back({u(warnMsg), Semaforo::warn});
}

// Writes the three text lists from the lights and figures compute() has already stored. The order
// of the tests is the order in which the lines are read, and it also decides which recommendations
// the page shows first when there are no actions.
void textos(DiagnosticoResultado &r)
{
    const DiagnosticoNumeros &n = r.n;
    QStringList &sinais = r.sinais;
    QStringList &riscos = r.riscos;
    QStringList &recs = r.recomendacoes;
    // Adds a risk together with its remedy, so both lists grow in step and entry i of one answers
    // entry i of the other, as long as each text is added once.
    const auto pair = [&](const char *risco, const char *rec) {
        riscos << u(risco);
        recs << u(rec);
    };

    switch (r.semRentabilidade) {
    case Semaforo::ok: sinais << u("Rentabilidade saudável (margem EBITDA ≥ 15%)."); break;
    case Semaforo::warn:
        pair("Margem EBITDA moderada (10–15%): há espaço para melhorar custos/preço.",
             "Rever FSE e “outros gastos” (cortes de 5–10%) e/ou ajustar preços (+2–5%).");
        break;
    case Semaforo::risk:
        pair("Margem EBITDA baixa (<10%) — estrutura de custos pesada ou preços baixos.",
             "Atuar já: renegociar custos fixos, cortar desperdícios e ajustar pricing/mix.");
        break;
    }

    // The revenue test is needed because margemBruta is 0 without revenue, which would otherwise
    // read as a poor margin. Revenue of 1000 with goods of 800 gives 20 and raises the risk; from
    // 25 up to just under 35 nothing is said.
    if (n.receitaYtd > 0 && n.margemBruta < 25)
        pair("Margem bruta baixa: CMVMC está a consumir demasiada receita.",
             "Reduzir CMVMC (negociação, perdas, mix) e/ou aumentar preço. Meta: +2pp margem bruta.");
    else if (n.margemBruta >= 35)
        sinais << u("Margem bruta sólida.");

    switch (r.semLiquidez) {
    case Semaforo::ok: sinais << u("Liquidez confortável."); break;
    case Semaforo::warn:
        pair("Liquidez corrente entre 1.0 e 1.2: atenção a picos de pagamentos.",
             "Criar “mínimo de caixa” e controlar prazos de fornecedores vs cobranças.");
        break;
    case Semaforo::risk:
        pair("Liquidez corrente < 1.0: risco de aperto de tesouraria.",
             "Aumentar caixa e/ou reduzir passivo corrente: negociar prazos, reduzir stock/CMVMC, reforçar cobranças.");
        break;
    }

    if (r.semTesouraria == Semaforo::risk)
        pair("Runway < 3 meses (com base nos últimos 3 meses): risco elevado.",
             "Plano de sobrevivência: reduzir fixos já, acelerar cobranças e travar gastos não essenciais.");
    else if (r.semTesouraria == Semaforo::warn)
        pair("Runway entre 3 e 6 meses: reforçar tesouraria para ganhar folga.",
             "Definir objetivo: runway ≥ 6 meses (cortar custos + aumentar margens + cobrar mais rápido).");
    // Kept apart from the chain above: an absent runway makes the light ok, so neither branch
    // spoke. A runway of 6 months or more is ok too but gets no line, since cash is still being
    // used up.
    if (!n.runway)
        sinais << u("Sem burn relevante (cashflow operacional médio ≥ 0).");

    switch (r.semCobrancas) {
    case Semaforo::ok: sinais << u("Cobranças saudáveis (AR dias ≤ 45)."); break;
    case Semaforo::warn:
        pair("Cobranças moderadas (45–60 dias): dá para melhorar.",
             "Meta: reduzir AR dias para ≤ 45 dias nos próximos 60 dias.");
        break;
    case Semaforo::risk:
        pair("Cobranças lentas (AR dias > 60): pressão direta na caixa.",
             "Implementar rotina de cobranças: lembretes, condições de pagamento, desconto por pronto pagamento.");
        break;
    }

    switch (r.semPessoas) {
    case Semaforo::risk:
        pair("Peso do pessoal elevado (>45%): risco de margem e de caixa.",
             "Rever produtividade/capacidade e pricing. Contratações só com cenário aprovado.");
        break;
    case Semaforo::warn:
        pair("Peso do pessoal moderado (35–45%): monitorizar crescimento vs custos.",
             "Aumentar receita por funcionário (mais produtividade ou preço) para reduzir o peso.");
        break;
    case Semaforo::ok: sinais << u("Peso do pessoal controlado."); break;
    }

    // The figure is accumulated revenue over head count. 6000 by March gives 2000 for 3 people,
    // over the mark, and 1200 for 5 people, under it.
    if (n.fte >= 1 && n.receitaPorFte) {
        if (*n.receitaPorFte >= 1500)
            sinais << u("Receita por funcionário está razoável (indicador genérico).");
        else
            pair("Receita por funcionário baixa (indicador genérico): possível subutilização.",
                 "Aumentar ocupação/vendas e garantir que cada FTE “se paga”.");
    }

    sinais = DiagnosticoFigures::_uniq(sinais);
    riscos = DiagnosticoFigures::_uniq(riscos);
    recs = DiagnosticoFigures::_uniq(recs);
}

// Collects the actions whose condition holds, each with an estimated monthly effect. The list can
// come out empty; planLines() and the page then fall back on the recommendations.
std::vector<DiagnosticoAcao> acoes(const DiagnosticoResultado &r)
{
    const DiagnosticoNumeros &n = r.n;
    std::vector<DiagnosticoAcao> out;
    if (n.fseMes > 0)
        out.push_back({u("Reduzir FSE em 10% (renegociar, cortar desperdícios)."), 0.10 * n.fseMes,
                       u("EBITDA"), u("Baixa"), 14});
    if (n.cmvmcMes > 0)
        out.push_back({u("Reduzir CMVMC em 5% (negociação, perdas, mix)."), 0.05 * n.cmvmcMes, u("EBITDA"),
                       u("Média"), 30});
    if (n.receitaMes > 0)
        out.push_back({u("Ajustar preços +3% (ou melhorar mix) mantendo custos."), 0.03 * n.receitaMes,
                       u("EBITDA"), u("Média"), 30});
    // The staff cost decides whether the action appears, but its effect is taken from revenue: 5%
    // of a month's 10000 is 500.
    if (n.pessoalMes > 0 && r.semPessoas != Semaforo::ok)
        out.push_back({u("Aumentar produtividade/receita por FTE (ex.: +5%)."), 0.05 * n.receitaMes, u("EBITDA"),
                       u("Alta"), 60});
    // Collecting ten days sooner is worth ten days of average revenue: 3000 a month gives 3000 /
    // 30 * 10 = 1000. arDias exists only when that average is positive, so the amount is positive
    // as well.
    if (n.arDias && *n.arDias > 45)
        out.push_back({u("Reduzir prazo médio de recebimento em ~10 dias."), n.receitaMediaMensal / 30 * 10,
                       u("Caixa"), u("Média"), 30});
    if (n.runway && *n.runway < 6)
        out.push_back({u("Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças."),
                       0.10 * (n.fseMes + n.pessoalMes), u("EBITDA"), u("Alta"), 30});
    // Sorted by size whatever the sign. The sort is stable so that actions of equal impact keep
    // the order of the tests above, and the plan does not shuffle between redraws.
    std::stable_sort(out.begin(), out.end(), [](const DiagnosticoAcao &a, const DiagnosticoAcao &b) {
        return std::abs(a.impacto) > std::abs(b.impacto);
    });
    // All six tests above can pass; the action with the smallest impact is then dropped.
    if (out.size() > 5)
        out.resize(5);
    return out;
}

// Suggests a target ten days below the current delay, within 0 to 365. 47.5 rounds to 48 and gives
// 38; 4 gives 0, not -6; an unknown delay gives 35.
int arDiasPrefill(const std::optional<double> &arDias)
{
    if (!arDias)
        return 35;
    const double rounded = std::round(*arDias); // halves away from zero
    return int(std::clamp(rounded - 10, 0.0, 365.0));
}

} // namespace

// Other income counts as revenue here, so the margins, the average month and the staff weight are
// all measured against the sum of both.
double DiagnosticoFigures::_receitasMes(const std::vector<PressupostoItem> &items)
{
    return _sumTipo(items, T::receita) + _sumTipo(items, T::outroProveito);
}

double DiagnosticoFigures::_recebimentosMes(const std::vector<PressupostoItem> &items)
{
    return _sumTipo(items, T::recebimentoClientes) + _sumTipo(items, T::recebimentoOutros);
}

double DiagnosticoFigures::_pagamentosMes(const std::vector<PressupostoItem> &items)
{
    return _sumTipo(items, T::pagamentoFornecedores) + _sumTipo(items, T::pagamentoOutros);
}

// find() leaves the map untouched when the year is missing, and the cost is then 0. Empty pointers
// in the list are skipped.
double DiagnosticoFigures::_pessoalMesCalc(const Cliente &cliente, int ano, int mes)
{
    const auto it = cliente.pessoalPorAno().find(ano);
    if (it == cliente.pessoalPorAno().end())
        return 0;
    const YearMonth ym(ano, mes);
    double total = 0;
    for (const FuncionarioPtr &f : it->second) {
        if (!f)
            continue;
        total += f->remuneracaoBrutaMensal(ym) + f->impostosEmpresaMensal(ym) + f->seguroTrabalhoMensal(ym)
            + f->totalFixosMensais(ym);
    }
    return total;
}

// Staff cost comes from the staff list, not from the items, and is subtracted on its own: receipts
// of 5000, payments of 2000 and staff of 2500 leave 500.
double DiagnosticoFigures::_cashOpMes(Cliente &cliente, int ano, int mes)
{
    const std::vector<PressupostoItem> items = _pressupostosMes(cliente, ano, mes);
    return _recebimentosMes(items) - _pagamentosMes(items) - _pessoalMesCalc(cliente, ano, mes);
}

// The same formula as cashOpYtd in numeros(). compute() uses this one for the previous year, so
// both must change together or the growth would compare different things.
double DiagnosticoFigures::_cashflowOperacionalYTD(Cliente &cliente, int ano, int mes)
{
    const std::vector<PressupostoItem> items = _pressupostosYTD(cliente, ano, mes).toVector();
    return _recebimentosMes(items) - _pagamentosMes(items) - _pessoalYTD(cliente, ano, mes);
}

// The count is the length of the year's list and does not depend on the month, so each month of a
// year is divided by the same number.
int DiagnosticoFigures::_fteAno(const Cliente &cliente, int ano)
{
    const auto it = cliente.pessoalPorAno().find(ano);
    return it == cliente.pessoalPorAno().end() ? 0 : int(it->second.size());
}

Semaforo DiagnosticoFigures::_semMargemEbitda(double margemEbitda, DiagnosticoTipoNegocio tipo)
{
    const Limites l = limites(tipo);
    if (margemEbitda >= l.a)
        return Semaforo::ok;
    if (margemEbitda >= l.b)
        return Semaforo::warn;
    return Semaforo::risk;
}

// Lower is better and the ceilings are inclusive: for industria 35 is ok, 45 is still warn and
// 45.1 is risk.
Semaforo DiagnosticoFigures::_semPesoPessoal(double pesoPessoal, DiagnosticoTipoNegocio tipo)
{
    const Limites l = limites(tipo);
    if (pesoPessoal <= l.c)
        return Semaforo::ok;
    if (pesoPessoal <= l.d)
        return Semaforo::warn;
    return Semaforo::risk;
}

// An absent ratio means there is no current debt to cover, so it counts as ok. Otherwise 1.2 is
// ok, 1.0 is warn and 0.99 is risk.
Semaforo DiagnosticoFigures::semLiquidez(std::optional<double> liquidez)
{
    if (!liquidez || *liquidez >= 1.2)
        return Semaforo::ok;
    return *liquidez >= 1.0 ? Semaforo::warn : Semaforo::risk;
}

// Absent means that the recent months burn no cash on average. A negative runway, from a negative
// cash balance, falls through to risk.
Semaforo DiagnosticoFigures::semRunway(std::optional<double> runway)
{
    if (!runway || *runway >= 6)
        return Semaforo::ok;
    return *runway >= 3 ? Semaforo::warn : Semaforo::risk;
}

Semaforo DiagnosticoFigures::semArDias(std::optional<double> arDias)
{
    if (!arDias || *arDias <= 45)
        return Semaforo::ok;
    return *arDias <= 60 ? Semaforo::warn : Semaforo::risk;
}

// Starts from the EBITDA margin and takes points off for the other four figures; an absent figure
// costs nothing. Margin 12 starts at 90, liquidity 1.1 leaves 80, staff weight 40 leaves 70,
// runway 4 leaves 55 and 50 days to collect leave 40, which semScore() rates as risk.
int DiagnosticoFigures::_score(std::optional<double> arDias, std::optional<double> liquidez,
                               std::optional<double> runway, double margemEbitda, double pesoPessoal)
{
    int s = margemEbitda < 0 ? 60 : margemEbitda < 10 ? 80 : margemEbitda < 15 ? 90 : 100;
    if (liquidez) {
        if (*liquidez < 1.0)
            s -= 20;
        else if (*liquidez < 1.2)
            s -= 10;
    }
    if (pesoPessoal > 60)
        s -= 30;
    else if (pesoPessoal > 45)
        s -= 20;
    else if (pesoPessoal > 35)
        s -= 10;
    if (runway) {
        if (*runway < 3)
            s -= 30;
        else if (*runway < 6)
            s -= 15;
    }
    if (arDias) {
        if (*arDias > 60)
            s -= 25;
        else if (*arDias > 45)
            s -= 15;
    }
    // The deductions can exceed the start: 60 - 20 - 30 - 30 - 25 is -45, shown as 0.
    return std::clamp(s, 0, 100);
}

Semaforo DiagnosticoFigures::semScore(int score)
{
    if (score >= 75)
        return Semaforo::ok;
    return score >= 55 ? Semaforo::warn : Semaforo::risk;
}

// Keeps the first occurrence of each text in its place, so A, B, A becomes A, B. The set only
// answers what has been seen; the list carries the order.
QStringList DiagnosticoFigures::_uniq(const QStringList &texts)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &s : texts) {
        if (!seen.contains(s)) {
            seen.insert(s);
            out << s;
        }
    }
    return out;
}

// Dividing by the absolute value matters after a loss: going from -1000 to -500 gives 50, where
// dividing by -1000 itself would give -50 for an improvement.
double DiagnosticoFigures::crescimento(double atual, double anterior)
{
    if (anterior != 0)
        return (atual - anterior) / std::abs(anterior) * 100;
    return atual != 0 ? 100 : 0;
}

DiagnosticoNumeros DiagnosticoFigures::numeros(Cliente &cliente, int ano, int mes)
{
    // The clamped month is stored in the result, and callers read it from there. It also keeps the
    // divisor of the monthly average at 1 or more.
    const int m = std::clamp(mes, 1, 12);
    DiagnosticoNumeros n;
    n.mes = m;
    // Copies: looking up further months may grow the map under a reference.
    const std::vector<PressupostoItem> doMes = _pressupostosMes(cliente, ano, m);
    const std::vector<PressupostoItem> ytd = _pressupostosYTD(cliente, ano, m).toVector();

    n.receitaYtd = _receitasMes(ytd);
    n.receitaMes = _receitasMes(doMes);
    n.cmvmcYtd = _sumTipo(ytd, T::mercadorias);
    n.cmvmcMes = _sumTipo(doMes, T::mercadorias);
    n.fseYtd = _sumTipo(ytd, T::fse);
    n.fseMes = _sumTipo(doMes, T::fse);
    n.depreciacaoYtd = _sumTipo(ytd, T::depreciacao);
    n.depreciacaoMes = _sumTipo(doMes, T::depreciacao);
    n.outrosGastosYtd = _sumTipo(ytd, T::outroGasto);
    n.outrosGastosMes = _sumTipo(doMes, T::outroGasto);
    n.pessoalYtd = _pessoalYTD(cliente, ano, m);
    n.pessoalMes = _pessoalMesCalc(cliente, ano, m);
    // Depreciation stays out of EBITDA and is taken off afterwards to reach the profit; nothing
    // else is deducted. Revenue 6000, costs 4500 and depreciation 300 give an EBITDA of 1500 and a
    // profit of 1200.
    n.ebitdaYtd = n.receitaYtd - (n.fseYtd + n.cmvmcYtd + n.outrosGastosYtd + n.pessoalYtd);
    n.ebitdaMes = n.receitaMes - (n.fseMes + n.cmvmcMes + n.outrosGastosMes + n.pessoalMes);
    n.lucroYtd = n.ebitdaYtd - n.depreciacaoYtd;
    n.lucroMes = n.ebitdaMes - n.depreciacaoMes;
    n.margemBruta = percentOf(n.receitaYtd - n.cmvmcYtd, n.receitaYtd);
    n.margemEbitda = percentOf(n.ebitdaYtd, n.receitaYtd);
    n.margemLiquida = percentOf(n.lucroYtd, n.receitaYtd);
    const double recebimentosYtd = _recebimentosMes(ytd);
    n.cashOpYtd = recebimentosYtd - _pagamentosMes(ytd) - n.pessoalYtd;
    n.cashOpMes = _recebimentosMes(doMes) - _pagamentosMes(doMes) - n.pessoalMes;

    // Revenue not yet received, kept at 0 when receipts exceed revenue. With 6000 invoiced and
    // 4000 received by March, 2000 is open; the average month is 2000, so arDias is 30.
    n.contasReceber = std::max(n.receitaYtd - recebimentosYtd, 0.0);
    n.receitaMediaMensal = n.receitaYtd / m;
    if (n.receitaMediaMensal > 0)
        n.arDias = n.contasReceber / n.receitaMediaMensal * 30;
    n.passivoCorrente =
        std::max(_sumTipo(ytd, T::dividaFornecedores) - _sumTipo(ytd, T::pagamentoFornecedores), 0.0);
    n.ativosFinanceirosMes = _sumTipo(doMes, T::ativoFinanceiro);
    n.caixa = _cashAtEnd(cliente, ano, m);
    // The debt was cut off at 0 above, so here it is either 0, leaving the ratio absent, or
    // positive. Open invoices of 2000, cash of 500 and financial assets of 500 over a debt of 2500
    // give 1.2.
    if (n.passivoCorrente != 0)
        n.liquidez = (n.contasReceber + n.caixa + n.ativosFinanceirosMes) / n.passivoCorrente;

    double soma = 0;
    int meses = 0;
    // Averages the last three months up to m, but does not reach into the previous year: February
    // averages two months and January stands alone.
    for (int k = std::max(m - 2, 1); k <= m; ++k, ++meses)
        soma += _cashOpMes(cliente, ano, k);
    const double media = meses > 0 ? soma / meses : 0;
    // Only a negative average burns cash. Months of -300 and 100 average -100, so 500 in cash
    // lasts 5 months. An average of exactly 0 leaves the runway absent, which also avoids dividing
    // by 0.
    if (media < 0)
        n.runway = n.caixa / -media;

    n.fte = _fteAno(cliente, ano);
    n.receitaPorFte = perFte(n.receitaYtd, n.fte);
    n.ebitdaPorFte = perFte(n.ebitdaYtd, n.fte);
    n.lucroPorFte = perFte(n.lucroYtd, n.fte);
    n.pesoPessoal = percentOf(n.pessoalYtd, n.receitaYtd);
    return n;
}

DiagnosticoMesScore DiagnosticoFigures::_calcMesScore(Cliente &cliente, int ano, int mes)
{
    const DiagnosticoNumeros n = numeros(cliente, ano, mes);
    DiagnosticoMesScore s;
    s.mes = n.mes;
    s.score = _score(n.arDias, n.liquidez, n.runway, n.margemEbitda, n.pesoPessoal);
    s.semaforo = semScore(s.score);
    s.receitaYtd = n.receitaYtd;
    s.ebitdaYtd = n.ebitdaYtd;
    s.lucroYtd = n.lucroYtd;
    s.caixa = n.caixa;
    return s;
}

DiagnosticoResultado DiagnosticoFigures::compute(Cliente &cliente, int ano, int mes, DiagnosticoTipoNegocio tipo)
{
    DiagnosticoResultado r;
    r.ano = ano;
    r.tipo = tipo;
    r.n = numeros(cliente, ano, mes);
    const DiagnosticoNumeros &n = r.n;
    const int m = n.mes;

    const std::vector<int> &anos = cliente.anos();
    // Growth is left out altogether when the previous year is not listed. It is measured over the
    // same months, January to m, and its EBITDA uses the formula of numeros(), which must stay the
    // same on both sides.
    if (std::find(anos.begin(), anos.end(), ano - 1) != anos.end()) {
        const std::vector<PressupostoItem> prev = _pressupostosYTD(cliente, ano - 1, m).toVector();
        const double receita = _receitasMes(prev);
        const double ebitda = receita
            - (_sumTipo(prev, T::mercadorias) + _sumTipo(prev, T::fse) + _sumTipo(prev, T::outroGasto)
               + _pessoalYTD(cliente, ano - 1, m));
        const double cashOp = _cashflowOperacionalYTD(cliente, ano - 1, m);
        r.yoy = DiagnosticoCrescimento{crescimento(n.receitaYtd, receita), crescimento(n.ebitdaYtd, ebitda),
                                       crescimento(n.cashOpYtd, cashOp)};
    }

    // The business type enters only the margin and staff lights. _score() has its own fixed bands,
    // so switching the type can move those lights, and the texts and actions built on them, while
    // the score stays.
    r.semRentabilidade = _semMargemEbitda(n.margemEbitda, tipo);
    r.semLiquidez = semLiquidez(n.liquidez);
    r.semTesouraria = semRunway(n.runway);
    r.semCobrancas = semArDias(n.arDias);
    r.semPessoas = _semPesoPessoal(n.pesoPessoal, tipo);
    r.score = _score(n.arDias, n.liquidez, n.runway, n.margemEbitda, n.pesoPessoal);
    r.semGlobal = semScore(r.score);

    addAlert(r.alertas, r.semRentabilidade, "Margem EBITDA crítica: rever preços, CMVMC, FSE e pessoal.",
             "Margem EBITDA baixa: há espaço para otimizar custos/margens.");
    addAlert(r.alertas, r.semLiquidez, "Liquidez fraca: risco de incumprimento no curto prazo.",
             "Liquidez apertada: reforçar caixa e reduzir necessidades de fundo de maneio.");
    // Tests the figure itself with the limits of semRunway(), 3 and 6, so alert and light agree.
    // An absent runway raises no alert.
    if (n.runway && *n.runway < 3)
        r.alertas.push_back({u("Runway < 3 meses: urgência máxima na tesouraria."), Semaforo::risk});
    else if (n.runway && *n.runway < 6)
        r.alertas.push_back({u("Runway < 6 meses: priorizar tesouraria e margens."), Semaforo::warn});
    addAlert(r.alertas, r.semCobrancas, "Cobranças lentas (dias AR elevado): apertar recebimentos.",
             "Cobranças a melhorar: definir rotinas e prazos.");
    addAlert(r.alertas, r.semPessoas,
             "Peso do pessoal demasiado alto: aumentar produtividade/receita ou ajustar estrutura.",
             "Peso do pessoal elevado: monitorizar e agir.");

    // Entry k - 1 holds month k, which lets the page turn a clicked row into a month. Each entry
    // is worked out from scratch as if k were the chosen month, so the last one repeats the score
    // above.
    for (int k = 1; k <= m; ++k)
        r.meses.push_back(_calcMesScore(cliente, ano, k));

    // Both need the finished lights, and textos() also the figures, so they stay at the end.
    textos(r);
    r.acoes = acoes(r);
    return r;
}

// Recognises the action by words in its lower-cased title, so rewording a title in acoes() can
// change or lose its prefill. The order of the tests counts: the CMVMC title also contains "mix"
// and has to be caught before the price rule.
std::optional<FuturePlannerPrefill> DiagnosticoFigures::_prefillForAcao(const DiagnosticoAcao &acao,
                                                                      const DiagnosticoResultado &r)
{
    const QString t = acao.titulo.toLower();
    const auto has = [&t](const char *word) { return t.contains(QString::fromUtf8(word)); };
    const double impacto = std::abs(acao.impacto);
    FuturePlannerPrefill p;
    if (has("fse")) {
        // A saving is passed on as a negative extra cost: an impact of 150 becomes -150.
        p.outrosCustosFixosMes = -impacto;
    } else if (has("cmvmc")) {
        const DiagnosticoNumeros &n = r.n;
        // Contribution margin as a fraction of the month's revenue, 0.35 when there is none.
        // Revenue 1000 and goods 400 give 0.6, raised to 0.62. Without goods the 1.0 is cut to 0.9
        // and stays there after the second clamp.
        const double m = n.receitaMes > 0 ? std::clamp((n.receitaMes - n.cmvmcMes) / n.receitaMes, 0.05, 0.9) : 0.35;
        p.margemContribuicao = std::clamp(m + 0.02, 0.05, 0.9);
    } else if (has("preços") || has("precos") || has("mix")) {
        p.receitaExtraMes = impacto;
    } else if (has("recebimento") || has("recebimentos") || has("prazo médio")) {
        p.arDias = arDiasPrefill(r.n.arDias);
    } else if (has("produtividade") || has("fte")) {
        p.receitaExtraMes = impacto;
    } else if (has("tesouraria") || has("runway")) {
        p.outrosCustosFixosMes = -impacto;
        p.arDias = arDiasPrefill(r.n.arDias);
    } else {
        return std::nullopt;
    }
    return p;
}

QString DiagnosticoFigures::acaoImpactoText(const DiagnosticoAcao &acao)
{
    return acao.tipo + QStringLiteral(": ~") + DiagnosticoFormat::decimalComma(acao.impacto, 2)
        + QString::fromUtf8(" €/mês");
}

// A line reads like "Reduzir FSE em 10% (...). (Impacto ~ EBITDA: 150,00 €/mês • Baixa • 14
// dias)".
QStringList DiagnosticoFigures::planLines(const DiagnosticoResultado &r)
{
    if (r.acoes.empty())
        return r.recomendacoes;
    QStringList out;
    for (const DiagnosticoAcao &a : r.acoes) {
        out << a.titulo + QStringLiteral(" (Impacto ~ ") + a.tipo + QStringLiteral(": ")
                + DiagnosticoFormat::decimalComma(a.impacto, 2) + QString::fromUtf8(" €/mês • ") + a.dificuldade
                + QString::fromUtf8(" • ") + QString::number(a.prazo) + QStringLiteral(" dias)");
    }
    return out;
}

} // namespace folvarin
