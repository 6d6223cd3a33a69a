/*
 * Checks the cost model of an employee record and its JSON form. The first class builds a
 * Funcionario through base(), changes fields or month entries and compares monthly and yearly
 * figures. The second reads JSON texts to show which fields are lenient and which make the whole
 * read fail, and writes records back. Month entries are keyed by YearMonth, and an entry in
 * fixosPorMes replaces the base values for its month. The entry function at the end runs both
 * classes.
 */
#include "model/funcionario.h"
#include "test_main.h"

#include <QtTest>

namespace tst_funcionario {

using namespace folvarin;

namespace {

// Fields not named here keep their defaults, and the tests count on those being zero costs and no
// company vehicle. With the default arguments a month without entries costs 1933.625.
Funcionario base(double precoBase = 1200, double refeicao = 150)
{
    return Funcionario{
        .id = QStringLiteral("f1"),
        .nome = QStringLiteral("Rita"),
        .funcao = QStringLiteral("Contabilista"),
        .entradaAno = 2025,
        .entradaMes = 11,
        .precoBase = precoBase,
        .subsidioRefeicaoMensal = refeicao,
    };
}

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

class TestFuncionarioCosts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A twelfth of 1200 is 100 and enters twice, so gross pay is 1200 + 150 + 100 + 100 = 1550.
    // Then 1550 * 0.2375 gives 368.125, 1550 * 0.01 gives 15.5, and with no fixed costs the sum is
    // 1933.625.
    void monthlyCost()
    {
        const Funcionario f = base();
        const YearMonth ym(2026, 1);
        QCOMPARE(f.duodecimoFerias(ym), 100.0);
        QCOMPARE(f.remuneracaoBrutaMensal(ym), 1550.0);
        QCOMPARE(f.impostosEmpresaMensal(ym), 368.125);
        QCOMPARE(f.seguroTrabalhoMensal(ym), 15.5);
        QCOMPARE(f.totalFixosMensais(ym), 0.0);
        QCOMPARE(f.custoTotalMensal(ym), 1933.625);
    }

    // February's gross is 1550 + 300 + 50 = 1900, and March stays at 1550 because the entries
    // belong to one month. Reading a month without an entry gives 0.
    void commissionAndBonusAreMonthly()
    {
        Funcionario f = base();
        f.comissoesPorMes[YearMonth(2026, 2)] = 300;
        f.premiosPorMes[YearMonth(2026, 2)] = 50;
        QCOMPARE(f.remuneracaoBrutaMensal(YearMonth(2026, 2)), 1900.0);
        QCOMPARE(f.remuneracaoBrutaMensal(YearMonth(2026, 3)), 1550.0);
        QCOMPARE(f.comissao(YearMonth(2026, 2)), 300.0);
        QCOMPARE(f.premio(YearMonth(2026, 4)), 0.0);
    }

    // The year read in one go gives each month's cost exactly (to the last bit) as the month's rule.
    void yearOfCostsIsEachMonthsCost_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("base values only") << 0;
        QTest::newRow("commissions and bonuses") << 1;
        QTest::newRow("overrides, one with a vehicle") << 2;
        QTest::newRow("entries of other years") << 3;
    }
    void yearOfCostsIsEachMonthsCost()
    {
        QFETCH(int, shape);
        // Most of these amounts have no exact binary form, so adding the same parts in another
        // order could change the last bit and be noticed.
        Funcionario f = base(1234.56, 151.3);
        f.temVeiculoEmpresa = true;
        f.custoVeiculoEmpresaMensal = 333.33;
        f.combustivelMensal = 81.7;
        f.seguroVidaMensal = 12.35;
        if (shape == 1 || shape == 3) {
            // Commissions go to odd months and bonuses to even ones, m + 1 reaching 12 at m = 11,
            // so each month has exactly one of them.
            for (int m = 1; m <= 12; m += 2) {
                f.comissoesPorMes[YearMonth(2026, m)] = 17.3 * m;
                f.premiosPorMes[YearMonth(2026, m + 1)] = 0.1 * m;
            }
        }
        if (shape == 2 || shape == 3) {
            f.copiarFixosBaseParaMes(YearMonth(2026, 3));
            f.fixosPorMes.value(YearMonth(2026, 3))->precoBase += 210.01;
            f.copiarFixosBaseParaMes(YearMonth(2026, 9));
            f.fixosPorMes.value(YearMonth(2026, 9))->temVeiculoEmpresa = false;
        }
        if (shape == 3) {
            // April 2026 has no commission or override of its own, so an entry matched by month
            // alone, ignoring the year, would change its cost.
            f.comissoesPorMes[YearMonth(2025, 4)] = 999;
            f.copiarFixosBaseParaMes(YearMonth(2027, 4));
            f.fixosPorMes.value(YearMonth(2027, 4))->precoBase = 1;
        }
        const std::array<double, 12> year = f.custosMensaisDoAno(2026);
        for (int m = 1; m <= 12; ++m) {
            const double month = f.custoTotalMensal(YearMonth(2026, m));
            // QCOMPARE treats nearly equal doubles as equal, so == is used for an exact match; 17
            // significant digits are enough to tell two doubles apart in the message.
            QVERIFY2(year[std::size_t(m - 1)] == month,
                     qPrintable(QStringLiteral("month %1: %2 != %3").arg(m).arg(year[std::size_t(m - 1)], 0, 'g', 17)
                                    .arg(month, 0, 'g', 17)));
        }
        // Keeps the test from passing on overrides that did nothing: in shape 2 March differs from
        // February just because the edit above reached the stored month. Shapes 0 and 1 have no
        // overrides and are let through.
        QVERIFY(year[2] != year[1] || shape < 2);
    }

