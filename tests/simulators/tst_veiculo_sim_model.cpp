/*
 * Checks a two-scenario vehicle cost simulator by feeding it prices, expenses and rates and
 * comparing the results with figures worked out by hand. A fixture builds a model with a diesel
 * and an electric scenario, and a helper builds a single diesel input; the tests change a few
 * fields and then call either the model's per-scenario results or the static calculation on one
 * input. Most amounts are compared as text with two decimals. Later tests cover the setters that
 * limit typed values, the switches between automatic and manual modes, the exported rows and the
 * reset. Each test builds its own data, so no order between them is needed.
 */
#include "simulators/veiculo_sim_model.h"
#include "test_main.h"

#include <QtTest>

#include <cmath>

namespace tst_veiculo_sim_model {

using namespace folvarin;

namespace {

// Money is compared as rounded text because a division such as 36900 / 1.23 need not give exactly
// 30000 in binary. QString::number ignores the system locale, so the decimal point is the same on
// every machine.
QString cents(double x)
{
    return QString::number(x, 'f', 2);
}

// The worked example: five seats, general regime, automatic expense share, 4 years held and
// depreciated, VAT 23 %, IRC 21 %, full business use, a residual of 0.
VeiculoSimModel workedExample()
{
    // Only price, expenses and distance are set here; the rates, periods and limits come from the
    // model's defaults. Changing one of those defaults therefore shifts the expected figures in
    // several tests below.
    VeiculoSimModel m(AppLang::pt);
    m.a.precoComIva = 36900;
    m.a.despesasAnuais = 3690;
    m.a.kmAno = 20000;
    m.b.precoComIva = 49200;
    m.b.despesasAnuais = 2460;
    m.b.kmAno = 20000;
    return m;
}

// Starts from the first scenario's defaults, so a test states only the fields it varies. Expenses
// default to 0 and, like the price, include VAT.
VeiculoSimInput diesel(double preco, double despesas = 0)
{
    VeiculoSimInput s = VeiculoSimInput::defaultA();
    s.precoComIva = preco;
    s.despesasAnuais = despesas;
    return s;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. Helpers that are not tests must stay out of this
// section.
class TestVeiculoSimModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        const VeiculoSimModel m(AppLang::pt);
        QCOMPARE(m.a.nomeCenario, QStringLiteral("Diesel"));
        QCOMPARE(m.b.nomeCenario, QString::fromUtf8("Elétrico"));
        QCOMPARE(VeiculoSimModel(AppLang::en).b.nomeCenario, QStringLiteral("Electric"));
        QCOMPARE(m.a.energia, TipoEnergia::diesel);
        QCOMPARE(m.b.energia, TipoEnergia::eletrico);
        QCOMPARE(m.a.taxaTa, 0.10);
        QCOMPARE(m.b.taxaTa, 0.0);
        // With no price or expenses the results must be plain zeros. QCOMPARE on doubles uses a
        // relative tolerance, so an expected 0.0 is met only by an exact zero, and a NaN from a
        // division would fail too.
        for (const VeiculoSimResultado &r : {m.ra(), m.rb()}) {
            for (double v : {r.ivaCompraDedutivel, r.ivaDespesasDedutivel, r.baseCompra, r.ivaCompra, r.custoCompraLiquido,
                             r.despesasLiquidas, r.amortizacaoAnual, r.poupancaIrc, r.tributacaoAutonoma,
                             r.custoLiquidoAnual, r.custoTotalHorizonte})
                QCOMPARE(v, 0.0);
        }
        // The cost per kilometre is an optional that stays empty when it cannot be given, while
        // the monthly cost falls back to 0. Callers must test the former before dereferencing it.
        QVERIFY(!m.custoKmA());
        QVERIFY(!m.custoKmB());
        QCOMPARE(m.custoMensalEqA(), 0.0);
        // Comparing addresses proves that the result refers to the model's own scenario and not to
        // a copy. Both totals are 0 here, so the tie goes to the first scenario.
        QCOMPARE(&m.melhorCenario(), &m.a);
        // A loss in percent of a zero price would divide by zero, so the result is empty.
        QVERIFY(!VeiculoSimModel::desvalorizacaoTotalPct(m.a));
    }

