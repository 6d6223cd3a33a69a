/*
 * Works out what a company vehicle costs over its holding period after VAT, IRC and autonomous
 * taxation, for two scenarios held side by side. The calculations read a scenario record and keep
 * no result, so a figure reflects the inputs at the moment of the call. _calcular does the central
 * work, and the monthly, per-kilometre and tax-advantage figures build on it. Year counts and
 * several rates pass through small guards on reading, while the setters turn typed percentages
 * into bounded fractions. Settings common to both scenarios are written to a and b together.
 */
#include "simulators/veiculo_sim_model.h"

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

// Zero or negative years count as one, so the yearly loops run at least once.
int holdingYears(const VeiculoSimInput &s)
{
    return s.anosDetencao > 0 ? s.anosDetencao : 1;
}

int depreciationYears(const VeiculoSimInput &s)
{
    // The fallback keeps the divisor positive when the base is spread over the years.
    return s.anosAmortizacao > 0 ? s.anosAmortizacao : 4;
}

double businessUse(const VeiculoSimInput &s)
{
    return std::clamp(s.usoProfissional, 0.0, 1.0);
}

double ircRate(const VeiculoSimInput &s)
{
    return std::clamp(s.taxaIrc, 0.0, 0.6);
}

double taRate(const VeiculoSimInput &s)
{
    return std::clamp(s.taxaTa, 0.0, 1.0);
}

double devaluation(const VeiculoSimInput &s)
{
    return std::clamp(s.desvalorizacaoAno, 0.0, 0.6);
}

// Whole years typed in a field: halves away from zero, then held to the range.
int roundedYears(double typed, int lo, int hi)
{
    const double r = std::round(typed);
    // Written as a negated comparison so that NaN also yields lo. Both bounds are tested before
    // the cast, so a huge value never reaches int: with 1 to 20, 2.5 gives 3 and 500 gives 20.
    if (!(r >= lo))
        return lo;
    return r > hi ? hi : int(r);
}

// The deductible cost of holding year i, its IRC saving and its autonomous taxation: the
// depreciation counts only while the depreciation period lasts.
struct Ano {
    double irc = 0;
    double ta = 0;
};

// i counts from 1. With a four-year depreciation and six years of holding, years 5 and 6 are taxed
// on the net expenses alone. Both taxes use the business share of the same cost.
Ano yearTaxes(const VeiculoSimInput &s, const VeiculoSimResultado &r, int i)
{
    const double c = r.despesasLiquidas + (i <= depreciationYears(s) ? r.amortizacaoAnual : 0.0);
    const double usado = businessUse(s) * c;
    return {ircRate(s) * usado, usado * taRate(s)};
}

} // namespace

VeiculoSimModel::VeiculoSimModel(AppLang lang)
    : a(VeiculoSimInput::defaultA())
    , b(VeiculoSimInput::defaultB(lang))
{
}

// Replaces both records whole, so the rates, caps and year counts return to their defaults along
// with the amounts.
void VeiculoSimModel::_limparSimulador(AppLang lang)
{
    a = VeiculoSimInput::defaultA();
    b = VeiculoSimInput::defaultB(lang);
}

// A name that differs from the default in the old language counts as the user's own and is kept.
void VeiculoSimModel::renameDefaults(AppLang from, AppLang to)
{
    // Only B's default name depends on the language.
    if (b.nomeCenario == VeiculoSimInput::defaultB(from).nomeCenario)
        b.nomeCenario = VeiculoSimInput::defaultB(to).nomeCenario;
}

double VeiculoSimModel::despesas(const VeiculoSimInput &s)
{
    if (!s.usarDespesasDetalhadas)
        return s.despesasAnuais;
    return s.combustivelAno + s.segurosAno + s.manutencaoAno + s.portagensAno + s.outrosAno;
}

// The tests run from widest to narrowest: the deduction sector and two-seaters qualify at any
// price, then electric and plug-in vehicles within their cap. Passing the cap loses the whole
// deduction, not just the excess: at 23 % VAT an electric vehicle at 73800 (60000 net) qualifies
// and one at 79950 (65000 net) does not.
bool VeiculoSimModel::_ivaDedutivelCompra(const VeiculoSimInput &s)
{
    if (s.regimeIva == RegimeIvaEmpresa::setorComDeducao)
        return true;
    if (s.lugares == 2)
        return true;
    const double semIva = s.precoComIva / (1 + s.taxaIva);
    if (s.energia == TipoEnergia::eletrico)
        return semIva <= s.limiteEletrico;
    if (s.energia == TipoEnergia::hibridoPlugIn)
        return semIva <= s.limitePlugIn;
    return false;
}

