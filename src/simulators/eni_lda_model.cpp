/*
 * Holds the figures of the eni and lda comparison as text, one string per field, and turns them
 * into numbers when they are needed. A single table gives each field its kind, document key and
 * starting text, and loading and saving both walk it. setText() stores a text, announces it and,
 * for the kinds that matter, has the six derived fields worked out again; those return through
 * setText() as formatted text. The projection and growth lines are not stored but computed at each
 * call.
 */
#include "simulators/eni_lda_model.h"

#include "model/formats.h"
#include "model/json_text.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace folvarin {

namespace {

using Kind = EniLdaModel::Kind;

// strtod in the C locale whatever the process locale: Qt sets LC_NUMERIC from the environment.
double readCNumber(const QByteArray &ascii)
{
    // Made once and kept for the life of the process. Under a locale with a decimal comma, plain
    // strtod would stop at the point and read 23.75 as 23.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    return strtod_l(ascii.constData(), &end, cLocale);
}

QString fixedTwo(double v)
{
    // QString::number rounds the exact binary value half up, so 0.125 gives 0.13.
    const QString digits = QString::number(std::fabs(v), 'f', 2);
    // The sign is added afterwards, so a negative rounds like its positive twin: -0.125 gives
    // -0.13.
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

double roundHalfAway(double v) { return std::round(v); }

} // namespace

// Derived fields start empty because the constructor works them out once the other texts are in.
const std::array<EniLdaModel::FieldInfo, EniLdaModel::kFieldCount> &EniLdaModel::fields()
{
    static const std::array<FieldInfo, kFieldCount> all = {{
        {_faturacao, "faturacao_anual", Kind::PlainInput, "400000"},
        {_salarios14, "salarios_14m", Kind::PlainInput, "98000"},
        {_ssEmpresa, "ss_empresa", Kind::Derived, ""},
        {_renda, "renda", Kind::PlainInput, "24000"},
        {_outros, "outros", Kind::PlainInput, "24000"},
        {_needMensal, "need_mensal", Kind::PlainInput, "2500"},
        {_eniIrs, "eni_irs", Kind::Derived, ""},
        {_eniSs, "eni_ss", Kind::Derived, ""},
        {_ldaCustoGerente, "lda_custo_gerente", Kind::Derived, ""},
        {_ldaIrc, "lda_irc", Kind::Derived, ""},
        {_ldaIrsPessoal, "lda_irs_pessoal", Kind::Derived, ""},
        {_crescimento1, "crescimento_1_pct", Kind::Growth, "20"},
        {_crescimento2, "crescimento_2_pct", Kind::Growth, "40"},
        {_custosCrescimentoPct, "custos_crescimento_pct", Kind::Growth, "0"},
        {_taxaSsEmpresaPct, "taxa_ss_empresa_pct", Kind::Rate, "23,75"},
        {_taxaEniIrsPct, "taxa_eni_irs_pct", Kind::Rate, "27,5"},
        {_eniSsMensal, "eni_ss_mensal", Kind::Assumption, "400"},
        {_ldaGerenteFactor, "lda_gerente_factor", Kind::Assumption, "1,79"},
        {_taxaIrcPct, "taxa_irc_pct", Kind::Rate, "21"},
        {_taxaIrsPessoalPct, "taxa_irs_pessoal_pct", Kind::Rate, "8,33"},
    }};
    return all;
}

// Growth fields are left out because no derived field reads them; growthLines() takes them
// directly. Derived fields are left out so that storing a result does not start another round.
bool EniLdaModel::recalculates(Field f)
{
    const Kind k = info(f).kind;
    return k == Kind::PlainInput || k == Kind::Rate || k == Kind::Assumption;
}

EniLdaModel::EniLdaModel(QObject *parent)
    : QObject(parent)
{
    for (const FieldInfo &fi : fields())
        m_texts[size_t(fi.field)] = QString::fromUtf8(fi.startText);
    _recalcDerived();
}

// An unchanged text returns before the signal, which stops a view and the model from echoing each
// other. For an input, the signal goes out before the derived fields are updated; they announce
// their own changes afterwards.
void EniLdaModel::setText(Field f, const QString &text)
{
    QString &current = m_texts[size_t(f)];
    if (current == text)
        return;
    current = text;
    Q_EMIT fieldChanged(f);
    if (recalculates(f))
        _recalcDerived();
}

// Accepts both decimal signs. With a comma and a point together, the points are thousands marks:
// 1.234,56 gives 1234.56. A point alone is the decimal sign, so 1.234 stays 1.234. Empty or
// unreadable text gives 0.
double EniLdaModel::_parseNum(const QString &input)
{
    QString t = input.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return 0;
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.')))
        t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));

    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    static const QRegularExpression special(QStringLiteral("^([+-]?)(NaN|Infinity)$"));
    if (number.match(t).hasMatch())
        return readCNumber(t.toLatin1());
    const QRegularExpressionMatch m = special.match(t);
    if (m.hasMatch()) {
        if (m.captured(2) == QLatin1String("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        return m.captured(1) == QLatin1String("-") ? -inf : inf;
    }
    return 0;
}

// Returns a fraction: 23,75 gives 0.2375. Zero, negative and unreadable texts all take the
// default, while NaN passes through.
double EniLdaModel::_pctOrDefault(Field f, double defaultPct) const
{
    const double v = _parseNum(f);
    if (v > 0 || std::isnan(v))
        return v / 100;
    return defaultPct / 100;
}

// Unlike the percentages, a typed 0 is kept here; only a blank field takes the default, and
// unreadable text gives 0.
double EniLdaModel::_numOrDefault(Field f, double defaultValue) const
{
    const double v = _parseNum(f);
    if (v != 0 || std::isnan(v))
        return v;
    return text(f).trimmed().isEmpty() ? defaultValue : 0;
}

// Whole values lose their decimals and others get two, with a point that _parseNum() reads back:
// 23275 stays 23275 and 37175.254 becomes 37175.25. Testing r against 0 also keeps a negative zero
// from showing as -0.
QString EniLdaModel::_fmtNum(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double r = roundHalfAway(value);
    if (std::fabs(value - r) < 1e-9)
        return r == 0 ? QStringLiteral("0") : QString::number(r, 'f', 0);
    return fixedTwo(value);
}

// Listeners are still told, since setText() emits when the text differs. It is the recalculation
// that does not happen, because these fields are of the derived kind.
void EniLdaModel::_setNoNotify(Field f, double value)
{
    setText(f, _fmtNum(value));
}

void EniLdaModel::_recalcDerived()
{
    // A listener may set an input while the results are being stored; the nested call returns here
    // instead of recursing.
    if (_recalculating)
        return;
    _recalculating = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{_recalculating};

    const double F = _parseNum(_faturacao);
    const double S = _parseNum(_salarios14);
    const double R = _parseNum(_renda);
    const double O = _parseNum(_outros);
    const double N = _parseNum(_needMensal);
    const double rSS = _pctOrDefault(_taxaSsEmpresaPct, kTaxaSsEmpresaPadrao);
    const double rIRS = _pctOrDefault(_taxaEniIrsPct, kTaxaEniIrsPadrao);
    const double ssMes = _numOrDefault(_eniSsMensal, kEniSsMensalPadrao);
    const double k = _numOrDefault(_ldaGerenteFactor, kLdaGerenteFactorPadrao);
    const double rIRC = _pctOrDefault(_taxaIrcPct, kTaxaIrcPadrao);
    const double rIRSp = _pctOrDefault(_taxaIrsPessoalPct, kTaxaIrsPessoalPadrao);

    // With the starting texts: 400000 - 98000 - 23275 - 24000 - 24000 = 230725. A base of zero or
    // less is not taxed.
    const double base = F - S - rSS * S - R - O;
    const double ssEmpresa = rSS * S;
    const double eniIrs = base > 0 ? rIRS * base : 0;
    const double eniSs = 12 * ssMes;
    // The start gives 1.79 * 30000 = 53700, leaving a profit of 177025 and, at 21 %, an irc of
    // 37175.25.
    const double custoGerente = k * (12 * N);
    const double lucroLda = base - custoGerente;
    const double irc = lucroLda > 0 ? rIRC * lucroLda : 0;
    const double irsPessoal = rIRSp * (12 * N);

    // Stored only after all six are computed, so a listener's change cannot mix into this round's
    // figures.
    _setNoNotify(_ssEmpresa, ssEmpresa);
    _setNoNotify(_eniIrs, eniIrs);
    _setNoNotify(_eniSs, eniSs);
    _setNoNotify(_ldaCustoGerente, custoGerente);
    _setNoNotify(_ldaIrc, irc);
    _setNoNotify(_ldaIrsPessoal, irsPessoal);
}

QString EniLdaModel::_eur(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf8("—");
    return fmtEur(value);
}

double EniLdaModel::_totalGastosOperacionais() const
{
    return _salariosAnuais() + _ssEmp() + _rendaAnual() + _outrosAnual();
}

double EniLdaModel::_lucroOperacional() const { return _faturacaoAnual() - _totalGastosOperacionais(); }

double EniLdaModel::_needAnual() const { return 12 * _needMensalVal(); }

double EniLdaModel::_eniEncargos() const { return _eniIrsVal() + _eniSsVal(); }

double EniLdaModel::_ldaImpostosTotais() const { return _ldaIrcVal() + _ldaIrsPessoalVal(); }

// Positive when the two lda taxes come to less than the eni charges. The manager's cost is not
// counted here.
double EniLdaModel::_poupanca() const { return _eniEncargos() - _ldaImpostosTotais(); }

double EniLdaModel::_eniResultadoLiquido() const
{
    return _faturacaoAnual() - _totalGastosOperacionais() - _eniEncargos();
}

double EniLdaModel::_eniCapitalAcum() const { return _eniResultadoLiquido() - 12 * _needMensalVal(); }

// The monthly need is not subtracted as on the eni side: the manager's cost, itself worked out
// from twelve times that need, takes its place.
double EniLdaModel::_ldaLucroTributavel() const
{
    return _faturacaoAnual() - _totalGastosOperacionais() - _ldaCustoGerenteVal();
}

double EniLdaModel::_ldaLucroRetido() const { return _ldaLucroTributavel() - _ldaIrcVal(); }

// Straight multiples of one year's result, without interest or growth: 10000 a year gives 30000 in
// year 3.
std::array<EniLdaModel::ProjectionLine, 5> EniLdaModel::projection() const
{
    const double eni = _eniCapitalAcum();
    const double lda = _ldaLucroRetido();
    std::array<ProjectionLine, 5> lines{};
    for (int i = 1; i <= 5; ++i)
        lines[size_t(i - 1)] = {i, i * eni, i * lda};
    return lines;
}

double EniLdaModel::diferencaCincoAnos() const { return (_ldaLucroRetido() - _eniCapitalAcum()) * 5; }

// Revenue grows by each line's own percentage, costs by one shared percentage. Revenue 100 and
// costs 60, with growth 20 and cost growth 10, give 120 and 120 - 66 = 54.
std::array<EniLdaModel::GrowthLine, 2> EniLdaModel::growthLines() const
{
    const double F = _faturacaoAnual();
    const double c = _parseNum(_custosCrescimentoPct);
    const double custos = _totalGastosOperacionais();
    std::array<GrowthLine, 2> out{};
    const Field growth[2] = {_crescimento1, _crescimento2};
    for (size_t i = 0; i < 2; ++i) {
        const double g = _parseNum(growth[i]);
        const double faturacao = F * (g / 100 + 1);
        const double rounded = roundHalfAway(g);
        // A growth too large for an int is shown clamped; the amounts keep the value as read.
        int shown = 0;
        // The clamp comes before the cast because converting a double outside the int range is
        // undefined. NaN or infinity leaves 0.
        if (std::isfinite(rounded))
            shown = int(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                                   double(std::numeric_limits<int>::max())));
        out[i] = {shown, faturacao, faturacao - custos * (c / 100 + 1)};
    }
    return out;
}

