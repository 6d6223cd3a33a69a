/*
 * Checks the diagnosis that DiagnosticoFigures computes for a client-year: its figures, traffic
 * lights, score, ranked actions, year comparison and planner prefill. Whole-year tests build a
 * client from the statements fixtures or ClienteYearBuilder, run compute() and compare the result
 * with figures worked out by hand. Table tests call the single rules directly, with rows on both
 * sides of each bound, so a moved cut-off or a changed comparison operator fails by name.
 * compute() adds empty month entries to the client it reads, so tests that look at the client's
 * map depend on which months and years were asked for.
 */
#include "analysis/diagnostico_figures.h"
#include "model/aggregations.h"
#include "model_fixtures.h"
#include "statements_fixture.h"
#include "test_main.h"

#include <QTest>

#include <cmath>

namespace tst_diagnostico_figures {

using namespace folvarin;
using namespace folvarin::test;

namespace {

using T = PressupostoTipo;
using Fig = DiagnosticoFigures;

// Gives the empty value the type std::optional<double>. A bare std::nullopt streamed into a test
// row would have its own type and not match the column declared with addColumn.
std::optional<double> none()
{
    return std::nullopt;
}

// Keeps the order of the actions, so comparing the list checks their ranking as well as which ones
// were chosen.
QStringList titles(const std::vector<DiagnosticoAcao> &acoes)
{
    QStringList out;
    for (const DiagnosticoAcao &a : acoes)
        out << a.titulo;
    return out;
}

// Keeps the order of the alerts, and the comparison fails on an extra alert as well as on a
// missing one.
QStringList msgs(const std::vector<DiagnosticoAlerta> &alertas)
{
    QStringList out;
    for (const DiagnosticoAlerta &a : alertas)
        out << a.msg;
    return out;
}

// One employee costing 7 277,083... a month: base 5 000, two twelfths, 23.75 % and 1 %.
constexpr double kCustoMensal5000 = (5000 + 2 * 5000 / 12.0) * 1.2475;

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row and reads its columns with QFETCH by
// name and exact type.
class TestDiagnosticoFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A year with no entries must give a complete result: plain figures at zero, ratios without a
    // divisor absent, and lights and score still set.
    void emptyClientYear()
    {
        ClientePtr c = statementsEmpty();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        const DiagnosticoNumeros &n = r.n;
        // The EBITDA margin and the staff weight are shares of revenue. With no revenue they have
        // to come out as 0, not as NaN, or the lights and the score would be compared against NaN.
        for (double v : {n.receitaYtd, n.receitaMes, n.ebitdaYtd, n.lucroYtd, n.cashOpYtd, n.caixa, n.margemEbitda,
                         n.pesoPessoal, n.contasReceber, n.passivoCorrente})
            QCOMPARE(v, 0.0);
        // These four are absent rather than 0, because a zero would read as a real and bad value:
        // a liquidity of 0 lights risk, while an absent one lights ok.
        QVERIFY(!n.liquidez);
        QVERIFY(!n.runway);
        QVERIFY(!n.arDias);
        QVERIFY(!n.receitaPorFte);
        QCOMPARE(n.fte, 0);
        // The margin of 0 is below the 12 % that services need for a warning, so profitability is
        // the one pillar at risk.
        QCOMPARE(r.semRentabilidade, Semaforo::risk);
        QCOMPARE(r.semLiquidez, Semaforo::ok);
        QCOMPARE(r.semTesouraria, Semaforo::ok);
        QCOMPARE(r.semCobrancas, Semaforo::ok);
        QCOMPARE(r.semPessoas, Semaforo::ok);
        // Only the margin costs points: 0 % deducts 20 from 100. The absent figures and the staff
        // weight of 0 deduct nothing, and 80 is still at or above the 75 needed for a green
        // overall light.
        QCOMPARE(r.score, 80);
        QCOMPARE(r.semGlobal, Semaforo::ok);
        QCOMPARE(msgs(r.alertas),
                 QStringList{QString::fromUtf8("Margem EBITDA crítica: rever preços, CMVMC, FSE e pessoal.")});
        QCOMPARE(r.alertas.front().sem, Semaforo::risk);
        QCOMPARE(r.sinais, (QStringList{QString::fromUtf8("Liquidez confortável."),
                                        QString::fromUtf8("Sem burn relevante (cashflow operacional médio ≥ 0)."),
                                        QString::fromUtf8("Cobranças saudáveis (AR dias ≤ 45)."),
                                        QString::fromUtf8("Peso do pessoal controlado.")}));
        QCOMPARE(r.riscos.size(), 1);
        QCOMPARE(r.recomendacoes.size(), 1);
        QVERIFY(r.acoes.empty());
        // No comparison is made with 2025 here, and the last check shows that the year is not even
        // created in the map. previousYearListedWithoutData covers the case where 2025 is listed.
        QVERIFY(!r.yoy);
        QCOMPARE(int(r.meses.size()), 3);
        // Reading the months leaves their empty entries in the client's map, and only those.
        const PressupostosDoAno *ano = c->pressupostosPorAnoMes().value(2026);
        QVERIFY(ano);
        QCOMPARE(int(ano->size()), 3);
        QVERIFY(!c->pressupostosPorAnoMes().contains(2025));
    }

