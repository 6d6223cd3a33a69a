/*
 * Computes an employee's monthly cost and moves the employee to and from JSON. The cost methods
 * choose the month's fixed values, an override or else the base, add that month's commission and
 * bonus, and hand them to brutoDe, fixosDe and custoDe, so a single month and a whole year follow
 * one formula. Reading from a built object or from kept members runs through one template,
 * readFuncionario, which takes texts, hire date and amounts first and the month maps after.
 * Nothing is cached: an edited field shows in the next call.
 */
#include "model/funcionario.h"

#include "model/funcionario_reading.h"
#include "model/json_text.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace folvarin {

namespace {

template<typename V>
V monthValue(const OrderedMap<YearMonth, V> &map, const YearMonth &ym)
{
    const V *v = map.value(ym);
    return v ? *v : V(0);
}

// A value of another kind is taken as its text, so a stored id of 12 reads as "12".
template<typename Map>
QString textOr(const Map &map, const char *key)
{
    const Json *v = detail::memberOf(map, key);
    return jsonAbsentOrNull(v) ? QString() : jsonToText(*v);
}

template<typename Map>
int wholeOr(const Map &map, const char *key, int fallback)
{
    const Json *v = detail::memberOf(map, key);
    if (jsonAbsentOrNull(v))
        return fallback;
    if (v->is_number_integer())
        return jsonInt(*v).value_or(fallback);
    // The text "3" gives 3, but a real 3.0 becomes "3.0", which is no whole number, so the
    // fallback stands.
    return parseWholeNumber(jsonToText(*v)).value_or(fallback);
}

// The cost model on one month's fixed values: gross pay (base paid 14 times a year), then the
// employer's charges, the work insurance and the fixed costs.
double brutoDe(const FuncionarioFixosMensais &f, double comissao, double premio)
{
    // The thirteenth and fourteenth payments are spread over the year: a base of 1200 adds 100
    // twice, making 1400 before anything else.
    const double duodecimo = f.precoBase / 12;
    return f.precoBase + comissao + premio + f.subsidioRefeicaoMensal + duodecimo + duodecimo;
}

// Only the vehicle cost depends on the vehicle flag.
double fixosDe(const FuncionarioFixosMensais &f)
{
    const double veiculo = f.temVeiculoEmpresa ? f.custoVeiculoEmpresaMensal : 0.0;
    return veiculo
        + (f.combustivelMensal + f.portagensMensal + f.seguroAutomovelMensal + f.seguroVidaMensal + f.formacaoMensal
           + f.medicinaTrabalhoMensal + f.outrosMensal);
}

// Charges and insurance both apply to the whole gross, meal allowance included, while the fixed
// costs are added free of them. A base of 1200 alone gives 1400 + 332.5 + 14 = 1746.5.
double custoDe(const FuncionarioFixosMensais &f, double comissao, double premio)
{
    const double bruto = brutoDe(f, comissao, premio);
    return bruto + bruto * Funcionario::kTaxaImpostosEmpresa + bruto * Funcionario::kTaxaSeguroTrabalho + fixosDe(f);
}

template<typename V>
Json monthMapToJson(const OrderedMap<YearMonth, V> &map)
{
    Json j = Json::object();
    for (const auto &[ym, v] : map)
        j[toStd(ym.toString())] = v;
    return j;
}

} // namespace

// A value added to FuncionarioFixosMensais has to be copied here too: one left out would take its
// default in every month without an override.
FuncionarioFixosMensais Funcionario::fixosBase() const
{
    return FuncionarioFixosMensais{
        .precoBase = precoBase,
        .subsidioRefeicaoMensal = subsidioRefeicaoMensal,
        .temVeiculoEmpresa = temVeiculoEmpresa,
        .custoVeiculoEmpresaMensal = custoVeiculoEmpresaMensal,
        .combustivelMensal = combustivelMensal,
        .portagensMensal = portagensMensal,
        .seguroAutomovelMensal = seguroAutomovelMensal,
        .seguroVidaMensal = seguroVidaMensal,
        .formacaoMensal = formacaoMensal,
        .medicinaTrabalhoMensal = medicinaTrabalhoMensal,
        .outrosMensal = outrosMensal,
    };
}

// Looked up on each call, so a new base value reaches every month without an override, earlier
// ones included, and leaves overridden months as they were.
FuncionarioFixosMensais Funcionario::fixosParaMes(const YearMonth &ym) const
{
    if (const FuncionarioFixosMensais *o = fixosPorMes.value(ym))
        return *o;
    return fixosBase();
}

double Funcionario::comissao(const YearMonth &ym) const { return monthValue(comissoesPorMes, ym); }
double Funcionario::premio(const YearMonth &ym) const { return monthValue(premiosPorMes, ym); }
double Funcionario::faturacao(const YearMonth &ym) const { return monthValue(faturacaoAtribuidaPorMes, ym); }
double Funcionario::horas(const YearMonth &ym) const { return monthValue(horasTrabalhadasPorMes, ym); }
int Funcionario::projetos(const YearMonth &ym) const { return monthValue(projetosPorMes, ym); }

