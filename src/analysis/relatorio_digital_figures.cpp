/*
 * Turns a client's budget items and staff records into the figures of a monthly report, a
 * month-by-month table and written opinions. calcular works in a fixed order, from results and
 * break-even through cash, balance and headcount to the risk score, because later figures read
 * fields set earlier. _acumuladosMesAMes follows a shorter path for each month, with its own
 * averaging and warning levels. Both use the same local helpers, so a change to resultados or
 * pontoEquilibrio alters report and table alike. opinioes only reads finished fields and therefore
 * needs an object that calcular has filled.
 */
#include "analysis/relatorio_digital_figures.h"

#include "model/aggregations.h"
#include "model/cliente.h"
#include "model/timestamp.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace folvarin {

namespace {

using T = PressupostoTipo;

// Gives a share in percent: 30 of 200 is 15. A result of 0 can also mean that there was no
// revenue, so a caller that must tell the two apart has to test the revenue as well.
double porReceita(double x, double receita)
{
    // Negative revenue divides too; only zero is guarded.
    return receita != 0 ? x / receita * 100 : 0;
}

// Staff cost of one month, as the difference of two year-to-date sums.
double pessoalDoMes(const Cliente &c, int ano, int k)
{
    // For January the subtracted sum is the one for month 0; the lower bound keeps a negative
    // month from being passed.
    return _pessoalYTD(c, ano, k) - _pessoalYTD(c, ano, std::max(k - 1, 0));
}

struct Resultados {
    double receita = 0;
    double cmvmc = 0;
    double fse = 0;
    double outros = 0;
    double depreciacao = 0;
    double ebitda = 0;
    double lucro = 0;
};

// The items and the staff cost must cover the same period, because the staff cost is passed in
// separately and subtracted from the items' totals. With revenue 1000, goods 300, FSE 200, other
// costs 50, staff 250 and depreciation 40, the EBITDA is 200 and the profit 160.
Resultados resultados(const std::vector<PressupostoItem> &items, double pessoal)
{
    Resultados r;
    r.receita = _sumTipo(items, T::receita) + _sumTipo(items, T::outroProveito);
    r.cmvmc = _sumTipo(items, T::mercadorias);
    r.fse = _sumTipo(items, T::fse);
    r.outros = _sumTipo(items, T::outroGasto);
    r.depreciacao = _sumTipo(items, T::depreciacao);
    r.ebitda = r.receita - (r.cmvmc + r.fse + r.outros + pessoal);
    r.lucro = r.ebitda - r.depreciacao;
    return r;
}

// valor and cobertura stay 0 when aplicavel is false, so they mean something only together with
// that flag.
struct BreakEven {
    double razao = 0;
    bool aplicavel = false;
    double valor = 0;
    double cobertura = 0;
};

BreakEven pontoEquilibrio(const Resultados &r, double pessoal)
{
    BreakEven b;
    // The ratio is kept even when no break-even applies, since calcular also shows it as the gross
    // margin. Revenue needs its own test: at -100 with goods of 50 the ratio is -150 / -100 = 1.5,
    // positive although nothing was earned.
    b.razao = r.receita != 0 ? (r.receita - r.cmvmc) / r.receita : 0;
    b.aplicavel = b.razao > 0 && r.receita > 0;
    // With revenue 1000, goods 300 and fixed costs 540, the ratio is 0.7, the break-even about 771
    // and the coverage about 1.30. Coverage below 1 means that revenue has not reached the
    // break-even.
    if (b.aplicavel)
        b.valor = (r.outros + r.fse + pessoal + r.depreciacao) / b.razao;
    // Revenue with no fixed costs to cover is as far above the break-even as the scale reaches.
    if (b.aplicavel)
        b.cobertura = b.valor > 0 ? std::clamp(r.receita / b.valor, 0.0, 2.0) : 2.0;
    return b;
}

// The cash-flow statement's closing cash of month k (0 before January), from one walk of the year.
double caixaAte(const std::array<double, 12> &caixa, int k)
{
    // Months count from 1 and the array from 0; a month past December reads December's value.
    return k < 1 ? 0 : caixa[std::size_t(std::min(k, 12) - 1)];
}

// A month's cash flow: how far that closing cash moved in it, the staff paid included.
double cashflowDoMes(const std::array<double, 12> &caixa, int k)
{
    // The month before January reads as 0, so January's flow is its whole closing cash.
    return caixaAte(caixa, k) - caixaAte(caixa, k - 1);
}

QString num0(double x)
{
    return QString::number(x, 'f', 0);
}

} // namespace