    // The statements fixture at March, worked out by hand (see statements_fixture.cpp for the inputs).
    void statementsMarch()
    {
        ClientePtr c = statementsFixture();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        const DiagnosticoNumeros &n = r.n;
        QCOMPARE(n.receitaYtd, 20500.0);
        QCOMPARE(n.receitaMes, 10000.0);
        // Equals 2 x 2 096 + 4 241.5, with no share for Bruno. The year-to-date staff cost and the
        // month's staff cost therefore follow different rules, and the two must not be derived
        // from each other.
        QCOMPARE(n.pessoalYtd, 8433.5);
        // The month's staff cost counts the year's whole list, Bruno (hired in June) included.
        QCOMPARE(n.pessoalMes, 4241.5 + 1846.9);
        QCOMPARE(n.ebitdaYtd, 4266.5);
        QCOMPARE(n.ebitdaMes, 10000 - (1500 + 2000 + 4241.5 + 1846.9));
        QCOMPARE(n.lucroYtd, 3866.5);
        QCOMPARE(n.cashOpYtd, 866.5);
        QCOMPARE(n.contasReceber, 5300.0);
        QCOMPARE(n.passivoCorrente, 1500.0);
        QCOMPARE(n.ativosFinanceirosMes, 900.0);
        QCOMPARE(n.caixa, 4866.5);
        QVERIFY(n.liquidez);
        // Receivables, cash and the month's financial assets over current liabilities: 11 066.5 /
        // 1 500, about 7.4, well above the 1.2 that lights ok.
        QCOMPARE(*n.liquidez, (5300 + 4866.5 + 900) / 1500);
        QVERIFY(n.arDias);
        // Receivables over the average monthly revenue, in days of 30: 5 300 / 6 833.33 x 30 is
        // about 23, within the 45 days that light ok.
        QCOMPARE(*n.arDias, 5300 / (20500 / 3.0) * 30);
        // The mean operating cash flow of the three months, about -1 558. The monthly flows add up
        // to -4 674.2 although cashOpYtd is +866.5: the gap of 5 540.7 is three times Bruno's 1
        // 846.9, which the months count and the year-to-date figure does not. A runway can
        // therefore exist beside a positive year-to-date cash flow.
        const double burn = (-642.9 - 3942.9 + (9000 - 3000 - 4241.5 - 1846.9)) / 3;
        QVERIFY(n.runway);
        // 4 866.5 / 1 558.07 is about 3.12 months. The mean is negated so that a burn gives a
        // positive runway, and the tolerance covers the rounding of the chained divisions.
        QVERIFY(std::abs(*n.runway - 4866.5 / -burn) < 1e-9);
        // Both people on the year's list count, Bruno too before his June hire, so revenue per
        // head is 20 500 / 2.
        QCOMPARE(n.fte, 2);
        QCOMPARE(*n.receitaPorFte, 10250.0);

        QCOMPARE(r.semTesouraria, Semaforo::warn);
        QCOMPARE(r.score, 75); // 100 - 10 (staff weight 41 %) - 15 (runway 3.1)
        QCOMPARE(r.semGlobal, Semaforo::ok);
        QCOMPARE(msgs(r.alertas), QStringList{QStringLiteral("Runway < 6 meses: priorizar tesouraria e margens.")});
        QCOMPARE(r.sinais.size(), 6);
        QCOMPARE(r.riscos, QStringList{QStringLiteral("Runway entre 3 e 6 meses: reforçar tesouraria para ganhar folga.")});
        // The order is by impact, largest first: 758.84 for treasury, 300 for prices (3 % of 10
        // 000), 150 for FSE (10 % of 1 500) and 100 for CMVMC (5 % of 2 000).
        QCOMPARE(titles(r.acoes),
                 (QStringList{QStringLiteral("Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças."),
                              QStringLiteral("Ajustar preços +3% (ou melhorar mix) mantendo custos."),
                              QString::fromUtf8("Reduzir FSE em 10% (renegociar, cortar desperdícios)."),
                              QString::fromUtf8("Reduzir CMVMC em 5% (negociação, perdas, mix).")}));
        // Fixed costs are FSE plus the month's staff cost. The 2 000 of CMVMC stays out, which
        // gives 10 % of 7 588.4, or 758.84.
        QCOMPARE(r.acoes.front().impacto, 0.10 * (1500 + 4241.5 + 1846.9));

        // Month by month: January healthy, February's two-month burn leaves under 3 months of cash.
        QCOMPARE(int(r.meses.size()), 3);
        QCOMPARE(r.meses[0].score, 100);
        // The mean burn to February is (642.9 + 3 942.9) / 2 = 2 292.9, and 4 108 of cash lasts
        // about 1.8 months. That deducts 30 of the 40 points lost here, and 60 falls in the yellow
        // band from 55 to 74.
        QCOMPARE(r.meses[1].score, 60);
        QCOMPARE(r.meses[1].semaforo, Semaforo::warn);
        QCOMPARE(r.meses[2].score, 75);
        QCOMPARE(r.meses[0].caixa, 6204.0);
        QCOMPARE(r.meses[1].caixa, 4108.0);
        // The last month's entry repeats the headline year-to-date figures, so the monthly series
        // and the main result have to agree.
        QCOMPARE(r.meses[2].receitaYtd, 20500.0);
        QCOMPARE(r.meses[2].ebitdaYtd, 4266.5);
        QCOMPARE(r.meses[2].lucroYtd, 3866.5);
    }

