/*
 * Checks the overview's year-to-date figures, their display text and the monthly traffic-light
 * scores against numbers worked out by hand. The first class takes the figures of one chosen
 * month; the second takes the row of every month up to it, and the score built from that row.
 * March and December appear in both, so the two calculations are held to the same values. Each
 * test builds its own client, filled or empty, because a calculation can leave empty months behind
 * in the client it reads. The main function runs both classes and joins their results.
 */
#include "model/aggregations.h"
#include "planning/fte.h"
#include "planning/visao_geral_acumulado.h"
#include "planning/visao_geral_figures.h"
#include "statements_compare.h"
#include "statements_fixture.h"
#include "test_main.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace tst_visao_geral_figures {

using namespace folvarin;
using namespace folvarin::test;

namespace {

// Appends to the month, so items added earlier for the same month stay.
void add(Cliente &c, int ano, int mes, PressupostoTipo tipo, double valor)
{
    _pressupostosMes(c, ano, mes).push_back(PressupostoItem(QStringLiteral("i"), tipo, QString(), valor, Timestamp()));
}

} // namespace

// The overview's ratios for the fixture, every one derived by hand (see statements_fixture.cpp).
class TestVisaoGeralFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void marco()
    {
        ClientePtr c = statementsFixture();
        // The last two arguments are the variable shares, in percent, of external services and of
        // other expenses: here half of the 2500 and none of the 300.
        const VisaoGeralFigures f = VisaoGeralFigures::calcular(*c, 2026, 3, 50, 0);
        STATEMENTS_COMPARE(f.receita, 20500);                   // 20000 + 500
        STATEMENTS_COMPARE(f.pessoal, 8433.5);                  // 2096 + 2096 + 4241.5
        STATEMENTS_COMPARE(f.custosOperacionais, 16233.5);      // 5000 + 2500 + 300 + 8433.5
        // Revenue less operating costs: 20500 - 16233.5. Depreciation is not in it and comes off
        // only in the net result below.
        STATEMENTS_COMPARE(f.ebitda, 4266.5);
        STATEMENTS_COMPARE(f.resultadoLiquido, 3866.5);         // - depreciation 400
        // Only merchandise is taken off for the gross margin: 20500 - 5000 = 15500.
        STATEMENTS_COMPARE(f.margemBruta, 15500.0 / 20500 * 100); // 75.61 %
        STATEMENTS_COMPARE(f.margemLiquida, 3866.5 / 20500 * 100); // 18.86 %
        STATEMENTS_COMPARE(f.custosVariaveis, 6250);            // 5000 + 2500 x 50 % + 300 x 0 %
        // A fraction of 1, unlike the gross and net margins, which are percentages. The 14250 is
        // 20500 - 6250.
        STATEMENTS_COMPARE(f.margemContribuicao, 14250.0 / 20500); // 0.6951
        STATEMENTS_COMPARE(f.custosFixos, 10383.5);             // 16233.5 + 400 - 6250
        QVERIFY(f.breakEven);
        // Fixed costs divided by the contribution margin, 10383.5 / 0.6951. Depreciation counts as
        // a fixed cost, so it raises the break-even point.
        STATEMENTS_COMPARE(*f.breakEven, 10383.5 * 20500 / 14250); // 14937.67
        STATEMENTS_COMPARE(f.contasReceber, 5300);              // 20500 - 15200
        STATEMENTS_COMPARE(f.contasPagar, 1500);                // 7000 - 5500
        STATEMENTS_COMPARE(f.caixa, 4866.5);
        STATEMENTS_COMPARE(f.emprestimos, 9000);
        STATEMENTS_COMPARE(f.ativosFinanceiros, 900);           // March alone
        // The ratio is optional and is dereferenced next, so its presence is checked first.
        QVERIFY(f.liquidezCorrente);
        STATEMENTS_COMPARE(*f.liquidezCorrente, 11066.5 / 1500); // (4866.5 + 5300 + 900) / 1500 = 7.38
        STATEMENTS_COMPARE(f.ativoTotal, 16066.5);              // 5000 + 4866.5 + 5300 + 900
        // Loans 9000 + payables 1500.
        STATEMENTS_COMPARE(f.passivoTotal, 10500);
        // What the liabilities leave of the assets: 16066.5 - 10500.
        STATEMENTS_COMPARE(f.capitalProprio, 5566.5);
        STATEMENTS_COMPARE(*f.giroAtivo, 20500 / 16066.5);      // 1.28
        STATEMENTS_COMPARE(*f.roi, 3866.5 / 16066.5 * 100);     // 24.07 %
        STATEMENTS_COMPARE(*f.roe, 3866.5 / 5566.5 * 100);      // 69.46 %
        STATEMENTS_COMPARE(*f.debtEquity, 10500 / 5566.5);      // 1.89
        STATEMENTS_COMPARE(*f.solvabilidade, 5566.5 / 16066.5 * 100); // 34.65 %
        STATEMENTS_COMPARE(f.capitalGiro, 9566.5);              // 11066.5 - 1500
        STATEMENTS_COMPARE(f.fluxoCaixaOperacional, 866.5);     // 15200 - (5500 + 400 + 8433.5)
        // The year before is counted up to the same month, not as a whole: by December it has 1000
        // more.
        STATEMENTS_COMPARE(f.receitaAnoAnterior, 12000);        // 2025: 8000 + 4000
        STATEMENTS_COMPARE(*f.crescimentoReceita, 8500.0 / 12000 * 100); // 70.83 %
        QCOMPARE(f.projetos, 3);                                // Ana: 2 + 1
        // Revenue per project, about 6833.33; the count is a whole number, so the expected value
        // divides as double.
        STATEMENTS_COMPARE(*f.ticketMedio, 20500.0 / 3);
        QCOMPARE(f.fte, 2);
        // 20500 / 2 people.
        STATEMENTS_COMPARE(*f.receitaPorFte, 10250);
    }

    void dezembro()
    {
        ClientePtr c = statementsFixture();
        const VisaoGeralFigures f = VisaoGeralFigures::calcular(*c, 2026, 12, 50, 0);
        STATEMENTS_COMPARE(f.receita, 70800);
        STATEMENTS_COMPARE(f.pessoal, 40350.55);
        STATEMENTS_COMPARE(f.custosOperacionais, 54250.55);     // 9000 + 3900 + 1000 + 40350.55
        STATEMENTS_COMPARE(f.ebitda, 16549.45);
        STATEMENTS_COMPARE(f.resultadoLiquido, 15899.45);       // - 650
        STATEMENTS_COMPARE(f.margemBruta, 61800.0 / 70800 * 100); // 87.29 %
        STATEMENTS_COMPARE(f.margemLiquida, 15899.45 / 70800 * 100); // 22.46 %
        STATEMENTS_COMPARE(f.custosVariaveis, 10950);           // 9000 + 1950 + 0
        STATEMENTS_COMPARE(f.margemContribuicao, 59850.0 / 70800);
        STATEMENTS_COMPARE(f.custosFixos, 43950.55);            // 54250.55 + 650 - 10950
        STATEMENTS_COMPARE(*f.breakEven, 43950.55 * 70800 / 59850); // 51991.63
        // 70800 invoiced less the 58300 received.
        STATEMENTS_COMPARE(f.contasReceber, 12500);
        STATEMENTS_COMPARE(f.contasPagar, 0);                   // 9000 - 10000, kept at 0
        // Payables of 0 leave nothing to divide by, so there is no liquidity ratio rather than a 0
        // or an infinite one.
        QVERIFY(!f.liquidezCorrente);
        STATEMENTS_COMPARE(f.caixa, 6949.45);
        STATEMENTS_COMPARE(f.ativosFinanceiros, 1000);
        STATEMENTS_COMPARE(f.ativoTotal, 27449.45);             // 7000 + 6949.45 + 12500 + 1000
        STATEMENTS_COMPARE(f.passivoTotal, 7000);
        STATEMENTS_COMPARE(f.capitalProprio, 20449.45);
        STATEMENTS_COMPARE(*f.giroAtivo, 70800 / 27449.45);     // 2.58
        STATEMENTS_COMPARE(*f.roi, 15899.45 / 27449.45 * 100);  // 57.92 %
        STATEMENTS_COMPARE(*f.roe, 15899.45 / 20449.45 * 100);  // 77.75 %
        STATEMENTS_COMPARE(*f.debtEquity, 7000 / 20449.45);     // 0.34
        STATEMENTS_COMPARE(*f.solvabilidade, 20449.45 / 27449.45 * 100); // 74.50 %
        // Current assets 6949.45 + 12500 + 1000, less payables of 0. It equals the equity only
        // because the remaining 7000 of assets matches the 7000 of liabilities.
        STATEMENTS_COMPARE(f.capitalGiro, 20449.45);
        STATEMENTS_COMPARE(f.fluxoCaixaOperacional, 6949.45);   // 58300 - (10000 + 1000 + 40350.55)
        STATEMENTS_COMPARE(f.receitaAnoAnterior, 13000);        // 8000 + 4000 + 1000
        STATEMENTS_COMPARE(*f.crescimentoReceita, 57800.0 / 13000 * 100); // 444.62 %
        QCOMPARE(f.projetos, 6);                                // 2 + 1 + 3; December 2025 not counted
        // 70800 / 6 projects.
        STATEMENTS_COMPARE(*f.ticketMedio, 11800);
        // 70800 / 2 people, the same head count as in March.
        STATEMENTS_COMPARE(*f.receitaPorFte, 35400);
    }

    void percentagensVariaveis_data()
    {
        // The shares only move costs between variable and fixed; in every row the two add up to
        // 16633.5. Merchandise is variable in full whatever the shares are.
        QTest::addColumn<double>("fse");
        QTest::addColumn<double>("outros");
        QTest::addColumn<double>("variaveis");
        QTest::addColumn<double>("fixos");
        QTest::addColumn<double>("breakEven");
        // March: merchandise 5000, external services 2500, other expenses 300, T + depreciation 16633.5
        QTest::newRow("0/0") << 0.0 << 0.0 << 5000.0 << 11633.5 << 11633.5 * 20500 / 15500;
        QTest::newRow("50/0") << 50.0 << 0.0 << 6250.0 << 10383.5 << 10383.5 * 20500 / 14250;
        // 5000 + 2500 + 300 = 7800 is variable, which leaves a contribution of 20500 - 7800 =
        // 12700.
        QTest::newRow("100/100") << 100.0 << 100.0 << 7800.0 << 8833.5 << 8833.5 * 20500 / 12700;
    }

    void percentagensVariaveis()
    {
        QFETCH(double, fse);
        QFETCH(double, outros);
        QFETCH(double, variaveis);
        QFETCH(double, fixos);
        QFETCH(double, breakEven);
        ClientePtr c = statementsFixture();
        const VisaoGeralFigures f = VisaoGeralFigures::calcular(*c, 2026, 3, fse, outros);
        STATEMENTS_COMPARE(f.custosVariaveis, variaveis);
        STATEMENTS_COMPARE(f.custosFixos, fixos);
        STATEMENTS_COMPARE(*f.breakEven, breakEven);
    }

    void anoVazio()
    {
        ClientePtr c = statementsEmpty();
        const VisaoGeralFigures f = VisaoGeralFigures::calcular(*c, 2026, 4, 50, 0);
        QCOMPARE(f.receita, 0.0);
        QCOMPARE(f.ebitda, 0.0);
        QCOMPARE(f.caixa, 0.0);
        // Without revenue the three margins are 0, while the ratios below have no value. Callers
        // must tell these two cases apart.
        QCOMPARE(f.margemBruta, 0.0);
        QCOMPARE(f.margemLiquida, 0.0);
        QCOMPARE(f.margemContribuicao, 0.0);
        QVERIFY(!f.liquidezCorrente);
        QVERIFY(!f.breakEven);
        QVERIFY(!f.debtEquity);
        QVERIFY(!f.giroAtivo);
        QVERIFY(!f.roi);
        QVERIFY(!f.roe);
        QVERIFY(!f.solvabilidade);
        QVERIFY(!f.crescimentoReceita);
        QVERIFY(!f.ticketMedio);
        QVERIFY(!f.receitaPorFte);
        QCOMPARE(VisaoGeralFigures::_eur(f.receita), QString::fromUtf8("€ 0.00"));
        // The growth ratio read the year before, leaving its empty months behind.
        const auto *anterior = c->pressupostosPorAnoMes().value(2025);
        QVERIFY(anterior);
        // Four months, as many as the calculation was asked to cover.
        QCOMPARE(anterior->size(), std::size_t(4));
    }

    void soReceita()
    {
        ClientePtr c = statementsEmpty();
        add(*c, 2026, 1, PressupostoTipo::receita, 1000);
        add(*c, 2026, 2, PressupostoTipo::receita, 500);
        const VisaoGeralFigures f = VisaoGeralFigures::calcular(*c, 2026, 2, 50, 0);
        // Nothing has been received, so all the revenue is still owed: 1000 + 500.
        STATEMENTS_COMPARE(f.contasReceber, 1500);
        QCOMPARE(f.contasPagar, 0.0);
        QVERIFY(!f.liquidezCorrente);
        for (const VisaoGeralAcumulado &r : VisaoGeralAcumulado::calcular(*c, 2026, 2))
            QCOMPARE(r.score, 0);
    }

    // Projects and head count take the year's own list as it is; payroll takes every year's staff.
    void projetosEFteDaListaDoAno()
    {
        ClientePtr c = statementsEmpty();
        auto tarde = std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("a"), .entradaAno = 2026,
                                                               .entradaMes = 9, .precoBase = 1000});
        // These months lie before the entry in September, yet the project count must still take
        // them.
        tarde->projetosPorMes.insert_or_assign(YearMonth(2026, 2), 4);
        tarde->projetosPorMes.insert_or_assign(YearMonth(2026, 4), 7);
        auto antigo = std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("b"), .entradaAno = 2024,
                                                                .entradaMes = 1, .precoBase = 1200,
                                                                .subsidioRefeicaoMensal = 150});
        antigo->projetosPorMes.insert_or_assign(YearMonth(2026, 1), 9);
        // Placed in the 2025 list alone, so the 9 projects given for January 2026 must not show up
        // in the 2026 count.
        c->pessoalPorAno()[2025].push_back(antigo);
        c->pessoalPorAno()[2026].push_back(tarde);
        // February's 4 only; April's 7 joins when the range reaches month 4, giving 11 on the next
        // line.
        QCOMPARE(VisaoGeralFigures::_projetosYtd(*c, 2026, 3), 4);
        QCOMPARE(VisaoGeralFigures::_projetosYtd(*c, 2026, 4), 11);
        // A year without a staff list counts as 0, although one employee started in 2024.
        QCOMPARE(VisaoGeralFigures::_projetosYtd(*c, 2024, 12), 0);
        QCOMPARE(_fteAno(*c, 2026), 1);
        QCOMPARE(_fteAno(*c, 2025), 1);
        QCOMPARE(_fteAno(*c, 2027), 0);
        add(*c, 2026, 1, PressupostoTipo::receita, 1000);
        const VisaoGeralFigures f = VisaoGeralFigures::calcular(*c, 2026, 3, 50, 0);
        // Only the 2025 employee is paid by March: 3 x 1933.625.
        STATEMENTS_COMPARE(f.pessoal, 3 * 1933.625);
        // The one person counted is the September starter from the 2026 list, not the employee
        // whose pay is in the figure above.
        QCOMPARE(f.fte, 1);
        STATEMENTS_COMPARE(*f.receitaPorFte, 1000);
        // 1000 / 4 projects.
        STATEMENTS_COMPARE(*f.ticketMedio, 250);
    }

    void formatos()
    {
        QCOMPARE(VisaoGeralFigures::_eur(1234.5), QString::fromUtf8("€ 1234.50"));
        QCOMPARE(VisaoGeralFigures::_eur(-12), QString::fromUtf8("€ -12.00"));
        // A negative zero must not show a minus sign.
        QCOMPARE(VisaoGeralFigures::_eur(-0.0), QString::fromUtf8("€ 0.00"));
        QCOMPARE(VisaoGeralFigures::_eur(1000000), QString::fromUtf8("€ 1000000.00"));
        // Values that are not finite are shown as a dash, like a missing ratio, and not as text
        // such as nan.
        QCOMPARE(VisaoGeralFigures::_eur(std::numeric_limits<double>::quiet_NaN()), QString::fromUtf8("—"));
        QCOMPARE(VisaoGeralFigures::_eur(std::numeric_limits<double>::infinity()), QString::fromUtf8("—"));
        QCOMPARE(VisaoGeralFigures::razao(7.377666), QStringLiteral("7.38"));
        QCOMPARE(VisaoGeralFigures::razao(std::nullopt), QString::fromUtf8("—"));
        // The value is already a percentage and is not multiplied by 100. Percentages use a
        // decimal comma, whereas amounts and ratios use a point.
        QCOMPARE(VisaoGeralFigures::pctOuTraco(69.46016), QStringLiteral("69,46%"));
        QCOMPARE(VisaoGeralFigures::eurOuTraco(std::nullopt), QString::fromUtf8("—"));
    }
};