double VeiculoSimModel::_percIvaDespesas(const VeiculoSimInput &s)
{
    // Zero is a real choice, meaning nothing is deductible; only a negative share follows the
    // purchase.
    if (s.ivaDedutivelDespesas >= 0)
        return std::min(s.ivaDedutivelDespesas, 1.0);
    return _ivaDedutivelCompra(s) ? 1.0 : 0.0;
}

double VeiculoSimModel::baseAmortizavel(const VeiculoSimInput &s)
{
    const double base = s.precoComIva > 0 ? s.precoComIva / (1 + s.taxaIva) : 0.0;
    double cap = s.limiteCombustao;
    if (s.energia == TipoEnergia::eletrico)
        cap = s.limiteEletrico;
    else if (s.energia == TipoEnergia::hibridoPlugIn)
        cap = s.limitePlugIn;
    // Unlike the VAT test, the cap here only trims: a 40000 net diesel still depreciates 25000.
    return std::min(base, cap);
}

// Compounds the yearly loss: 30000 at 15 % over four years leaves 30000 × 0.85^4, about 15660.
double VeiculoSimModel::_residualAuto(const VeiculoSimInput &s)
{
    if (!(s.precoComIva > 0))
        return 0;
    // The price including VAT is what the market devalues.
    return s.precoComIva * std::pow(1 - devaluation(s), holdingYears(s));
}

double VeiculoSimModel::residualUsado(const VeiculoSimInput &s)
{
    return s.usarResidualAuto ? _residualAuto(s) : s.residualManual;
}

VeiculoSimResultado VeiculoSimModel::_calcular(const VeiculoSimInput &s)
{
    VeiculoSimResultado r;
    const double p = s.precoComIva;
    const double v = s.taxaIva;
    if (p > 0) {
        r.baseCompra = p / (1 + v);
        r.ivaCompra = p - r.baseCompra;
    }
    r.ivaCompraDedutivel = _ivaDedutivelCompra(s) ? r.ivaCompra : 0.0;
    r.custoCompraLiquido = p - r.ivaCompraDedutivel;

    const double e = despesas(s);
    // The expenses already include VAT, so it is extracted by division: 1230 at 23 % holds 230.
    const double ivaDespesas = e > 0 ? e - e / (1 + v) : 0.0;
    r.ivaDespesasDedutivel = ivaDespesas * _percIvaDespesas(s);
    r.despesasLiquidas = e - r.ivaDespesasDedutivel;

    r.amortizacaoAnual = baseAmortizavel(s) / depreciationYears(s);
    // The annual figures describe a year in which depreciation still runs; the loop below handles
    // its end.
    const double c = r.despesasLiquidas + r.amortizacaoAnual;
    const double usado = businessUse(s) * c;
    r.poupancaIrc = ircRate(s) * usado;
    r.tributacaoAutonoma = usado * taRate(s);
    r.custoLiquidoAnual = c - r.poupancaIrc + r.tributacaoAutonoma;

    // The purchase enters once, through its net cost less what the vehicle is still worth; the
    // yearly part is the running cost after taxes, with the depreciation's tax effect while it lasts.
    double total = 0;
    for (int i = 1; i <= holdingYears(s); ++i) {
        const Ano y = yearTaxes(s, r, i);
        total += r.despesasLiquidas - y.irc + y.ta;
    }
    r.custoTotalHorizonte = total + r.custoCompraLiquido - residualUsado(s);
    return r;
}

double VeiculoSimModel::kmTotal(const VeiculoSimInput &s)
{
    return (s.kmAno > 0 && s.anosDetencao > 0) ? s.kmAno * s.anosDetencao : 0.0;
}

double VeiculoSimModel::custoMensalEq(const VeiculoSimInput &s)
{
    if (s.anosDetencao < 1)
        return 0;
    // Spreads the whole horizon, purchase and residual included, over the months: 32378.80 over
    // four years is about 674.56.
    return _calcular(s).custoTotalHorizonte / (s.anosDetencao * 12.0);
}

// No distance gives no value rather than zero, which would read as a free kilometre.
std::optional<double> VeiculoSimModel::custoKm(const VeiculoSimInput &s)
{
    const double km = kmTotal(s);
    if (!(km > 0))
        return std::nullopt;
    return _calcular(s).custoTotalHorizonte / km;
}