Json EniLdaModel::_toJson() const
{
    Json doc = Json::object();
    for (const FieldInfo &fi : fields()) {
        double v = _parseNum(fi.field);
        // A blank here is saved as its default, because a 0 read back would count as a typed 0. A
        // blank rate can be saved as 0, since _pctOrDefault() turns that into the default again.
        if (fi.field == _eniSsMensal)
            v = _numOrDefault(fi.field, kEniSsMensalPadrao);
        else if (fi.field == _ldaGerenteFactor)
            v = _numOrDefault(fi.field, kLdaGerenteFactorPadrao);
        doc[fi.documentKey] = v;
    }
    return doc;
}

// A missing or null key keeps the field's present text. Derived figures are loaded too, but a
// changed input or rate later in the table recalculates over them.
void EniLdaModel::_fromJson(const Json &document)
{
    if (!document.is_object())
        return;
    for (const FieldInfo &fi : fields()) {
        const Json *v = jsonMember(document, fi.documentKey);
        if (jsonAbsentOrNull(v))
            continue;
        // A stored figure that is not finite, or beyond any real one ("NaN", 1e300), counts as the
        // 0 an unreadable field stands for, and its text is never shown.
        const QString text = jsonValueText(*v);
        setText(fi.field, isReadableAmount(_parseNum(text)) ? text : jsonValueText(Json(0.0)));
    }
}