// The month-by-month rows and their traffic-light scores.
class TestVisaoGeralAcumulado : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtureAteDezembro()
    {
        ClientePtr c = statementsFixture();
        const std::vector<VisaoGeralAcumulado> rows = VisaoGeralAcumulado::calcular(*c, 2026, 12);
        QCOMPARE(rows.size(), std::size_t(12));
        // receita, EBITDA, profit, cash, score per month (payroll to date as in the fixture's notes;
        // costs to date: Jan-Feb 4300, Mar-May 7800, Jun-Nov 13300, Dec 13900; depreciation 200, 400, 650).
        struct E {
            double r, ebitda, lucro, caixa;
            int score;
        };
        // Every row is a running total from January, not the month alone: December's EBITDA is
        // 70800 - 13900 - 40350.55 = 16549.45. May scores 0 despite its loss of 325.5, because the
        // score looks at EBITDA and not at profit.
        const E e[12] = {
            {10500, 4104, 3904, 6204, 0},             // 10500 - (4300 + 2096)
            {10500, 2008, 1808, 4108, 0},             // 10500 - (4300 + 4192)
            {20500, 4266.5, 3866.5, 4866.5, 0},       // 20500 - (7800 + 8433.5)
            {20500, 2170.5, 1770.5, 2770.5, 0},       // payroll 10529.5
            {20500, 74.5, -325.5, 674.5, 0},          // payroll 12625.5; liquidity (5300 + 674.5) / 1500 = 3.98
            {50800, 20931.6, 20281.6, 14731.6, 0},    // payroll 16568.4
            {50800, 16863.95, 16213.95, 10663.95, 0}, // payroll 20636.05
            {50800, 12921.05, 12271.05, 6721.05, 0},  // payroll 24578.95
            {50800, 8978.15, 8328.15, 2778.15, 0},    // payroll 28521.85
            {50800, 5035.25, 4385.25, -1164.75, 2},   // negative cash
            {50800, 1092.35, 442.35, -5107.65, 2},
            {70800, 16549.45, 15899.45, 6949.45, 0},
        };
        for (int i = 0; i < 12; ++i) {
            const VisaoGeralAcumulado &r = rows[static_cast<std::size_t>(i)];
            // Rows come in month order with none left out, and months count from 1.
            QCOMPARE(r.mes, i + 1);
            STATEMENTS_COMPARE(r.receita, e[i].r);
            STATEMENTS_COMPARE(r.ebitda, e[i].ebitda);
            STATEMENTS_COMPARE(r.lucro, e[i].lucro);
            STATEMENTS_COMPARE(r.caixa, e[i].caixa);
            QCOMPARE(r.score, e[i].score);
        }
        // Index 9 is October, whose score of 2 is the lowest that leaves the ok colour.
        QCOMPARE(VisaoGeralAcumulado::semaforo(rows[9].score), VisaoGeralSemaforo::atencao);
    }

    void anoVazioAtencao()
    {
        ClientePtr c = statementsEmpty();
        // Zero EBITDA and zero cash add nothing to the score; only negative values do.
        for (const VisaoGeralAcumulado &r : VisaoGeralAcumulado::calcular(*c, 2026, 12)) {
            // no revenue 2 + gross margin 0 below 20: 1
            QCOMPARE(r.score, 3);
            QCOMPARE(VisaoGeralAcumulado::semaforo(r.score), VisaoGeralSemaforo::atencao);
        }
    }

    void soPessoalRisco()
    {
        ClientePtr c = statementsEmpty();
        c->pessoalPorAno()[2026].push_back(std::make_shared<Funcionario>(
            Funcionario{.id = QStringLiteral("p"), .entradaAno = 2026, .entradaMes = 1, .precoBase = 1200}));
        for (const VisaoGeralAcumulado &r : VisaoGeralAcumulado::calcular(*c, 2026, 4)) {
            // No revenue 2 + negative EBITDA 2 + negative cash 2 + gross margin 0 below 20: 1.
            // There are no payables, so liquidity adds nothing.
            QCOMPARE(r.score, 7);
            QCOMPARE(VisaoGeralAcumulado::semaforo(r.score), VisaoGeralSemaforo::risco);
        }
    }

    void pontuacao_data()
    {
        QTest::addColumn<double>("receita");
        QTest::addColumn<double>("ebitda");
        QTest::addColumn<double>("caixa");
        QTest::addColumn<double>("mercadorias");
        QTest::addColumn<double>("ar");
        QTest::addColumn<double>("ap");
        QTest::addColumn<double>("fa");
        QTest::addColumn<int>("score");
        QTest::newRow("healthy") << 1000.0 << 100.0 << 50.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0;
        // Liquidity is (caixa + ar + fa) / ap, here (60 + 60 + 0) / 100 = 1.2. The limit itself
        // still counts as good.
        QTest::newRow("liquidity 1.2 adds nothing") << 1000.0 << 100.0 << 60.0 << 0.0 << 60.0 << 100.0 << 0.0 << 0;
        QTest::newRow("liquidity 1.19 adds 1") << 1000.0 << 100.0 << 59.0 << 0.0 << 60.0 << 100.0 << 0.0 << 1;
        // (40 + 50 + 10) / 100 = 1. The financial assets are needed to reach it; without them the
        // ratio would be 0.9 and add 2.
        QTest::newRow("liquidity 1 adds 1") << 1000.0 << 100.0 << 40.0 << 0.0 << 50.0 << 100.0 << 10.0 << 1;
        QTest::newRow("liquidity 0.99 adds 2") << 1000.0 << 100.0 << 49.0 << 0.0 << 50.0 << 100.0 << 0.0 << 2;
        // (1000 - 801) / 1000 = 19.9 %, just under the limit of 20, which the next row meets
        // exactly.
        QTest::newRow("gross margin 19.9") << 1000.0 << 100.0 << 50.0 << 801.0 << 0.0 << 0.0 << 0.0 << 1;
        QTest::newRow("gross margin 20") << 1000.0 << 100.0 << 50.0 << 800.0 << 0.0 << 0.0 << 0.0 << 0;
        // The three 2s are for revenue, EBITDA and cash. Revenue below 0 scores like no revenue,
        // and the gross margin adds no point here.
        QTest::newRow("negative revenue") << -10.0 << -10.0 << -1.0 << 0.0 << 0.0 << 0.0 << 0.0 << 2 + 2 + 2;
        // The highest sum in this table, 9. The last 2 is for liquidity: cash of -1 against
        // payables of 10 gives -0.1, below 1.
        QTest::newRow("everything") << 0.0 << -1.0 << -1.0 << 0.0 << 0.0 << 10.0 << 0.0 << 2 + 2 + 2 + 1 + 2;
    }

    void pontuacao()
    {
        QFETCH(double, receita);
        QFETCH(double, ebitda);
        QFETCH(double, caixa);
        QFETCH(double, mercadorias);
        QFETCH(double, ar);
        QFETCH(double, ap);
        QFETCH(double, fa);
        QFETCH(int, score);
        QCOMPARE(VisaoGeralAcumulado::pontuacao(receita, ebitda, caixa, mercadorias, ar, ap, fa), score);
    }

    void semaforo_data()
    {
        QTest::addColumn<int>("score");
        // The colour travels as int, so the enum needs no meta-type declaration to be a data
        // column.
        QTest::addColumn<int>("cor");
        QTest::newRow("0") << 0 << int(VisaoGeralSemaforo::ok);
        // The rows sit on both sides of each change of colour: up to 1 is ok, 2 and 3 are atencao,
        // and risco starts at 4.
        QTest::newRow("1") << 1 << int(VisaoGeralSemaforo::ok);
        QTest::newRow("2") << 2 << int(VisaoGeralSemaforo::atencao);
        QTest::newRow("3") << 3 << int(VisaoGeralSemaforo::atencao);
        QTest::newRow("4") << 4 << int(VisaoGeralSemaforo::risco);
        QTest::newRow("9") << 9 << int(VisaoGeralSemaforo::risco);
    }

    void semaforo()
    {
        QFETCH(int, score);
        QFETCH(int, cor);
        QCOMPARE(int(VisaoGeralAcumulado::semaforo(score)), cor);
    }
};

FOLVARIN_TEST_MAIN(tst_visao_geral_figures)
{
    // Created before the tests and kept until both classes have run.
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestVisaoGeralFigures t;
        // Results are joined with |= so that a pass in the second class cannot hide a failure in
        // the first. Each test object lives in its own block and is gone before the next one
        // starts.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestVisaoGeralAcumulado t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_visao_geral_figures
#include "tst_visao_geral_figures.moc"