    void workedExampleUnderTheSoundTotal()
    {
        const VeiculoSimModel m = workedExample();
        const VeiculoSimResultado a = m.ra();
        const VeiculoSimResultado b = m.rb();
        QCOMPARE(cents(a.baseCompra), QStringLiteral("30000.00"));
        QCOMPARE(cents(a.ivaCompra), QStringLiteral("6900.00"));
        QVERIFY(!VeiculoSimModel::_ivaDedutivelCompra(m.a));
        QCOMPARE(a.ivaCompraDedutivel, 0.0);
        QCOMPARE(cents(a.custoCompraLiquido), QStringLiteral("36900.00"));
        QCOMPARE(VeiculoSimModel::_percIvaDespesas(m.a), 0.0);
        QCOMPARE(a.ivaDespesasDedutivel, 0.0);
        QCOMPARE(cents(a.despesasLiquidas), QStringLiteral("3690.00"));
        // Depreciation runs on a base capped at 25000 over 4 years, 25000 / 4 = 6250, although the
        // car cost 36900.
        QCOMPARE(cents(a.amortizacaoAnual), QStringLiteral("6250.00"));
        // Deductible costs are 3690 + 6250 = 9940; 21 % of that is 2087.40, and the 10 %
        // autonomous tax on the same base is 994.
        QCOMPARE(cents(a.poupancaIrc), QStringLiteral("2087.40"));
        QCOMPARE(cents(a.tributacaoAutonoma), QStringLiteral("994.00"));
        QCOMPARE(cents(a.custoLiquidoAnual), QStringLiteral("8846.60"));
        // The horizon total counts the purchase once and leaves the yearly depreciation out,
        // otherwise the car would be paid for twice: 36900 + 4 × (3690 − 2087.40 + 994) =
        // 47286.40. The annual cost above does include the 6250.
        QCOMPARE(cents(a.custoTotalHorizonte), QStringLiteral("47286.40"));

        QCOMPARE(cents(b.baseCompra), QStringLiteral("40000.00"));
        QCOMPARE(cents(b.ivaCompra), QStringLiteral("9200.00"));
        QVERIFY(VeiculoSimModel::_ivaDedutivelCompra(m.b));
        QCOMPARE(cents(b.ivaCompraDedutivel), QStringLiteral("9200.00"));
        QCOMPARE(cents(b.custoCompraLiquido), QStringLiteral("40000.00"));
        QCOMPARE(VeiculoSimModel::_percIvaDespesas(m.b), 1.0);
        QCOMPARE(cents(b.ivaDespesasDedutivel), QStringLiteral("460.00"));
        QCOMPARE(cents(b.despesasLiquidas), QStringLiteral("2000.00"));
        QCOMPARE(cents(b.amortizacaoAnual), QStringLiteral("10000.00"));
        QCOMPARE(cents(b.poupancaIrc), QStringLiteral("2520.00"));
        QCOMPARE(cents(b.tributacaoAutonoma), QStringLiteral("0.00"));
        QCOMPARE(cents(b.custoLiquidoAnual), QStringLiteral("9480.00"));
        // With the VAT recovered, the purchase counts as 40000 and each year adds 2000 − 2520 =
        // −520, so the total falls below the purchase cost: 40000 − 2080 = 37920.
        QCOMPARE(cents(b.custoTotalHorizonte), QStringLiteral("37920.00"));

        // The total spread over 48 months: 47286.40 / 48 = 985.13.
        QCOMPARE(cents(m.custoMensalEqA()), QStringLiteral("985.13"));
        QCOMPARE(cents(m.custoMensalEqB()), QStringLiteral("790.00"));
        QCOMPARE(m._kmTotalA(), 80000.0);
        // The total over 4 × 20000 km: 47286.40 / 80000 = 0.591. The language passed in decides
        // the decimal separator.
        QCOMPARE(VeiculoSimModel::_fmtNumCsv(*m.custoKmA(), AppLang::en, 3), QStringLiteral("0.591"));
        QCOMPARE(VeiculoSimModel::_fmtNumCsv(*m.custoKmB(), AppLang::pt, 3), QStringLiteral("0,474"));

        // The yearly advantage is the IRC saving less the autonomous tax: 2087.40 − 994 = 1093.40.
        QCOMPARE(cents(VeiculoSimModel::vantagemFiscalAno(m.a)), QStringLiteral("1093.40"));
        QCOMPARE(cents(VeiculoSimModel::vantagemFiscalHorizonte(m.a)), QStringLiteral("4373.60"));
        QCOMPARE(cents(VeiculoSimModel::vantagemFiscalAno(m.b)), QStringLiteral("2520.00"));
        // The horizon figure also takes in the recovered VAT, which the yearly one leaves out: 4 ×
        // 2520 + 9200 + 4 × 460 = 21120.
        QCOMPARE(cents(VeiculoSimModel::vantagemFiscalHorizonte(m.b)), QStringLiteral("21120.00"));

        // The automatic residual loses 15 % of the remaining value per year: 36900 × 0.85^4 =
        // 19262.03. Both scenarios share the rate and the period, hence the same 47.8 % loss
        // below.
        QCOMPARE(cents(m.autoResA()), QStringLiteral("19262.03"));
        QCOMPARE(cents(m.autoResB()), QStringLiteral("25682.71"));
        QCOMPARE(QString::number(*VeiculoSimModel::desvalorizacaoTotalPct(m.a), 'f', 1), QStringLiteral("47.8"));
        QCOMPARE(QString::number(*VeiculoSimModel::desvalorizacaoTotalPct(m.b), 'f', 1), QStringLiteral("47.8"));
        // The automatic residual is shown but not used while it is off.
        QCOMPARE(m.residualUsadoA(), 0.0);

        QCOMPARE(&m.melhorCenario(), &m.b);
    }

