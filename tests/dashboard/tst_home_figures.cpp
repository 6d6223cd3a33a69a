/*
 * Builds small sets of clients in memory and compares what HomeFigures derives from them with
 * values counted by hand. The first class covers the year that is picked, the counts and each
 * client's stage; the second covers a month's money, the twelve-month series and the texts made
 * from amounts and times. The combined result of compute is also set against the single-figure
 * functions over the same clients, so the two ways of counting cannot drift apart. Clients are
 * filled straight through their per-year maps, where merely touching a key already creates an
 * entry, and several cases rest on that.
 */
#include "dashboard/home_figures.h"
#include "planning/pressupostos_carteira_auto_item.h"

#include "dashboard_fixture.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QTest>

namespace tst_home_figures {

using namespace folvarin;

namespace {

// The id doubles as the name, and apart from the listed years the client starts with no data.
// Whatever a test adds afterwards is therefore the sole cause of the figure it checks.
ClientePtr bare(const QString &id, std::vector<int> anos)
{
    return std::make_shared<Cliente>(ClienteFields{.id = id, .nome = id, .anos = std::move(anos)});
}

// An independent reference for the payroll of a month in 2026, added up employee by employee. It
// adds each record in the list, so it suits clients without a repeated employee, whom the figures
// count once.
double staffCost(const std::vector<ClientePtr> &cs, int mes)
{
    double total = 0;
    for (const auto &c : cs) {
        if (const auto *staff = c->pessoalPorAno().value(2026)) {
            for (const auto &f : *staff) {
                // Without this test an October hire would be charged from January on, and the
                // reference would be as wrong as the figure it is meant to catch.
                if (f->startedBy(YearMonth(2026, mes)))
                    total += f->custoTotalMensal(YearMonth(2026, mes));
            }
        }
    }
    return total;
}

} // namespace

class TestHomeCounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixture()
    {
        const auto cs = test::dashboardFixture();
        // The last argument is a fallback year. These clients have data of their own, so the
        // answer below is 2026 and the 2020 is ignored.
        const auto s = HomeFigures::compute(cs, 3, 2020);
        QCOMPARE(s.ano, 2026);
        QCOMPARE(s.clientes, 3);
        QCOMPARE(s.clientesComAno, 3);
        QCOMPARE(s.clientesComPessoal, 3);
        QCOMPARE(s.clientesComPressupostos, 2);
        QCOMPARE(s.funcionarios, 3);
        // Alfa: 20 typed items (its wallet's automatic item in every month is none); Beta: 4.
        QCOMPARE(s.pressupostosItens, 20 + 4);
        // One slot per stage, and each client falls in one of them: two have a budget and stand in
        // the last slot, the third has staff but no budget, so 1 + 2 makes the 3 clients.
        QCOMPARE(s.stages, (std::array<int, 4>{0, 0, 1, 2}));
        QCOMPARE(HomeFigures::_clientesComPessoalAno(cs, 2026), s.clientesComPessoal);
        QCOMPARE(HomeFigures::_clientesComPressupostosAno(cs, 2026), s.clientesComPressupostos);
        QCOMPARE(HomeFigures::_totalFuncionariosAno(cs, 2026), s.funcionarios);
        QCOMPARE(HomeFigures::_totalPressupostosItensAno(cs, 2026), s.pressupostosItens);
    }

    void noClients()
    {
        const auto s = HomeFigures::compute({}, 5, 2027);
        QCOMPARE(s.ano, 2027);
        QCOMPARE(s.clientes, 0);
        QCOMPARE(s.funcionarios, 0);
        QCOMPARE(s.pressupostosItens, 0);
        QCOMPARE(s.mesTotais.resultado, 0.0);
        // The series keeps its twelve places even with nothing to add up, so a reader can index it
        // by month minus one without checking its length.
        QCOMPARE(s.serieResultado, QList<double>(12, 0.0));
        QCOMPARE(HomeFigures::_fmtMoney(s.mesTotais.resultado), QStringLiteral("0,00 €"));
    }

    void latestYear()
    {
        std::vector<ClientePtr> cs{bare(QStringLiteral("x"), {2024}), bare(QStringLiteral("y"), {})};
        QCOMPARE(HomeFigures::_latestYearAvailable(cs, 2000), 2024);
        // The index operator inserts an empty wallet for 2029, and that alone moves the latest
        // year from 2024 to 2029. The year search thus counts wallets, although a wallet alone
        // does not lift a client's stage.
        cs[1]->carteiraPorAno()[2029];
        QCOMPARE(HomeFigures::_latestYearAvailable(cs, 2000), 2029);
        QCOMPARE(HomeFigures::_latestYearAvailable({bare(QStringLiteral("z"), {})}, 2031), 2031);
    }

