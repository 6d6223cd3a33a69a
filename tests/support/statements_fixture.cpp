#include "statements_fixture.h"

#include "model/aggregations.h"
#include "model_fixtures.h"

namespace folvarin::test {

// Staff of 2026 (monthly cost = gross + 23.75 % charges + 1 % insurance + fixed costs):
//  Ana (f1), hired 2025-03, so she counts in every month of 2026.
//    base: salary 1200, meal 200, fuel 100 without a company car
//      gross = 1200 + 200 + 1200/12 + 1200/12 = 1600; charges 380; insurance 16; fixed 100
//      month cost = 1600 + 380 + 16 + 100 = 2096
//    March override: salary 2400, meal 200, nothing else (the fuel goes too); commission 400 in March
//      gross = 2400 + 400 + 200 + 200 + 200 = 3400; charges 807.5; insurance 34; fixed 0
//      month cost = 4241.5
//    projects: 2 in January, 1 in March (and 5 in December 2025, another year)
//  Bruno (f2), hired 2026-06 (nothing before June).
//    salary 960, meal 120, company car 250, tolls 50
//      gross = 960 + 120 + 80 + 80 = 1240; charges 294.5; insurance 12.4; fixed 300
//      month cost = 1846.9
//    July bonus 100: gross 1340; charges 318.25; insurance 13.4; fixed 300 -> 1971.65
//    projects: 3 in July
//
// Payroll by month: 1, 2, 4, 5: 2096 | 3: 4241.5 | 6, 8-12: 2096 + 1846.9 = 3942.9 | 7: 4067.65
// Year to date: Jan 2096, Feb 4192, Mar 8433.5, ..., Nov 36407.65, Dec 40350.55
//   (Ana 11 x 2096 + 4241.5 = 27297.5; Bruno 6 x 1846.9 + 1971.65 = 13053.05)
//
// Items of 2026:
//   January: receita 10000, outroProveito 500, mercadorias 3000, fse 1000, depreciacao 200,
//            outroGasto 300, ativo 5000, ativoFinanceiro 800, recebimentoClientes 6000,
//            recebimentoOutros 200, pagamentoFornecedores 2500, pagamentoOutros 400,
//            dividaFornecedores 4000, financiamentoEntrada 10000
//   March:   receita 8000 + 2000, mercadorias 2000, fse 1500, depreciacao 200, ativoFinanceiro 900,
//            recebimentoClientes 9000, pagamentoFornecedores 3000, dividaFornecedores 3000,
//            financiamentoSaida 1000
//   June:    receita 30000, outroProveito 300, mercadorias 4000, fse 800, depreciacao 250,
//            outroGasto 700, ativo 2000, recebimentoClientes 25000, recebimentoOutros 100,
//            pagamentoFornecedores 3500, pagamentoOutros 600, dividaFornecedores 2000,
//            financiamentoSaida 1000
//   December: receita 20000, fse 600, ativoFinanceiro 1000, recebimentoClientes 18000,
//            pagamentoFornecedores 1000, financiamentoSaida 1000
// Items of 2025: receita 8000 in January, 4000 in March; outroProveito 1000 in June.
//
// Cash at the end of a month = receipts - payments - capex + financing in - financing out - payroll:
//   Jan 6200 - 2900 - 5000 + 10000 - 2096 = 6204
//   Feb 6200 - 2900 - 5000 + 10000 - 4192 = 4108
//   Mar 15200 - 5900 - 5000 + 10000 - 1000 - 8433.5 = 4866.5
//   Nov 40300 - 10000 - 7000 + 10000 - 2000 - 36407.65 = -5107.65
//   Dec 58300 - 11000 - 7000 + 10000 - 3000 - 40350.55 = 6949.45
ClientePtr statementsFixture()
{
    using T = PressupostoTipo;
    ClienteYearBuilder b(2026, QStringLiteral("c-fix"), QStringLiteral("Beta Consultores"));
    b.item(1, T::receita, 10000, QStringLiteral("Projeto A"))
        .item(1, T::outroProveito, 500)
        .item(1, T::mercadorias, 3000)
        .item(1, T::fse, 1000)
        .item(1, T::depreciacao, 200)
        .item(1, T::outroGasto, 300)
        .item(1, T::ativo, 5000)
        .item(1, T::ativoFinanceiro, 800)
        .item(1, T::recebimentoClientes, 6000)
        .item(1, T::recebimentoOutros, 200)
        .item(1, T::pagamentoFornecedores, 2500)
        .item(1, T::pagamentoOutros, 400)
        .item(1, T::dividaFornecedores, 4000)
        .item(1, T::financiamentoEntrada, 10000)
        .item(3, T::receita, 8000, QStringLiteral("Projeto B"))
        .item(3, T::receita, 2000, QStringLiteral("Projeto B (extra)"))
        .item(3, T::mercadorias, 2000)
        .item(3, T::fse, 1500)
        .item(3, T::depreciacao, 200)
        .item(3, T::ativoFinanceiro, 900)
        .item(3, T::recebimentoClientes, 9000)
        .item(3, T::pagamentoFornecedores, 3000)
        .item(3, T::dividaFornecedores, 3000)
        .item(3, T::financiamentoSaida, 1000)
        .item(6, T::receita, 30000, QStringLiteral("Projeto C"))
        .item(6, T::outroProveito, 300)
        .item(6, T::mercadorias, 4000)
        .item(6, T::fse, 800)
        .item(6, T::depreciacao, 250)
        .item(6, T::outroGasto, 700)
        .item(6, T::ativo, 2000)
        .item(6, T::recebimentoClientes, 25000)
        .item(6, T::recebimentoOutros, 100)
        .item(6, T::pagamentoFornecedores, 3500)
        .item(6, T::pagamentoOutros, 600)
        .item(6, T::dividaFornecedores, 2000)
        .item(6, T::financiamentoSaida, 1000)
        .item(12, T::receita, 20000, QStringLiteral("Projeto D"))
        .item(12, T::fse, 600)
        .item(12, T::ativoFinanceiro, 1000)
        .item(12, T::recebimentoClientes, 18000)
        .item(12, T::pagamentoFornecedores, 1000)
        .item(12, T::financiamentoSaida, 1000);

    Funcionario ana{
        .id = QStringLiteral("f1"),
        .nome = QStringLiteral("Ana Rocha"),
        .funcao = QStringLiteral("Consultora"),
        .entradaAno = 2025,
        .entradaMes = 3,
        .precoBase = 1200,
        .subsidioRefeicaoMensal = 200,
        .combustivelMensal = 100,
    };
    ana.fixosPorMes.insert_or_assign(YearMonth(2026, 3),
                                     FuncionarioFixosMensais{.precoBase = 2400, .subsidioRefeicaoMensal = 200});
    ana.comissoesPorMes.insert_or_assign(YearMonth(2026, 3), 400.0);
    ana.projetosPorMes.insert_or_assign(YearMonth(2026, 1), 2);
    ana.projetosPorMes.insert_or_assign(YearMonth(2026, 3), 1);
    ana.projetosPorMes.insert_or_assign(YearMonth(2025, 12), 5);

    Funcionario bruno{
        .id = QStringLiteral("f2"),
        .nome = QStringLiteral("Bruno Lima"),
        .funcao = QStringLiteral("Técnico"),
        .entradaAno = 2026,
        .entradaMes = 6,
        .precoBase = 960,
        .subsidioRefeicaoMensal = 120,
        .temVeiculoEmpresa = true,
        .custoVeiculoEmpresaMensal = 250,
        .portagensMensal = 50,
    };
    bruno.premiosPorMes.insert_or_assign(YearMonth(2026, 7), 100.0);
    bruno.projetosPorMes.insert_or_assign(YearMonth(2026, 7), 3);
    b.funcionario(ana).funcionario(bruno);

    ClientePtr c = b.build();
    const auto prev = [&c](int mes, T tipo, double valor) {
        _pressupostosMes(*c, 2025, mes)
            .push_back(PressupostoItem(QStringLiteral("p-%1-%2").arg(mes).arg(static_cast<int>(tipo)), tipo,
                                       _tipoLabel(tipo, AppLang::pt), valor, Timestamp::fromParts(2025, mes, 2)));
    };
    prev(1, T::receita, 8000);
    prev(3, T::receita, 4000);
    prev(6, T::outroProveito, 1000);
    return c;
}

ClientePtr statementsFixtureTwoYears()
{
    ClientePtr c = statementsFixture();
    c->anos() = {2025, 2026};
    return c;
}

ClientePtr statementsEmpty()
{
    return ClienteYearBuilder(2026, QStringLiteral("c-empty"), QStringLiteral("Gama Vazia")).build();
}

} // namespace folvarin::test