    void depreciationCountsOnlyWhileItLasts()
    {
        VeiculoSimModel m = workedExample();
        // Lengthening the holding period must leave the depreciation period at 4, which gives four
        // years with the charge and four without it.
        m.setAnosDetencao(8);
        QCOMPARE(m.a.anosAmortizacao, 4);
        const VeiculoSimResultado a = m.ra();
        // Years 1-4: 3690 - 2087.40 + 994; years 5-8 without depreciation: 3690 - 774.90 + 369.
        QCOMPARE(cents(a.custoTotalHorizonte), QStringLiteral("60422.80"));
        // The first four years bring 1093.40 each and the last four 774.90 − 369 = 405.90 each, so
        // 4373.60 + 1623.60 = 5997.20.
        QCOMPARE(cents(VeiculoSimModel::vantagemFiscalHorizonte(m.a)), QStringLiteral("5997.20"));
        // The per-year figures stay those of a year inside the depreciation period.
        QCOMPARE(cents(a.poupancaIrc), QStringLiteral("2087.40"));
        QCOMPARE(cents(a.custoLiquidoAnual), QStringLiteral("8846.60"));

        const std::vector<VeiculoAnoValores> rows = m.anoAno();
        // Eight years give nine rows because row 0 holds the values at purchase; the index equals
        // the year.
        QCOMPARE(rows.size(), std::size_t(9));
        QCOMPARE(rows[0].mercadoA, 36900.0);
        // Book value starts from the capped 25000, not the price paid, and drops by 6250 a year
        // until it stays at 0 from year 4. Market value starts from the full price and keeps its
        // own 15 % curve.
        QCOMPARE(rows[0].contabA, 25000.0);
        QCOMPARE(rows[1].contabA, 18750.0);
        QCOMPARE(rows[4].contabA, 0.0);
        QCOMPARE(rows[8].contabA, 0.0);
        QCOMPARE(rows[4].contabB, 0.0);
        QCOMPARE(cents(rows[4].mercadoA), QStringLiteral("19262.03"));
        QCOMPARE(rows[8].ano, 8);
    }

    void twoSeatsDeductTheVat()
    {
        VeiculoSimInput s = diesel(36900, 3690);
        // Two seats instead of five is the only change from the non-deductible diesel case; it
        // opens both the purchase VAT and the expense VAT.
        s.lugares = 2;
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        QCOMPARE(cents(r.ivaCompraDedutivel), QStringLiteral("6900.00"));
        QCOMPARE(cents(r.ivaDespesasDedutivel), QStringLiteral("690.00"));
        QCOMPARE(cents(r.custoCompraLiquido), QStringLiteral("30000.00"));
    }