    // The first column is a number that stages() turns into data, so a new row needs a matching
    // case there; a number without one leaves the client bare. Stages travel as plain int, which a
    // test column takes without registering the enum.
    void stages_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("stage");
        QTest::newRow("no year") << 0 << int(HomeFigures::SemAno);
        QTest::newRow("year only") << 1 << int(HomeFigures::AnoCriado);
        QTest::newRow("empty staff list counts as entry") << 2 << int(HomeFigures::AnoCriado);
        QTest::newRow("staff, no budget") << 3 << int(HomeFigures::ComPessoal);
        QTest::newRow("budget, no staff") << 4 << int(HomeFigures::Completo);
        QTest::newRow("budget of another year") << 5 << int(HomeFigures::Completo);
        QTest::newRow("empty month list") << 6 << int(HomeFigures::AnoCriado);
        QTest::newRow("wallet only") << 7 << int(HomeFigures::SemAno);
        // The wallet's automatic item is no typed line: its months are entries, not a budget.
        QTest::newRow("wallet item only") << 8 << int(HomeFigures::AnoCriado);
        QTest::newRow("wallet item and a year") << 9 << int(HomeFigures::AnoCriado);
        QTest::newRow("wallet item and staff") << 10 << int(HomeFigures::ComPessoal);
        // A stored empty year read as its kept summary is an entry, as the year read whole is.
        QTest::newRow("summary of an empty stored year") << 11 << int(HomeFigures::AnoCriado);
    }
    void stages()
    {
        QFETCH(int, setup);
        QFETCH(int, stage);
        // These two setups list the year on the client itself. In the others the stage has to
        // follow from what is stored in the maps.
        const bool withYear = setup == 1 || setup == 9;
        ClientePtr c = bare(QStringLiteral("s"), withYear ? std::vector<int>{2026} : std::vector<int>{});
        auto f = std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("f")});
        auto item = PressupostoItem(QStringLiteral("i"), PressupostoTipo::receita, {}, 1, Timestamp());
        switch (setup) {
        // Creates an empty staff list for 2026. The entry is enough for a created year, but with
        // nobody in it the client does not reach the staff stage.
        case 2: c->pessoalPorAno()[2026]; break;
        case 3: c->pessoalPorAno()[2026].push_back(f); break;
        // One budget line leads to the last stage even with no staff, so the stages are not steps
        // that must be passed in order.
        case 4: c->pressupostosPorAnoMes()[2026][1].push_back(item); break;
        // The budget line sits in 2024, while 2026 has staff and an empty month. The stage looks
        // across the years, so the empty month must not hide the older line.
        case 5:
            c->pessoalPorAno()[2026].push_back(f);
            c->pressupostosPorAnoMes()[2026][1];
            c->pressupostosPorAnoMes()[2024][7].push_back(item);
            break;
        case 6: c->pressupostosPorAnoMes()[2026][2]; break;
        case 7: c->carteiraPorAno()[2026].valorAtualEur = 5.0; break;
        case 8:
        // Both setups store the same automatic items and differ in the listed year alone. They end
        // in the same stage because the stored months already count as an entry.
        case 9: PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*c, 2026, 1500); break;
        case 10:
            PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*c, 2026, 1500);
            c->pessoalPorAno()[2026].push_back(f);
            break;
        case 11: c->pressupostosResumoPorAno()[2026]; break;
        default: break;
        }
        QCOMPARE(int(HomeFigures::stageOf(*c)), stage);
    }

    // 60 typed lines and a wallet: 60 lines; a client with only a wallet has no budget.
    void walletItemIsNoTypedLine()
    {
        ClientePtr typed = bare(QStringLiteral("a"), {2026});
        // 12 months of 5 lines give the 60 that the counts below expect.
        for (int m = 1; m <= 12; ++m) {
            for (int i = 0; i < 5; ++i)
                typed->pressupostosPorAnoMes()[2026][m].push_back(PressupostoItem(
                    QStringLiteral("%1-%2").arg(m).arg(i), PressupostoTipo::fse, {}, 10, Timestamp::fromParts(2026, m, 1)));
        }
        // Puts the automatic item beside the typed lines in each month. If it were counted as
        // well, the total would be 60 + 12 = 72.
        PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*typed, 2026, 2500);
        ClientePtr walletOnly = bare(QStringLiteral("b"), {2026});
        PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(*walletOnly, 2026, 900);
        const std::vector<ClientePtr> cs{typed, walletOnly};
        const auto s = HomeFigures::compute(cs, 3, 2026);
        QCOMPARE(s.pressupostosItens, 60);
        QCOMPARE(HomeFigures::_totalPressupostosItensAno(cs, 2026), 60);
        QCOMPARE(s.clientesComPressupostos, 1);
        QCOMPARE(HomeFigures::_clientesComPressupostosAno(cs, 2026), 1);
        QCOMPARE(int(HomeFigures::stageOf(*typed)), int(HomeFigures::Completo));
        QCOMPARE(int(HomeFigures::stageOf(*walletOnly)), int(HomeFigures::AnoCriado));
        QCOMPARE(s.stages, (std::array<int, 4>{0, 1, 0, 1}));
    }

    void staffOfAnotherYear()
    {
        // Staff opened for 2025 and a budget for 2026: the year is 2026, no employees counted.
        ClientePtr c = bare(QStringLiteral("s"), {2025, 2026});
        c->pessoalPorAno()[2025].push_back(std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("f")}));
        c->pressupostosPorAnoMes()[2026][4].push_back(
            PressupostoItem(QStringLiteral("i"), PressupostoTipo::fse, {}, 10, Timestamp()));
        const auto s = HomeFigures::compute({c}, 4, 2026);
        QCOMPARE(s.ano, 2026);
        QCOMPARE(s.funcionarios, 0);
        QCOMPARE(s.stages[HomeFigures::Completo], 1);
    }
};

