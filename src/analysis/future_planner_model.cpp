/*
 * Computes a client-year's planning figures: current results, hiring cost and payback, break-even,
 * customer growth and a discounted cash flow valuation. Yearly sums over the client's budget items
 * and staff feed the ratios and the projection, while the public input fields supply the
 * assumptions. _projecaoDCF builds the yearly rows that both the valuation and the CSV export
 * read, so a change there moves both. Inputs can be assigned directly, past the percent setters,
 * so several formulas clamp them again at the point of use. Without a client the yearly sums are
 * 0.
 */
#include "analysis/future_planner_model.h"

#include "model/aggregations.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvarin {

namespace {

// Returned where a cost can never be recovered, so callers must be ready to show a value that is
// not finite.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Two decimals, the language's decimal mark, no grouping; a zero of either sign reads 0.00.
QString csvAmount(double x, AppLang lang)
{
    // Negative zero compares equal to 0, so this swaps it for plain 0.0 and no "-0.00" is printed
    // for it.
    QString s = QString::number(x == 0 ? 0.0 : x, 'f', 2);
    if (lang == AppLang::pt)
        s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

FuturePlannerModel::FuturePlannerModel(ClientePtr cliente, int ano, const std::optional<FuturePlannerPrefill> &prefill)
    : m_cliente(std::move(cliente))
    , m_ano(ano)
{
    // The inputs already hold their in-class defaults here, so a partial prefill changes only the
    // fields it carries.
    if (prefill)
        applyPrefill(*prefill);
}

void FuturePlannerModel::setTaxaIrcPercent(double entry)
{
    // 21 is stored as 0.21, and 75 is held at 0.6, the same ceiling the projection applies.
    _taxaIrc = std::clamp(entry / 100, 0.0, 0.6);
}

void FuturePlannerModel::setTaxaDescontoPercent(double entry)
{
    // The floor keeps the rate above zero: an entry of 0 is stored as 0.001, an entry of 12 as
    // 0.12.
    _taxaDesconto = std::clamp(entry / 100, 0.001, 1.0);
}

void FuturePlannerModel::setCrescimentoTerminalPercent(double entry)
{
    _crescimentoTerminal = std::clamp(entry / 100, -0.5, 0.5);
}

void FuturePlannerModel::applyPrefill(const FuturePlannerPrefill &prefill)
{
    if (prefill.receitaExtraMes)
        _receitaExtra = *prefill.receitaExtraMes;
    if (prefill.outrosCustosFixosMes)
        _outrosCustosFixos = *prefill.outrosCustosFixosMes;
    // Stored as given; _paybackMeses limits the margin to 0..1 when it uses it.
    if (prefill.margemContribuicao)
        _margemContribuicao = *prefill.margemContribuicao;
    if (prefill.arDias)
        _arDias = std::clamp(*prefill.arDias, 0, 365);
}

void FuturePlannerModel::_limparPlanner()
{
    _salarioMensal = 0;
    _subsidioRefeicao = 0;
    _outrosCustosFixos = 0;
    _receitaExtra = 0;
    _margemContribuicao = 0;
    _crescimento = 0;
    _fseVariavelPct = 0;
    _cac = 0;
    _receitaMediaCliente = 0;
    _investimentoMarketing = 0;
    // One year is the shortest horizon the projection accepts, so the field agrees with what
    // horizonte() returns.
    _horizonteAnos = 1;
    _taxaIrc = 0;
    // Stored as 0; the projection still discounts at no less than 0.1 %.
    _taxaDesconto = 0;
    _crescimentoTerminal = 0;
    _capexAnual = 0;
    _arDias = 0;
    _apDias = 0;
    _inventarioDias = 0;
}

double FuturePlannerModel::anoTipos(int ano, std::initializer_list<PressupostoTipo> tipos) const
{
    if (!m_cliente)
        return 0;
    double total = 0;
    for (int mes = 1; mes <= 12; ++mes) {
        // Months are read one by one and filtered by type, so an item entered in several months
        // adds its value once for each of them.
        for (const PressupostoItem &it : _pressupostosMes(*m_cliente, ano, mes)) {
            if (std::find(tipos.begin(), tipos.end(), it.tipo()) != tipos.end())
                total += it.valor();
        }
    }
    return total;
}

double FuturePlannerModel::_anoReceitas(int ano) const
{
    return anoTipos(ano, {PressupostoTipo::receita, PressupostoTipo::outroProveito});
}

double FuturePlannerModel::_anoCMVMC(int ano) const
{
    return anoTipos(ano, {PressupostoTipo::mercadorias});
}

double FuturePlannerModel::_anoFSE(int ano) const
{
    return anoTipos(ano, {PressupostoTipo::fse});
}

double FuturePlannerModel::_anoDep(int ano) const
{
    return anoTipos(ano, {PressupostoTipo::depreciacao});
}

double FuturePlannerModel::_anoOutrosGastos(int ano) const
{
    return anoTipos(ano, {PressupostoTipo::outroGasto});
}

double FuturePlannerModel::_anoPessoal(int ano) const
{
    return m_cliente ? _pessoalYTD(*m_cliente, ano, 12) : 0;
}

int FuturePlannerModel::_funcionariosAtivosNoAno(int ano) const
{
    if (!m_cliente)
        return 0;
    QSet<QString> ids;
    for (const auto &[year, lista] : m_cliente->pessoalPorAno()) {
        // Skips rather than stops, so the count does not depend on the order of the years. Someone
        // listed in 2022 and 2024 counts once for 2024, and someone listed only in 2022 still
        // counts.
        if (year > ano)
            continue;
        for (const FuncionarioPtr &f : lista) {
            if (f)
                ids.insert(f->id);
        }
    }
    return int(ids.size());
}

double FuturePlannerModel::custos() const
{
    const int y = m_ano;
    // Depreciation is included, so rentabilidade() is a result after depreciation.
    return _anoCMVMC(y) + _anoFSE(y) + _anoDep(y) + _anoOutrosGastos(y) + _anoPessoal(y);
}

double FuturePlannerModel::rentabilidade() const
{
    return _anoReceitas(m_ano) - custos();
}

double FuturePlannerModel::margem() const
{
    const double r = _anoReceitas(m_ano);
    // Revenue of 200000 with costs of 150000 gives 0.25.
    return r > 0 ? rentabilidade() / r : 0;
}

double FuturePlannerModel::receitaPorFuncionario() const
{
    const int n = _funcionariosAtivosNoAno(m_ano);
    return n > 0 ? _anoReceitas(m_ano) / n : 0;
}

double FuturePlannerModel::_solvabilidadeAtual() const
{
    if (!m_cliente)
        return 0;
    Cliente &c = *m_cliente;
    const std::vector<PressupostoItem> items = _pressupostosYTD(c, m_ano, 12).toVector();
    auto sum = [&items](PressupostoTipo tipo) { return _sumTipo(items, tipo); };
    using Tipo = PressupostoTipo;
    // What was invoiced less what was received, over the twelve months. The floor at 0 stops
    // receipts above the invoiced total from turning into a negative asset.
    const double receber = std::max(0.0,
                                    (sum(Tipo::receita) + sum(Tipo::outroProveito))
                                        - (sum(Tipo::recebimentoClientes) + sum(Tipo::recebimentoOutros)));
    // Debts get the same floor, so payments beyond the recorded debt do not raise the equity.
    const double fornecedores = std::max(0.0, sum(Tipo::dividaFornecedores) - sum(Tipo::pagamentoFornecedores));
    const double emprestimos = std::max(0.0, sum(Tipo::financiamentoEntrada) - sum(Tipo::financiamentoSaida));
    const double ativoFixo = sum(Tipo::ativo);
    // The wallet's item stands in every month: December alone counts it once.
    const double ativoFinanceiro = _sumTipo(_pressupostosMes(c, m_ano, 12), Tipo::ativoFinanceiro);
    const double caixa = _cashAtEnd(c, m_ano, 12);
    const double ativo = caixa + receber + ativoFixo + ativoFinanceiro;
    // Assets of 100000 against 60000 owed give 0.4. Debts above the assets make the ratio
    // negative.
    return ativo > 0 ? (ativo - (fornecedores + emprestimos)) / ativo : 0;
}

double FuturePlannerModel::custoTotalColaborador() const
{
    const double s = _salarioMensal;
    // Two twelfths of the salary, spread over each month. They join the base of both percentages
    // below; the meal allowance and other fixed costs do not. The default inputs give 1500 + 176 +
    // 0 + 250 + 415.625 + 17.5 = 2359.125.
    const double duodecimos = s / 6;
    return s + _subsidioRefeicao + _outrosCustosFixos + duodecimos + 0.2375 * (s + duodecimos)
        + 0.01 * (s + duodecimos);
}

double FuturePlannerModel::_paybackMeses() const
{
    const double m = std::clamp(_margemContribuicao, 0.0, 1.0);
    const double mensal = _receitaExtra * m;
    // One month's cost over the margin the extra revenue brings each month: by default 2359.125 /
    // (3000 * 0.35), about 2.25.
    return mensal > 0 ? custoTotalColaborador() / mensal : kInf;
}

double FuturePlannerModel::faturacaoProjetada() const
{
    return _anoReceitas(m_ano) * (1 + _crescimento);
}

double FuturePlannerModel::racioContribuicaoProjetado() const
{
    const double r1 = faturacaoProjetada();
    // Written as a negation so that NaN is caught along with zero and negative revenue.
    if (!(r1 > 0))
        return 0;
    const double g = _crescimento;
    const double v = std::clamp(_fseVariavelPct, 0.0, 1.0);
    // Revenue and variable costs grow by the same factor, which cancels out. Revenue 100000, goods
    // 30000, services 20000, 40 % of them variable, and 20 % growth give (120000 - 45600) / 120000
    // = 0.62, the same as without growth.
    const double variaveis = _anoCMVMC(m_ano) * (1 + g) + _anoFSE(m_ano) * v * (1 + g);
    return (r1 - variaveis) / r1;
}

double FuturePlannerModel::pontoEquilibrioProjetado() const
{
    const double k = racioContribuicaoProjetado();
    if (!(k > 0))
        return kInf;
    const double v = std::clamp(_fseVariavelPct, 0.0, 1.0);
    const int y = m_ano;
    // The fixed part stays at this year's level. With the 12000 of fixed services from such a year
    // plus 50000 of payroll, depreciation and other expenses, a ratio of 0.62 breaks even at 62000
    // / 0.62 = 100000.
    const double fixos = (1 - v) * _anoFSE(y) + _anoPessoal(y) + _anoDep(y) + _anoOutrosGastos(y);
    return fixos / k;
}

double FuturePlannerModel::clientesNovosNecessarios() const
{
    if (!(_receitaMediaCliente > 0))
        return 0;
    // Not rounded: 20000 of extra revenue at 1200 per customer gives about 16.67. Falling revenue
    // gives 0, not a negative count.
    return std::max(0.0, (faturacaoProjetada() - _anoReceitas(m_ano)) / _receitaMediaCliente);
}

double FuturePlannerModel::investimentoPeloCac() const
{
    return clientesNovosNecessarios() * _cac;
}

double FuturePlannerModel::diferencaInvestimento() const
{
    // Positive when the planned marketing exceeds what the acquisition cost calls for.
    return _investimentoMarketing - investimentoPeloCac();
}

std::array<FuturePlannerYoy, 6> FuturePlannerModel::yoy() const
{
    using Reader = double (FuturePlannerModel::*)(int) const;
    // The position in this list is the only thing that identifies a line, so its order must stay
    // the one the header states.
    const std::array<Reader, 6> readers
        = {&FuturePlannerModel::_anoReceitas, &FuturePlannerModel::_anoCMVMC, &FuturePlannerModel::_anoFSE,
           &FuturePlannerModel::_anoPessoal,  &FuturePlannerModel::_anoDep,   &FuturePlannerModel::_anoOutrosGastos};
    std::array<FuturePlannerYoy, 6> lines{};
    for (std::size_t i = 0; i < readers.size(); ++i) {
        FuturePlannerYoy &l = lines[i];
        l.anterior = (this->*readers[i])(m_ano - 1);
        l.atual = (this->*readers[i])(m_ano);
        // From 80 to 100 is 0.25. A previous value of 0 has no meaningful ratio and reports 0.
        l.variacao = l.anterior != 0 ? (l.atual - l.anterior) / l.anterior : 0;
    }
    return lines;
}

int FuturePlannerModel::horizonte() const
{
    return std::clamp(_horizonteAnos, 1, 3);
}

double FuturePlannerModel::taxaDescontoUsada() const
{
    return std::clamp(_taxaDesconto, 0.001, 1.0);
}

std::vector<FuturePlannerRow> FuturePlannerModel::_projecaoDCF() const
{
    const int y = m_ano;
    const double r0 = _anoReceitas(y);
    const double c0 = _anoCMVMC(y);
    const double f0 = _anoFSE(y);
    const double d0 = _anoDep(y);
    const double g0 = _anoOutrosGastos(y);
    const double p0 = _anoPessoal(y);
    const double ar = _arDias;
    const double ap = _apDias;
    const double inv = _inventarioDias;

    const int n = horizonte();
    // The lower limit keeps 1 + g2 positive, so projected revenue shrinks but never changes sign
    // through the power.
    const double g2 = std::clamp(_crescimento, -0.9, 5.0);
    const double t = std::clamp(_taxaIrc, 0.0, 0.6);
    const double r = taxaDescontoUsada();

    // Receivables plus stock less payables, each as days of a 365-day year. Revenue 365000, goods
    // 182500, 45 receivable and 30 payable days and no stock tie up 45000 - 15000 = 30000.
    auto workingCapital
        = [ar, ap, inv](double rev, double cogs) { return rev / 365 * ar + inv * (cogs / 365) - (cogs / 365) * ap; };
    // Starts from this year's level, so the first projected year bears only the change and not the
    // whole balance.
    double wPrev = workingCapital(r0, c0);
    std::vector<FuturePlannerRow> rows;
    rows.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
        const double rev = r0 * std::pow(1 + g2, i);
        // Keeps this year's share of goods in revenue. Without revenue the divisor becomes 1, and
        // rev is 0 as well, so the cost is 0.
        const double cogs = c0 * (rev / (r0 == 0 ? 1 : r0));
        // Services and other expenses follow half the growth, added linearly: at 20 %, year 3 uses
        // 1.3 while revenue uses 1.2 cubed, 1.728. Payroll and depreciation stay flat.
        const double fse = f0 * (1 + 0.5 * g2 * i);
        const double outros = g0 * (1 + 0.5 * g2 * i);
        const double ebit = rev - (fse + cogs + outros + d0 + p0);
        const double w = workingCapital(rev, cogs);
        // Depreciation lowered EBIT without using cash, so it is added back after tax. A rise in
        // working capital takes cash, a fall releases it.
        const double fcf = (1 - t) * ebit + d0 - _capexAnual - (w - wPrev);
        const double pv = fcf / std::pow(1 + r, i);
        rows.push_back({i, rev, ebit, fcf, pv});
        // Must follow the cash flow line; moved before it, the working capital change would always
        // be 0.
        wPrev = w;
    }
    return rows;
}

double FuturePlannerModel::_valorEmpresaDCF() const
{
    const std::vector<FuturePlannerRow> rows = _projecaoDCF();
    const int n = horizonte();
    const double r = taxaDescontoUsada();
    const double tg = std::clamp(_crescimentoTerminal, -0.5, 0.5);
    double somaPv = 0;
    for (const FuturePlannerRow &row : rows)
        somaPv += row.pv;
    // The last year's cash flow continues as a growing perpetuity, which needs a discount rate
    // above the growth rate; otherwise it counts as 0. 10000 at 12 % and 2 % gives 10200 / 0.10 =
    // 102000, discounted below over the horizon: about 72602 for three years.
    const double tv = (r > tg && !rows.empty()) ? rows.back().fcf * (1 + tg) / (r - tg) : 0;
    return somaPv + tv / std::pow(1 + r, n);
}

QStringList FuturePlannerModel::csvHeader(AppLang lang)
{
    const bool pt = lang == AppLang::pt;
    // Column order must match the cells built in csvRows.
    return {pt ? QStringLiteral("Ano") : QStringLiteral("Year"),
            pt ? QStringLiteral("Receita") : QStringLiteral("Revenue"), QStringLiteral("EBIT"), QStringLiteral("FCF"),
            QStringLiteral("PV")};
}

QList<QVariantList> FuturePlannerModel::csvRows(AppLang lang) const
{
    QList<QVariantList> out;
    for (const FuturePlannerRow &row : _projecaoDCF()) {
        // The year cell is the projection's position, 1 to 3, not a calendar year.
        out.append(QVariantList{row.year, csvAmount(row.rev, lang), csvAmount(row.ebit, lang), csvAmount(row.fcf, lang),
                                csvAmount(row.pv, lang)});
    }
    return out;
}

QString FuturePlannerModel::csvBaseName() const
{
    // Without a client the name part is empty and the underscores meet: projetar_futuro__2025.
    return QStringLiteral("projetar_futuro_") + (m_cliente ? m_cliente->nome() : QString()) + QLatin1Char('_')
        + QString::number(m_ano);
}

} // namespace folvarin