    // The business type changes the bounds of the margin and staff lights, while _score() takes no
    // type and uses one set of cut-offs. The same year can therefore keep its score and still turn
    // a light red.
    void businessTypeMovesLightsNotScore()
    {
        ClientePtr c = statementsFixture();
        const DiagnosticoResultado s = Fig::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        const DiagnosticoResultado k = Fig::compute(*c, 2026, 3, DiagnosticoTipoNegocio::comercio);
        QCOMPARE(k.score, s.score);
        QCOMPARE(s.semPessoas, Semaforo::ok);
        QCOMPARE(k.semPessoas, Semaforo::risk); // 41 % is above commerce's 35
        QVERIFY(msgs(k.alertas).contains(
            QStringLiteral("Peso do pessoal demasiado alto: aumentar produtividade/receita ou ajustar estrutura.")));
        // The red staff light adds the productivity action to the four of the services case. Its
        // impact is 5 % of the month's 10 000 revenue, so 500 places it second, between treasury
        // at 758.84 and prices at 300.
        QCOMPARE(int(k.acoes.size()), 5);
        QCOMPARE(k.acoes[1].titulo, QStringLiteral("Aumentar produtividade/receita por FTE (ex.: +5%)."));
        QCOMPARE(k.acoes[1].impacto, 500.0);
    }

    // The monthly series and the headline result must not drift apart: for every month M the last
    // entry of the series has to carry the same score, light and cash as compute() reports for M
    // itself.
    void monthScoreOfMEqualsScore()
    {
        for (int m = 1; m <= 12; ++m) {
            // A fresh client for each month, because compute() leaves month entries in the client
            // and one round could otherwise influence the next.
            ClientePtr c = statementsFixture();
            const DiagnosticoResultado r = Fig::compute(*c, 2026, m, DiagnosticoTipoNegocio::industria);
            QCOMPARE(int(r.meses.size()), m);
            QCOMPARE(r.meses.back().mes, m);
            QCOMPARE(r.meses.back().score, r.score);
            QCOMPARE(r.meses.back().semaforo, r.semGlobal);
            QCOMPARE(r.meses.back().caixa, r.n.caixa);
            // The series runs from January to M without gaps, in calendar order, whether or not a
            // month holds data.
            for (int k = 0; k < m; ++k)
                QCOMPARE(r.meses[size_t(k)].mes, k + 1);
        }
    }

    // For each type, `a` is the lowest margin that is ok and `b` the lowest that is still a
    // warning. Both bounds belong to the better side: for services 18 is ok, 17.99 and 12 warn,
    // and 11.99 is a risk.
    void semMargemEbitda_data()
    {
        QTest::addColumn<DiagnosticoTipoNegocio>("tipo");
        QTest::addColumn<double>("margem");
        QTest::addColumn<Semaforo>("expected");
        const struct {
            const char *name;
            DiagnosticoTipoNegocio tipo;
            double a, b;
        } types[] = {{"servicos", DiagnosticoTipoNegocio::servicos, 18, 12},
                     {"comercio", DiagnosticoTipoNegocio::comercio, 10, 6},
                     {"industria", DiagnosticoTipoNegocio::industria, 12, 8}};
        for (const auto &t : types) {
            const QByteArray n(t.name);
            QTest::newRow((n + " at A").constData()) << t.tipo << t.a << Semaforo::ok;
            QTest::newRow((n + " below A").constData()) << t.tipo << t.a - 0.01 << Semaforo::warn;
            QTest::newRow((n + " at B").constData()) << t.tipo << t.b << Semaforo::warn;
            QTest::newRow((n + " below B").constData()) << t.tipo << t.b - 0.01 << Semaforo::risk;
        }
    }
    void semMargemEbitda()
    {
        QFETCH(DiagnosticoTipoNegocio, tipo);
        QFETCH(double, margem);
        QFETCH(Semaforo, expected);
        QCOMPARE(Fig::_semMargemEbitda(margem, tipo), expected);
    }

    // The staff weight is better when low, so the bounds are upper ones and again belong to the
    // better side: for commerce 25 is ok, 25.01 and 35 warn, and 35.01 is a risk.
    void semPesoPessoal_data()
    {
        QTest::addColumn<DiagnosticoTipoNegocio>("tipo");
        QTest::addColumn<double>("peso");
        QTest::addColumn<Semaforo>("expected");
        const struct {
            const char *name;
            DiagnosticoTipoNegocio tipo;
            double c, d;
        } types[] = {{"servicos", DiagnosticoTipoNegocio::servicos, 55, 65},
                     {"comercio", DiagnosticoTipoNegocio::comercio, 25, 35},
                     {"industria", DiagnosticoTipoNegocio::industria, 35, 45}};
        for (const auto &t : types) {
            const QByteArray n(t.name);
            QTest::newRow((n + " at C").constData()) << t.tipo << t.c << Semaforo::ok;
            QTest::newRow((n + " above C").constData()) << t.tipo << t.c + 0.01 << Semaforo::warn;
            QTest::newRow((n + " at D").constData()) << t.tipo << t.d << Semaforo::warn;
            QTest::newRow((n + " above D").constData()) << t.tipo << t.d + 0.01 << Semaforo::risk;
        }
    }
    void semPesoPessoal()
    {
        QFETCH(DiagnosticoTipoNegocio, tipo);
        QFETCH(double, peso);
        QFETCH(Semaforo, expected);
        QCOMPARE(Fig::_semPesoPessoal(peso, tipo), expected);
    }