// The reference leads either into the client's own storage or to one shared empty vector. It must
// not be held across a change to the client's items.
const std::vector<PressupostoItem> &RelatorioDigitalFigures::_pressupostosMesNoCreate(const Cliente &cliente, int ano,
                                                                                      int mes)
{
    static const std::vector<PressupostoItem> vazio;
    const PressupostosDoAno *doAno = cliente.pressupostosPorAnoMes().value(ano);
    if (!doAno)
        return vazio;
    const std::vector<PressupostoItem> *lista = doAno->value(mes);
    return lista ? *lista : vazio;
}

// The result is a copy, independent of later changes to the client; a k below 1 gives an empty
// list.
std::vector<PressupostoItem> RelatorioDigitalFigures::_pressupostosYTDNoCreate(const Cliente &cliente, int ano, int k)
{
    std::vector<PressupostoItem> out;
    for (int m = 1; m <= k; ++m) {
        const std::vector<PressupostoItem> &lista = _pressupostosMesNoCreate(cliente, ano, m);
        out.insert(out.end(), lista.begin(), lista.end());
    }
    return out;
}

// Collects ids in a set, so a person who appears in the staff lists of several years counts once.
// Lists of later years are skipped.
int RelatorioDigitalFigures::_headcountAteMes(const Cliente &cliente, int ano, int mes)
{
    QSet<QString> ids;
    for (const auto &[anoLista, lista] : cliente.pessoalPorAno()) {
        if (anoLista > ano)
            continue;
        for (const FuncionarioPtr &f : lista) {
            if (!f)
                continue;
            // The month matters only for people who entered in the same year: someone who entered
            // in November of the year before already counts in January.
            if (f->entradaAno < ano || (f->entradaAno == ano && f->entradaMes <= mes))
                ids.insert(f->id);
        }
    }
    return int(ids.size());
}

// Averages the counts of the single months, so 2, 2 and 5 people over three months give 3.
double RelatorioDigitalFigures::_headcountMedioYtd(const Cliente &cliente, int ano, int mes)
{
    if (mes < 1)
        return 0;
    double soma = 0;
    for (int k = 1; k <= mes; ++k)
        soma += _headcountAteMes(cliente, ano, k);
    return soma / mes;
}

int RelatorioDigitalFigures::_ultimoMesComDados(const Cliente &cliente, int ano)
{
    // Only the list stored under this very year counts here, whereas _headcountAteMes also looks
    // at earlier years.
    const std::vector<FuncionarioPtr> *pessoal = cliente.pessoalPorAno().value(ano);
    const bool temPessoal = pessoal && !pessoal->empty();
    for (int k = 12; k >= 1; --k) {
        // The staff test does not depend on k, so staff in the year ends the search at December on
        // the first pass.
        if (temPessoal || !_pressupostosMesNoCreate(cliente, ano, k).empty())
            return k;
    }
    return std::clamp(Timestamp::now().month(), 1, 12);
}