double Funcionario::duodecimoFerias(const YearMonth &ym) const
{
    return fixosParaMes(ym).precoBase / 12;
}

double Funcionario::remuneracaoBrutaMensal(const YearMonth &ym) const
{
    return brutoDe(fixosParaMes(ym), comissao(ym), premio(ym));
}

double Funcionario::impostosEmpresaMensal(const YearMonth &ym) const
{
    return remuneracaoBrutaMensal(ym) * kTaxaImpostosEmpresa;
}

double Funcionario::seguroTrabalhoMensal(const YearMonth &ym) const
{
    return remuneracaoBrutaMensal(ym) * kTaxaSeguroTrabalho;
}

double Funcionario::totalFixosMensais(const YearMonth &ym) const
{
    return fixosDe(fixosParaMes(ym));
}

// Takes the fixed values once rather than adding up the public parts, which would look them up
// again for each.
double Funcionario::custoTotalMensal(const YearMonth &ym) const
{
    return custoDe(fixosParaMes(ym), comissao(ym), premio(ym));
}

std::array<double, 12> Funcionario::custosMensaisDoAno(int ano) const
{
    std::array<double, 12> out{};
    const FuncionarioFixosMensais base = fixosBase();
    // Most employees have no overrides, commissions or bonuses: an empty map is not searched.
    for (int m = 1; m <= 12; ++m) {
        const YearMonth ym(ano, m);
        const FuncionarioFixosMensais *o = fixosPorMes.empty() ? nullptr : fixosPorMes.value(ym);
        out[std::size_t(m - 1)] = custoDe(o ? *o : base, comissoesPorMes.empty() ? 0.0 : comissao(ym),
                                          premiosPorMes.empty() ? 0.0 : premio(ym));
    }
    return out;
}

double Funcionario::faturacaoAte(const YearMonth &ym) const
{
    double total = 0;
    for (int m = 1; m <= ym.month; ++m)
        total += faturacao(YearMonth(ym.year, m));
    return total;
}

double Funcionario::custoTotalAnualAte(const YearMonth &ym) const
{
    double total = 0;
    for (int m = 1; m <= ym.month; ++m)
        total += custoTotalMensal(YearMonth(ym.year, m));
    return total;
}

// Hired in 2025-11 and asked for 2026-02: 24314 - 24311 = 3 months. The 64-bit sums keep a very
// large year from overflowing.
int Funcionario::mesesCasaAte(const YearMonth &ym) const
{
    // Month indexes are linear, so out-of-range months roll over as calendar dates do.
    const qint64 diff = (qint64(ym.year) * 12 + ym.month) - (qint64(entradaAno) * 12 + entradaMes);
    if (diff <= 0)
        return 0;
    // entradaAno can be any int, so the difference may not fit one; it then stops at the largest.
    return diff > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(diff);
}

// Freezes the present base values for the month, replacing an override already there; later
// changes to the base no longer reach it.
void Funcionario::copiarFixosBaseParaMes(const YearMonth &ym)
{
    fixosPorMes.insert_or_assign(ym, fixosBase());
}

void Funcionario::limparFixosDoMes(const YearMonth &ym)
{
    fixosPorMes.erase(ym);
}

Json Funcionario::toJson() const
{
    Json j = Json::object();
    j["id"] = toStd(id);
    j["nome"] = toStd(nome);
    j["funcao"] = toStd(funcao);
    j["entradaAno"] = entradaAno;
    j["entradaMes"] = entradaMes;
    detail::writeFixos(*this, j);
    Json fixos = Json::object();
    for (const auto &[ym, f] : fixosPorMes)
        fixos[toStd(ym.toString())] = f.toJson();
    j["fixosPorMes"] = std::move(fixos);
    j["comissoesPorMes"] = monthMapToJson(comissoesPorMes);
    j["premiosPorMes"] = monthMapToJson(premiosPorMes);
    j["faturacaoAtribuidaPorMes"] = monthMapToJson(faturacaoAtribuidaPorMes);
    j["horasTrabalhadasPorMes"] = monthMapToJson(horasTrabalhadasPorMes);
    j["projetosPorMes"] = monthMapToJson(projetosPorMes);
    return j;
}

YearMonth Funcionario::_parseYm(const QString &text)
{
    // Two parts around the one dash (a sign counts as a dash), read in place: a year of staff has
    // hundreds of month keys.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    // "2026", "-5-3" and "2026-03-01" all end here.
    if (dash < 0 || text.indexOf(QLatin1Char('-'), dash + 1) >= 0)
        return YearMonth(1970, 1);
    const QStringView whole(text);
    const int year = parseWholeNumber(whole.left(dash)).value_or(1970);
    // Each part falls back alone: "x-04" gives 1970-04, "2026-" gives 2026-01 and "2026-13" gives
    // 2026-12.
    const int month = std::clamp(parseWholeNumber(whole.mid(dash + 1)).value_or(1), 1, 12);
    return YearMonth(year, month);
}

