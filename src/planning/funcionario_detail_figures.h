#pragma once

#include "model/funcionario.h"
#include "model/funcionario_fixos_mensais.h"
#include "model/year_month.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

// Texts and figures of one employee's month, shared by the detail page and the staff page, and the
// rules by which the detail page's fields change the employee.
class FuncionarioDetailFigures
{
public:
    // The plain euro text (1234.50 €) of formats, which the simulator and the wallet also use.
    static QString _eur(double x);
    // 5m, 1a 0m, 2a 3m; 0m for a hire after ym.
    static QString _tenureLabel(const Funcionario &f, const YearMonth &ym);
    // 2024-03
    static QString entradaText(const Funcionario &f);
    // A ratio with two decimals when above 0, else "—".
    static QString ratioText(double r);
    // Money per hour, "—" when the hours are not above 0.
    static QString perHourText(double amount, double hours);

    // Revenue ÷ cost of the month, 0 without a cost.
    static double rMes(const Funcionario &f, const YearMonth &ym);
    // Cumulative revenue ÷ cumulative cost, months 1..ym, 0 without a cost.
    static double rAcumulado(const Funcionario &f, const YearMonth &ym);

    // The month the page opens on: the current month in the current year, else December.
    static int initialMonth(int ano, const QDate &today);

    // A decimal field's first text: empty for 0, else two decimals with a point.
    static QString numFieldText(double v);
    // An integer field's first text: empty for 0.
    static QString intFieldText(int v);
    // What a decimal field holds: empty is 0, "," reads as "."; null when the text is no number
    // (a lone ".", two separators), so the field can be marked instead of storing 0.
    static std::optional<double> readNumField(const QString &text);
    // Digits only; empty is 0; null when too large to hold.
    static std::optional<int> readIntField(const QString &text);

    // An edit of one fixed value for ym: a month with an override gets an edited copy in its place,
    // otherwise the base value changes (and with it every month without an override).
    static void editFixo(Funcionario &f, const YearMonth &ym,
                         const std::function<void(FuncionarioFixosMensais &)> &change);
};

} // namespace folvarin