// Rates and assumptions stay, so eni_ss still shows twelve times the monthly amount afterwards.
void EniLdaModel::_clearAll()
{
    for (Field f : {_faturacao, _salarios14, _renda, _outros, _needMensal, _crescimento1, _crescimento2,
                    _custosCrescimentoPct})
        setText(f, QString());
    _recalcDerived();
}

void EniLdaModel::_resetAssumptionsToDefaults()
{
    for (Field f : {_taxaSsEmpresaPct, _taxaEniIrsPct, _eniSsMensal, _ldaGerenteFactor, _taxaIrcPct,
                    _taxaIrsPessoalPct})
        setText(f, QString::fromUtf8(info(f).startText));
    _recalcDerived();
}

// Floats keep a decimal part, so 400 becomes 400.0. Very small and very large ones take an
// exponent, which _parseNum() also reads.
QString EniLdaModel::jsonValueText(const Json &value)
{
    if (!value.is_number_float())
        return jsonToText(value);
    const double d = value.get<double>();
    if (!std::isfinite(d))
        return jsonToText(value);
    const double a = std::fabs(d);
    if (d != 0 && (a < 1e-6 || a >= 1e21)) {
        // 1e+21, 1.5e-7: the exponent without leading zeros.
        QString s = QString::number(d, 'e', QLocale::FloatingPointShortest);
        // Turns 1.5e-07 into 1.5e-7; the captured digit ensures that one always remains.
        static const QRegularExpression zeros(QStringLiteral("e([+-])0+(\\d)"));
        s.replace(zeros, QStringLiteral("e\\1\\2"));
        return s;
    }
    QString s = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".0");
    return s;
}

} // namespace folvarin