    void overrideChangesOnlyItsMonth()
    {
        Funcionario f = base();
        f.copiarFixosBaseParaMes(YearMonth(2026, 3));
        // copy() gives a separate value, so editing it changes nothing in the record until
        // insert_or_assign stores it under March.
        FuncionarioFixosMensais edited = f.fixosPorMes.at(YearMonth(2026, 3)).copy();
        edited.precoBase = 2000;
        f.fixosPorMes.insert_or_assign(YearMonth(2026, 3), edited);
        QCOMPARE(f.precoBase, 1200.0); // the base fields are untouched by editing the copy
        // The override feeds the two twelfths too: 2000 + 150 + 166.67 + 166.67 is about 2483.33.
        // The 150 was copied from the base.
        QCOMPARE(f.remuneracaoBrutaMensal(YearMonth(2026, 3)), 2000 + 150 + 2000.0 / 12 + 2000.0 / 12);
        QCOMPARE(f.remuneracaoBrutaMensal(YearMonth(2026, 4)), 1550.0);
        QCOMPARE(f.fixosParaMes(YearMonth(2026, 3)).precoBase, 2000.0);
        f.limparFixosDoMes(YearMonth(2026, 3));
        QCOMPARE(f.remuneracaoBrutaMensal(YearMonth(2026, 3)), 1550.0);
        QVERIFY(f.fixosPorMes.empty());
        f.limparFixosDoMes(YearMonth(2026, 3)); // nothing to remove
    }

    void copyOfBaseIsIndependent()
    {
        Funcionario f = base();
        f.copiarFixosBaseParaMes(YearMonth(2026, 5));
        f.fixosPorMes.at(YearMonth(2026, 5)).precoBase = 999;
        QCOMPARE(f.precoBase, 1200.0);
        QCOMPARE(f.fixosBase().precoBase, 1200.0);
    }

