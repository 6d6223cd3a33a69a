/*
 * Pins the figures and texts of EniLdaModel, from typed field texts through derived fields and
 * euro strings to the saved JSON document. A test makes a model, writes texts with setText or
 * _fromJson, which bring the derived fields up to date, and reads back field texts or computed
 * amounts. The starting figures (revenue 400000, costs 169275) run through many expected values,
 * so changing one of them moves literals in several tests.
 */
#include "simulators/eni_lda_model.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace tst_eni_lda_model {

using namespace folvarin;
using M = EniLdaModel;

namespace {

// The order here is the order of the literal lists in startValues and clearAll; moving an entry
// means moving it there too. Texts are compared instead of numbers, so a change in rounding or in
// the number of decimals counts as a difference as well.
QStringList derivedTexts(const M &m)
{
    return {m.text(M::_ssEmpresa), m.text(M::_eniIrs), m.text(M::_eniSs), m.text(M::_ldaCustoGerente),
            m.text(M::_ldaIrc), m.text(M::_ldaIrsPessoal)};
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestEniLdaModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new model already holds a full example. `_ssEmpresa` is 23.75 % of 98000 = 23275, which
    // brings the costs to 98000 + 23275 + 24000 + 24000 = 169275 and the operating profit to
    // 230725. From that `_eniIrs` is 27.5 % = 63449.375, kept as 63449.38, and `_ldaIrc` is 21 %
    // of 230725 - 53700 = 177025, which gives 37175.25.
    void startValues()
    {
        M m;
        QCOMPARE(derivedTexts(m), QStringList({"23275", "63449.38", "4800", "53700", "37175.25", "2499"}));
        QCOMPARE(m._totalGastosOperacionais(), 169275.0);
        QCOMPARE(M::_eur(m._lucroOperacional()), QString::fromUtf8("230 725,00 €"));
        // 63449.38 + 4800, against 37175.25 + 2499 on the next line; the saving is the difference
        // of the two, 68249.38 - 39674.25 = 28575.13.
        QCOMPARE(M::_eur(m._eniEncargos()), QString::fromUtf8("68 249,38 €"));
        QCOMPARE(M::_eur(m._ldaImpostosTotais()), QString::fromUtf8("39 674,25 €"));
        QCOMPARE(M::_eur(m._poupanca()), QString::fromUtf8("28 575,13 €"));
        // Tells whether the rounded field or the raw tax is subtracted: 230725 - 63449.38 - 4800 -
        // 30000 = 132475.62, while the unrounded 63449.375 would end in ,63. The later figures
        // rest on the rounded derived field.
        QCOMPARE(M::_eur(m._eniCapitalAcum()), QString::fromUtf8("132 475,62 €"));
        // 177025 after the manager's cost, less 37175.25; `_ldaIrsPessoal` is not taken off here.
        QCOMPARE(M::_eur(m._ldaLucroRetido()), QString::fromUtf8("139 849,75 €"));
        // Five times the yearly gap: 5 * (139849.75 - 132475.62) = 36870.65.
        QCOMPARE(M::_eur(m.diferencaCincoAnos()), QString::fromUtf8("36 870,65 €"));
        QCOMPARE(m._needAnual(), 30000.0);

        const auto projection = m.projection();
        // The projection is linear: year n is n times the yearly amount, with nothing earned on
        // earlier years.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(projection[size_t(i)].ano, i + 1);
            QCOMPARE(projection[size_t(i)].eni, (i + 1) * m._eniCapitalAcum());
            QCOMPARE(projection[size_t(i)].lda, (i + 1) * m._ldaLucroRetido());
        }
        QCOMPARE(M::_eur(projection[4].eni), QString::fromUtf8("662 378,10 €"));
        QCOMPARE(M::_eur(projection[4].lda), QString::fromUtf8("699 248,75 €"));

        // A growth line raises revenue by its percentage and, with `_custosCrescimentoPct` at 0,
        // leaves the costs alone: 400000 * 1.2 - 169275 = 310725.
        const auto growth = m.growthLines();
        QCOMPARE(growth[0].pctRounded, 20);
        QCOMPARE(growth[0].faturacao, 480000.0);
        QCOMPARE(growth[0].lucroEstimado, 310725.0);
        QCOMPARE(growth[1].pctRounded, 40);
        QCOMPARE(growth[1].faturacao, 560000.0);
        QCOMPARE(growth[1].lucroEstimado, 390725.0);
    }