class TestHomeMonth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monthTotals()
    {
        const auto cs = test::dashboardFixture();
        const auto mar = HomeFigures::_totaisMes(cs, 2026, 3);
        QCOMPARE(mar.receita, 4000.0);
        QCOMPARE(mar.custo, staffCost(cs, 3));
        QCOMPARE(mar.resultado, 4000.0 - staffCost(cs, 3));
        // Budget items play no part; the October hire costs nothing before October.
        const auto jan = HomeFigures::_totaisMes(cs, 2026, 1);
        // QCOMPARE treats doubles as equal by relative distance, so against 0.0 the figure has to
        // be zero itself; a small remainder would fail.
        QCOMPARE(jan.receita, 0.0);
        QCOMPARE(jan.custo, staffCost(cs, 1));
        // Proves that the fixture really holds a later hire. If both months cost the same, the
        // comparisons around it could not show that the start month is respected.
        QVERIFY(staffCost(cs, 1) < staffCost(cs, 10));
        QCOMPARE(HomeFigures::_totaisMes(cs, 2026, 10).custo, staffCost(cs, 10));
    }

    void onePassMatchesRules()
    {
        auto cs = test::dashboardFixture();
        // Adds a client from another builder, so the comparison does not rest on the fixture's
        // data alone.
        cs.push_back(test::ClienteYearBuilder::sample(2026));
        for (int mes = 1; mes <= 12; ++mes) {
            const auto s = HomeFigures::compute(cs, mes, 2026);
            const auto t = HomeFigures::_totaisMes(cs, 2026, mes);
            QCOMPARE(s.mesTotais.receita, t.receita);
            QCOMPARE(s.mesTotais.custo, t.custo);
            QCOMPARE(s.mesTotais.resultado, t.resultado);
            // The series covers the whole year, so it has to come out the same whichever month
            // compute was asked for.
            QCOMPARE(s.serieResultado, HomeFigures::_serieResultadoAno(cs, 2026));
        }
    }

    void money_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -1234.5 << QStringLiteral("-1234,50 €");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0,00 €");
        // An exact negative zero loses its sign, while the next row's -0.001 is truly below zero
        // and keeps the minus after rounding to two decimals.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0,00 €");
        QTest::newRow("rounds to zero") << -0.001 << QStringLiteral("-0,00 €");
        QTest::newRow("no grouping") << 1234567.5 << QStringLiteral("1234567,50 €");
    }
    void money()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(HomeFigures::_fmtMoney(x), text);
    }

    void clockTexts()
    {
        const Timestamp t = Timestamp::fromParts(2025, 3, 7, 9, 5, 7);
        // The month, day, hour, minute and second have one digit each, which shows the padding
        // with zeros: 9:05:07 has to read 09:05:07.
        QCOMPARE(HomeFigures::clockDate(t), QStringLiteral("2025-03-07"));
        QCOMPARE(HomeFigures::clockTime(t), QStringLiteral("09:05:07"));
        QCOMPARE(HomeFigures::clockTime(Timestamp::fromParts(2025, 3, 7, 23, 0, 59)), QStringLiteral("23:00:59"));
    }
};

FOLVARIN_TEST_MAIN(tst_home_figures)
{
    // Each run returns its number of failures. Joining them with OR keeps the status non-zero when
    // either class fails, and the second class runs even after a failure in the first.
    int status = 0;
    {
        TestHomeCounts t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestHomeMonth t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_home_figures
#include "tst_home_figures.moc"
