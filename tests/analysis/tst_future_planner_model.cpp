/*
 * Checks a planner model that turns one client's yearly figures and a set of adjustable inputs
 * into a hiring payback, a break-even point, year comparisons and a discounted cash flow value. A
 * test builds a client with ClienteYearBuilder, makes a model for one year from it and compares
 * what the model returns. The inputs are plain members that can be set directly, by a prefill or
 * through percent setters, and results are computed from their present values. One worked client
 * serves several tests, so changing its items changes expected values in all of them.
 */
#include "analysis/future_planner_model.h"
#include "model/formats.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QtTest>

#include <cmath>

namespace tst_future_planner_model {

using namespace folvarin;
using namespace folvarin::test;

namespace {

using T = PressupostoTipo;

// Comparing as text hides differences too small to change the rounded cent, while the model keeps
// unrounded values. The decimal sign is a point whatever the locale.
QString cents(double x)
{
    return QString::number(x, 'f', 2);
}

// R 100 000, COGS 40 000, external services 20 000, depreciation 5 000, other expenses 5 000 and a
// payroll of 20 000 (one employee costing 2 000 a month from March).
ClientePtr workedExample(int ano = 2025)
{
    // The items lie in different months, so the figures come out right only if the whole year is
    // summed.
    ClienteYearBuilder b(ano, QStringLiteral("c1"), QStringLiteral("Auto Lda"));
    b.item(1, T::receita, 60000)
        .item(6, T::receita, 40000)
        .item(2, T::mercadorias, 40000)
        .item(3, T::fse, 20000)
        .item(12, T::depreciacao, 5000)
        .item(4, T::outroGasto, 5000)
        .funcionario(Funcionario{.id = QStringLiteral("f1"), .nome = QStringLiteral("Rui"), .entradaAno = ano,
                                 .entradaMes = 3, .outrosMensal = 2000});
    return b.build();
}

ClientePtr emptyClient(int ano = 2025)
{
    return ClienteYearBuilder(ano).build();
}

} // namespace

class TestFuturePlannerModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        const FuturePlannerModel m(emptyClient(), 2025);
        QCOMPARE(m._salarioMensal, 1500.0);
        QCOMPARE(m._subsidioRefeicao, 176.0);
        QCOMPARE(m._outrosCustosFixos, 0.0);
        QCOMPARE(m._receitaExtra, 3000.0);
        QCOMPARE(m._margemContribuicao, 0.35);
        QCOMPARE(m._crescimento, 0.20);
        QCOMPARE(m._fseVariavelPct, 0.40);
        QCOMPARE(m._cac, 150.0);
        QCOMPARE(m._receitaMediaCliente, 1200.0);
        QCOMPARE(m._investimentoMarketing, 5000.0);
        QCOMPARE(m._horizonteAnos, 3);
        QCOMPARE(m._taxaIrc, 0.21);
        QCOMPARE(m._taxaDesconto, 0.12);
        QCOMPARE(m._crescimentoTerminal, 0.02);
        QCOMPARE(m._capexAnual, 0.0);
        QCOMPARE(m._arDias, 45);
        QCOMPARE(m._apDias, 30);
        QCOMPARE(m._inventarioDias, 0);

