/*
 * Formats an employee's figures for display, computes billing-to-cost ratios, and converts form
 * fields to and from numbers. Readers return zero for blank text and nullopt for refused text, so
 * callers can tell the two apart. Edits to fixed monthly costs go through editFixo(), which
 * decides whether they land in a month's override or in the base values.
 */
#include "planning/funcionario_detail_figures.h"

#include "model/formats.h"
#include "model/json_text.h"

#include <QDate>

#include <limits>

namespace folvarin {

QString FuncionarioDetailFigures::_eur(double x)
{
    // The qualifier is required: a bare _eur would name this member and recurse without end.
    return folvarin::_eur(x);
}

QString FuncionarioDetailFigures::_tenureLabel(const Funcionario &f, const YearMonth &ym)
{
    const int m = f.mesesCasaAte(ym);
    if (m < 12)
        return QString::number(m) + QLatin1Char('m');
    // 11 months gives "11m", 12 gives "1a 0m" and 27 gives "2a 3m".
    return QString::number(m / 12) + QStringLiteral("a ") + QString::number(m % 12) + QLatin1Char('m');
}

QString FuncionarioDetailFigures::entradaText(const Funcionario &f)
{
    // The month is padded to two digits, so year 2021 and month 3 give "2021-03".
    return QString::number(f.entradaAno) + QLatin1Char('-') + QStringLiteral("%1").arg(f.entradaMes, 2, 10, QLatin1Char('0'));
}

QString FuncionarioDetailFigures::ratioText(double r)
{
    // The dash also covers the 0 that rMes() and rAcumulado() return when there is no positive
    // cost.
    return r > 0 ? QString::number(r, 'f', 2) : QStringLiteral("—");
}

QString FuncionarioDetailFigures::perHourText(double amount, double hours)
{
    return hours > 0 ? _eur(amount / hours) : QStringLiteral("—");
}

double FuncionarioDetailFigures::rMes(const Funcionario &f, const YearMonth &ym)
{
    const double cost = f.custoTotalMensal(ym);
    return cost > 0 ? f.faturacao(ym) / cost : 0;
}

double FuncionarioDetailFigures::rAcumulado(const Funcionario &f, const YearMonth &ym)
{
    const double cost = f.custoTotalAnualAte(ym);
    // Divides the totals up to ym, which is not the average of the monthly ratios.
    return cost > 0 ? f.faturacaoAte(ym) / cost : 0;
}

int FuncionarioDetailFigures::initialMonth(int ano, const QDate &today)
{
    if (ano == today.year())
        return qBound(1, today.month(), 12);
    // Past and future years alike open on December.
    return 12;
}

QString FuncionarioDetailFigures::numFieldText(double v)
{
    // Zero shows as an empty field, and readNumField() turns an empty field back into 0.
    return v == 0 ? QString() : QString::number(v, 'f', 2);
}

QString FuncionarioDetailFigures::intFieldText(int v)
{
    return v == 0 ? QString() : QString::number(v);
}

std::optional<double> FuncionarioDetailFigures::readNumField(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    for (const QChar c : t) {
        // Rules out signs, exponents and inner spaces, so "-5" and "1e3" are refused before
        // parsing.
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(','))
            return std::nullopt;
    }
    // Refused here as the stored document's reader would refuse it.
    const std::optional<double> v = parseUserNumber(t);
    return v && isReadableAmount(*v) ? v : std::nullopt;
}

std::optional<int> FuncionarioDetailFigures::readIntField(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // Parsed in 64 bits so that a value such as 3000000000 is seen as too large instead of being
    // cut to an int.
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < 0 || v > std::numeric_limits<int>::max())
        return std::nullopt;
    for (const QChar c : t) {
        // toLongLong() accepts a leading sign, so "+5" gets this far and is refused here.
        if (!c.isDigit())
            return std::nullopt;
    }
    return static_cast<int>(v);
}

void FuncionarioDetailFigures::editFixo(Funcionario &f, const YearMonth &ym,
                                        const std::function<void(FuncionarioFixosMensais &)> &change)
{
    if (const FuncionarioFixosMensais *override = f.fixosPorMes.value(ym)) {
        // The month has its own override: a copy is changed and stored back, and the base values
        // stay untouched.
        FuncionarioFixosMensais edited = override->copy();
        change(edited);
        f.fixosPorMes.insert_or_assign(ym, edited);
        return;
    }
    // Without an override the change goes to the employee's base values, and no override is
    // created. Each field is copied back by hand, so a field added to FuncionarioFixosMensais
    // needs a line here or its edits are lost.
    FuncionarioFixosMensais base = f.fixosBase();
    change(base);
    f.precoBase = base.precoBase;
    f.subsidioRefeicaoMensal = base.subsidioRefeicaoMensal;
    f.temVeiculoEmpresa = base.temVeiculoEmpresa;
    f.custoVeiculoEmpresaMensal = base.custoVeiculoEmpresaMensal;
    f.combustivelMensal = base.combustivelMensal;
    f.portagensMensal = base.portagensMensal;
    f.seguroAutomovelMensal = base.seguroAutomovelMensal;
    f.seguroVidaMensal = base.seguroVidaMensal;
    f.formacaoMensal = base.formacaoMensal;
    f.medicinaTrabalhoMensal = base.medicinaTrabalhoMensal;
    f.outrosMensal = base.outrosMensal;
}

} // namespace folvarin