    // Fuel counts with or without the vehicle; the flag decides about custoVeiculoEmpresaMensal:
    // 100 without it, 100 + 300 with it.
    void vehicleFlag_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<double>("expected");
        QTest::newRow("no company vehicle") << false << 100.0;
        QTest::newRow("company vehicle") << true << 400.0;
    }
    void vehicleFlag()
    {
        QFETCH(bool, flag);
        QFETCH(double, expected);
        Funcionario f = base();
        f.temVeiculoEmpresa = flag;
        f.custoVeiculoEmpresaMensal = 300;
        f.combustivelMensal = 100;
        QCOMPARE(f.totalFixosMensais(YearMonth(2026, 1)), expected);
    }

    // June's copy still holds the 300 for the vehicle, yet its own flag leaves it out; July has no
    // entry and uses the base flag.
    void overrideFlagExcludesVehicle()
    {
        Funcionario f = base();
        f.temVeiculoEmpresa = true;
        f.custoVeiculoEmpresaMensal = 300;
        f.combustivelMensal = 100;
        f.copiarFixosBaseParaMes(YearMonth(2026, 6));
        f.fixosPorMes.at(YearMonth(2026, 6)).temVeiculoEmpresa = false;
        QCOMPARE(f.totalFixosMensais(YearMonth(2026, 6)), 100.0);
        QCOMPARE(f.totalFixosMensais(YearMonth(2026, 7)), 400.0);
    }

    // Each field set here gets a different power of two, so a missed or doubled one gives a sum
    // other than 63, and the difference points to it. With base(0, 0) gross pay is zero, so the
    // equal total cost shows that nothing is charged on top of fixed costs.
    void allFixedCostsCount()
    {
        Funcionario f = base(0, 0);
        f.portagensMensal = 1;
        f.seguroAutomovelMensal = 2;
        f.seguroVidaMensal = 4;
        f.formacaoMensal = 8;
        f.medicinaTrabalhoMensal = 16;
        f.outrosMensal = 32;
        QCOMPARE(f.totalFixosMensais(YearMonth(2026, 1)), 63.0);
        QCOMPARE(f.custoTotalMensal(YearMonth(2026, 1)), 63.0);
    }

    // The sums run from January of the given year through the given month: three months cost 3 *
    // 1933.625 = 5800.875. Month 0 or -2 is an empty range and gives 0.
    void sumsUpToMonth()
    {
        Funcionario f = base();
        f.faturacaoAtribuidaPorMes[YearMonth(2026, 1)] = 1000;
        f.faturacaoAtribuidaPorMes[YearMonth(2026, 3)] = 500;
        f.faturacaoAtribuidaPorMes[YearMonth(2025, 2)] = 7777; // another year
        QCOMPARE(f.faturacaoAte(YearMonth(2026, 2)), 1000.0);
        QCOMPARE(f.faturacaoAte(YearMonth(2026, 3)), 1500.0);
        QCOMPARE(f.faturacaoAte(YearMonth(2026, 0)), 0.0);
        QCOMPARE(f.custoTotalAnualAte(YearMonth(2026, 3)), 3 * 1933.625);
        QCOMPARE(f.custoTotalAnualAte(YearMonth(2026, 0)), 0.0);
        QCOMPARE(f.custoTotalAnualAte(YearMonth(2026, -2)), 0.0);
    }

    void perMonthReaders()
    {
        Funcionario f = base();
        f.horasTrabalhadasPorMes[YearMonth(2026, 1)] = 160.5;
        f.projetosPorMes[YearMonth(2026, 1)] = 3;
        QCOMPARE(f.horas(YearMonth(2026, 1)), 160.5);
        QCOMPARE(f.horas(YearMonth(2026, 2)), 0.0);
        QCOMPARE(f.projetos(YearMonth(2026, 1)), 3);
        QCOMPARE(f.projetos(YearMonth(2026, 2)), 0);
    }

    // The count is the difference in months, floored at 0: from 2025-11 to 2026-02 is 12 + 2 - 11
    // = 3. The hire month is not clamped, so month 13 of 2025 acts as January 2026, and 12 + 3 -
    // 13 = 2.
    void monthsSinceHire_data()
    {
        QTest::addColumn<int>("hireYear");
        QTest::addColumn<int>("hireMonth");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("expected");
        QTest::newRow("three months") << 2025 << 11 << 2026 << 2 << 3;
        QTest::newRow("same month") << 2025 << 11 << 2025 << 11 << 0;
        QTest::newRow("before hire") << 2025 << 11 << 2025 << 10 << 0;
        QTest::newRow("hire month 13 is next January") << 2025 << 13 << 2026 << 3 << 2;
        QTest::newRow("hire month 0 is last December") << 2026 << 0 << 2026 << 1 << 1;
    }
    void monthsSinceHire()
    {
        QFETCH(int, hireYear);
        QFETCH(int, hireMonth);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, expected);
        Funcionario f = base();
        f.entradaAno = hireYear;
        f.entradaMes = hireMonth;
        QCOMPARE(f.mesesCasaAte(YearMonth(year, month)), expected);
    }
};

class TestFuncionarioJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A text that does not split on the hyphen into exactly two pieces gives 1970-01. With two
    // pieces, the month is clamped to 1..12 and an unreadable one becomes 1, while a readable year
    // is kept.
    void parseYm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("unpadded") << QStringLiteral("2026-3") << 2026 << 3;
        QTest::newRow("padded") << QStringLiteral("2026-03") << 2026 << 3;
        QTest::newRow("month above") << QStringLiteral("2026-13") << 2026 << 12;
        QTest::newRow("month zero") << QStringLiteral("2026-00") << 2026 << 1;
        QTest::newRow("slash") << QStringLiteral("2026/03") << 1970 << 1;
        QTest::newRow("three pieces") << QStringLiteral("2026-03-01") << 1970 << 1;
        QTest::newRow("letters") << QStringLiteral("abc-xyz") << 1970 << 1;
        QTest::newRow("bad month") << QStringLiteral("2026-x") << 2026 << 1;
        QTest::newRow("empty") << QString() << 1970 << 1;
    }
    void parseYm()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        QFETCH(int, month);
        QCOMPARE(Funcionario::_parseYm(text), YearMonth(year, month));
    }

    void toJsonKeysAndKinds()
    {
        Funcionario f = base();
        f.comissoesPorMes[YearMonth(2026, 3)] = 100;
        f.projetosPorMes[YearMonth(2026, 3)] = 2;
        f.copiarFixosBaseParaMes(YearMonth(2026, 4));
        const Json j = f.toJson();
        // items() walks the keys in stored order and the lists are compared in order, so moving a
        // field in toJson fails here.
        QStringList keys;
        for (const auto &[k, v] : j.items())
            keys << fromStd(k);
        const QStringList expected = {
            "id", "nome", "funcao", "entradaAno", "entradaMes", "precoBase", "subsidioRefeicaoMensal",
            "temVeiculoEmpresa", "custoVeiculoEmpresaMensal", "combustivelMensal", "portagensMensal",
            "seguroAutomovelMensal", "seguroVidaMensal", "formacaoMensal", "medicinaTrabalhoMensal", "outrosMensal",
            "fixosPorMes", "comissoesPorMes", "premiosPorMes", "faturacaoAtribuidaPorMes", "horasTrabalhadasPorMes",
            "projetosPorMes"};
        QCOMPARE(keys, expected);
        QVERIFY(j["entradaAno"].is_number_integer());
        QVERIFY(j["precoBase"].is_number_float());
        // A whole amount must keep its .0, so that a reader that tells integers from reals sees a
        // real.
        QCOMPARE(fromStd(j["precoBase"].dump()), QStringLiteral("1200.0"));
        QVERIFY(j["temVeiculoEmpresa"].is_boolean());
        QVERIFY(j["comissoesPorMes"]["2026-03"].is_number_float());
        QVERIFY(j["projetosPorMes"]["2026-03"].is_number_integer());
        QCOMPARE(j["fixosPorMes"]["2026-04"].size(), std::size_t(11));
        QCOMPARE(fromStd(j["fixosPorMes"]["2026-04"].begin().key()), QStringLiteral("precoBase"));
    }

    void roundTrip()
    {
        // The input mixes padded and unpadded months, a null and whole-number amounts. One read
        // and write settles the form: 2026-3 comes out as 2026-03, and reading that output again
        // gives an equal record and the same JSON.
        const Json in = parse(R"({"id":"f9","nome":"Rui","funcao":"Dev","entradaAno":2024,"entradaMes":6,
            "precoBase":1500,"subsidioRefeicaoMensal":120.5,"temVeiculoEmpresa":true,
            "custoVeiculoEmpresaMensal":250,"combustivelMensal":80,"portagensMensal":10,"seguroAutomovelMensal":20,
            "seguroVidaMensal":5,"formacaoMensal":30,"medicinaTrabalhoMensal":4,"outrosMensal":1,
            "fixosPorMes":{"2026-3":{"precoBase":1700,"temVeiculoEmpresa":false}},
            "comissoesPorMes":{"2026-3":200,"2026-04":null},"premiosPorMes":{"2026-12":75.25},
            "faturacaoAtribuidaPorMes":{"2026-1":5000},"horasTrabalhadasPorMes":{"2026-01":168},
            "projetosPorMes":{"2026-1":4}})");
        QString error;
        const auto f = Funcionario::fromJson(in, &error);
        QVERIFY2(f.has_value(), qPrintable(error));
        QCOMPARE(f->comissao(YearMonth(2026, 3)), 200.0);
        QCOMPARE(f->comissao(YearMonth(2026, 4)), 0.0);
        // A null keeps its month with the value 0, so the entry is not dropped.
        QVERIFY(f->comissoesPorMes.contains(YearMonth(2026, 4)));
        QCOMPARE(f->fixosPorMes.at(YearMonth(2026, 3)).precoBase, 1700.0);
        // A field missing from an override reads as 0, not as the base value of 120.5.
        QCOMPARE(f->fixosPorMes.at(YearMonth(2026, 3)).subsidioRefeicaoMensal, 0.0);
        const Json out = f->toJson();
        QVERIFY(out["comissoesPorMes"].contains("2026-03"));
        QVERIFY(!out["comissoesPorMes"].contains("2026-3"));
        QVERIFY(out["fixosPorMes"].contains("2026-03"));
        const auto again = Funcionario::fromJson(out);
        QVERIFY(again.has_value());
        QVERIFY(*again == *f);
        QCOMPARE(again->toJson(), out);
    }

    // An absent precoBase and a null one both read as 0. A projetosPorMes of the wrong kind, here
    // the array [1], reads as empty and is not an error.
    void readerDefaults()
    {
        const auto f = Funcionario::fromJson(parse("{}"));
        QVERIFY(f.has_value());
        QCOMPARE(f->id, QString());
        QCOMPARE(f->entradaAno, 2026);
        QCOMPARE(f->entradaMes, 1);
        QCOMPARE(f->precoBase, 0.0);
        QVERIFY(!f->temVeiculoEmpresa);
        QVERIFY(f->fixosPorMes.empty());
        const auto nulls = Funcionario::fromJson(
            parse(R"({"id":null,"precoBase":null,"temVeiculoEmpresa":null,"fixosPorMes":null,"projetosPorMes":[1]})"));
        QVERIFY(nulls.has_value());
        QCOMPARE(nulls->precoBase, 0.0);
        QVERIFY(nulls->projetosPorMes.empty());
    }

    // These fields do not fail the read. A year or month may be an integer or integer text; a word
    // or a real such as 2025.0 falls back to the default. Month 14 is kept as it stands, unlike in
    // _parseYm, and mesesCasaAte can count with it.
    void lenientFields_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("ano");
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("id");
        QTest::newRow("year as text") << R"({"entradaAno":"2025"})" << 2025 << 1 << QString();
        QTest::newRow("year as real") << R"({"entradaAno":2025.0})" << 2026 << 1 << QString();
        QTest::newRow("year not a number") << R"({"entradaAno":"x","entradaMes":"7"})" << 2026 << 7 << QString();
        QTest::newRow("month missing") << R"({"entradaAno":2024})" << 2024 << 1 << QString();
        QTest::newRow("month unchecked") << R"({"entradaMes":14})" << 2026 << 14 << QString();
        QTest::newRow("id as number") << R"({"id":42})" << 2026 << 1 << QStringLiteral("42");
    }
    void lenientFields()
    {
        QFETCH(QString, json);
        QFETCH(int, ano);
        QFETCH(int, mes);
        QFETCH(QString, id);
        const auto f = Funcionario::fromJson(Json::parse(json.toStdString()));
        QVERIFY(f.has_value());
        QCOMPARE(f->entradaAno, ano);
        QCOMPARE(f->entradaMes, mes);
        QCOMPARE(f->id, id);
    }

    // Amounts and flags are strict: one value of the wrong kind fails the whole read, even inside
    // a month table, whereas a year given as text is converted. The message has to name the field
    // in errorPart.
    void strictFieldsFail_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("numeric text amount") << R"({"precoBase":"1200"})" << QStringLiteral("precoBase");
        QTest::newRow("bool amount") << R"({"outrosMensal":true})" << QStringLiteral("outrosMensal");
        QTest::newRow("flag as number") << R"({"temVeiculoEmpresa":1})" << QStringLiteral("temVeiculoEmpresa");
        QTest::newRow("month value text") << R"({"comissoesPorMes":{"2026-01":"10"}})"
                                          << QStringLiteral("comissoesPorMes");
        QTest::newRow("override amount text") << R"({"fixosPorMes":{"2026-01":{"precoBase":"1"}}})"
                                              << QStringLiteral("fixosPorMes");
        QTest::newRow("override flag text") << R"({"fixosPorMes":{"2026-01":{"temVeiculoEmpresa":"sim"}}})"
                                            << QStringLiteral("temVeiculoEmpresa");
        // An amount beyond any real figure is no number either.
        QTest::newRow("amount 1e300") << R"({"precoBase":1e300})" << QStringLiteral("precoBase");
        QTest::newRow("amount -1e300") << R"({"seguroVidaMensal":-1e300})" << QStringLiteral("seguroVidaMensal");
        QTest::newRow("amount max double") << R"({"outrosMensal":1.7976931348623157e308})" << QStringLiteral("outrosMensal");
        // The bound itself is refused, while amountsUpToTheBoundRead takes 999999999999.5, so a
        // positive amount must stay below 1e12.
        QTest::newRow("amount 1e12") << R"({"precoBase":1000000000000})" << QStringLiteral("precoBase");
        QTest::newRow("month value 1e300") << R"({"premiosPorMes":{"2026-01":1e300}})" << QStringLiteral("premiosPorMes");
        QTest::newRow("override amount 1e300") << R"({"fixosPorMes":{"2026-01":{"formacaoMensal":1e300}}})"
                                               << QStringLiteral("formacaoMensal");
    }

    void amountsUpToTheBoundRead()
    {
        QString error;
        const auto f = Funcionario::fromJson(Json::parse(R"({"precoBase":999999999999.5,"outrosMensal":-20})"), &error);
        QVERIFY2(f.has_value(), qPrintable(error));
        QCOMPARE(f->precoBase, 999999999999.5);
        QCOMPARE(f->outrosMensal, -20.0);
    }
    void strictFieldsFail()
    {
        QFETCH(QString, json);
        QFETCH(QString, errorPart);
        QString error;
        QVERIFY(!Funcionario::fromJson(Json::parse(json.toStdString()), &error).has_value());
        QVERIFY2(error.contains(errorPart), qPrintable(error));
    }

    // Unlike the amounts, a project count of the wrong kind does not fail the read: 2.5 becomes 0,
    // not 2, and so does a word, while the text "3" is taken as 3.
    void projectsAreWholeNumbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("integer") << QStringLiteral("3") << 3;
        QTest::newRow("text") << QStringLiteral("\"3\"") << 3;
        QTest::newRow("real") << QStringLiteral("2.5") << 0;
        QTest::newRow("null") << QStringLiteral("null") << 0;
        QTest::newRow("word") << QStringLiteral("\"tres\"") << 0;
        QTest::newRow("negative") << QStringLiteral("-2") << -2;
    }
    void projectsAreWholeNumbers()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The value goes in as raw JSON, so the quotes in a row decide between text and number.
        const std::string text = "{\"projetosPorMes\":{\"2026-05\":" + value.toStdString() + "}}";
        const auto f = Funcionario::fromJson(Json::parse(text));
        QVERIFY(f.has_value());
        QCOMPARE(f->projetos(YearMonth(2026, 5)), expected);
    }

    // An override that is no object at all is skipped without an error, while an object with a
    // wrong field inside fails the read, as strictFieldsFail shows.
    void overrideEntriesNotObjectsAreSkipped()
    {
        const auto f = Funcionario::fromJson(parse(R"({"fixosPorMes":{"2026-01":5,"2026-02":{"precoBase":900}}})"));
        QVERIFY(f.has_value());
        QCOMPARE(f->fixosPorMes.size(), std::size_t(1));
        QCOMPARE(f->fixosPorMes.keys().front(), YearMonth(2026, 2));
    }

    // 2026-3 and 2026-03 are different JSON keys but the same month once parsed. The entry that
    // comes later in the text replaces the earlier, so 20 wins over 10 and the month appears once.
    void laterDuplicateMonthWins()
    {
        const auto f = Funcionario::fromJson(parse(R"({"premiosPorMes":{"2026-3":10,"2026-03":20,"2026-4":1}})"));
        QVERIFY(f.has_value());
        QCOMPARE(f->premio(YearMonth(2026, 3)), 20.0);
        QCOMPARE(f->premiosPorMes.keys(), (std::vector<YearMonth>{YearMonth(2026, 3), YearMonth(2026, 4)}));
    }

    void fixosJson()
    {
        // Members not named take their defaults, and toJson still writes all eleven keys.
        const FuncionarioFixosMensais f{.precoBase = 1000, .temVeiculoEmpresa = true, .outrosMensal = 3};
        const Json j = f.toJson();
        QCOMPARE(j.size(), std::size_t(11));
        QVERIFY(j["precoBase"].is_number_float());
        const auto back = FuncionarioFixosMensais::fromJson(j);
        QVERIFY(back.has_value());
        QVERIFY(*back == f);
        QVERIFY(f.copy() == f);
        QVERIFY(!FuncionarioFixosMensais::fromJson(parse(R"({"formacaoMensal":"2"})")).has_value());
        const auto ints = FuncionarioFixosMensais::fromJson(parse(R"({"precoBase":1000})"));
        QVERIFY(ints.has_value());
        QCOMPARE(ints->precoBase, 1000.0);
    }
};

FOLVARIN_TEST_MAIN(tst_funcionario)
{
    int status = 0;
    {
        TestFuncionarioCosts t;
        // qExec returns 0 when everything passed, so OR-ing keeps a failure of either class in the
        // exit status, and the second class runs even if the first failed.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestFuncionarioJson t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_funcionario
#include "tst_funcionario.moc"