// Adds points for each kind of strain; the worst case in every group comes to 91. For example,
// liquidity 1.1 (15), debt to equity 2 (8), net margin 5% (6), runway of 4 months (8), 65
// receivable days (6) and a negative cash flow (4) give 47, a medium risk. Within a group only the
// first matching band counts, so the order of the tests matters.
int RelatorioDigitalFigures::_riscoScore(const RiscoEntradas &e)
{
    int s = 0;
    // No liabilities is no liquidity risk, although the ratio then reads 0.
    if (e.passivo > 0) {
        const double lc = e.liquidezCorrente;
        // Nothing to cover the liabilities with is the worst liquidity, not a better one.
        if (lc < 1.0)
            s += 25;
        else if (lc < 1.2)
            s += 15;
        else if (lc < 2.0)
            s += 5;
    }
    // Negative equity under debt reads 0 as a ratio but is the worst case.
    if (e.passivo > 0 && e.capitalProprio <= 0)
        s += 15;
    else if (e.debtEquity > 2.5)
        s += 15;
    else if (e.debtEquity > 1.5)
        s += 8;

    // The margin is in percent. It reads 0 when there is no revenue, which falls in the band below
    // 4 and adds 12.
    const double ml = e.margemLiquidaYtd;
    if (ml < 0)
        s += 20;
    else if (ml < 4)
        s += 12;
    else if (ml < 8)
        s += 6;

    // Burning with no cash left has no runway figure at all, and is the worst case.
    const double rw = e.runway;
    // This test must come before the bands, because calcular sets the runway to 0 in this case. A
    // runway of 0 without burn matches no band and adds nothing.
    if (e.burn > 0 && e.caixaYtd <= 0)
        s += 15;
    else if (rw > 0 && rw < 3)
        s += 15;
    else if (rw >= 3 && rw < 6)
        s += 8;

    if (e.arDias >= 90)
        s += 12;
    else if (e.arDias >= 60)
        s += 6;

    if (e.cashflowMes < 0)
        s += 4;
    return std::clamp(s, 0, 100);
}

// The upper limits are inclusive: 25 is still low and 50 still medium. opinioes splits at the same
// 25 and 50, so the limits need to change together.
QString RelatorioDigitalFigures::_riscoNivel(int score, AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    if (score <= 25)
        return pt ? QStringLiteral("Baixo") : QStringLiteral("Low");
    if (score <= 50)
        return pt ? QStringLiteral("Médio") : QStringLiteral("Medium");
    if (score <= 75)
        return pt ? QStringLiteral("Alto") : QStringLiteral("High");
    return pt ? QStringLiteral("Crítico") : QStringLiteral("Critical");
}

// Copies the fields as they stand, so it gives a valid basis for the score only after all ten have
// been computed.
RiscoEntradas RelatorioDigitalFigures::riscoEntradas() const
{
    RiscoEntradas e;
    e.arDias = arDias;
    e.cashflowMes = cashflowMes;
    e.debtEquity = debtEquity;
    e.liquidezCorrente = liquidezCorrente;
    e.margemLiquidaYtd = margemLiquidaYtd;
    e.runway = runway;
    e.passivo = passivo;
    e.capitalProprio = capitalProprio;
    e.caixaYtd = caixaYtd;
    e.burn = burn;
    return e;
}

double RelatorioDigitalFigures::breakEvenTexto() const
{
    // This differs from breakEven when revenue is negative: revenue -100, goods 50 and fixed costs
    // 300 give a ratio of 1.5 and 200 here, while breakEven stays 0.
    return razaoContribuicao > 0 ? custosFixosYtd / razaoContribuicao : 0;
}