    // These three lights take no business type. Higher is better for liquidity and runway and
    // lower is better for AR days, so the rows step below the bound in the first two and above it
    // in the third. An absent value is ok in all three.
    void typeFreeLights_data()
    {
        QTest::addColumn<int>("pillar"); // 0 liquidity, 1 runway, 2 AR days
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<Semaforo>("expected");
        QTest::newRow("liquidity absent") << 0 << none() << Semaforo::ok;
        QTest::newRow("liquidity 1.2") << 0 << std::optional(1.2) << Semaforo::ok;
        QTest::newRow("liquidity 1.19") << 0 << std::optional(1.19) << Semaforo::warn;
        QTest::newRow("liquidity 1.0") << 0 << std::optional(1.0) << Semaforo::warn;
        QTest::newRow("liquidity 0.99") << 0 << std::optional(0.99) << Semaforo::risk;
        QTest::newRow("runway absent") << 1 << none() << Semaforo::ok;
        QTest::newRow("runway 6") << 1 << std::optional(6.0) << Semaforo::ok;
        QTest::newRow("runway 5.9") << 1 << std::optional(5.9) << Semaforo::warn;
        QTest::newRow("runway 3") << 1 << std::optional(3.0) << Semaforo::warn;
        QTest::newRow("runway 2.9") << 1 << std::optional(2.9) << Semaforo::risk;
        // A negative runway comes from negative cash during a burn. It has to count as a risk and
        // not be taken for the absent value.
        QTest::newRow("runway negative") << 1 << std::optional(-4.0) << Semaforo::risk;
        QTest::newRow("AR absent") << 2 << none() << Semaforo::ok;
        QTest::newRow("AR 45") << 2 << std::optional(45.0) << Semaforo::ok;
        QTest::newRow("AR 45.1") << 2 << std::optional(45.1) << Semaforo::warn;
        QTest::newRow("AR 60") << 2 << std::optional(60.0) << Semaforo::warn;
        QTest::newRow("AR 60.1") << 2 << std::optional(60.1) << Semaforo::risk;
    }
    void typeFreeLights()
    {
        QFETCH(int, pillar);
        QFETCH(std::optional<double>, value);
        QFETCH(Semaforo, expected);
        const Semaforo got = pillar == 0 ? Fig::semLiquidez(value) : pillar == 1 ? Fig::semRunway(value) : Fig::semArDias(value);
        QCOMPARE(got, expected);
    }

    // A whole client-year whose EBITDA margin lands exactly on a bound.
    void marginBoundThroughTheFigures_data()
    {
        // With revenue of 1 000 and FSE as the only cost, the margin is (1 000 - fse) / 10 in
        // percent: 820 gives exactly 18 and 821 gives 17.9. This shows that the division inside
        // compute() still hits the bound exactly, which the direct tests of the rule cannot show.
        QTest::addColumn<double>("fse");
        QTest::addColumn<DiagnosticoTipoNegocio>("tipo");
        QTest::addColumn<Semaforo>("expected");
        QTest::newRow("18 services") << 820.0 << DiagnosticoTipoNegocio::servicos << Semaforo::ok;
        QTest::newRow("17.9 services") << 821.0 << DiagnosticoTipoNegocio::servicos << Semaforo::warn;
        QTest::newRow("10 commerce") << 900.0 << DiagnosticoTipoNegocio::comercio << Semaforo::ok;
        QTest::newRow("8 industry") << 920.0 << DiagnosticoTipoNegocio::industria << Semaforo::warn;
        QTest::newRow("7.9 industry") << 921.0 << DiagnosticoTipoNegocio::industria << Semaforo::risk;
    }
    void marginBoundThroughTheFigures()
    {
        QFETCH(double, fse);
        QFETCH(DiagnosticoTipoNegocio, tipo);
        QFETCH(Semaforo, expected);
        ClienteYearBuilder b(2026);
        // Receipts equal to the revenue leave no receivables, so the rows differ only in margin.
        b.item(1, T::receita, 1000).item(1, T::fse, fse).item(1, T::recebimentoClientes, 1000);
        ClientePtr c = b.build();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 1, tipo);
        QCOMPARE(r.semRentabilidade, expected);
    }