// Leaves VAT out, and turns negative when the autonomous rate exceeds the IRC rate.
double VeiculoSimModel::vantagemFiscalAno(const VeiculoSimInput &s)
{
    const VeiculoSimResultado r = _calcular(s);
    return r.poupancaIrc - r.tributacaoAutonoma;
}

double VeiculoSimModel::vantagemFiscalHorizonte(const VeiculoSimInput &s)
{
    const VeiculoSimResultado r = _calcular(s);
    const int n = holdingYears(s);
    double impostos = 0;
    for (int i = 1; i <= n; ++i) {
        const Ano y = yearTaxes(s, r, i);
        impostos += y.irc - y.ta;
    }
    // Expense VAT is recovered in each year held, purchase VAT once.
    return n * r.ivaDespesasDedutivel + r.ivaCompraDedutivel + impostos;
}

std::optional<double> VeiculoSimModel::desvalorizacaoTotalPct(const VeiculoSimInput &s)
{
    if (!(s.precoComIva > 0))
        return std::nullopt;
    // Follows the yearly devaluation even when a manual residual is in use; 15 % over four years
    // gives about 47.8.
    return std::clamp((1 - _residualAuto(s) / s.precoComIva) * 100, 0.0, 100.0);
}

double VeiculoSimModel::valorMercado(const VeiculoSimInput &s, int ano)
{
    if (!(s.precoComIva > 0))
        return 0;
    return s.precoComIva * std::pow(1 - devaluation(s), ano);
}

double VeiculoSimModel::valorContabilistico(const VeiculoSimInput &s, int ano)
{
    const double k = baseAmortizavel(s);
    const int r = depreciationYears(s);
    // Straight-line from the capped base, reaching zero at the end of the period and staying
    // there: 25000 over four years shows 6250 at year 3. The outer max absorbs rounding below
    // zero.
    return std::max(0.0, k - (k / r) * std::min(ano, r));
}

double VeiculoSimModel::ivaDedutivelDespesasPct(const VeiculoSimInput &s)
{
    if (s.ivaDedutivelDespesas >= 0)
        return s.ivaDedutivelDespesas * 100;
    return _ivaDedutivelCompra(s) ? 100.0 : 0.0;
}

const VeiculoSimInput &VeiculoSimModel::melhorCenario() const
{
    // A tie goes to a. The result refers to the model's own record, so later edits show through
    // it.
    return ra().custoTotalHorizonte > rb().custoTotalHorizonte ? b : a;
}

std::vector<VeiculoAnoValores> VeiculoSimModel::anoAno() const
{
    std::vector<VeiculoAnoValores> rows;
    // Year 0 is the purchase itself, so four years give five rows. The length comes from a alone,
    // as setAnosDetencao keeps both scenarios equal.
    for (int i = 0; i <= a.anosDetencao; ++i)
        rows.push_back(
            {i, valorMercado(a, i), valorContabilistico(a, i), valorMercado(b, i), valorContabilistico(b, i)});
    return rows;
}

// Edits a copy and leaves s untouched; the caller must store the result.
VeiculoSimInput VeiculoSimModel::withEnergia(const VeiculoSimInput &s, TipoEnergia energia)
{
    VeiculoSimInput c = s.copy();
    c.energia = energia;
    // Electric vehicles pay no autonomous taxation; other choices leave the rate as it is.
    if (energia == TipoEnergia::eletrico)
        c.taxaTa = 0;
    return c;
}

VeiculoSimInput VeiculoSimModel::withDespesasDetalhadas(const VeiculoSimInput &s, bool on)
{
    VeiculoSimInput c = s.copy();
    if (on) {
        const bool linesEmpty = c.combustivelAno == 0 && c.segurosAno == 0 && c.manutencaoAno == 0
            && c.portagensAno == 0 && c.outrosAno == 0;
        // Moves the single figure into one line so the total stays the same when the detail opens.
        // Lines already filled in are not overwritten.
        if (linesEmpty && c.despesasAnuais > 0)
            c.outrosAno = c.despesasAnuais;
        c.usarDespesasDetalhadas = true;
    } else {
        // The lines keep their amounts after being summed, ready for the detail to be turned on
        // again.
        c.despesasAnuais = c.combustivelAno + c.segurosAno + c.manutencaoAno + c.portagensAno + c.outrosAno;
        c.usarDespesasDetalhadas = false;
    }
    return c;
}

void VeiculoSimModel::setTaxaIrcPct(double typed)
{
    // Typing 21 stores 0.21, and 75 is held at 0.6, the same ceiling ircRate applies.
    a.taxaIrc = b.taxaIrc = std::clamp(typed / 100, 0.0, 0.6);
}

