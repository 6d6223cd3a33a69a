/*
 * Checks the budget, payroll and cash sums of the model against figures worked out by hand and
 * against one another. The tests build a client in memory, call the aggregation functions, then
 * look both at the returned figure and at which months now exist in the client's budget map,
 * because some lookups create months as they read. Payroll is tested before cash, since cash at a
 * month's end subtracts the staff cost paid up to then. The main function runs the three test
 * classes in turn and merges their results into one exit status.
 */
#include "model/aggregations.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QtTest>

namespace tst_aggregations {

using namespace folvarin;
using folvarin::test::ClienteYearBuilder;
using T = PressupostoTipo;

namespace {

// The date is the same for every item, so a month comes from the list the item is pushed into. An
// item put in month 3 is reported under month 3 although it is dated 1 January.
PressupostoItem item(T tipo, double valor, const QString &id = QStringLiteral("i"))
{
    return PressupostoItem(id, tipo, QString(), valor, Timestamp::fromParts(2026, 1, 1));
}

// The budget map starts with no year in it. Tests that check which months a call creates depend on
// that.
ClientePtr emptyClient()
{
    return ClienteYearBuilder(2026).build();
}

} // namespace

// Covers the two ways to reach budget items, one month's live list and the year-to-date sequence,
// and the sum by type that accepts either.
class TestBudgetLookups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monthIsCreatedAndLive()
    {
        ClientePtr c = emptyClient();
        // Bound as a reference on purpose: the push below must land in the client itself, which
        // the second lookup proves by finding one item.
        std::vector<PressupostoItem> &list = _pressupostosMes(*c, 2026, 4);
        QVERIFY(list.empty());
        QCOMPARE(c->pressupostosPorAnoMes().keys(), (std::vector<int>{2026}));
        QCOMPARE(c->pressupostosPorAnoMes().at(2026).keys(), (std::vector<int>{4}));
        list.push_back(item(T::receita, 10));
        QCOMPARE(_pressupostosMes(*c, 2026, 4).size(), std::size_t(1));
        // Compares addresses, not contents, to show that a repeated lookup returns the very same
        // list.
        QCOMPARE(&_pressupostosMes(*c, 2026, 4), &list);
        _pressupostosMes(*c, 2026, 5); // another month keeps the first list where it is
        QCOMPARE(&_pressupostosMes(*c, 2026, 4), &list);
    }

    // The sequence is lazy: making it touches nothing, and walking it creates each month it
    // passes, even when there are no items to yield.
    void ytdOnEmptyClientCreatesMonths()
    {
        ClientePtr c = emptyClient();
        auto seq = _pressupostosYTD(*c, 2026, 3);
        QVERIFY(c->pressupostosPorAnoMes().empty()); // nothing before enumeration
        int n = 0;
        for (const PressupostoItem &it : seq) {
            Q_UNUSED(it);
            ++n;
        }
        QCOMPARE(n, 0);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE(c->pressupostosPorAnoMes().at(2026).keys(), (std::vector<int>{1, 2, 3}));
        QVERIFY(c->pressupostosPorAnoMes().at(2026).at(2).empty());
    }

    // Both items sit in January, so breaking at the first one means the walk never gets to
    // February or March, and neither month is created.
    void ytdStoppedEarlyCreatesOnlyReachedMonths()
    {
        ClientePtr c = emptyClient();
        _pressupostosMes(*c, 2026, 1).push_back(item(T::receita, 1, QStringLiteral("a")));
        _pressupostosMes(*c, 2026, 1).push_back(item(T::receita, 2, QStringLiteral("b")));
        for (const PressupostoItem &it : _pressupostosYTD(*c, 2026, 3)) {
            QCOMPARE(it.id(), QStringLiteral("a"));
            break;
        }
        QCOMPARE(c->pressupostosPorAnoMes().at(2026).keys(), (std::vector<int>{1}));
    }