    void electricCap_data()
    {
        QTest::addColumn<double>("preco");
        QTest::addColumn<bool>("deductible");
        // The cap applies to the price without VAT: 76875 / 1.23 = 62500. The limit itself still
        // qualifies, so the comparison must be inclusive, and one cent more loses the whole
        // deduction, not just the excess.
        QTest::newRow("exactly the cap") << 76875.0 << true;
        QTest::newRow("one cent over") << 76875.01 << false;
    }
    void electricCap()
    {
        QFETCH(double, preco);
        QFETCH(bool, deductible);
        VeiculoSimInput s = VeiculoSimInput::defaultB(AppLang::pt);
        s.precoComIva = preco;
        // The expenses contain 230 of VAT, which shows that their deduction follows the same yes
        // or no as the purchase.
        s.despesasAnuais = 1230;
        QCOMPARE(VeiculoSimModel::_ivaDedutivelCompra(s), deductible);
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        QCOMPARE(r.ivaCompraDedutivel > 0, deductible);
        QCOMPARE(cents(r.ivaDespesasDedutivel), deductible ? QStringLiteral("230.00") : QStringLiteral("0.00"));
        // The depreciable base stays at the cap either way.
        QCOMPARE(cents(r.amortizacaoAnual), QStringLiteral("15625.00"));
    }

    void plugInAboveItsCap()
    {
        // 73800 / 1.23 = 60000, above the plug-in limit of 50000, so no VAT comes back and
        // depreciation is 50000 / 4 = 12500.
        VeiculoSimInput s = diesel(73800, 1230);
        s.energia = TipoEnergia::hibridoPlugIn;
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        QCOMPARE(cents(r.baseCompra), QStringLiteral("60000.00"));
        QCOMPARE(r.ivaCompraDedutivel, 0.0);
        QCOMPARE(r.ivaDespesasDedutivel, 0.0);
        QCOMPARE(cents(r.amortizacaoAnual), QStringLiteral("12500.00"));
    }

    void deductionSector_data()
    {
        QTest::addColumn<int>("energia");
        // Rows are built from the list of energy types, so a type added there is tested without a
        // change here.
        for (TipoEnergia e : kTiposEnergia)
            QTest::newRow(qPrintable(tipoEnergiaLabel(e, AppLang::en))) << int(e);
    }
    void deductionSector()
    {
        QFETCH(int, energia);
        // A base of 100000 lies above the limits seen in the other tests, so the full 23000 can
        // come back only because the deduction sector overrides energy and price.
        VeiculoSimInput s = diesel(123000, 2460);
        s.energia = TipoEnergia(energia);
        s.regimeIva = RegimeIvaEmpresa::setorComDeducao;
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        QCOMPARE(cents(r.ivaCompraDedutivel), QStringLiteral("23000.00"));
        QCOMPARE(cents(r.ivaDespesasDedutivel), QStringLiteral("460.00"));
    }

    void halfTheExpenseVat()
    {
        VeiculoSimInput s = diesel(36900, 3690);
        // The setter takes a percentage and stores a fraction. A manual share applies to the
        // expenses even where the purchase VAT is not deductible: half of 690 is 345.
        VeiculoSimModel::setIvaDedutivelDespesasPct(s, 50);
        QCOMPARE(s.ivaDedutivelDespesas, 0.5);
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        QCOMPARE(r.ivaCompraDedutivel, 0.0);
        QCOMPARE(cents(r.ivaDespesasDedutivel), QStringLiteral("345.00"));
        QCOMPARE(cents(r.despesasLiquidas), QStringLiteral("3345.00"));
    }