    // Each group of rows varies one input and keeps the others at values that deduct nothing:
    // absent ratios, a margin of 20 or a weight of 0. The distance from 100 is then the deduction
    // of that input alone.
    void score_data()
    {
        QTest::addColumn<std::optional<double>>("ar");
        QTest::addColumn<std::optional<double>>("liq");
        QTest::addColumn<std::optional<double>>("runway");
        QTest::addColumn<double>("margem");
        QTest::addColumn<double>("peso");
        QTest::addColumn<int>("expected");
        // The margin deducts 0 at 15, 10 at 10, 20 at 0 and 40 once it is negative. These steps
        // are the same for all types, unlike the bounds of _semMargemEbitda().
        QTest::newRow("margin 15") << none() << none() << none() << 15.0 << 0.0 << 100;
        QTest::newRow("margin 14.99") << none() << none() << none() << 14.99 << 0.0 << 90;
        QTest::newRow("margin 10") << none() << none() << none() << 10.0 << 0.0 << 90;
        QTest::newRow("margin 0") << none() << none() << none() << 0.0 << 0.0 << 80;
        QTest::newRow("margin -0.01") << none() << none() << none() << -0.01 << 0.0 << 60;
        QTest::newRow("liquidity 1.2") << none() << std::optional(1.2) << none() << 20.0 << 0.0 << 100;
        QTest::newRow("liquidity 1.0") << none() << std::optional(1.0) << none() << 20.0 << 0.0 << 90;
        QTest::newRow("liquidity 0.99") << none() << std::optional(0.99) << none() << 20.0 << 0.0 << 80;
        // The staff weight deducts 0 up to 35, 10 up to 45, 20 up to 60 and 30 above. A services
        // firm at 50 % thus loses points although its staff light is ok.
        QTest::newRow("weight 35") << none() << none() << none() << 20.0 << 35.0 << 100;
        QTest::newRow("weight 36") << none() << none() << none() << 20.0 << 36.0 << 90;
        QTest::newRow("weight 45") << none() << none() << none() << 20.0 << 45.0 << 90;
        QTest::newRow("weight 60") << none() << none() << none() << 20.0 << 60.0 << 80;
        QTest::newRow("weight 61") << none() << none() << none() << 20.0 << 61.0 << 70;
        QTest::newRow("runway 6") << none() << none() << std::optional(6.0) << 20.0 << 0.0 << 100;
        QTest::newRow("runway 3") << none() << none() << std::optional(3.0) << 20.0 << 0.0 << 85;
        QTest::newRow("runway 2.99") << none() << none() << std::optional(2.99) << 20.0 << 0.0 << 70;
        QTest::newRow("AR 45") << std::optional(45.0) << none() << none() << 20.0 << 0.0 << 100;
        QTest::newRow("AR 60") << std::optional(60.0) << none() << none() << 20.0 << 0.0 << 85;
        QTest::newRow("AR 61") << std::optional(61.0) << none() << none() << 20.0 << 0.0 << 75;
        // The deductions add up to 40 + 20 + 30 + 30 + 25 = 145, so the sum would be -45 without
        // the lower limit of 0.
        QTest::newRow("everything at once, clamped")
            << std::optional(90.0) << std::optional(0.5) << std::optional(1.0) << -5.0 << 70.0 << 0;
    }
    void score()
    {
        QFETCH(std::optional<double>, ar);
        QFETCH(std::optional<double>, liq);
        QFETCH(std::optional<double>, runway);
        QFETCH(double, margem);
        QFETCH(double, peso);
        QFETCH(int, expected);
        // The three optionals share one type, so swapping two of them compiles without a warning.
        // The order is AR days, liquidity, runway.
        QCOMPARE(Fig::_score(ar, liq, runway, margem, peso), expected);
    }

