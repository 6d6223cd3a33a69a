#pragma once

#include "model/funcionario_fixos_mensais.h"
#include "model/json.h"
#include "model/ordered_map.h"
#include "model/year_month.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace folvarin {

class FuncionarioMembers;

// One employee of a client-year with the monthly cost model. An aggregate: build it with
// designated initializers (id, nome, funcao, entradaAno and entradaMes are expected); every field
// is edited in place by the staff pages.
struct Funcionario {
    QString id{};
    QString nome{};
    QString funcao{};
    int entradaAno = 2026;
    int entradaMes = 1;
    double precoBase = 0;
    double subsidioRefeicaoMensal = 0;
    bool temVeiculoEmpresa = false;
    double custoVeiculoEmpresaMensal = 0;
    double combustivelMensal = 0;
    double portagensMensal = 0;
    double seguroAutomovelMensal = 0;
    double seguroVidaMensal = 0;
    double formacaoMensal = 0;
    double medicinaTrabalhoMensal = 0;
    double outrosMensal = 0;
    OrderedMap<YearMonth, FuncionarioFixosMensais> fixosPorMes{};
    OrderedMap<YearMonth, double> comissoesPorMes{};
    OrderedMap<YearMonth, double> premiosPorMes{};
    OrderedMap<YearMonth, double> faturacaoAtribuidaPorMes{};
    OrderedMap<YearMonth, double> horasTrabalhadasPorMes{};
    OrderedMap<YearMonth, int> projetosPorMes{};

    // Employer social charges and work insurance, as shares of gross pay.
    static constexpr double kTaxaImpostosEmpresa = 0.2375;
    static constexpr double kTaxaSeguroTrabalho = 0.01;

    FuncionarioFixosMensais fixosBase() const;
    // The month's override when there is one (it replaces all eleven values), else the base values.
    FuncionarioFixosMensais fixosParaMes(const YearMonth &ym) const;

    double comissao(const YearMonth &ym) const;
    double premio(const YearMonth &ym) const;
    double faturacao(const YearMonth &ym) const;
    double horas(const YearMonth &ym) const;
    int projetos(const YearMonth &ym) const;

    double duodecimoFerias(const YearMonth &ym) const;
    // Base + commission + bonus + meal allowance + two twelfths of base: base is paid 14 times a year.
    double remuneracaoBrutaMensal(const YearMonth &ym) const;
    double impostosEmpresaMensal(const YearMonth &ym) const;
    double seguroTrabalhoMensal(const YearMonth &ym) const;
    // Only the vehicle cost depends on the vehicle flag.
    double totalFixosMensais(const YearMonth &ym) const;
    double custoTotalMensal(const YearMonth &ym) const;
    // custoTotalMensal of the twelve months of `ano` (January first), each month's values read once.
    std::array<double, 12> custosMensaisDoAno(int ano) const;
    // Hired by that month (the hire month counts); nobody leaves.
    bool startedBy(const YearMonth &ym) const
    {
        return entradaAno < ym.year || (entradaAno == ym.year && entradaMes <= ym.month);
    }

    // Months 1 to ym.month of ym.year; 0 for a month below 1.
    double faturacaoAte(const YearMonth &ym) const;
    double custoTotalAnualAte(const YearMonth &ym) const;
    // Whole months from the hire month to ym (months out of range normalise as on a calendar); never negative.
    int mesesCasaAte(const YearMonth &ym) const;

    void copiarFixosBaseParaMes(const YearMonth &ym);
    void limparFixosDoMes(const YearMonth &ym);

    // The 22 keys in field order; amounts as reals, projects as integers, months as 2026-03.
    Json toJson() const;

    // Lenient for texts, hire year/month and month keys, strict for amounts and the vehicle flag:
    // a wrong kind there fails the whole reading (null result, reason in `error`).
    static std::optional<Funcionario> fromJson(const Json &map, QString *error = nullptr);
    // The same reading of an employee's members kept as a stored list is read.
    static std::optional<Funcionario> fromMembers(const FuncionarioMembers &members, QString *error = nullptr);

    friend bool operator==(const Funcionario &, const Funcionario &) = default;

    // Readers behind fromJson; public so their rules can be checked directly.
    // Exactly two hyphen-separated pieces; otherwise 1970-01. Month clamped to 1..12.
    static YearMonth _parseYm(const QString &text);
    static bool _parseFixosMap(const Json &value, OrderedMap<YearMonth, FuncionarioFixosMensais> &out,
                               QString *error);
    static bool _parseDoubleYmMap(const Json &value, OrderedMap<YearMonth, double> &out, QString *error);
    static void _parseIntYmMap(const Json &value, OrderedMap<YearMonth, int> &out);
};

using FuncionarioPtr = std::shared_ptr<Funcionario>;

} // namespace folvarin