RelatorioDigitalFigures RelatorioDigitalFigures::calcular(const Cliente &c, int ano, int mesPedido)
{
    RelatorioDigitalFigures f;
    const int m = std::clamp(mesPedido, 1, 12);
    f.ano = ano;
    f.mes = m;

    // M refers to the client's own list, while P is a copy of January to the selected month.
    // Figures of the month read M, accumulated ones read P.
    const std::vector<PressupostoItem> &M = _pressupostosMesNoCreate(c, ano, m);
    const std::vector<PressupostoItem> P = _pressupostosYTDNoCreate(c, ano, m);
    auto sP = [&P](T t) { return _sumTipo(P, t); };

    f.pessoalYtd = _pessoalYTD(c, ano, m);
    const Resultados ytd = resultados(P, f.pessoalYtd);
    f.receitaYtd = ytd.receita;
    f.recebimentosYtd = sP(T::recebimentoClientes) + sP(T::recebimentoOutros);
    // What was earned but not yet received counts as receivable; receipts beyond the revenue give
    // 0 rather than a negative claim.
    f.contasReceber = std::max(f.receitaYtd - f.recebimentosYtd, 0.0);
    f.taxaCobranca = f.receitaYtd != 0 ? f.recebimentosYtd / f.receitaYtd * 100 : 0;
    f.receitaMediaMensal = f.receitaYtd / m;
    // Measures the receivables in months of average revenue, at 30 days each. Revenue of 6000 by
    // June averages 1000, so 2000 outstanding makes 60 days. The average divides by all months
    // elapsed, including those without items.
    f.arDias = f.receitaMediaMensal > 0 ? f.contasReceber / f.receitaMediaMensal * 30 : 0;
    f.cmvmcYtd = ytd.cmvmc;
    f.fseYtd = ytd.fse;
    f.outrosGastosYtd = ytd.outros;
    f.depreciacaoYtd = ytd.depreciacao;
    f.ebitdaYtd = ytd.ebitda;
    f.lucroYtd = ytd.lucro;
    f.custosFixosYtd = f.fseYtd + f.outrosGastosYtd + f.pessoalYtd + f.depreciacaoYtd;

    const BreakEven be = pontoEquilibrio(ytd, f.pessoalYtd);
    f.razaoContribuicao = be.razao;
    f.breakEvenAplicavel = be.aplicavel;
    f.breakEven = be.valor;
    f.cobertura = be.cobertura;
    f.margemBrutaYtd = f.razaoContribuicao * 100;
    f.margemEbitdaYtd = porReceita(f.ebitdaYtd, f.receitaYtd);
    f.margemLiquidaYtd = porReceita(f.lucroYtd, f.receitaYtd);

    // The cash is the cash-flow statement's: receipts less payments, investment, financing and
    // the staff paid.
    const std::array<double, 12> caixa = _cashAtEndAno(c, ano);
    f.caixaYtd = caixaAte(caixa, m);
    // Debts and loans are what was taken on less what was paid back within the year so far. The
    // floor of 0 keeps an overpayment from lowering the other part of the liabilities.
    f.dividaFornecedores = std::max(sP(T::dividaFornecedores) - sP(T::pagamentoFornecedores), 0.0);
    f.emprestimos = std::max(sP(T::financiamentoEntrada) - sP(T::financiamentoSaida), 0.0);
    f.passivo = f.dividaFornecedores + f.emprestimos;
    // Receivables of 2000 and cash of 1000 against liabilities of 2500 give 1.2. Without
    // liabilities the ratio reads 0, which is why the score also receives passivo.
    f.liquidezCorrente = f.passivo > 0 ? (f.contasReceber + f.caixaYtd) / f.passivo : 0;
    f.capitalGiro = f.caixaYtd + f.contasReceber - f.passivo;
    f.arMenosAp = f.contasReceber - f.dividaFornecedores;
    // The wallet's item repeats its balance in every month: the selected month's alone counts.
    f.ativosFinanceiros = _sumTipo(M, T::ativoFinanceiro);
    f.ativoTotal = f.caixaYtd + f.contasReceber + sP(T::ativo) + f.ativosFinanceiros;
    // Equity is whatever assets remain after liabilities, so it can be negative. The debt ratio
    // then reads 0, and the score tells that case apart by capitalProprio.
    f.capitalProprio = f.ativoTotal - f.passivo;
    f.debtEquity = f.capitalProprio > 0 ? f.passivo / f.capitalProprio : 0;
    f.giroAtivo = f.ativoTotal > 0 ? f.receitaYtd / f.ativoTotal : 0;
    // roe stays without a value when equity is 0, so that an undefined return is not taken for a
    // return of 0.
    if (f.capitalProprio != 0)
        f.roe = f.lucroYtd / f.capitalProprio * 100;
    f.pesoPessoalYtd = porReceita(f.pessoalYtd, f.receitaYtd);
    f.pesoFseYtd = porReceita(f.fseYtd, f.receitaYtd);
    f.pesoCmvmcYtd = porReceita(f.cmvmcYtd, f.receitaYtd);

    f.pessoalMes = pessoalDoMes(c, ano, m);
    const Resultados mes = resultados(M, f.pessoalMes);
    f.receitaMes = mes.receita;
    f.cmvmcMes = mes.cmvmc;
    f.fseMes = mes.fse;
    f.outrosGastosMes = mes.outros;
    f.depreciacaoMes = mes.depreciacao;
    f.ebitdaMes = mes.ebitda;
    f.lucroMes = mes.lucro;
    f.cashflowMes = cashflowDoMes(caixa, m);
    f.margemBrutaMes = porReceita(f.receitaMes - f.cmvmcMes, f.receitaMes);
    f.margemEbitdaMes = porReceita(f.ebitdaMes, f.receitaMes);
    f.margemLiquidaMes = porReceita(f.lucroMes, f.receitaMes);
    f.pesoPessoalMes = porReceita(f.pessoalMes, f.receitaMes);
    f.pesoFseMes = porReceita(f.fseMes, f.receitaMes);
    f.pesoCmvmcMes = porReceita(f.cmvmcMes, f.receitaMes);

    // January has no earlier month here: the previous figures stay 0, the changes equal the
    // month's full amounts and the percentages stay without a value.
    if (m >= 2) {
        const Resultados anterior = resultados(_pressupostosMesNoCreate(c, ano, m - 1), pessoalDoMes(c, ano, m - 1));
        f.receitaAnterior = anterior.receita;
        f.ebitdaAnterior = anterior.ebitda;
    }
    f.variacaoReceita = f.receitaMes - f.receitaAnterior;
    f.variacaoEbitda = f.ebitdaMes - f.ebitdaAnterior;
    // Against the size of the month before, so a loss shrinking reads as a rise.
    if (f.receitaAnterior != 0)
        f.variacaoReceitaPct = f.variacaoReceita / std::fabs(f.receitaAnterior) * 100;
    // From -200 to -50 the change is 150, which gives +75%; dividing by the signed -200 would give
    // -75%.
    if (f.ebitdaAnterior != 0)
        f.variacaoEbitdaPct = f.variacaoEbitda / std::fabs(f.ebitdaAnterior) * 100;

    f.headcount = _headcountAteMes(c, ano, m);
    f.headcountMedioYtd = _headcountMedioYtd(c, ano, m);
    // With nobody counted, the figures per person keep their initial 0 instead of dividing by
    // zero.
    if (f.headcount > 0) {
        f.custoPorPessoaMes = f.pessoalMes / f.headcount;
        f.receitaPorPessoaMes = f.receitaMes / f.headcount;
        f.ebitdaPorPessoaMes = f.ebitdaMes / f.headcount;
        f.lucroPorPessoaMes = f.lucroMes / f.headcount;
    }
    if (f.headcountMedioYtd > 0) {
        // The divisor is person-months: 30000 paid over 6 months to an average of 5 people is 1000
        // per person and month.
        f.custoMedioPorPessoaYtd = f.pessoalYtd / (m * f.headcountMedioYtd);
        f.receitaMediaPorPessoaYtd = f.receitaYtd / (f.headcountMedioYtd * m);
    }

    // Months with neither items nor staff paid have no cash flow and stay out of the average.
    double soma = 0;
    int n = 0;
    // The window is the selected month and up to two before it, without crossing into the previous
    // year. Flows of -300 and -100 around an empty month average -200; with cash of 1000 that is a
    // burn of 200 and a runway of 5 months.
    for (int k = m; k >= std::max(m - 2, 1); --k) {
        if (_pressupostosMesNoCreate(c, ano, k).empty() && pessoalDoMes(c, ano, k) == 0)
            continue;
        soma += cashflowDoMes(caixa, k);
        ++n;
    }
    f.mediaCashflow3m = n > 0 ? soma / n : 0;
    f.burn = f.mediaCashflow3m < 0 ? -f.mediaCashflow3m : 0;
    // The runway is 0 both when nothing is burned and when no cash is left; burn and caixaYtd tell
    // the two apart.
    f.runway = f.burn > 0 && f.caixaYtd > 0 ? f.caixaYtd / f.burn : 0;

    // This comes last because the score reads fields from all the steps above.
    f.riscoScore = _riscoScore(f.riscoEntradas());
    return f;
}

