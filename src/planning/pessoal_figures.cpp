/*
 * Computes the staff page's monthly figures and applies the rules for creating and editing an
 * employee. The month functions give 0 before an employee's start, and the ratio, totals and share
 * build on them, so that rule carries through. Nothing is stored here; of the arguments, only the
 * edited employee and the refusal reason are written to.
 */
#include "planning/pessoal_figures.h"

#include <algorithm>

namespace folvarin {

namespace {

// The whole trimmed text must be a number: " 7 " gives 7, while "", "7a" and an overflowing value
// give nullopt, which lets callers choose their own default.
std::optional<int> readInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

double PessoalFigures::custoMes(const Funcionario &f, const YearMonth &ym)
{
    return f.startedBy(ym) ? f.custoTotalMensal(ym) : 0;
}

double PessoalFigures::faturacaoMes(const Funcionario &f, const YearMonth &ym)
{
    return f.startedBy(ym) ? f.faturacao(ym) : 0;
}

int PessoalFigures::projetosMes(const Funcionario &f, const YearMonth &ym)
{
    return f.startedBy(ym) ? f.projetos(ym) : 0;
}

double PessoalFigures::_rentabilidadeRatioMes(const Funcionario &f, const YearMonth &ym)
{
    const double cost = custoMes(f, ym);
    return cost > 0 ? faturacaoMes(f, ym) / cost : 0;
}

// The negated test also sends NaN to neutro. Otherwise 1.2 is verde, 1.1 amarelo and 0.9 vermelho.
PessoalFigures::_Semaforo PessoalFigures::semaforo(double r)
{
    if (!(r > 0))
        return _Semaforo::neutro;
    if (r >= 1.2)
        return _Semaforo::verde;
    if (r >= 1.0)
        return _Semaforo::amarelo;
    return _Semaforo::vermelho;
}

PessoalFigures::Totais PessoalFigures::totais(const std::vector<FuncionarioPtr> &lista, const YearMonth &ym)
{
    Totais t;
    for (const FuncionarioPtr &f : lista) {
        if (!f)
            continue;
        // Employees who have not started yet are counted here too, though they add 0 to the sums.
        ++t.funcionarios;
        t.custo += custoMes(*f, ym);
        t.faturacao += faturacaoMes(*f, ym);
        t.projetos += projetosMes(*f, ym);
    }
    // The ratio of the sums, not the mean of the ratios: costs 100 and 300 with revenues 200 and
    // 300 give 500 / 400 = 1.25, not 1.5.
    t.r = t.custo > 0 ? t.faturacao / t.custo : 0;
    return t;
}

double PessoalFigures::peso(const Funcionario &f, const YearMonth &ym, double totalCusto)
{
    return totalCusto > 0 ? custoMes(f, ym) / totalCusto * 100 : 0;
}

QString PessoalFigures::pesoText(double peso)
{
    return QString::number(peso, 'f', 1) + QLatin1Char('%');
}

// Each ratio is computed once and kept beside its employee for the sort. Employees without a cost
// have ratio 0, so they come before those with a positive one.
std::vector<FuncionarioPtr> PessoalFigures::piramideOrder(const std::vector<FuncionarioPtr> &lista, const YearMonth &ym)
{
    std::vector<std::pair<double, FuncionarioPtr>> keyed;
    for (const FuncionarioPtr &f : lista) {
        if (f)
            keyed.emplace_back(_rentabilidadeRatioMes(*f, ym), f);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<FuncionarioPtr> out;
    out.reserve(keyed.size());
    for (auto &k : keyed)
        out.push_back(std::move(k.second));
    return out;
}

std::vector<double> PessoalFigures::piramideBarWidths(int n, double width)
{
    std::vector<double> out;
    if (n <= 0)
        return out;
    const double w = std::max(0.0, width);
    // A single bar takes the full width; the formula below would divide by n - 1 = 0.
    if (n == 1) {
        out.push_back(w);
        return out;
    }
    // Raised to 120 first, then never wider than the card (a card under 120 gets equal bars).
    const double w0 = std::min(std::max(0.35 * w, 120.0), w);
    // For three bars in 400, w0 is 140 and the widths are 140, 270 and 400. In 200, 0.35 gives 70,
    // so the first bar is raised to 120.
    for (int i = 0; i < n; ++i)
        out.push_back(w0 + (w - w0) * i / (n - 1));
    return out;
}

QString PessoalFigures::savedAtText(const Timestamp &t)
{
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(t.day()) + QLatin1Char('/') + two(t.month()) + QLatin1Char('/') + QString::number(t.year())
        + QLatin1Char(' ') + two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

bool PessoalFigures::idInUse(const std::vector<FuncionarioPtr> &lista, const QString &id)
{
    return std::any_of(lista.begin(), lista.end(), [&](const FuncionarioPtr &f) { return f && f->id == id; });
}

// The id is compared after trimming, with letter case significant. An unreadable year becomes
// `ano` and an unreadable month 1; a month of 13 becomes 12.
std::optional<Funcionario> PessoalFigures::novoFuncionario(const NovoInput &in, int ano,
                                                           const std::vector<FuncionarioPtr> &lista,
                                                           NovoRefusal *refusal)
{
    auto refuse = [refusal](NovoRefusal r) {
        if (refusal)
            *refusal = r;
        return std::nullopt;
    };
    const QString id = in.id.trimmed();
    const QString nome = in.nome.trimmed();
    const QString funcao = in.funcao.trimmed();
    if (id.isEmpty() || nome.isEmpty())
        return refuse(NovoRefusal::Incomplete);
    // Two employees with one id would merge in every staff sum.
    if (idInUse(lista, id))
        return refuse(NovoRefusal::DuplicateId);
    if (refusal)
        *refusal = NovoRefusal::None;
    Funcionario f;
    f.id = id;
    f.nome = nome;
    f.funcao = funcao.isEmpty() ? QStringLiteral("-") : funcao;
    f.entradaAno = readInt(in.ano).value_or(ano);
    f.entradaMes = clampMonth(readInt(in.mes).value_or(1));
    return f;
}

// The name is checked before the first assignment, so a refusal leaves the employee untouched. An
// unreadable year or month keeps the present one, though the month is still clamped.
bool PessoalFigures::editarFuncionario(Funcionario &f, const QString &nome, const QString &funcao, const QString &ano,
                                       const QString &mes)
{
    const QString n = nome.trimmed();
    if (n.isEmpty())
        return false;
    const QString fn = funcao.trimmed();
    f.nome = n;
    f.funcao = fn.isEmpty() ? QStringLiteral("-") : fn;
    if (std::optional<int> a = readInt(ano))
        f.entradaAno = *a;
    f.entradaMes = clampMonth(readInt(mes).value_or(f.entradaMes));
    return true;
}

} // namespace folvarin