    void noBusinessUse()
    {
        VeiculoSimInput s = diesel(36900, 3690);
        // Without business use neither the IRC saving nor the autonomous tax applies, so four
        // years cost 36900 + 4 × 3690 = 51660.
        s.usoProfissional = 0;
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        QCOMPARE(r.poupancaIrc, 0.0);
        QCOMPARE(r.tributacaoAutonoma, 0.0);
        QCOMPARE(r.custoLiquidoAnual, r.despesasLiquidas + r.amortizacaoAnual);
        QCOMPARE(cents(r.custoTotalHorizonte), QStringLiteral("51660.00"));
    }

    void equalTotalsNameA()
    {
        VeiculoSimModel m(AppLang::en);
        m.a = diesel(30000, 2000);
        m.b = m.a.copy();
        // The copy carries the name over as well, so it is renamed; otherwise the last check could
        // not tell which scenario won the tie.
        m.b.nomeCenario = QStringLiteral("Electric");
        QCOMPARE(m.ra().custoTotalHorizonte, m.rb().custoTotalHorizonte);
        QCOMPARE(m.melhorCenario().nomeCenario, QStringLiteral("Diesel"));
    }

    void automaticResidual()
    {
        VeiculoSimModel m = workedExample();
        const double before = m.ra().custoTotalHorizonte;
        // A typed residual is set alongside the automatic one to show which of them is used. It
        // must survive the switch, since turning the automatic mode off brings the 1000 back.
        m.a.residualManual = 1000;
        m.a.usarResidualAuto = true;
        QVERIFY(std::abs(m.residualUsadoA() / 36900 - 0.52200625) < 1e-12);
        // The total subtracts the automatic residual, not the typed one.
        QCOMPARE(cents(before - m.ra().custoTotalHorizonte), cents(36900 * 0.52200625));
        m.a.usarResidualAuto = false;
        QCOMPARE(m.residualUsadoA(), 1000.0);
        QCOMPARE(cents(before - m.ra().custoTotalHorizonte), QStringLiteral("1000.00"));
    }

    void guards()
    {
        VeiculoSimInput s = diesel(36900, 3690);
        s.anosDetencao = 0;
        s.anosAmortizacao = 0;
        s.kmAno = 20000;
        const VeiculoSimResultado r = VeiculoSimModel::_calcular(s);
        // A depreciation period of 0 counts as 4 years, a holding period of 0 as one.
        QCOMPARE(cents(r.amortizacaoAnual), QStringLiteral("6250.00"));
        QCOMPARE(cents(r.custoTotalHorizonte), cents(2596.6 + 36900));
        // The substitute periods serve the calculation only. The monthly and per-kilometre costs
        // still see a holding period of 0, so one gives 0 and the other is empty despite the 20000
        // km.
        QCOMPARE(VeiculoSimModel::custoMensalEq(s), 0.0);
        QVERIFY(!VeiculoSimModel::custoKm(s));
        QCOMPARE(cents(VeiculoSimModel::_residualAuto(s)), cents(36900 * 0.85));
        // Out-of-range values written straight into the fields bypass the setters, so the
        // calculation limits them itself: IRC to 0.6, the autonomous rate to 0 and business use to
        // 1. The saving becomes 0.6 × 9940 = 5964.
        s.taxaIrc = 2;
        s.taxaTa = -1;
        s.usoProfissional = 5;
        const VeiculoSimResultado held = VeiculoSimModel::_calcular(s);
        QCOMPARE(cents(held.poupancaIrc), cents(0.6 * 9940));
        QCOMPARE(held.tributacaoAutonoma, 0.0);
    }

    void energyChoice()
    {
        VeiculoSimInput s = VeiculoSimInput::defaultA();
        // Choosing electric sets the autonomous rate to 0, and going back to diesel does not
        // restore the earlier 0.10. Between combustion types a typed rate is kept.
        s = VeiculoSimModel::withEnergia(s, TipoEnergia::eletrico);
        QCOMPARE(s.taxaTa, 0.0);
        s = VeiculoSimModel::withEnergia(s, TipoEnergia::diesel);
        QCOMPARE(s.energia, TipoEnergia::diesel);
        QCOMPARE(s.taxaTa, 0.0);
        s.taxaTa = 0.2;
        QCOMPARE(VeiculoSimModel::withEnergia(s, TipoEnergia::gasolina).taxaTa, 0.2);
    }