namespace {

// A stored month key ("2026-03"), read through a buffer on the stack rather than a new text.
YearMonth ymOfKey(const std::string &key)
{
    char16_t wide[32];
    // Only ASCII can be widened byte by byte; longer keys or ones with other characters are
    // decoded below.
    if (key.size() <= std::size(wide)
        && std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::copy(key.begin(), key.end(), wide);
        // This QString borrows the buffer without copying it, which holds because _parseYm returns
        // only numbers and keeps no part of the text.
        return Funcionario::_parseYm(QString::fromRawData(reinterpret_cast<const QChar *>(wide), qsizetype(key.size())));
    }
    return Funcionario::_parseYm(fromStd(key));
}

} // namespace

// Entries that are not objects are skipped, but a wrong amount or flag inside one fails the whole
// map, with an error such as "fixosPorMes.2026-03.precoBase: expected a number". On failure `out`
// still holds the entries read before it.
bool Funcionario::_parseFixosMap(const Json &value, OrderedMap<YearMonth, FuncionarioFixosMensais> &out,
                                 QString *error)
{
    out.clear();
    if (!value.is_object())
        return true;
    out.reserve(value.size());
    for (const auto &[key, v] : value.items()) {
        if (!v.is_object())
            continue;
        QString why;
        auto f = FuncionarioFixosMensais::fromJson(v, &why);
        if (!f) {
            detail::setError(error, QStringLiteral("fixosPorMes.%1.%2").arg(fromStd(key), why));
            return false;
        }
        // "2026-3" and "2026-03" are the same month; the later entry replaces the earlier.
        out.insert_or_assign(ymOfKey(key), *f);
    }
    return true;
}

// A null value is stored as 0. The error names only the month key; readFuncionario puts the map's
// name before it.
bool Funcionario::_parseDoubleYmMap(const Json &value, OrderedMap<YearMonth, double> &out, QString *error)
{
    out.clear();
    if (!value.is_object())
        return true;
    out.reserve(value.size());
    for (const auto &[key, v] : value.items()) {
        double d = 0;
        if (!detail::readNumber(&v, d, key, error))
            return false;
        out.insert_or_assign(ymOfKey(key), d);
    }
    return true;
}

// Has no failure to report: a null, an integer too large for int or a text that is no whole number
// is stored as 0.
void Funcionario::_parseIntYmMap(const Json &value, OrderedMap<YearMonth, int> &out)
{
    out.clear();
    if (!value.is_object())
        return;
    out.reserve(value.size());
    for (const auto &[key, v] : value.items()) {
        int n = 0;
        if (v.is_number_integer())
            n = jsonInt(v).value_or(0);
        else if (!v.is_null()) {
            // A stored "4" counts 4, while 2.0 becomes the text "2.0" and counts 0.
            n = parseWholeNumber(jsonToText(v)).value_or(0);
        }
        out.insert_or_assign(ymOfKey(key), n);
    }
}

namespace {

// One reading for an employee's built object and for its members kept as a list is read.
template<typename Map>
std::optional<Funcionario> readFuncionario(const Map &map, QString *error)
{
    using namespace detail;
    Funcionario f;
    f.id = textOr(map, "id");
    f.nome = textOr(map, "nome");
    f.funcao = textOr(map, "funcao");
    f.entradaAno = wholeOr(map, "entradaAno", 2026);
    f.entradaMes = wholeOr(map, "entradaMes", 1);
    const bool amountsOk = readFixos(map, f, error);
    if (!amountsOk)
        return std::nullopt;

    // Returned for a missing member, which the map readers take as an empty map; static, so the
    // reference stays valid after the lambda returns.
    static const Json kNull;
    auto member = [&map](const char *key) -> const Json & {
        const Json *v = detail::memberOf(map, key);
        return v ? *v : kNull;
    };
    // Turns "2026-03: expected a number" into "premiosPorMes.2026-03: expected a number".
    // fixosPorMes does not need it, since its reader already names the map.
    auto prefixed = [error](const char *name) {
        if (error && !error->isEmpty())
            *error = QString::fromLatin1(name) + QLatin1Char('.') + *error;
    };
    if (!Funcionario::_parseFixosMap(member("fixosPorMes"), f.fixosPorMes, error))
        return std::nullopt;
    const std::pair<const char *, OrderedMap<YearMonth, double> *> doubleMaps[] = {
        {"comissoesPorMes", &f.comissoesPorMes},
        {"premiosPorMes", &f.premiosPorMes},
        {"faturacaoAtribuidaPorMes", &f.faturacaoAtribuidaPorMes},
        {"horasTrabalhadasPorMes", &f.horasTrabalhadasPorMes},
    };
    for (const auto &[key, target] : doubleMaps) {
        if (!Funcionario::_parseDoubleYmMap(member(key), *target, error)) {
            prefixed(key);
            return std::nullopt;
        }
    }
    Funcionario::_parseIntYmMap(member("projetosPorMes"), f.projetosPorMes);
    return f;
}

} // namespace

// A value that is not an object has no members, so it reads as an employee with every default.
std::optional<Funcionario> Funcionario::fromJson(const Json &map, QString *error)
{
    return readFuncionario(map, error);
}

std::optional<Funcionario> Funcionario::fromMembers(const FuncionarioMembers &members, QString *error)
{
    return readFuncionario(members, error);
}

} // namespace folvarin