std::vector<RelatorioDigitalMesRow> RelatorioDigitalFigures::_acumuladosMesAMes(const Cliente &c, int ano)
{
    const int n = _ultimoMesComDados(c, ano);
    const std::array<double, 12> caixaFim = _cashAtEndAno(c, ano);
    // Has 13 places so that the month number is the index; place 0 is unused.
    std::array<double, 13> cashflow{};
    for (int k = 1; k <= n; ++k)
        cashflow[std::size_t(k)] = cashflowDoMes(caixaFim, k);

    std::vector<RelatorioDigitalMesRow> rows;
    for (int b = 1; b <= n; ++b) {
        RelatorioDigitalMesRow row;
        row.mes = b;
        const double pessoal = _pessoalYTD(c, ano, b);
        // Each row is summed again from January, so no row depends on the one before it.
        const Resultados r = resultados(_pressupostosYTDNoCreate(c, ano, b), pessoal);
        row.receitaYtd = r.receita;
        row.ebitdaYtd = r.ebitda;
        row.lucroYtd = r.lucro;
        // The closing cash itself, so the column reads as the cash-flow statement does.
        const double caixa = caixaAte(caixaFim, b);
        row.caixaYtd = caixa;
        const BreakEven be = pontoEquilibrio(r, pessoal);
        row.breakEvenAplicavel = be.aplicavel;
        row.breakEven = be.valor;

        // Here an empty month counts as a cash flow of 0.
        double soma = 0;
        int valores = 0;
        for (int k = b; k >= std::max(b - 2, 1); --k) {
            soma += cashflow[std::size_t(k)];
            ++valores;
        }
        // The loop ran at least once, for month b itself, so the divisor is never 0. Flows of
        // -300, 0 and -100 average about -133 here, where calcular would skip an empty month and
        // get -200.
        const double media = soma / valores;
        const double burn = media < 0 ? -media : 0;
        // A burn with no cash left gives a runway of 0 or less, which falls under the 6-month
        // limit below and marks the row as risk. No burn gives no value and skips that test.
        const std::optional<double> runway = burn > 0 ? std::optional<double>(caixa / burn) : std::nullopt;

        int nivel = 0;
        // The level can only rise, so the row shows its worst finding and the order of the tests
        // does not matter.
        auto subir = [&nivel](int a) { nivel = std::max(nivel, a); };
        if (r.receita <= 0)
            subir(2);
        // These ratios are fractions, unlike the percentages in calcular. A profit of 150 on
        // revenue of 10000 is 0.015, below 0.02, and raises the level to 1.
        const double razaoLiquida = r.receita != 0 ? r.lucro / r.receita : 0;
        if (razaoLiquida < 0)
            subir(2);
        else if (razaoLiquida < 0.02)
            subir(1);
        const double razaoPessoal = r.receita != 0 ? pessoal / r.receita : 0;
        if (razaoPessoal > 0.45)
            subir(2);
        else if (razaoPessoal > 0.35)
            subir(1);
        // Revenue of 950 against a break-even of 1000 covers 0.95 and is a level 1; below 0.9 it
        // becomes a level 2.
        if (!be.aplicavel)
            subir(2);
        else if (be.cobertura < 0.9)
            subir(2);
        else if (be.cobertura < 1.0)
            subir(1);
        if (runway) {
            if (*runway < 6)
                subir(2);
            else if (*runway < 12)
                subir(1);
        }
        row.nivel = nivel;
        rows.push_back(row);
    }
    return rows;
}