    void detailedExpenses()
    {
        VeiculoSimInput s = VeiculoSimInput::defaultA();
        s.despesasAnuais = 3000;
        // Switching to detailed lines moves the single amount into the "other" line, so the total
        // does not jump. Switching back stores the sum, 3000 + 500, and leaves the lines filled.
        s = VeiculoSimModel::withDespesasDetalhadas(s, true);
        QVERIFY(s.usarDespesasDetalhadas);
        QCOMPARE(s.outrosAno, 3000.0);
        QCOMPARE(VeiculoSimModel::despesas(s), 3000.0);
        s.combustivelAno = 500;
        QCOMPARE(VeiculoSimModel::despesas(s), 3500.0);
        s = VeiculoSimModel::withDespesasDetalhadas(s, false);
        QVERIFY(!s.usarDespesasDetalhadas);
        QCOMPARE(s.despesasAnuais, 3500.0);
        QCOMPARE(s.combustivelAno, 500.0);

        // With a line already filled nothing is copied.
        VeiculoSimInput t = VeiculoSimInput::defaultA();
        t.despesasAnuais = 3000;
        // One filled line is enough to stop the copy, so the total becomes 400 and the earlier
        // 3000 no longer counts while the detailed mode is on.
        t.segurosAno = 400;
        t = VeiculoSimModel::withDespesasDetalhadas(t, true);
        QCOMPARE(t.outrosAno, 0.0);
        QCOMPARE(VeiculoSimModel::despesas(t), 400.0);
    }

    void advancedParameters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("stored");
        // Years are held within 1 to 20 for holding and 1 to 10 for depreciation, and rounded to
        // whole years with halves going up. VAT and IRC are typed as percentages, stored as
        // fractions and capped at 0.3 and 0.6.
        QTest::newRow("holding 25") << "anosDetencao" << 25.0 << 20.0;
        QTest::newRow("holding 0") << "anosDetencao" << 0.0 << 1.0;
        QTest::newRow("holding 2.5") << "anosDetencao" << 2.5 << 3.0;
        QTest::newRow("holding 2.49") << "anosDetencao" << 2.49 << 2.0;
        QTest::newRow("depreciation 12") << "anosAmortizacao" << 12.0 << 10.0;
        QTest::newRow("depreciation 0") << "anosAmortizacao" << 0.0 << 1.0;
        QTest::newRow("VAT 40") << "taxaIva" << 40.0 << 0.3;
        QTest::newRow("VAT 6") << "taxaIva" << 6.0 << 0.06;
        QTest::newRow("IRC 80") << "taxaIrc" << 80.0 << 0.6;
        QTest::newRow("ICE limit") << "limiteCombustao" << 30000.0 << 30000.0;
    }
    void advancedParameters()
    {
        QFETCH(QString, field);
        QFETCH(double, typed);
        QFETCH(double, stored);
        VeiculoSimModel m(AppLang::pt);
        double a = 0;
        double b = 0;
        if (field == QLatin1String("anosDetencao")) {
            m.setAnosDetencao(typed);
            a = m.a.anosDetencao;
            b = m.b.anosDetencao;
        } else if (field == QLatin1String("anosAmortizacao")) {
            m.setAnosAmortizacao(typed);
            a = m.a.anosAmortizacao;
            b = m.b.anosAmortizacao;
        } else if (field == QLatin1String("taxaIva")) {
            m.setTaxaIvaPct(typed);
            a = m.a.taxaIva;
            b = m.b.taxaIva;
        } else if (field == QLatin1String("taxaIrc")) {
            m.setTaxaIrcPct(typed);
            a = m.a.taxaIrc;
            b = m.b.taxaIrc;
        } else {
            // This branch takes any field name not matched above, so a new row for another
            // parameter needs its own branch. The limit is an amount, stored without scaling.
            m.setLimiteCombustao(typed);
            a = m.a.limiteCombustao;
            b = m.b.limiteCombustao;
        }
        // Written into both scenarios.
        QCOMPARE(a, stored);
        QCOMPARE(b, stored);
    }