    // Both bounds belong to the better light: 75 is ok and 55 is a warning.
    void scoreLight_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<Semaforo>("expected");
        QTest::newRow("75") << 75 << Semaforo::ok;
        QTest::newRow("74") << 74 << Semaforo::warn;
        QTest::newRow("55") << 55 << Semaforo::warn;
        QTest::newRow("54") << 54 << Semaforo::risk;
    }
    void scoreLight()
    {
        QFETCH(int, score);
        QFETCH(Semaforo, expected);
        QCOMPARE(Fig::semScore(score), expected);
    }

    // Liquidity, runway and AR days that cannot be worked out deduct nothing and light ok.
    void absentFiguresDeductNothing()
    {
        ClienteYearBuilder b(2026);
        // Debt fully paid: no current liabilities; receipts cover revenue; cash flow positive.
        b.item(1, T::receita, 1000)
            .item(1, T::recebimentoClientes, 1000)
            .item(1, T::dividaFornecedores, 300)
            .item(1, T::pagamentoFornecedores, 300);
        ClientePtr c = b.build();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        QCOMPARE(r.n.passivoCorrente, 0.0);
        QVERIFY(!r.n.liquidez);
        QVERIFY(!r.n.runway);
        // AR days are present and 0 here, because there is revenue to divide by and nothing is
        // outstanding. Without revenue, as in emptyClientYear, the figure is absent. Both light
        // ok.
        QCOMPARE(*r.n.arDias, 0.0);
        QCOMPARE(r.semLiquidez, Semaforo::ok);
        QVERIFY(r.sinais.contains(QStringLiteral("Liquidez confortável.")));
        QCOMPARE(r.score, 100);
    }

    // The burn is the mean of at most the last three months. In December it covers October to
    // December, (1 000 + 1 100 + 1 200) / 3 = 1 100; in February only the two months that exist
    // count, (100 + 200) / 2 = 150.
    void runwayWindow_data()
    {
        QTest::addColumn<int>("mes");
        QTest::addColumn<double>("expectedMean");
        // Month k burns 100 x k (a payment of that size, no revenue).
        QTest::newRow("M=1") << 1 << -100.0;
        QTest::newRow("M=2") << 2 << -150.0;
        QTest::newRow("M=12") << 12 << -1100.0;
    }
    void runwayWindow()
    {
        QFETCH(int, mes);
        QFETCH(double, expectedMean);
        ClienteYearBuilder b(2026);
        for (int k = 1; k <= 12; ++k)
            b.item(k, T::pagamentoOutros, 100.0 * k);
        ClientePtr c = b.build();
        const DiagnosticoNumeros n = Fig::numeros(*c, 2026, mes);
        QVERIFY(n.runway);
        // Cash covers the whole year to date, not just the window: the sum of 100 x k up to month
        // M. For December that is -7 800, which gives a runway of -7 800 / 1 100, about -7.1.
        QCOMPARE(n.caixa, -100.0 * mes * (mes + 1) / 2);
        QVERIFY(std::abs(*n.runway - n.caixa / -expectedMean) < 1e-9);
        QVERIFY(*n.runway < 0); // negative cash gives a negative runway
    }

    // Every action applies at once, so the list has to be cut after sorting by impact and not
    // before.
    void allSixActionsKeepTheFiveLargest()
    {
        ClienteYearBuilder b(2026);
        for (int m = 1; m <= 3; ++m)
            b.item(m, T::receita, 10000);
        // No receipts are entered, so all 30 000 of revenue is outstanding. Three months of the
        // employee cost about 21 831, or 73 % of revenue, which is above the 65 % limit for
        // services.
        b.item(3, T::mercadorias, 2000).item(3, T::fse, 1000).funcionario(QStringLiteral("f1"), 5000);
        ClientePtr c = b.build();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        // 30 000 outstanding over an average month of 10 000, times 30 days.
        QCOMPARE(*r.n.arDias, 90.0);
        QVERIFY(*r.n.runway < 0);
        QCOMPARE(r.semPessoas, Semaforo::risk);
        QCOMPARE(titles(r.acoes),
                 (QStringList{QStringLiteral("Reduzir prazo médio de recebimento em ~10 dias."),
                              QStringLiteral("Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças."),
                              QStringLiteral("Aumentar produtividade/receita por FTE (ex.: +5%)."),
                              QStringLiteral("Ajustar preços +3% (ou melhorar mix) mantendo custos."),
                              QString::fromUtf8("Reduzir FSE em 10% (renegociar, cortar desperdícios).")}));
        // The CMVMC action ties with FSE at 100 and, later in the table, is the one dropped.
        QVERIFY(std::abs(r.acoes[0].impacto - 10000 / 30.0 * 10) < 1e-9);
        // 10 % of 1 000 FSE plus 7 277.08 of staff cost is about 827.7, which puts treasury behind
        // the 3 333.33 of collections and ahead of the 500 of productivity.
        QVERIFY(std::abs(r.acoes[1].impacto - 0.1 * (1000 + kCustoMensal5000)) < 1e-9);
        QCOMPARE(r.acoes[2].impacto, 500.0);
        QCOMPARE(r.acoes[3].impacto, 300.0);
        QCOMPARE(r.acoes[4].impacto, 100.0);
        QCOMPARE(r.acoes[0].tipo, QStringLiteral("Caixa"));
        QCOMPARE(r.acoes[2].dificuldade, QStringLiteral("Alta"));
        QCOMPARE(r.acoes[2].prazo, 60);
    }

    // Both impacts are 50, so only the tie rule decides. The sort has to be stable for FSE to stay
    // ahead of CMVMC; an unstable one could swap them.
    void equalImpactsKeepTableOrder()
    {
        ClienteYearBuilder b(2026);
        b.item(1, T::mercadorias, 1000).item(1, T::fse, 500); // 5 % of 1 000 = 10 % of 500
        ClientePtr c = b.build();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        QCOMPARE(titles(r.acoes), (QStringList{QString::fromUtf8("Reduzir FSE em 10% (renegociar, cortar desperdícios)."),
                                               QString::fromUtf8("Reduzir CMVMC em 5% (negociação, perdas, mix).")}));
    }

    // The staff light looks at the year to date, but the action's impact is 5 % of the month's
    // revenue. February has none, so the action is still offered, with an impact of 0 that puts it
    // last.
    void productivityWithoutMonthRevenueSortsLast()
    {
        ClienteYearBuilder b(2026);
        b.item(1, T::receita, 10000).item(2, T::fse, 100).funcionario(QStringLiteral("f1"), 5000);
        ClientePtr c = b.build();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 2, DiagnosticoTipoNegocio::servicos);
        QVERIFY(r.semPessoas != Semaforo::ok);
        QCOMPARE(r.acoes.back().titulo, QStringLiteral("Aumentar produtividade/receita por FTE (ex.: +5%)."));
        QCOMPARE(r.acoes.back().impacto, 0.0);
        // February has neither revenue nor goods, so the price and CMVMC actions have no base.
        // Collections, treasury, FSE and productivity remain.
        QCOMPARE(int(r.acoes.size()), 4);
    }

    // With no actions to list, planLines() returns the recommendations instead, so the plan is not
    // left blank.
    void noActionWithoutMonthFigures()
    {
        ClientePtr c = statementsEmpty();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        QVERIFY(r.acoes.empty());
        QCOMPARE(Fig::planLines(r), r.recomendacoes);
    }

    // The rate's sign is the sign of the change, also from a negative previous value.
    void growthRates_data()
    {
        QTest::addColumn<double>("atual");
        QTest::addColumn<double>("anterior");
        QTest::addColumn<double>("expected");
        // The change is divided by the magnitude of the previous value: (100 - -100) / 100 gives
        // +200 %. Dividing by -100 itself would turn the improvement into -200 %.
        QTest::newRow("loss to profit") << 100.0 << -100.0 << 200.0;
        QTest::newRow("smaller loss") << -50.0 << -100.0 << 50.0;
        QTest::newRow("bigger loss") << -150.0 << -100.0 << -50.0;
        QTest::newRow("profit to loss") << -100.0 << 100.0 << -200.0;
        QTest::newRow("growth") << 150.0 << 100.0 << 50.0;
        // A previous value of 0 cannot be a divisor, so fixed results stand in: 100 for a current
        // value of 5 or -5, and 0 when both years are 0.
        QTest::newRow("from nothing") << 5.0 << 0.0 << 100.0;
        QTest::newRow("loss from nothing") << -5.0 << 0.0 << 100.0;
        QTest::newRow("nothing both years") << 0.0 << 0.0 << 0.0;
    }
    void growthRates()
    {
        QFETCH(double, atual);
        QFETCH(double, anterior);
        QFETCH(double, expected);
        QCOMPARE(Fig::crescimento(atual, anterior), expected);
    }

    void previousYearGrowth()
    {
        ClientePtr c = statementsFixtureTwoYears();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 3, DiagnosticoTipoNegocio::servicos);
        QVERIFY(r.yoy);
        // 2025 to March: revenue 12 000, Ana's March cost 2 096 (hired 2025-03).
        QVERIFY(std::abs(r.yoy->receita - (20500 - 12000) / 12000.0 * 100) < 1e-9);
        // The 9 904 of 2025 is 12 000 - 2 096. EBITDA fell to 4 266.5, a rate of about -56.9 %.
        QVERIFY(std::abs(r.yoy->ebitda - (4266.5 - 9904) / 9904 * 100) < 1e-9);
        // Operating cash flow went from -2 096 to +866.5: an improvement, so a positive rate.
        QVERIFY(std::abs(r.yoy->cashOp - (866.5 + 2096) / 2096 * 100) < 1e-9);
        QVERIFY(r.yoy->cashOp > 0);
    }

    // Listing a year is enough for a comparison, even if it has no entries. Its figures then count
    // as 0, so revenue and EBITDA grow from nothing at 100, while cash flow is 0 in both years and
    // gives 0.
    void previousYearListedWithoutData()
    {
        ClienteYearBuilder b(2026);
        b.item(1, T::receita, 500);
        ClientePtr c = b.build();
        // anos() hands out the client's own list, so this assignment changes the client. The
        // builder filled in only 2026.
        c->anos() = {2025, 2026};
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        QVERIFY(r.yoy);
        QCOMPARE(r.yoy->receita, 100.0);
        QCOMPARE(r.yoy->ebitda, 100.0);
        QCOMPARE(r.yoy->cashOp, 0.0);
        // Reading 2025 for the comparison creates its entry in the map, in contrast to
        // emptyClientYear.
        QVERIFY(c->pressupostosPorAnoMes().contains(2025));
    }

    // The action's title alone selects which planner fields are filled, so these strings must
    // match the ones compute() produces character for character. Changing a title on one side only
    // would end in the "unknown title" row.
    void prefill_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<double>("impacto");
        QTest::addColumn<double>("receitaMes");
        QTest::addColumn<double>("cmvmcMes");
        QTest::addColumn<std::optional<double>>("arDias");
        QTest::addColumn<bool>("present");
        QTest::addColumn<std::optional<double>>("receitaExtra");
        QTest::addColumn<std::optional<double>>("custosFixos");
        QTest::addColumn<std::optional<double>>("margem");
        // The marker is -1 because 0 is a real result: the row "treasury AR 5" expects it.
        QTest::addColumn<int>("arPrefill"); // -1: absent
        const QString fse = QString::fromUtf8("Reduzir FSE em 10% (renegociar, cortar desperdícios).");
        const QString cmvmc = QString::fromUtf8("Reduzir CMVMC em 5% (negociação, perdas, mix).");
        const QString precos = QString::fromUtf8("Ajustar preços +3% (ou melhorar mix) mantendo custos.");
        const QString prazo = QString::fromUtf8("Reduzir prazo médio de recebimento em ~10 dias.");
        const QString prod = QStringLiteral("Aumentar produtividade/receita por FTE (ex.: +5%).");
        const QString tes = QString::fromUtf8("Plano de tesouraria: reduzir custos fixos 10% + reforçar cobranças.");
        // A saving enters the planner as a negative change in fixed costs, so an impact of 150
        // becomes -150.
        QTest::newRow("fse") << fse << 150.0 << 0.0 << 0.0 << none() << true << none() << std::optional(-150.0) << none() << -1;
        // The margin is 1 - 7 000 / 10 000 = 0.30, plus 0.02 for the saving.
        QTest::newRow("cmvmc 10000/7000") << cmvmc << 350.0 << 10000.0 << 7000.0 << none() << true << none() << none()
                                          << std::optional(0.32) << -1;
        // Without revenue there is no margin to work out, so 0.35 is the starting point and 0.02
        // is added to it.
        QTest::newRow("cmvmc no revenue") << cmvmc << 350.0 << 0.0 << 7000.0 << none() << true << none() << none()
                                          << std::optional(0.37) << -1;
        // With no CMVMC the margin would be 1 + 0.02, which is held at the upper limit of 0.9.
        QTest::newRow("cmvmc margin clamped") << cmvmc << 50.0 << 1000.0 << 0.0 << none() << true << none() << none()
                                              << std::optional(0.9) << -1;
        QTest::newRow("prices") << precos << 300.0 << 10000.0 << 0.0 << none() << true << std::optional(300.0) << none()
                                << none() << -1;
        // Ten days less and rounded to a whole day: 47.5 - 10 = 37.5 becomes 38.
        QTest::newRow("collections 47.5") << prazo << 1000.0 << 0.0 << 0.0 << std::optional(47.5) << true << none()
                                          << none() << none() << 38;
        // An absent AR figure is taken as 45 days, which leaves 35 after the reduction.
        QTest::newRow("collections absent") << prazo << 1000.0 << 0.0 << 0.0 << none() << true << none() << none()
                                            << none() << 35;
        // 900 - 10 = 890 is cut to the upper limit of 365 days.
        QTest::newRow("collections capped") << prazo << 1000.0 << 0.0 << 0.0 << std::optional(900.0) << true << none()
                                            << none() << none() << 365;
        QTest::newRow("productivity") << prod << 0.0 << 0.0 << 0.0 << none() << true << std::optional(0.0) << none()
                                      << none() << -1;
        // Treasury fills two fields, the fixed costs and the AR days. Here 5 - 10 would be
        // negative and is held at 0.
        QTest::newRow("treasury AR 5") << tes << 758.84 << 0.0 << 0.0 << std::optional(5.0) << true << none()
                                       << std::optional(-758.84) << none() << 0;
        QTest::newRow("treasury AR absent") << tes << 758.84 << 0.0 << 0.0 << none() << true << none()
                                            << std::optional(-758.84) << none() << 35;
        QTest::newRow("unknown title") << QStringLiteral("Outra coisa") << 10.0 << 0.0 << 0.0 << none() << false
                                       << none() << none() << none() << -1;
    }
    void prefill()
    {
        QFETCH(QString, titulo);
        QFETCH(double, impacto);
        QFETCH(double, receitaMes);
        QFETCH(double, cmvmcMes);
        QFETCH(std::optional<double>, arDias);
        QFETCH(bool, present);
        QFETCH(std::optional<double>, receitaExtra);
        QFETCH(std::optional<double>, custosFixos);
        QFETCH(std::optional<double>, margem);
        QFETCH(int, arPrefill);
        DiagnosticoResultado r;
        r.n.receitaMes = receitaMes;
        r.n.cmvmcMes = cmvmcMes;
        r.n.arDias = arDias;
        // Only the title and the impact come from the row; the type, difficulty and term are fixed
        // fillers.
        const DiagnosticoAcao acao{titulo, impacto, QStringLiteral("EBITDA"), QStringLiteral("Baixa"), 14};
        const std::optional<FuturePlannerPrefill> p = Fig::_prefillForAcao(acao, r);
        QCOMPARE(p.has_value(), present);
        if (!p)
            return;
        QCOMPARE(p->receitaExtraMes, receitaExtra);
        QCOMPARE(p->outrosCustosFixosMes, custosFixos);
        // Presence is compared first, so that the margin is read only when both sides have one.
        // The tolerance is for 1 - 0.7 + 0.02, which binary fractions do not hold exactly.
        QCOMPARE(p->margemContribuicao.has_value(), margem.has_value());
        if (margem)
            QVERIFY(std::abs(*p->margemContribuicao - *margem) < 1e-12);
        QCOMPARE(p->arDias, arPrefill < 0 ? std::nullopt : std::optional<int>(arPrefill));
    }

    // Duplicates are dropped and the first occurrence keeps its place. The input is unsorted, so
    // an implementation that sorts would return a, b, c and fail.
    void uniq()
    {
        QCOMPARE(Fig::_uniq({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("a")}),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    }

    // By the formula of kCustoMensal5000 a base of 100 costs about 146, or 15 % of the revenue.
    // The staff light is therefore ok, and the risk and the advice come from the revenue of 1 000
    // per person alone.
    void lowRevenuePerPerson()
    {
        ClienteYearBuilder b(2026);
        b.item(1, T::receita, 1000).item(1, T::recebimentoClientes, 1000).funcionario(QStringLiteral("f1"), 100);
        ClientePtr c = b.build();
        const DiagnosticoResultado r = Fig::compute(*c, 2026, 1, DiagnosticoTipoNegocio::servicos);
        QVERIFY(r.riscos.contains(QString::fromUtf8("Receita por funcionário baixa (indicador genérico): possível subutilização.")));
        QVERIFY(r.recomendacoes.contains(QString::fromUtf8("Aumentar ocupação/vendas e garantir que cada FTE “se paga”.")));
    }
};

FOLVARIN_QTEST_APPLESS_MAIN(tst_diagnostico_figures, TestDiagnosticoFigures)

} // namespace tst_diagnostico_figures
#include "tst_diagnostico_figures.moc"