    // A comma decides how points are read. With one comma the points are group marks and fall
    // away, so `1.234,5` is 1234.5; without a comma a single point is the decimal sign, so `1.000`
    // is 1 and not a thousand. Text that fits neither form, such as two commas or trailing
    // letters, gives 0 like a blank field.
    void parseNum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("grouped comma decimal") << "1.234,5" << 1234.5;
        QTest::newRow("comma decimal") << "1,5" << 1.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blank") << "   " << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("lone point is decimal") << "1.000" << 1.0;
        QTest::newRow("thousands and cents") << "1.000,50" << 1000.5;
        QTest::newRow("inner spaces") << "1 000" << 1000.0;
        QTest::newRow("surrounding spaces") << " 27,5 " << 27.5;
        QTest::newRow("two groups") << "1.234.567,89" << 1234567.89;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("two commas") << "1,2,3" << 0.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("signed exponent") << "2,5E-2" << 0.025;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("plus") << "+3" << 3.0;
        QTest::newRow("trailing letters") << "12abc" << 0.0;
        QTest::newRow("euro sign") << QString::fromUtf8("12 €") << 0.0;
        // The full word is read as infinity while `Inf` counts as unreadable. An exponent too
        // large for a double gives infinity too, so callers must expect values that are not
        // finite.
        QTest::newRow("short infinity word") << "Inf" << 0.0;
        QTest::newRow("infinity") << "Infinity" << kInf;
        QTest::newRow("negative infinity") << "-Infinity" << -kInf;
        QTest::newRow("overflow") << "1e999" << kInf;
    }
    void parseNum()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(M::_parseNum(text), value);
    }

    void parseNumNaN()
    {
        // NaN is unequal to itself under ==, so these two ask isnan instead of sitting in the
        // table above.
        QVERIFY(std::isnan(M::_parseNum(QStringLiteral("NaN"))));
        QVERIFY(std::isnan(M::_parseNum(QStringLiteral("-NaN"))));
    }

    // Whole numbers are written without decimals and others with two, with a point and no
    // grouping, a form `_parseNum` reads back. A tiny floating-point remainder does not count:
    // 7.000000000000001 is written `7`. NaN and infinity become `0`, so a derived field stays a
    // readable number.
    void fmtNum_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("near whole") << 7.000000000000001 << "7";
        QTest::newRow("two decimals") << 37175.25 << "37175.25";
        QTest::newRow("just above a half cent") << 63449.37500000001 << "63449.38";
        QTest::newRow("negative whole") << -1200.0 << "-1200";
        // 0.125 is exact in binary, a true tie, and goes up to 0.13; rounding halves to even would
        // give 0.12.
        QTest::newRow("exact tie rounds up") << 0.125 << "0.13";
        QTest::newRow("one decimal gets two") << 2.5 << "2.50";
        // The sign of a negative zero must not show, or a field would read `-0`.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("nan") << kNaN << "0";
        QTest::newRow("infinity") << kInf << "0";
        QTest::newRow("negative fraction") << -12.345 << "-12.35";
    }
    void fmtNum()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(M::_fmtNum(value), text);
    }

    // The display form differs from `_fmtNum`: two decimals even for whole amounts, a decimal
    // comma, and spaces between thousands. A value that is not finite shows as a dash here, where
    // the field form gives `0`.
    void eur_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("millions") << 1234567.891 << QString::fromUtf8("1 234 567,89 €");
        QTest::newRow("negative") << -5.0 << QString::fromUtf8("-5,00 €");
        QTest::newRow("zero") << 0.0 << QString::fromUtf8("0,00 €");
        QTest::newRow("tie") << 0.125 << QString::fromUtf8("0,13 €");
        QTest::newRow("nan") << kNaN << QString::fromUtf8("—");
        QTest::newRow("minus infinity") << -kInf << QString::fromUtf8("—");
    }
    void eur()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(M::_eur(value), text);
    }

    // Each rate field: what it holds and the fraction the derivation uses.
    void rateDefaults_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("defaultPct");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fraction");
        // The default goes to `_pctOrDefault` as an argument, so this table does not prove what
        // the derivation itself falls back to; rateFallbackInDerivation does that for two of the
        // rates.
        const struct {
            M::Field f;
            double def;
        } rates[] = {{M::_taxaSsEmpresaPct, 23.75}, {M::_taxaEniIrsPct, 27.5}, {M::_taxaIrcPct, 21},
                     {M::_taxaIrsPessoalPct, 8.33}};
        for (const auto &r : rates) {
            // The document key names the rows. `constData()` below points into a temporary that
            // lives to the end of its statement, which is long enough because newRow copies the
            // tag.
            const QByteArray key = M::info(r.f).documentKey;
            // Zero, negative, blank and unreadable take the default, so 23.75 gives the fraction
            // 0.2375; a positive number is used as typed, `12,5` becoming 0.125.
            QTest::newRow((key + " zero").constData()) << int(r.f) << r.def << "0" << r.def / 100;
            QTest::newRow((key + " negative").constData()) << int(r.f) << r.def << "-5" << r.def / 100;
            QTest::newRow((key + " blank").constData()) << int(r.f) << r.def << "" << r.def / 100;
            QTest::newRow((key + " unreadable").constData()) << int(r.f) << r.def << "x" << r.def / 100;
            QTest::newRow((key + " typed").constData()) << int(r.f) << r.def << "12,5" << 0.125;
        }
    }
    void rateDefaults()
    {
        QFETCH(int, field);
        QFETCH(double, defaultPct);
        QFETCH(QString, text);
        QFETCH(double, fraction);
        M m;
        m.setText(M::Field(field), text);
        QCOMPARE(m._pctOrDefault(M::Field(field), defaultPct), fraction);
    }

    void rateFallbackInDerivation()
    {
        M reference;
        // Falling back to the default rates must leave the derived texts as in an untouched model;
        // QString() is the emptied field.
        for (const QString &text : {QStringLiteral("0"), QStringLiteral("-5"), QString()}) {
            M m;
            m.setText(M::_taxaIrcPct, text);
            m.setText(M::_taxaSsEmpresaPct, text);
            QCOMPARE(derivedTexts(m), derivedTexts(reference));
        }
    }

    // These two assumptions follow another rule than the rates: blank or spaces means the default
    // (400 and 1.79), but zero, unreadable and negative texts count as the number they parse to.
    // `-100` gives 12 * -100 = -1200, a factor of -1 gives -30000, and `350,5` gives 12 * 350.5 =
    // 4206.
    void assumptionDefaults_data()
    {
        QTest::addColumn<QString>("ssMensal");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("eniSs");
        QTest::addColumn<QString>("custoGerente");
        QTest::newRow("blank uses the defaults") << "" << "  " << "4800" << "53700";
        QTest::newRow("zero is zero") << "0" << "0,0" << "0" << "0";
        QTest::newRow("unreadable is zero") << "abc" << "x" << "0" << "0";
        QTest::newRow("negative is kept") << "-100" << "-1" << "-1200" << "-30000";
        QTest::newRow("typed") << "350,5" << "2" << "4206" << "60000";
    }
    void assumptionDefaults()
    {
        QFETCH(QString, ssMensal);
        QFETCH(QString, factor);
        QFETCH(QString, eniSs);
        QFETCH(QString, custoGerente);
        M m;
        m.setText(M::_eniSsMensal, ssMensal);
        m.setText(M::_ldaGerenteFactor, factor);
        QCOMPARE(m.text(M::_eniSs), eniSs);
        QCOMPARE(m.text(M::_ldaCustoGerente), custoGerente);
    }

    // The operating profit is 0 in the first row, 100000 - 169275 = -69275 in the second, and
    // -169275 in the third, where blank revenue counts as 0.
    void costsReachRevenue_data()
    {
        QTest::addColumn<QString>("faturacao");
        QTest::newRow("costs equal revenue") << "169275";
        QTest::newRow("costs above revenue") << "100000";
        QTest::newRow("no revenue") << "";
    }
    void costsReachRevenue()
    {
        QFETCH(QString, faturacao);
        M m;
        m.setText(M::_faturacao, faturacao);
        // Both taxes on profit stop at 0 instead of turning negative. The three fields after them
        // do not depend on revenue and keep their starting values.
        QCOMPARE(m.text(M::_eniIrs), QStringLiteral("0"));
        QCOMPARE(m.text(M::_ldaIrc), QStringLiteral("0"));
        QCOMPARE(m.text(M::_eniSs), QStringLiteral("4800"));
        QCOMPARE(m.text(M::_ldaIrsPessoal), QStringLiteral("2499"));
        QCOMPARE(m.text(M::_ssEmpresa), QStringLiteral("23275"));
    }

    void managerCostReachesBase()
    {
        M m;
        // The two sides reach zero at different revenues: a profit of 53700 is still taxed for
        // `_eniIrs` (27.5 %, 14767.50), while the base of `_ldaIrc` is 53700 - 53700 = 0.
        m.setText(M::_faturacao, QStringLiteral("222975")); // base 53700 = the manager's cost
        QCOMPARE(m.text(M::_ldaCustoGerente), QStringLiteral("53700"));
        QCOMPARE(m.text(M::_ldaIrc), QStringLiteral("0"));
        QCOMPARE(M::_eur(m._ldaLucroRetido()), QString::fromUtf8("0,00 €"));
        QVERIFY(m.text(M::_eniIrs) != QLatin1String("0"));

        // 20000 a month makes 240000 a year and a manager's cost of 240000 * 1.79 = 429600. The
        // tax is held at 0 but the retained profit is not: it goes down to 53700 - 429600 =
        // -375900.
        m.setText(M::_needMensal, QStringLiteral("20000"));
        QCOMPARE(m.text(M::_ldaIrc), QStringLiteral("0"));
        QVERIFY(m._ldaLucroRetido() < 0);
    }

    void infinityInput()
    {
        M m;
        // Infinite revenue would give infinite taxes, which `_fmtNum` turns into `0`;
        // `_eniEncargos` adds the stored fields and so comes to 4800. The profit is worked from
        // the revenue itself and shows as a dash.
        m.setText(M::_faturacao, QStringLiteral("Infinity"));
        QCOMPARE(m.text(M::_eniIrs), QStringLiteral("0"));
        QCOMPARE(m.text(M::_ldaIrc), QStringLiteral("0"));
        QCOMPARE(m.text(M::_ssEmpresa), QStringLiteral("23275"));
        QCOMPARE(M::_eur(m._lucroOperacional()), QString::fromUtf8("—"));
        QCOMPARE(M::_eur(m._eniEncargos()), QString::fromUtf8("4 800,00 €"));
        QCOMPARE(M::_eur(m.growthLines()[0].faturacao), QString::fromUtf8("—"));
    }

    // The percentage to show is rounded with halves away from zero (12.5 to 13, -2.5 to -3), while
    // the amounts use the exact one: 400000 * 1.125 = 450000. Costs grow by their own percentage,
    // 169275 * 1.1 = 186202.5, which leaves 263797.5.
    void growthLines()
    {
        M m;
        m.setText(M::_crescimento1, QStringLiteral("12,5"));
        m.setText(M::_crescimento2, QStringLiteral("-2,5"));
        m.setText(M::_custosCrescimentoPct, QStringLiteral("10"));
        const auto g = m.growthLines();
        QCOMPARE(g[0].pctRounded, 13);
        QCOMPARE(g[0].faturacao, 400000 * 1.125);
        QCOMPARE(g[0].lucroEstimado, 400000 * 1.125 - 169275 * (10.0 / 100 + 1));
        QCOMPARE(g[1].pctRounded, -3);
        QCOMPARE(g[1].faturacao, 400000 * (-2.5 / 100 + 1));
        // Growth fields enter no derived field.
        QCOMPARE(derivedTexts(m), derivedTexts(M()));

        // Blank percentages count as 0, so the line falls back to the present revenue and profit.
        m.setText(M::_crescimento1, QString());
        m.setText(M::_custosCrescimentoPct, QString());
        QCOMPARE(m.growthLines()[0].faturacao, 400000.0);
        QCOMPARE(m.growthLines()[0].lucroEstimado, 230725.0);
    }

    void derivedWriteNotifiesOnlyOnChange()
    {
        M m;
        QSignalSpy spy(&m, &M::fieldChanged);
        // Whether something changed is judged on the text: 23275.0000000001 is written `23275` as
        // before and gives no signal, while 1.5 is stored as `1.50` with one.
        m._setNoNotify(M::_ssEmpresa, 23275.0000000001);
        QCOMPARE(spy.count(), 0);
        m._setNoNotify(M::_ssEmpresa, 1.5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), int(M::_ssEmpresa));
        QCOMPARE(m.text(M::_ssEmpresa), QStringLiteral("1.50"));

        // Typing the same text again changes nothing; a new revenue writes only what differs.
        spy.clear();
        // setText stops before the recalculation as well: `_ssEmpresa` still holds 1.50 here, and
        // recomputing it would have sent a signal.
        m.setText(M::_faturacao, QStringLiteral("400000"));
        QCOMPARE(spy.count(), 0);
        m.setText(M::_faturacao, QStringLiteral("500000"));
        QList<int> changed;
        for (const auto &args : spy)
            changed << args.at(0).toInt();
        // Signals come in the order of writing, the typed field first and then the derived ones
        // whose text differs. `_ssEmpresa` is among them because 1.50 goes back to 23275;
        // `_eniSs`, `_ldaCustoGerente` and `_ldaIrsPessoal` do not depend on revenue.
        QCOMPARE(changed, QList<int>({M::_faturacao, M::_ssEmpresa, M::_eniIrs, M::_ldaIrc}));
        QCOMPARE(m.text(M::_ssEmpresa), QStringLiteral("23275"));
    }

    void toJsonStartTexts()
    {
        M m;
        const Json doc = m._toJson();
        std::vector<std::string> keys;
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            keys.push_back(it.key());
            QVERIFY2(it.value().is_number_float(), it.key().c_str());
        }
        // The list is not alphabetical, so it holds only with a Json type that keeps insertion
        // order. Derived fields such as `eni_irs` stand before the rates they are computed with.
        const std::vector<std::string> expected = {
            "faturacao_anual", "salarios_14m", "ss_empresa", "renda", "outros", "need_mensal", "eni_irs", "eni_ss",
            "lda_custo_gerente", "lda_irc", "lda_irs_pessoal", "crescimento_1_pct", "crescimento_2_pct",
            "custos_crescimento_pct", "taxa_ss_empresa_pct", "taxa_eni_irs_pct", "eni_ss_mensal",
            "lda_gerente_factor", "taxa_irc_pct", "taxa_irs_pessoal_pct"};
        QCOMPARE(keys, expected);
        QCOMPARE(doc["eni_irs"].get<double>(), 63449.38);
        QCOMPARE(doc["taxa_ss_empresa_pct"].get<double>(), 23.75);
        // A whole amount is stored as a real as well, which is why it reopens with `.0` in
        // reopenStartTexts.
        QVERIFY(doc.dump().find("\"faturacao_anual\":400000.0") != std::string::npos);
    }

    void reopenStartTexts()
    {
        M saved;
        M reopened;
        // Input fields come back with the text of the stored real: `400000` returns as `400000.0`
        // and `27,5` as `27.5`. Derived fields are written by `_fmtNum` again, so theirs equal the
        // saved model's.
        reopened._fromJson(saved._toJson());
        QCOMPARE(reopened.text(M::_faturacao), QStringLiteral("400000.0"));
        QCOMPARE(reopened.text(M::_salarios14), QStringLiteral("98000.0"));
        QCOMPARE(reopened.text(M::_renda), QStringLiteral("24000.0"));
        QCOMPARE(reopened.text(M::_outros), QStringLiteral("24000.0"));
        QCOMPARE(reopened.text(M::_needMensal), QStringLiteral("2500.0"));
        QCOMPARE(reopened.text(M::_crescimento1), QStringLiteral("20.0"));
        QCOMPARE(reopened.text(M::_crescimento2), QStringLiteral("40.0"));
        QCOMPARE(reopened.text(M::_custosCrescimentoPct), QStringLiteral("0.0"));
        QCOMPARE(reopened.text(M::_taxaSsEmpresaPct), QStringLiteral("23.75"));
        QCOMPARE(reopened.text(M::_taxaEniIrsPct), QStringLiteral("27.5"));
        QCOMPARE(reopened.text(M::_eniSsMensal), QStringLiteral("400.0"));
        QCOMPARE(reopened.text(M::_ldaGerenteFactor), QStringLiteral("1.79"));
        QCOMPARE(reopened.text(M::_taxaIrcPct), QStringLiteral("21.0"));
        QCOMPARE(reopened.text(M::_taxaIrsPessoalPct), QStringLiteral("8.33"));
        QCOMPARE(derivedTexts(reopened), derivedTexts(saved));
    }

    // A blank assumption computes with its default; what is stored is that default, so reopening
    // computes the same figures.
    void blankAssumptionsSaveTheValueUsed()
    {
        M m;
        m.setText(M::_eniSsMensal, QString());
        m.setText(M::_ldaGerenteFactor, QStringLiteral(" "));
        const Json doc = m._toJson();
        QCOMPARE(doc["eni_ss_mensal"].get<double>(), 400.0);
        QCOMPARE(doc["lda_gerente_factor"].get<double>(), 1.79);
        M reopened;
        reopened._fromJson(doc);
        QCOMPARE(reopened.text(M::_eniSsMensal), QStringLiteral("400.0"));
        QCOMPARE(derivedTexts(reopened), derivedTexts(m));
        QCOMPARE(reopened._poupanca(), m._poupanca());

        // "0" means zero, and stays zero.
        m.setText(M::_eniSsMensal, QStringLiteral("0"));
        QCOMPARE(m._toJson()["eni_ss_mensal"].get<double>(), 0.0);
        // A blank rate is stored as 0 and still computes with its default when reopened.
        m.setText(M::_taxaIrcPct, QString());
        const Json withBlankRate = m._toJson();
        QCOMPARE(withBlankRate["taxa_irc_pct"].get<double>(), 0.0);
        M again;
        again._fromJson(withBlankRate);
        QCOMPARE(again.text(M::_taxaIrcPct), QStringLiteral("0.0"));
        QCOMPARE(again.text(M::_ldaIrc), m.text(M::_ldaIrc));
    }

    void fromJsonRecomputesDerivedWhenRatesFollow()
    {
        Json doc = M()._toJson();
        doc["faturacao_anual"] = 500000.0;
        doc["eni_irs"] = 1.0; // a stale stored value
        doc["lda_irc"] = 2.0;
        M m;
        m._fromJson(doc);
        // 500000 less 169275 of costs is 330725, so `_eniIrs` becomes 90949.38; after another
        // 53700 `_ldaIrc` becomes 58175.25, in place of the stored 1 and 2.
        QCOMPARE(m.text(M::_eniIrs), M::_fmtNum(0.275 * (500000 - 98000 - 23275 - 24000 - 24000)));
        QCOMPARE(m.text(M::_ldaIrc), M::_fmtNum(0.21 * (500000 - 98000 - 23275 - 24000 - 24000 - 53700.0)));
    }

    void fromJsonPartialAndOddValues()
    {
        M m;
        // Values are taken key by key: the integer keeps its text without decimals, null leaves
        // the field at its starting value, and a string is kept as typed. Keys the document lacks
        // leave their fields alone, and the unknown key stops nothing.
        m._fromJson(Json{{"renda", 12000}, {"outros", nullptr}, {"need_mensal", "3.000,5"}, {"desconhecida", 1.0}});
        QCOMPARE(m.text(M::_renda), QStringLiteral("12000"));
        QCOMPARE(m.text(M::_outros), QStringLiteral("24000"));
        QCOMPARE(m.text(M::_needMensal), QStringLiteral("3.000,5"));
        QCOMPARE(m.text(M::_faturacao), QStringLiteral("400000"));
        // The stored string is parsed like typed text: 3000.5 * 12 * 0.0833 gives 2999.30.
        QCOMPARE(m.text(M::_ldaIrsPessoal), M::_fmtNum(0.0833 * 12 * 3000.5));
        // A document that is not an object leaves the model as it was, with the 12000 just loaded.
        m._fromJson(Json::array({1, 2}));
        QCOMPARE(m.text(M::_renda), QStringLiteral("12000"));
    }

    // A document written outside the app with figures no business has: each reads as the 0 an
    // unreadable field stands for, so neither the field nor a derived figure shows it.
    void fromJsonAbsurdFiguresReadAsZero_data()
    {
        // The limit is at 1e12: that value already reads as 0 and 999999999999 is kept. NaN and
        // infinity have no number form in JSON, so those rows are strings.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1e300") << "1e300" << "0.0";
        QTest::newRow("-1e300") << "-1e300" << "0.0";
        QTest::newRow("max double") << "1.7976931348623157e308" << "0.0";
        QTest::newRow("1e12") << "1000000000000" << "0.0";
        QTest::newRow("text NaN") << "\"NaN\"" << "0.0";
        QTest::newRow("text Infinity") << "\"Infinity\"" << "0.0";
        QTest::newRow("text -Infinity") << "\"-Infinity\"" << "0.0";
        QTest::newRow("text 1e999") << "\"1e999\"" << "0.0";
        QTest::newRow("text 1e300") << "\"1e300\"" << "0.0";
        QTest::newRow("just under 1e12") << "999999999999.0" << "999999999999.0";
        QTest::newRow("text abc stays") << "\"abc\"" << "abc";
    }
    void fromJsonAbsurdFiguresReadAsZero()
    {
        QFETCH(QString, json);
        QFETCH(QString, shown);
        // The value goes into two amounts and a rate, so both kinds of field are covered, while
        // the rest of the document stays valid.
        Json doc = M()._toJson();
        const Json value = Json::parse(json.toStdString());
        doc["faturacao_anual"] = value;
        doc["renda"] = value;
        doc["taxa_irc_pct"] = value;
        M m;
        m._fromJson(doc);
        QCOMPARE(m.text(M::_faturacao), shown);
        QCOMPARE(m.text(M::_renda), shown);
        QCOMPARE(m.text(M::_taxaIrcPct), shown);
        for (const QString &t : derivedTexts(m)) {
            // The length limit catches a huge number written out in full: 1e300 would take over
            // 300 digits.
            QVERIFY2(!t.contains(QLatin1String("nan"), Qt::CaseInsensitive) && !t.contains(QLatin1String("inf"), Qt::CaseInsensitive)
                         && t.size() < 20,
                     qPrintable(t));
        }
    }

    // The text keeps whole reals and integers apart: `.0` on the first, nothing on the second.
    // Very large and very small reals go to exponent form, `1e+21` and `1.5e-7`, but 0.000001 is
    // still written in plain decimals. A string gives its content without the quotes.
    void jsonValueText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole real") << "400000.0" << "400000.0";
        QTest::newRow("real") << "23.75" << "23.75";
        QTest::newRow("integer") << "7" << "7";
        QTest::newRow("negative real") << "-1200.0" << "-1200.0";
        QTest::newRow("large") << "1e21" << "1e+21";
        QTest::newRow("tiny") << "1.5e-7" << "1.5e-7";
        QTest::newRow("millionth") << "0.000001" << "0.000001";
        QTest::newRow("string") << "\"abc\"" << "abc";
    }
    void jsonValueText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(M::jsonValueText(Json::parse(json.toStdString())), text);
    }

    void clearAll()
    {
        M m;
        m.setText(M::_taxaIrcPct, QStringLiteral("25"));
        m._clearAll();
        for (M::Field f : {M::_faturacao, M::_salarios14, M::_renda, M::_outros, M::_needMensal, M::_crescimento1,
                           M::_crescimento2, M::_custosCrescimentoPct})
            QVERIFY(m.text(f).isEmpty());
        QCOMPARE(m.text(M::_taxaIrcPct), QStringLiteral("25"));
        // The assumptions survive the clearing, so `_eniSs` is still 12 * 400 = 4800. The rest
        // falls to 0 because salaries, revenue and the monthly need are blank.
        QCOMPARE(derivedTexts(m), QStringList({"0", "0", "4800", "0", "0", "0"}));
    }

    // The reset writes the defaults in typed form, with a comma: `23.75` from the document turns
    // into `23,75`. Fields outside the assumptions keep their text, so revenue still shows the
    // reopened `400000.0`.
    void resetDefaults()
    {
        M m;
        m._fromJson(M()._toJson());
        QCOMPARE(m.text(M::_taxaSsEmpresaPct), QStringLiteral("23.75"));
        m.setText(M::_eniSsMensal, QStringLiteral("0"));
        m._resetAssumptionsToDefaults();
        QCOMPARE(m.text(M::_taxaSsEmpresaPct), QStringLiteral("23,75"));
        QCOMPARE(m.text(M::_taxaEniIrsPct), QStringLiteral("27,5"));
        QCOMPARE(m.text(M::_eniSsMensal), QStringLiteral("400"));
        QCOMPARE(m.text(M::_ldaGerenteFactor), QStringLiteral("1,79"));
        QCOMPARE(m.text(M::_taxaIrcPct), QStringLiteral("21"));
        QCOMPARE(m.text(M::_taxaIrsPessoalPct), QStringLiteral("8,33"));
        QCOMPARE(m.text(M::_eniSs), QStringLiteral("4800"));
        QCOMPARE(m.text(M::_faturacao), QStringLiteral("400000.0"));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the .moc include has to follow it; that
// include sits outside the namespace because moc writes qualified names.
FOLVARIN_QTEST_GUILESS_MAIN(tst_eni_lda_model, TestEniLdaModel)

} // namespace tst_eni_lda_model
#include "tst_eni_lda_model.moc"