    // Months are filled in the order 3, 1, 4 but come out by month number, with insertion order
    // kept inside a month. April lies past the limit of 3 and is left out.
    void ytdYieldsInMonthOrderAndSeesCurrentContents()
    {
        ClientePtr c = emptyClient();
        _pressupostosMes(*c, 2026, 3).push_back(item(T::fse, 3, QStringLiteral("m3")));
        _pressupostosMes(*c, 2026, 1).push_back(item(T::fse, 1, QStringLiteral("m1a")));
        _pressupostosMes(*c, 2026, 1).push_back(item(T::fse, 1, QStringLiteral("m1b")));
        _pressupostosMes(*c, 2026, 4).push_back(item(T::fse, 4, QStringLiteral("m4")));
        auto seq = _pressupostosYTD(*c, 2026, 3);
        QStringList ids;
        for (const auto &it : seq)
            ids << it.id();
        QCOMPARE(ids, (QStringList{"m1a", "m1b", "m3"}));
        // The same sequence object is walked again after this push. Finding m2 in its place shows
        // that each walk reads the lists afresh instead of a snapshot.
        _pressupostosMes(*c, 2026, 2).push_back(item(T::fse, 2, QStringLiteral("m2")));
        ids.clear();
        for (const auto &it : seq)
            ids << it.id();
        QCOMPARE(ids, (QStringList{"m1a", "m1b", "m2", "m3"}));
    }

    // A last month of 0 or below gives an empty range, not an error, and creates no month even
    // when the sequence is turned into a vector.
    void ytdBelowOneIsEmpty()
    {
        ClientePtr c = emptyClient();
        auto seq = _pressupostosYTD(*c, 2026, 0);
        QVERIFY(seq.begin() == seq.end());
        QVERIFY(_pressupostosYTD(*c, 2026, -4).toVector().empty());
        QVERIFY(c->pressupostosPorAnoMes().empty());
    }

    void sumTipo()
    {
        const std::vector<PressupostoItem> none;
        QCOMPARE(_sumTipo(none, T::receita), 0.0);
        // Two receita items give 10 + 2.5 = 12.5, and the fse item of 99 would show at once if
        // types were mixed.
        const std::vector<PressupostoItem> items = {item(T::receita, 10), item(T::fse, 99), item(T::receita, 2.5)};
        QCOMPARE(_sumTipo(items, T::receita), 12.5);
        QCOMPARE(_sumTipo(items, T::ativo), 0.0);
        ClientePtr c = ClienteYearBuilder::sample();
        QCOMPARE(_sumTipo(_pressupostosYTD(*c, 2026, 2), T::receita), 22000.0);
        QCOMPARE(_sumTipo(_pressupostosMes(*c, 2026, 3), T::receita), 11000.0);
    }
};

