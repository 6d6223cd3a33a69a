#pragma once

#include "model/funcionario.h"
#include "model/timestamp.h"
#include "model/year_month.h"

#include <QString>

#include <optional>
#include <vector>

namespace folvarin {

// The staff page's figures for one month of a year's list, and the rules of its dialogs.
class PessoalFigures
{
public:
    enum class _Semaforo { verde, amarelo, vermelho, neutro };

    struct Totais {
        int funcionarios = 0;
        double custo = 0;      // T
        double faturacao = 0;
        int projetos = 0;
        double r = 0;          // faturacao / T, 0 without a cost
    };

    // An employee's month as the statements count it: nothing before the entry month.
    static double custoMes(const Funcionario &f, const YearMonth &ym);
    static double faturacaoMes(const Funcionario &f, const YearMonth &ym);
    static int projetosMes(const Funcionario &f, const YearMonth &ym);
    // Revenue ÷ cost of the month, 0 without a cost.
    static double _rentabilidadeRatioMes(const Funcionario &f, const YearMonth &ym);
    static _Semaforo semaforo(double r);
    static Totais totais(const std::vector<FuncionarioPtr> &lista, const YearMonth &ym);
    // Share of T in per cent, 0 when T is not above 0.
    static double peso(const Funcionario &f, const YearMonth &ym, double totalCusto);
    // 12.3%
    static QString pesoText(double peso);

    // A copy of the list from the least to the most profitable (equal R keep list order).
    static std::vector<FuncionarioPtr> piramideOrder(const std::vector<FuncionarioPtr> &lista, const YearMonth &ym);
    // Bar widths for n bars in a width W: from max(0.35 W, 120), never above W, growing evenly to W.
    static std::vector<double> piramideBarWidths(int n, double width);

    // DD/MM/YYYY HH:mm
    static QString savedAtText(const Timestamp &t);

    // The new-employee dialog's Create. Null, with the reason in `error`, when the id or the name
    // is empty (error left empty: the dialog just stays open) or the id is already in the year.
    struct NovoInput {
        QString id;
        QString nome;
        QString funcao;
        QString ano;
        QString mes;
    };
    enum class NovoRefusal { None, Incomplete, DuplicateId };
    static std::optional<Funcionario> novoFuncionario(const NovoInput &in, int ano,
                                                      const std::vector<FuncionarioPtr> &lista,
                                                      NovoRefusal *refusal = nullptr);
    static bool idInUse(const std::vector<FuncionarioPtr> &lista, const QString &id);

    // The edit dialog's Save; false (nothing changed) when the name is empty.
    static bool editarFuncionario(Funcionario &f, const QString &nome, const QString &funcao, const QString &ano,
                                  const QString &mes);

    static int clampMonth(int m) { return m < 1 ? 1 : (m > 12 ? 12 : m); }
};

} // namespace folvarin