    void perScenarioRates()
    {
        VeiculoSimInput s = VeiculoSimInput::defaultA();
        // These setters work on one scenario's input, unlike the shared parameters above. The
        // yearly loss is capped at 60 % and the autonomous rate at 100 %.
        VeiculoSimModel::setDesvalorizacaoPct(s, 70);
        QCOMPARE(s.desvalorizacaoAno, 0.6);
        VeiculoSimModel::setTaxaTaPct(s, 150);
        QCOMPARE(s.taxaTa, 1.0);
        VeiculoSimModel::setTaxaTaPct(s, 17.5);
        QCOMPARE(s.taxaTa, 0.175);
    }

    void expenseShareLeavesTheAutomaticMode()
    {
        VeiculoSimInput s = diesel(36900, 3690);
        QCOMPARE(VeiculoSimModel::ivaDedutivelDespesasPct(s), 0.0);
        // Typing a share ends the automatic mode for good: with two seats the automatic share
        // would be 100 %, as the second input shows, but the typed 20 % stays.
        VeiculoSimModel::setIvaDedutivelDespesasPct(s, 20);
        s.lugares = 2; // now a deductible case
        QCOMPARE(VeiculoSimModel::ivaDedutivelDespesasPct(s), 20.0);
        QCOMPARE(VeiculoSimModel::_percIvaDespesas(s), 0.2);
        VeiculoSimInput automatic = diesel(36900, 3690);
        automatic.lugares = 2;
        QCOMPARE(VeiculoSimModel::ivaDedutivelDespesasPct(automatic), 100.0);
    }

    void exportedRows()
    {
        const VeiculoSimModel m = workedExample();
        QCOMPARE(m.csvHeader(AppLang::pt), (QStringList{"Campo", "Diesel", QString::fromUtf8("Elétrico")}));
        const QList<QVariantList> pt = m._simRows(m.ra(), m.rb(), AppLang::pt);
        QCOMPARE(pt.size(), 10);
        QCOMPARE(pt[0], (QVariantList{"Base compra (sem IVA)", "30000,00", "40000,00"}));
        QCOMPARE(pt[9], (QVariantList{"Custo total no horizonte", "47286,40", "37920,00"}));
        // The language argument decides labels and number format, so a model created in Portuguese
        // can be exported in English. Cells are already formatted text, without thousands
        // separators.
        const QList<QVariantList> en = m._simRows(m.ra(), m.rb(), AppLang::en);
        QStringList labels;
        for (const QVariantList &r : en)
            labels << r.at(0).toString();
        QCOMPARE(labels, (QStringList{"Purchase base (ex VAT)", "Purchase VAT", "Deductible purchase VAT",
                                      "Net purchase cost", "Net annual expenses", "Annual fiscal depreciation",
                                      "Annual CIT saving", "Annual autonomous tax", "Net annual cost (after taxes)",
                                      "Total horizon cost"}));
        QCOMPARE(en[6], (QVariantList{"Annual CIT saving", "2087.40", "2520.00"}));
        QCOMPARE(VeiculoSimModel::csvBaseName(QStringLiteral("Auto Lda"), 2025), QStringLiteral("simulador_veiculos_Auto Lda_2025"));
    }

    void clearRestoresDefaults()
    {
        VeiculoSimModel m = workedExample();
        m.a.taxaTa = 0.3;
        m.setAnosDetencao(9);
        // The reset also renames the scenarios in the language passed in: the model was created in
        // Portuguese, yet the second name becomes "Electric".
        m._limparSimulador(AppLang::en);
        QCOMPARE(m.a.precoComIva, 0.0);
        QCOMPARE(m.a.taxaTa, 0.10);
        QCOMPARE(m.b.taxaTa, 0.0);
        QCOMPARE(m.a.anosDetencao, 4);
        QCOMPARE(m.b.nomeCenario, QStringLiteral("Electric"));
    }
};

// The generated .moc include comes after the class and outside the namespace, because it needs the
// full class definition and pulls in headers of its own. It is required since Q_OBJECT is used in
// a .cpp file.
FOLVARIN_QTEST_GUILESS_MAIN(tst_veiculo_sim_model, TestVeiculoSimModel)

} // namespace tst_veiculo_sim_model
#include "tst_veiculo_sim_model.moc"