// Covers who counts as staff, from which month they cost money, and the monthly and year-to-date
// totals built on that.
class TestPayroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The monthly cost of f1 is (1200 * 14/12 + 150) * 1.2475 = 1933.625: two extra salaries
    // spread over twelve months, plus the allowance, with the 24.75% on top. Using the 2026 record
    // with base 5000 would give a far larger figure.
    void duplicateIdsCountOnceWithFirstYearData()
    {
        // 2025 is inserted first, as when the staff page opened 2025 before 2026.
        ClientePtr d = ClienteYearBuilder(2026).build();
        d->pessoalPorAno()[2025].push_back(std::make_shared<Funcionario>(Funcionario{
            .id = QStringLiteral("f1"), .entradaAno = 2025, .entradaMes = 1, .precoBase = 1200,
            .subsidioRefeicaoMensal = 150}));
        d->pessoalPorAno()[2026].push_back(std::make_shared<Funcionario>(Funcionario{
            .id = QStringLiteral("f1"), .entradaAno = 2025, .entradaMes = 1, .precoBase = 5000}));
        d->pessoalPorAno()[2026].push_back(std::make_shared<Funcionario>(Funcionario{
            .id = QStringLiteral("f2"), .entradaAno = 2026, .entradaMes = 6, .precoBase = 1000}));
        const auto all = _allFuncionarios(*d);
        QCOMPARE(all.size(), std::size_t(2));
        QCOMPARE(all[0]->precoBase, 1200.0);
        QCOMPARE(all[0].get(), d->pessoalPorAno().at(2025).front().get()); // shared, not copied
        QCOMPARE(all[1]->id, QStringLiteral("f2"));
        for (int m = 1; m <= 5; ++m)
            QCOMPARE(_pessoalMensal(*d, YearMonth(2026, m)), 1933.625);
        // f2 joins in June and has no allowance, so its share is the base with the two spread
        // salaries and the same 1.2475 factor.
        QCOMPARE(_pessoalMensal(*d, YearMonth(2026, 6)), 1933.625 + 1000 * (1 + 2.0 / 12) * 1.2475);
    }

    // Whichever year came into memory first (the staff page of 2026 opened before 2025 was read),
    // the earliest year's record of an id counts, and the same figures come out.
    void theEarliestYearsRecordWinsWhicheverWasReadFirst_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("2025 read first") << QList<int>{2025, 2026};
        QTest::newRow("2026 read first") << QList<int>{2026, 2025};
        // Here the years go in backwards and f3 exists only in 2027's list, so a result in
        // insertion order would put f3 first.
        QTest::newRow("2027 read first") << QList<int>{2027, 2026, 2025};
    }
    void theEarliestYearsRecordWinsWhicheverWasReadFirst()
    {
        QFETCH(QList<int>, order);
        // Each call makes a new object, so the pointer comparison further down can tell 2025's
        // record from 2026's even though both have the id f1.
        auto make = [](double base) {
            return std::make_shared<Funcionario>(Funcionario{.id = QStringLiteral("f1"), .entradaAno = 2025,
                                                             .entradaMes = 1, .precoBase = base});
        };
        ClientePtr d = ClienteYearBuilder(2026).build();
        // Starts from an empty map so that the loop alone decides which year is inserted first.
        d->pessoalPorAno().clear();
        for (int ano : order) {
            auto &lista = d->pessoalPorAno()[ano];
            if (ano == 2025)
                lista.push_back(make(1000));
            if (ano == 2026) {
                lista.push_back(make(1200)); // the raise typed into 2026's list
                lista.push_back(std::make_shared<Funcionario>(Funcionario{
                    .id = QStringLiteral("f2"), .entradaAno = 2026, .entradaMes = 10, .precoBase = 900}));
            }
            if (ano == 2027)
                lista.push_back(std::make_shared<Funcionario>(Funcionario{
                    .id = QStringLiteral("f3"), .entradaAno = 2026, .entradaMes = 11, .precoBase = 500}));
        }
        const auto all = _allFuncionarios(*d);
        // The three-year row also brings in f3. f1 and f2 keep positions 0 and 1 in every row.
        QCOMPARE(all.size(), std::size_t(order.size() == 3 ? 3 : 2));
        QCOMPARE(all[0].get(), d->pessoalPorAno().at(2025).front().get());
        QCOMPARE(all[1]->id, QStringLiteral("f2"));
        const double one = 1000 * (1 + 2.0 / 12) * 1.2475;
        QCOMPARE(_pessoalMensal(*d, YearMonth(2026, 9)), one);
        // October adds f2. f3 starts in November, so this figure holds for the three-year row as
        // well.
        QCOMPARE(_pessoalMensal(*d, YearMonth(2026, 10)), one + 900 * (1 + 2.0 / 12) * 1.2475);
        const std::array<double, 12> ano = _pessoalMensalAno(*d, 2026);
        // Uses == because QCOMPARE on doubles tolerates tiny differences, and the yearly array
        // must match the monthly function exactly.
        for (int m = 1; m <= 12; ++m)
            QVERIFY(ano[std::size_t(m - 1)] == _pessoalMensal(*d, YearMonth(2026, m)));
    }

    // The rows catch a comparison by month number alone: January 2026 counts for someone hired in
    // November 2025, while December 2026 does not for someone hired in January 2027.
    void hireMonthStartsCost_data()
    {
        QTest::addColumn<int>("hireYear");
        QTest::addColumn<int>("hireMonth");
        QTest::addColumn<int>("month");
        QTest::addColumn<double>("expected");
        QTest::newRow("month before hire") << 2026 << 5 << 4 << 0.0;
        QTest::newRow("hire month") << 2026 << 5 << 5 << 1933.625;
        QTest::newRow("hired last year, January") << 2025 << 11 << 1 << 1933.625;
        QTest::newRow("hired last year, December") << 2025 << 11 << 12 << 1933.625;
        QTest::newRow("hired next year") << 2027 << 1 << 12 << 0.0;
    }
    void hireMonthStartsCost()
    {
        QFETCH(int, hireYear);
        QFETCH(int, hireMonth);
        QFETCH(int, month);
        QFETCH(double, expected);
        ClientePtr c = ClienteYearBuilder(2026).funcionario(QStringLiteral("f"), 1200, 150, hireYear, hireMonth).build();
        QCOMPARE(_pessoalMensal(*c, YearMonth(2026, month)), expected);
    }

    // Staff are gathered from the lists of all years, so someone listed only under 2024 still
    // costs money in 2026.
    void employeeOfAnotherYearCounts()
    {
        ClientePtr c = ClienteYearBuilder(2026).build();
        c->pessoalPorAno()[2024].push_back(std::make_shared<Funcionario>(
            Funcionario{.id = QStringLiteral("old"), .entradaAno = 2024, .entradaMes = 1, .precoBase = 1200,
                        .subsidioRefeicaoMensal = 150}));
        QCOMPARE(_pessoalMensal(*c, YearMonth(2026, 7)), 1933.625);
    }

    // January and February have one employee, giving 2 monthly costs, and March has two, giving 2
    // + 2 = 4. Month 0 sums nothing.
    void yearToDate()
    {
        ClientePtr c = ClienteYearBuilder(2026)
                           .funcionario(QStringLiteral("a"), 1200, 150, 2025, 1)
                           .funcionario(QStringLiteral("b"), 1200, 150, 2026, 3)
                           .build();
        QCOMPARE(_pessoalYTD(*c, 2026, 0), 0.0);
        QCOMPARE(_pessoalYTD(*c, 2026, 2), 2 * 1933.625);
        QCOMPARE(_pessoalYTD(*c, 2026, 3), 4 * 1933.625);
        QVERIFY(c->pressupostosPorAnoMes().empty()); // payroll touches no budget month
    }
};