// Returns copies, so the list stays valid if the client's items change while it is on display.
std::vector<PressupostoItem> RelatorioDigitalFigures::_itensDrilldown(const Cliente &cliente, int ano, int mes,
                                                                      std::optional<PressupostoTipo> filtro)
{
    std::vector<PressupostoItem> out;
    for (const PressupostoItem &it : _pressupostosMesNoCreate(cliente, ano, mes)) {
        if (!filtro || it.tipo() == *filtro)
            out.push_back(it);
    }
    return out;
}

// Each theme is judged by itself and adds its lines in a fixed order; values in the middle may add
// none.
RelatorioDigitalOpinioes RelatorioDigitalFigures::opinioes(AppLang lang) const
{
    const bool pt = lang == AppLang::pt;
    auto t = [pt](const char *p, const char *e) { return QString::fromUtf8(pt ? p : e); };
    RelatorioDigitalOpinioes o;
    const QString score = QString::number(riscoScore);

    // A score from 26 to 50 adds no line.
    if (riscoScore <= 25)
        o.positivos << t("Risco global baixo (score ", "Low overall risk (score ") + score + QStringLiteral("/100).");
    else if (riscoScore > 50)
        o.alertas << t("Risco global elevado (score ", "High overall risk (score ") + score + QStringLiteral("/100).");

    if (liquidezCorrente >= 1.2) {
        o.positivos << t("Liquidez corrente confortável (≥ 1,2).", "Comfortable current ratio (≥ 1.2).");
    } else if (liquidezCorrente > 0) {
        // Reached only by a ratio above 0, since 0 is also what the absence of liabilities reads
        // as.
        o.alertas << t("Liquidez corrente baixa (< 1,2) — risco de aperto de caixa.",
                       "Low current ratio (< 1.2) — cash pressure risk.");
        o.conselhos << t("Acelerar recebimentos, renegociar prazos e rever despesas fixas.",
                         "Accelerate collections, renegotiate payables, review fixed costs.");
    }

    // A month without revenue has a margin of 0 and gets no remark, because the last branch asks
    // for revenue above 0.
    if (margemLiquidaMes >= 8) {
        o.positivos << t("Margem líquida do mês saudável (≥ 8%).", "Healthy monthly net margin (≥ 8%).");
    } else if (margemLiquidaMes > 0) {
        o.alertas << t("Margem líquida do mês apertada.", "Tight monthly net margin.");
        o.conselhos << t("Rever preço/mix, reduzir CMVMC e controlar FSE.",
                         "Review pricing/mix, reduce COGS and control OPEX.");
    } else if (receitaMes > 0) {
        o.alertas << t("Resultado do mês negativo.", "Monthly result negative.");
    }

    // From 45 up to 60 days nothing is said, and neither is it at 0, which also results when there
    // is no revenue.
    if (arDias >= 60 && contasReceber > 0) {
        o.alertas << t("Recebimentos lentos (AR ~", "Slow collections (AR ~") + num0(arDias)
                + t(" dias).", " days).");
        o.conselhos << t("Definir rotinas de cobrança e priorizar clientes em atraso.",
                         "Set collections routines and prioritize overdue customers.");
    } else if (arDias > 0 && arDias < 45) {
        o.positivos << t("Cobrança rápida (< 45 dias).", "Fast collections (< 45 days).");
    }

    if (pesoPessoalMes > 50 && receitaMes > 0) {
        o.alertas << t("Peso de pessoal elevado no mês (> 50% da receita).",
                       "High payroll weight this month (> 50% of revenue).");
        o.conselhos << t("Otimizar equipa e garantir que a receita acompanha os custos.",
                         "Optimize team structure and ensure revenue keeps up with costs.");
    }

    // A runway of 0 is left out because it stands for having no figure, not for a short one.
    if (runway > 0 && runway < 6) {
        o.alertas << t("Runway curto (< 6 meses) se mantiver o burn atual.",
                       "Short runway (< 6 months) at current burn rate.");
        o.conselhos << t("Reduzir burn, adiar CAPEX e/ou reforçar financiamento.",
                         "Reduce burn, postpone CAPEX and/or raise financing.");
    }

    if (cashflowMes >= 0)
        o.positivos << t("Cashflow do mês positivo.", "Monthly cashflow positive.");
    else
        o.alertas << t("Cashflow do mês negativo.", "Monthly cashflow negative.");
    return o;
}

} // namespace folvarin