        // 1500 + 176 + 250 + 0.2475 x 1750
        QCOMPARE(m.custoTotalColaborador(), 2359.125);
        QCOMPARE(fmtEur(m.custoTotalColaborador()), QString::fromUtf8("2 359,13 €"));
        QVERIFY(std::abs(m._paybackMeses() - 2359.125 / 1050) < 1e-12);
        QCOMPARE(QString::number(m._paybackMeses(), 'f', 1), QStringLiteral("2.2"));
    }

    void paybackWithoutMargin_data()
    {
        QTest::addColumn<double>("receitaExtra");
        QTest::addColumn<double>("margem");
        QTest::newRow("no margin") << 3000.0 << 0.0;
        QTest::newRow("no extra revenue") << 0.0 << 0.35;
        QTest::newRow("margin below 0 is held at 0") << 3000.0 << -0.2;
    }
    void paybackWithoutMargin()
    {
        QFETCH(double, receitaExtra);
        QFETCH(double, margem);
        FuturePlannerModel m(emptyClient(), 2025);
        m._receitaExtra = receitaExtra;
        m._margemContribuicao = margem;
        // With nothing earned each month the cost is never paid back, which the model expresses as
        // positive infinity. A negative margin must not give a negative number of months.
        QVERIFY(std::isinf(m._paybackMeses()) && m._paybackMeses() > 0);
    }

    void marginAboveOneIsHeld()
    {
        FuturePlannerModel m(emptyClient(), 2025);
        // The member accepts 3 as it is; the limit of 1 is applied in the calculation, which then
        // divides by 3 000 x 1.
        m._margemContribuicao = 3;
        QCOMPARE(m._paybackMeses(), 2359.125 / 3000);
    }

    void workedExampleProjection()
    {
        const FuturePlannerModel m(workedExample(), 2025);
        QCOMPARE(m._anoReceitas(2025), 100000.0);
        QCOMPARE(m._anoCMVMC(2025), 40000.0);
        QCOMPARE(m._anoFSE(2025), 20000.0);
        QCOMPARE(m._anoDep(2025), 5000.0);
        QCOMPARE(m._anoOutrosGastos(2025), 5000.0);
        QCOMPARE(m._anoPessoal(2025), 20000.0);

        const std::vector<FuturePlannerRow> rows = m._projecaoDCF();
        QCOMPARE(rows.size(), std::size_t(3));
        const QStringList first = {cents(rows[0].rev), cents(rows[0].ebit), cents(rows[0].fcf), cents(rows[0].pv)};
        // Year 1: 120 000 - 48 000 COGS - 22 000 services - 5 500 other - 20 000 payroll - 5 000
        // depreciation = 19 500. Services and other expenses grow at half the 20 %. After 21 % tax
        // 15 405 are left; depreciation adds 5 000 back, and the growth of working capital from 9
        // 041.10 to 10 849.32 takes 1 808.22, which gives 18 596.78. Dividing by 1.12 gives the
        // present value.
        QCOMPARE(first, (QStringList{"120000.00", "19500.00", "18596.78", "16604.27"}));
        QCOMPARE(rows[0].year, 1);
        // Year 2: revenue 144 000, services and other expenses grown by 20 %, working capital by the revenue.
        QCOMPARE(cents(rows[1].rev), QStringLiteral("144000.00"));
        QCOMPARE(cents(rows[1].ebit), QStringLiteral("31400.00"));
        QCOMPARE(cents(rows[1].fcf), QStringLiteral("27636.14"));
        QCOMPARE(cents(rows[1].pv), QStringLiteral("22031.36"));
        QCOMPARE(cents(rows[2].rev), QStringLiteral("172800.00"));
        QCOMPARE(cents(rows[2].ebit), QStringLiteral("46180.00"));
        QCOMPARE(cents(rows[2].fcf), QStringLiteral("38878.36"));
        QCOMPARE(cents(rows[2].pv), QStringLiteral("27672.85"));
        QCOMPARE(rows[2].year, 3);

        // The present values add up to 66 308.48. The rest is the terminal value: the last cash
        // flow grown by 2 %, divided by 0.12 - 0.02 and discounted over three years, about 282
        // 263.
        QCOMPARE(fmtEur(m._valorEmpresaDCF()), QString::fromUtf8("348 571,57 €"));
    }

    void workedExampleYearFigures()
    {
        const FuturePlannerModel m(workedExample(), 2025);
        // Costs include payroll and depreciation: 40 000 + 20 000 + 5 000 + 5 000 + 20 000.
        QCOMPARE(m.custos(), 90000.0);
        QCOMPARE(m.rentabilidade(), 10000.0);
        QCOMPARE(m.margem(), 0.1);
        QCOMPARE(m.receitaPorFuncionario(), 100000.0);
        QCOMPARE(m.faturacaoProjetada(), 120000.0);
        // Variable costs: COGS 48 000 and 40 % of the services grown, 9 600.
        QCOMPARE(cents(m.racioContribuicaoProjetado() * 100), QStringLiteral("52.00"));
        // Fixed: 12 000 of services, 20 000 payroll, 5 000 depreciation, 5 000 other.
        QCOMPARE(cents(m.pontoEquilibrioProjetado()), QStringLiteral("80769.23"));
        // The 20 000 of added revenue at 1 200 per client need 16.67 clients, kept as a fraction.
        // At 150 each they cost 2 500, half of the 5 000 planned for marketing.
        QCOMPARE(cents(m.clientesNovosNecessarios()), QStringLiteral("16.67"));
        QCOMPARE(cents(m.investimentoPeloCac()), QStringLiteral("2500.00"));
        QCOMPARE(cents(m.diferencaInvestimento()), QStringLiteral("2500.00"));
    }

    void emptyClientYear()
    {
        ClientePtr c = emptyClient();
        const FuturePlannerModel m(c, 2025);
        QCOMPARE(m._anoReceitas(2025), 0.0);
        QCOMPARE(m.custos(), 0.0);
        QCOMPARE(m.rentabilidade(), 0.0);
        QCOMPARE(m.margem(), 0.0);
        QCOMPARE(m.receitaPorFuncionario(), 0.0);
        // Without revenue there is no finite break-even point, while the ratios around it fall
        // back to 0.
        QVERIFY(std::isinf(m.pontoEquilibrioProjetado()));
        QCOMPARE(m._solvabilidadeAtual(), 0.0);
        QCOMPARE(m.clientesNovosNecessarios(), 0.0);
        const std::vector<FuturePlannerRow> rows = m._projecaoDCF();
        QCOMPARE(rows.size(), std::size_t(3));
        for (const FuturePlannerRow &r : rows) {
            QCOMPARE(r.rev, 0.0);
            QCOMPARE(r.ebit, 0.0);
            QCOMPARE(r.fcf, 0.0);
            QCOMPARE(r.pv, 0.0);
        }
        QCOMPARE(m._valorEmpresaDCF(), 0.0);
        // Reading the months leaves their empty entries, for the year and the one before.
        (void)m.yoy();
        // The year is looked up before the indexing below, which could itself add a missing entry.
        QVERIFY(c->pressupostosPorAnoMes().contains(2025));
        QVERIFY(c->pressupostosPorAnoMes().contains(2024));
        QCOMPARE(int(c->pressupostosPorAnoMes()[2024].size()), 12);
    }

    void noTerminalValueWhenGrowthReachesTheRate()
    {
        FuturePlannerModel m(workedExample(), 2025);
        // Growth equal to the discount rate would make the divisor 0.12 - 0.12 zero, so the
        // terminal value is left out and the sum of the discounted cash flows remains.
        m.setCrescimentoTerminalPercent(12);
        QCOMPARE(m._crescimentoTerminal, 0.12);
        double sum = 0;
        for (const FuturePlannerRow &r : m._projecaoDCF())
            sum += r.pv;
        QCOMPARE(m._valorEmpresaDCF(), sum);
    }

    void percentClamps_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("entry");
        QTest::addColumn<double>("stored");
        // Entries are percentages and are stored as fractions, after being held within limits: tax
        // 80 ends at 60 %, and terminal growth stops at 50 % either way.
        QTest::newRow("tax 80") << "taxaIrc" << 80.0 << 0.6;
        QTest::newRow("tax 0") << "taxaIrc" << 0.0 << 0.0;
        QTest::newRow("tax 25") << "taxaIrc" << 25.0 << 0.25;
        // A discount entry of 0 is stored as 0.1 %, whereas a tax entry of 0 is kept.
        QTest::newRow("discount 0") << "taxaDesconto" << 0.0 << 0.001;
        QTest::newRow("discount 150") << "taxaDesconto" << 150.0 << 1.0;
        QTest::newRow("discount 9") << "taxaDesconto" << 9.0 << 0.09;
        QTest::newRow("terminal 70") << "crescimentoTerminal" << 70.0 << 0.5;
        QTest::newRow("terminal -70") << "crescimentoTerminal" << -70.0 << -0.5;
        QTest::newRow("terminal 3") << "crescimentoTerminal" << 3.0 << 0.03;
    }
    void percentClamps()
    {
        QFETCH(QString, field);
        QFETCH(double, entry);
        QFETCH(double, stored);
        FuturePlannerModel m(emptyClient(), 2025);
        // The last branch takes any other field name, so a row for a new field needs its own
        // branch here, or it would be sent to the terminal growth.
        if (field == QLatin1String("taxaIrc")) {
            m.setTaxaIrcPercent(entry);
            QCOMPARE(m._taxaIrc, stored);
        } else if (field == QLatin1String("taxaDesconto")) {
            m.setTaxaDescontoPercent(entry);
            QCOMPARE(m._taxaDesconto, stored);
        } else {
            m.setCrescimentoTerminalPercent(entry);
            QCOMPARE(m._crescimentoTerminal, stored);
        }
    }

    void clearState()
    {
        // The prefill gives the model values that are not the defaults, so the checks show that
        // clearing sets zeros and does not go back to either.
        FuturePlannerModel m(workedExample(), 2025, FuturePlannerPrefill{.receitaExtraMes = 999, .arDias = 90});
        m._limparPlanner();
        for (double v : {m._salarioMensal, m._subsidioRefeicao, m._outrosCustosFixos, m._receitaExtra,
                         m._margemContribuicao, m._crescimento, m._fseVariavelPct, m._cac, m._receitaMediaCliente,
                         m._investimentoMarketing, m._taxaIrc, m._taxaDesconto, m._crescimentoTerminal, m._capexAnual})
            QCOMPARE(v, 0.0);
        QCOMPARE(m._arDias, 0);
        QCOMPARE(m._apDias, 0);
        QCOMPARE(m._inventarioDias, 0);
        QCOMPARE(m._horizonteAnos, 1);
        QVERIFY(std::isinf(m._paybackMeses()));

        const std::vector<FuturePlannerRow> rows = m._projecaoDCF();
        QCOMPARE(rows.size(), std::size_t(1));
        // No growth, no tax, no working capital: ebit 10 000, fcf 15 000, discounted at 0.1 %.
        QCOMPARE(rows[0].ebit, 10000.0);
        QCOMPARE(rows[0].fcf, 15000.0);
        // Clearing stores a discount rate of 0, below what the setter allows, so the projection
        // itself applies the lowest rate of 0.1 %.
        QCOMPARE(rows[0].pv, 15000.0 / 1.001);
        QCOMPARE(m.csvRows(AppLang::en).size(), 1);
    }

    void prefill_data()
    {
        QTest::addColumn<int>("arDias");
        QTest::addColumn<int>("stored");
        QTest::newRow("inside") << 20 << 20;
        QTest::newRow("above a year") << 400 << 365;
        QTest::newRow("negative") << -5 << 0;
    }
    void prefill()
    {
        QFETCH(int, arDias);
        QFETCH(int, stored);
        // The -300 must come through unchanged: the days are held between 0 and 365, but the fixed
        // costs are not stopped at zero.
        const FuturePlannerPrefill p{.receitaExtraMes = 4200, .outrosCustosFixosMes = -300,
                                     .margemContribuicao = 0.5, .arDias = arDias};
        const FuturePlannerModel m(workedExample(), 2025, p);
        QCOMPARE(m._receitaExtra, 4200.0);
        QCOMPARE(m._outrosCustosFixos, -300.0);
        QCOMPARE(m._margemContribuicao, 0.5);
        QCOMPARE(m._arDias, stored);
        // The projection uses the value even when it is not one of the page's choices.
        const std::vector<FuturePlannerRow> rows = m._projecaoDCF();
        // Working capital is receivables less payables, before and after growth. With 20 days it
        // goes from 2 191.78 to 2 630.14, so the cash flow loses 438.36; 0.79 is what 21 % tax
        // leaves. With 0 days it is negative, and its growth adds to the cash flow.
        const double w0 = 100000.0 / 365 * stored - 40000.0 / 365 * 30;
        const double w1 = 120000.0 / 365 * stored - 48000.0 / 365 * 30;
        QCOMPARE(cents(rows[0].fcf), cents(0.79 * 19500 + 5000 - (w1 - w0)));
        // Inputs the prefill does not name keep their defaults.
        QCOMPARE(m._salarioMensal, 1500.0);
        QCOMPARE(m._apDias, 30);
    }

    void partialPrefillKeepsDefaults()
    {
        const FuturePlannerModel m(emptyClient(), 2025, FuturePlannerPrefill{.margemContribuicao = 0.6});
        QCOMPARE(m._margemContribuicao, 0.6);
        QCOMPARE(m._receitaExtra, 3000.0);
        QCOMPARE(m._outrosCustosFixos, 0.0);
        QCOMPARE(m._arDias, 45);
    }

    void noRevenueProjectsNoCogs()
    {
        ClienteYearBuilder b(2025);
        // The 5 000 of COGS must vanish, because COGS is projected in proportion to revenue and
        // there is no revenue.
        b.item(1, T::mercadorias, 5000).item(1, T::fse, 1000).item(1, T::outroGasto, 500).item(1, T::depreciacao, 200);
        FuturePlannerModel m(b.build(), 2025);
        const std::vector<FuturePlannerRow> rows = m._projecaoDCF();
        for (const FuturePlannerRow &r : rows) {
            QCOMPARE(r.rev, 0.0);
            // Services and other expenses grow with half the growth per year; depreciation stays.
            const double grow = 1 + 0.5 * 0.2 * r.year;
            QCOMPARE(r.ebit, -(1000 * grow + 0.0 + 500 * grow + 200));
        }
    }

    void employeesCountOnce()
    {
        ClienteYearBuilder b(2024);
        // The id ana is entered twice and must count once. The expected counts are ana in 2023,
        // ana and rui in 2024, and eva as well in 2025.
        b.funcionario(QStringLiteral("ana"), 1000, 0, 2023, 1)
            .funcionario(Funcionario{.id = QStringLiteral("ana"), .nome = QStringLiteral("Ana")}, 2023)
            .funcionario(QStringLiteral("rui"), 1000, 0, 2024, 2)
            .funcionario(Funcionario{.id = QStringLiteral("eva"), .nome = QStringLiteral("Eva")}, 2025);
        const FuturePlannerModel m(b.build(), 2024);
        QCOMPARE(m._funcionariosAtivosNoAno(2024), 2);
        QCOMPARE(m._funcionariosAtivosNoAno(2023), 1);
        QCOMPARE(m._funcionariosAtivosNoAno(2025), 3);
    }

    void solvency()
    {
        ClienteYearBuilder b(2025);
        b.item(1, T::receita, 1000)
            .item(1, T::recebimentoClientes, 400)
            .item(2, T::dividaFornecedores, 300)
            .item(2, T::pagamentoFornecedores, 100)
            .item(3, T::financiamentoEntrada, 500)
            .item(4, T::financiamentoSaida, 200)
            .item(5, T::ativo, 800)
            .item(3, T::ativoFinanceiro, 999)
            .item(12, T::ativoFinanceiro, 250);
        const FuturePlannerModel m(b.build(), 2025);
        // Cash 400 - 100 - 800 + 500 - 200 = -200; receivables 600, fixed 800, financial (December) 250.
        // Debts: suppliers 200, loans 300.
        QCOMPARE(m._solvabilidadeAtual(), (1450.0 - 500.0) / 1450.0);
    }

    void financialAssetsOnlyInMarchDoNotCount()
    {
        ClienteYearBuilder b(2025);
        b.item(1, T::receita, 1000).item(3, T::ativoFinanceiro, 5000);
        const FuturePlannerModel m(b.build(), 2025);
        // Assets are the 1 000 receivable alone, with no debts.
        QCOMPARE(m._solvabilidadeAtual(), 1.0);
    }

    void yearOnYear()
    {
        ClienteYearBuilder b(2025);
        // The second year goes into the same client, where yoy finds it as the year before 2025.
        b.item(1, T::receita, 1200).item(2, T::fse, 300).itemInYear(2024, 5, T::receita, 1000)
            .itemInYear(2024, 5, T::outroProveito, 0);
        const FuturePlannerModel m(b.build(), 2025);
        const std::array<FuturePlannerYoy, 6> y = m.yoy();
        QCOMPARE(y[0].anterior, 1000.0);
        QCOMPARE(y[0].atual, 1200.0);
        QCOMPARE(y[0].variacao, 0.2);
        // External services had nothing last year: no change is claimed.
        QCOMPARE(y[2].anterior, 0.0);
        QCOMPARE(y[2].atual, 300.0);
        QCOMPARE(y[2].variacao, 0.0);
    }

    void csvRows()
    {
        FuturePlannerModel m(workedExample(), 2025);
        QCOMPARE(FuturePlannerModel::csvHeader(AppLang::pt),
                 (QStringList{"Ano", "Receita", "EBIT", "FCF", "PV"}));
        QCOMPARE(FuturePlannerModel::csvHeader(AppLang::en),
                 (QStringList{"Year", "Revenue", "EBIT", "FCF", "PV"}));
        const QList<QVariantList> pt = m.csvRows(AppLang::pt);
        QCOMPARE(pt.size(), 3);
        // The figures are text with two decimals, and the language sets the decimal sign. The
        // first column is the projection year as a number, counted from 1, not the calendar year.
        QCOMPARE(pt[0], (QVariantList{1, "120000,00", "19500,00", "18596,78", "16604,27"}));
        const QList<QVariantList> en = m.csvRows(AppLang::en);
        QCOMPARE(en[0], (QVariantList{1, "120000.00", "19500.00", "18596.78", "16604.27"}));
        QCOMPARE(m.csvBaseName(), QStringLiteral("projetar_futuro_Auto Lda_2025"));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_future_planner_model, TestFuturePlannerModel)

} // namespace tst_future_planner_model
#include "tst_future_planner_model.moc"