// Covers the running cash balance: which item types move it, how staff cost lowers it, and that
// the read-only variants agree with the one that creates months.
class TestCashAtEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monthZeroIsZero()
    {
        ClientePtr c = emptyClient();
        QCOMPARE(_cashAtEnd(*c, 2026, 0), 0.0);
        QVERIFY(c->pressupostosPorAnoMes().empty());
    }

    void singleReceipt()
    {
        ClientePtr c = ClienteYearBuilder(2026).item(2, T::recebimentoClientes, 1000).build();
        QCOMPARE(_cashAtEnd(*c, 2026, 1), 0.0);
        QCOMPARE(_cashAtEnd(*c, 2026, 2), 1000.0);
        // January never received an item, yet it exists now, because this function creates the
        // months it reads.
        QCOMPARE(c->pressupostosPorAnoMes().at(2026).size(), std::size_t(2));
    }

    // With no staff, the balance is 1000 + 200 - 350 - 400 + 5000 - 100 = 5350. The 9999 items
    // would visibly distort it if one of their types were counted.
    void everyCashTypeMoves()
    {
        ClienteYearBuilder b(2026);
        b.item(1, T::recebimentoClientes, 1000)
            .item(1, T::recebimentoOutros, 200)
            .item(1, T::pagamentoFornecedores, 300)
            .item(1, T::pagamentoOutros, 50)
            .item(1, T::ativo, 400)
            .item(1, T::financiamentoEntrada, 5000)
            .item(1, T::financiamentoSaida, 100);
        // Types that are not cash movements leave the figure alone.
        for (T t : {T::receita, T::mercadorias, T::fse, T::depreciacao, T::outroProveito, T::outroGasto,
                    T::ativoFinanceiro, T::dividaFornecedores})
            b.item(1, t, 9999);
        ClientePtr c = b.build();
        QCOMPARE(_cashAtEnd(*c, 2026, 1), 1000.0 + 200 - (300 + 50) - 400 + 5000 - 100);
    }

    void staffCostsReduceCash()
    {
        ClientePtr c = ClienteYearBuilder::sample(2026);
        const double staff = _pessoalYTD(*c, 2026, 3);
        // f1 counts from January, f2 (2000 base) from March.
        QCOMPARE(staff, 3 * 1933.625 + (2000 + 2000.0 / 6) * (1 + 0.2375 + 0.01));
        // The items come to 29500 - 2900 - 3000 + 5000 - 500 = 28100. Staff cost of about 8711.71
        // leaves roughly 19388.29.
        const double expected = (8000 + 11000 + 10500.0) - (2500 + 400.0) - 3000 + 5000 - 500 - staff;
        QCOMPARE(_cashAtEnd(*c, 2026, 3), expected);
    }

    // The walk that every page reading cash uses gives the statement's cash bit for bit, and reads
    // without creating anything.
    void theYearsWalkIsTheSameCash()
    {
        ClienteYearBuilder b(2026);
        // Fills months 1, 2, 3, 5, 6, 8, 9, 11 and 12, leaving 4, 7 and 10 without items so that
        // the walk has gaps to cross.
        for (int m = 1; m <= 12; m += (m % 3 == 0 ? 2 : 1)) {
            int k = 0;
            // Amounts such as 10.75 or 20.39 are mostly inexact in binary, so adding them in a
            // different order could change the last bits and fail the == checks.
            for (T tipo : kPressupostoTipos)
                b.item(m, tipo, 10.01 * ++k + 0.37 * m);
        }
        // One employee starts within the year, in February, and the other is kept in 2025's list
        // and is paid from January.
        b.funcionario(QStringLiteral("f1"), 1234.56, 163.68, 2026, 2)
            .funcionario(Funcionario{.id = QStringLiteral("f0"), .entradaAno = 2025, .entradaMes = 7, .precoBase = 987.65,
                                     .seguroVidaMensal = 3.21},
                         2025);
        ClientePtr c = b.build();
        const auto before = c->pressupostosPorAnoMes().at(2026).size();
        const std::array<double, 12> ano = _cashAtEndAno(*c, 2026);
        const std::array<double, 12> pessoal = _pessoalMensalAno(*c, 2026);
        std::vector<double> noCreate;
        for (int m = 1; m <= 12; ++m)
            noCreate.push_back(_cashAtEndNoCreate(*c, 2026, m));
        QCOMPARE(_cashAtEndNoCreate(*c, 2026, 0), 0.0);
        // A year with no items: the staff paid alone, every month.
        QCOMPARE(_cashAtEndAno(*c, 2031)[11], -_pessoalYTD(*c, 2031, 12));
        // This check has to come before the loop below, where _cashAtEnd creates the gap months
        // and would change the count.
        QCOMPARE(c->pressupostosPorAnoMes().at(2026).size(), before); // nothing was created
        QVERIFY(!c->pressupostosPorAnoMes().contains(2031));
        for (int m = 1; m <= 12; ++m) {
            const double statement = _cashAtEnd(*c, 2026, m);
            // The month number is the failure message, since the loop would otherwise not show
            // which month differed.
            QVERIFY2(ano[std::size_t(m - 1)] == statement, qPrintable(QString::number(m)));
            QVERIFY(noCreate[std::size_t(m - 1)] == statement);
            QVERIFY(pessoal[std::size_t(m - 1)] == _pessoalMensal(*c, YearMonth(2026, m)));
        }
    }
};

FOLVARIN_TEST_MAIN(tst_aggregations)
{
    // OR-ing keeps the status non-zero once one class has failed, while the later classes still
    // run. It is not a count of failures: 1 and 2 merge to 3.
    int status = 0;
    {
        TestBudgetLookups t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPayroll t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestCashAtEnd t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_aggregations
#include "tst_aggregations.moc"