void VeiculoSimModel::setTaxaIvaPct(double typed)
{
    a.taxaIva = b.taxaIva = std::clamp(typed / 100, 0.0, 0.3);
}

void VeiculoSimModel::setAnosDetencao(double typed)
{
    a.anosDetencao = b.anosDetencao = roundedYears(typed, 1, 20);
}

void VeiculoSimModel::setAnosAmortizacao(double typed)
{
    a.anosAmortizacao = b.anosAmortizacao = roundedYears(typed, 1, 10);
}

void VeiculoSimModel::setLimiteCombustao(double typed)
{
    a.limiteCombustao = b.limiteCombustao = typed;
}

void VeiculoSimModel::setLimiteEletrico(double typed)
{
    a.limiteEletrico = b.limiteEletrico = typed;
}

void VeiculoSimModel::setLimitePlugIn(double typed)
{
    a.limitePlugIn = b.limitePlugIn = typed;
}

void VeiculoSimModel::setTaxaTaPct(VeiculoSimInput &s, double typed)
{
    s.taxaTa = std::clamp(typed / 100, 0.0, 1.0);
}

void VeiculoSimModel::setDesvalorizacaoPct(VeiculoSimInput &s, double typed)
{
    s.desvalorizacaoAno = std::clamp(typed / 100, 0.0, 0.6);
}

void VeiculoSimModel::setIvaDedutivelDespesasPct(VeiculoSimInput &s, double typed)
{
    // Once typed, the share is fixed: it no longer follows the purchase VAT.
    s.ivaDedutivelDespesas = std::clamp(typed / 100, 0.0, 1.0);
}

QString VeiculoSimModel::_fmtNumCsv(double value, AppLang lang, int decimals)
{
    // Negative zero equals zero, so it is replaced here and prints without a minus sign.
    QString s = QString::number(value == 0 ? 0.0 : value, 'f', decimals);
    if (lang == AppLang::pt)
        s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QStringList VeiculoSimModel::csvHeader(AppLang lang) const
{
    return {lang == AppLang::pt ? QStringLiteral("Campo") : QStringLiteral("Field"), a.nomeCenario, b.nomeCenario};
}

QList<QVariantList> VeiculoSimModel::_simRows(const VeiculoSimResultado &ra, const VeiculoSimResultado &rb,
                                              AppLang lang) const
{
    const bool pt = lang == AppLang::pt;
    struct Row {
        const char *pt;
        const char *en;
        double VeiculoSimResultado::*field;
    };
    // Each entry pairs its labels with a pointer to the result field, so one loop reads both
    // scenarios. The order here is the row order, and the columns must match csvHeader: label, a,
    // b.
    static const Row rows[] = {
        {"Base compra (sem IVA)", "Purchase base (ex VAT)", &VeiculoSimResultado::baseCompra},
        {"IVA compra", "Purchase VAT", &VeiculoSimResultado::ivaCompra},
        {"IVA compra dedutível", "Deductible purchase VAT", &VeiculoSimResultado::ivaCompraDedutivel},
        {"Custo compra líquido", "Net purchase cost", &VeiculoSimResultado::custoCompraLiquido},
        {"Despesas anuais líquidas", "Net annual expenses", &VeiculoSimResultado::despesasLiquidas},
        {"Amortização fiscal anual", "Annual fiscal depreciation", &VeiculoSimResultado::amortizacaoAnual},
        {"Poupança IRC anual", "Annual CIT saving", &VeiculoSimResultado::poupancaIrc},
        {"Tributação autónoma anual", "Annual autonomous tax", &VeiculoSimResultado::tributacaoAutonoma},
        {"Custo líquido anual (após impostos)", "Net annual cost (after taxes)",
         &VeiculoSimResultado::custoLiquidoAnual},
        {"Custo total no horizonte", "Total horizon cost", &VeiculoSimResultado::custoTotalHorizonte},
    };
    QList<QVariantList> out;
    for (const Row &row : rows) {
        out.append(QVariantList{QString::fromUtf8(pt ? row.pt : row.en), _fmtNumCsv(ra.*row.field, lang),
                                _fmtNumCsv(rb.*row.field, lang)});
    }
    return out;
}

QString VeiculoSimModel::csvBaseName(const QString &nome, int ano)
{
    return QStringLiteral("simulador_veiculos_") + nome + QLatin1Char('_') + QString::number(ano);
}

} // namespace folvarin
