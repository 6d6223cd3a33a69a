/*
 * Checks how a year's budget items are read from stored JSON, written back and merged, and how the
 * wallet's automatic item is placed in the months. Three QObject classes hold the tests, and Qt
 * Test runs their private slots, feeding each slot named with a _data suffix into the slot of the
 * same name, one row at a time. Row columns are fetched by name, so the addColumn names and the
 * QFETCH variables must stay equal. The main function at the end runs the classes one after
 * another and joins their results into one exit status.
 */
#include "planning/pressupostos_carteira_auto_item.h"
#include "planning/pressupostos_document.h"

#include "model/aggregations.h"
#include "model_fixtures.h"
#include "test_main.h"

#include <QtTest>

namespace tst_pressupostos_document {

using namespace folvarin;

namespace {

// Passed to the reader as the fallback creation time. It lies later than the readable dates in the
// sorting tests, so an item that falls back to it must land at the end of its month.
const Timestamp kLoad = Timestamp::fromParts(2026, 6, 1, 12, 0, 0);

Json parse(const char *text) { return Json::parse(text); }

} // namespace

// The lenient element reader, one row per stored shape.
class TestPressupostosElementReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two kinds of bad month are kept apart. A month that is missing, null or text without a
    // number falls back to 1, while a number outside 1 to 12 drops the element. The expected value
    // 0 can stand for "dropped" because 0 is itself never a valid month.
    void month_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("mes"); // 0: dropped
        QTest::newRow("mes 0 dropped") << R"({"mes":0})" << 0;
        QTest::newRow("mes 13 dropped") << R"({"mes":13})" << 0;
        QTest::newRow("mes -2 dropped") << R"({"mes":-2})" << 0;
        QTest::newRow("no mes is January") << R"({"id":"a"})" << 1;
        QTest::newRow("null mes is January") << R"({"mes":null})" << 1;
        QTest::newRow("text without number is January") << R"({"mes":"março"})" << 1;
        // Fractions are cut, not rounded: 3.7 gives 3, where rounding would give 4. The range
        // check applies to the cut value, so 0.5 becomes 0 and is dropped instead of falling back
        // to January.
        QTest::newRow("3.7 is March") << R"({"mes":3.7})" << 3;
        QTest::newRow("text 7 is July") << R"({"mes":"7"})" << 7;
        QTest::newRow("text 13 dropped") << R"({"mes":"13"})" << 0;
        QTest::newRow("12 kept") << R"({"mes":12})" << 12;
        QTest::newRow("0.5 cut to 0, dropped") << R"({"mes":0.5})" << 0;
        // A double this large does not fit an int, and converting it directly is undefined in C++,
        // so the range has to be settled before any conversion.
        QTest::newRow("huge number dropped") << R"({"mes":1e300})" << 0;
    }
    void month()
    {
        QFETCH(QString, element);
        QFETCH(int, mes);
        // With value_or(-1), an unexpectedly empty result shows up as a failed comparison against
        // -1 and not as an exception.
        const auto got = PressupostosDocument::_mesFromJson(Json::parse(element.toStdString()));
        if (mes == 0)
            QVERIFY(!got.has_value());
        else
            QCOMPARE(got.value_or(-1), mes);
    }

    // Most rows store only the field under test plus an id, so they also pin the defaults of the
    // rest: type fse, empty description, amount 0 and the load time. The id is given because a
    // missing one would be made from the clock.
    void fields_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("criadoEm"); // empty: the load time
        QTest::newRow("complete")
            << R"({"mes":2,"id":"111","tipo":"receita","descricao":"Avença","valor":1500.5,"criadoEm":"2026-02-03T10:22:05.123"})"
            << "111" << "receita" << "Avença" << 1500.5 << "2026-02-03T10:22:05.123";
        // Type names match by exact case: "Receita" is not "receita" and so becomes fse.
        QTest::newRow("unknown tipo is fse") << R"({"id":"a","tipo":"Receita"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("missing tipo is fse") << R"({"id":"a"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor text 12,5") << R"({"id":"a","valor":"12,5"})" << "a" << "fse" << "" << 12.5 << "";
        // Negative amounts are kept here, unlike in the wallet's automatic item, where a negative
        // value is stored as 0.
        QTest::newRow("valor number -40 stays") << R"({"id":"a","valor":-40})" << "a" << "fse" << "" << -40.0 << "";
        QTest::newRow("valor text abc is 0") << R"({"id":"a","valor":"abc"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor text NaN is 0") << R"({"id":"a","valor":"NaN"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor text with exponent") << R"({"id":"a","valor":"1e3"})" << "a" << "fse" << "" << 1000.0 << "";
        // An amount no business has reads as a text that is no number: 0.
        QTest::newRow("valor 1e300 is 0") << R"({"id":"a","valor":1e300})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor -1e300 is 0") << R"({"id":"a","valor":-1e300})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor max double is 0") << R"({"id":"a","valor":1.7976931348623157e308})" << "a" << "fse" << "" << 0.0 << "";
        // The limit itself is excluded: 1000000000000 reads as 0, while 999999999999.99 in the
        // next row is kept.
        QTest::newRow("valor 1e12 is 0") << R"({"id":"a","valor":1000000000000})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor just under 1e12") << R"({"id":"a","valor":999999999999.99})" << "a" << "fse" << "" << 999999999999.99 << "";
        // 1e999 is beyond the range of a double, whereas 1e300 in the next row is an ordinary
        // finite double. Both must give 0, so the limit holds for amounts stored as text as well
        // as for numbers.
        QTest::newRow("valor text 1e999 is 0") << R"({"id":"a","valor":"1e999"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor text 1e300 is 0") << R"({"id":"a","valor":"1e300"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor text Infinity is 0") << R"({"id":"a","valor":"Infinity"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("valor text -Infinity is 0") << R"({"id":"a","valor":"-Infinity"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("numeric id and descricao") << R"({"id":42,"descricao":7})" << "42" << "fse" << "7" << 0.0 << "";
        QTest::newRow("criadoEm not ISO") << R"({"id":"a","criadoEm":"ontem"})" << "a" << "fse" << "" << 0.0 << "";
        QTest::newRow("criadoEm with zone kept in UTC")
            << R"({"id":"a","criadoEm":"2026-01-05T08:00:00.000Z"})" << "a" << "fse" << "" << 0.0
            << "2026-01-05T08:00:00.000Z";
        // Six fraction digits must survive the round trip. The rows with three digits come back
        // with three, so the longer form appears only when there are microseconds to show.
        QTest::newRow("criadoEm with microseconds")
            << R"({"id":"a","criadoEm":"2025-03-14T10:22:05.123456"})" << "a" << "fse" << "" << 0.0
            << "2025-03-14T10:22:05.123456";
    }
    void fields()
    {
        QFETCH(QString, element);
        QFETCH(QString, id);
        QFETCH(QString, tipo);
        QFETCH(QString, descricao);
        QFETCH(double, valor);
        QFETCH(QString, criadoEm);
        const PressupostoItem item = PressupostosDocument::_itemFromJson(Json::parse(element.toStdString()), kLoad);
        QCOMPARE(item.id(), id);
        QCOMPARE(pressupostoTipoName(item.tipo()), tipo);
        QCOMPARE(item.descricao(), descricao);
        // QCOMPARE allows doubles a tiny relative difference, but when 0 is expected only 0
        // passes, so the rows for rejected amounts are exact.
        QCOMPARE(item.valor(), valor);
        // Comparing the ISO texts, not just the moments, also checks the number of fraction digits
        // and whether the trailing Z is kept.
        QCOMPARE(item.criadoEm().toIsoString(), criadoEm.isEmpty() ? kLoad.toIsoString() : criadoEm);
    }

    void missingIdGetsMicroseconds_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("absent") << R"({"mes":1})";
        QTest::newRow("empty") << R"({"mes":1,"id":""})";
        QTest::newRow("null") << R"({"mes":1,"id":null})";
    }
    void missingIdGetsMicroseconds()
    {
        QFETCH(QString, element);
        // The 250 milliseconds and 7 microseconds are deliberately not round: an id built from
        // whole seconds or milliseconds would differ from the expected number.
        const Timestamp fixed = Timestamp::fromParts(2026, 3, 1, 9, 30, 0, 250, 7);
        // The clock must be set before the item is read and stay in scope during the call. The
        // expected id comes from this time and not from kLoad, which only replaces a missing
        // creation time.
        ScopedClock clock(fixed);
        const PressupostoItem item = PressupostosDocument::_itemFromJson(Json::parse(element.toStdString()), kLoad);
        QCOMPARE(item.id(), QString::number(fixed.toMicrosSinceEpoch()));
    }
};

// The year's map read from and written to the row's data array.
class TestPressupostosYearData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readSkipsAndSorts()
    {
        // Of the nine elements four survive. The text, the number and the null are not objects,
        // month 13 is out of range, and the wallet's automatic item is left out by its id even
        // though its month is valid. The last element has no month and so lands in January.
        const Json data = parse(R"([
            {"mes":3,"id":"late","tipo":"fse","valor":1,"criadoEm":"2026-03-09T10:00:00.000"},
            "not an object", 5, null,
            {"mes":13,"id":"x"},
            {"mes":3,"id":"early","tipo":"fse","valor":2,"criadoEm":"2026-03-01T10:00:00.000"},
            {"mes":3,"id":"noTime","tipo":"fse","valor":3,"criadoEm":"??"},
            {"mes":1,"id":"_AUTO_CARTEIRA_VALOR","tipo":"ativoFinanceiro","valor":1500},
            {"id":"jan","tipo":"receita","valor":10}
        ])");
        const PressupostosDoAno year = PressupostosDocument::readData(data, kLoad);
        // Months keep the order in which they were first met, not calendar order: 3 comes before 1
        // because the first element belongs to March. Only the items inside a month are sorted.
        QCOMPARE(year.keys(), (std::vector<int>{3, 1}));
        const auto &march = year.at(3);
        QCOMPARE(int(march.size()), 3);
        QCOMPARE(march[0].id(), QStringLiteral("early"));
        QCOMPARE(march[1].id(), QStringLiteral("late"));
        QCOMPARE(march[2].id(), QStringLiteral("noTime")); // the load time sorts last
        QCOMPARE(int(year.at(1).size()), 1);
        QCOMPARE(year.at(1)[0].id(), QStringLiteral("jan"));
    }

    // Items whose creation time lies outside years 1 to 9999 read with the load time and sort with
    // the others, local and UTC mixed, without overflowing.
    void hostileDatesSortSafely_data()
    {
        QTest::addColumn<QString>("criadoEm");
        QTest::newRow("year +999999") << "+999999-01-01T00:00:00";
        QTest::newRow("year -999999 utc") << "-999999-06-01T00:00:00Z";
        QTest::newRow("year 10000") << "10000-01-01T00:00:00";
        QTest::newRow("year 0") << "0000-01-01T00:00:00Z";
    }
    void hostileDatesSortSafely()
    {
        QFETCH(QString, criadoEm);
        // The date is spliced into the JSON text through a temporary std::string. The pointer from
        // c_str() is valid only until the end of this full expression, which is enough because
        // parse returns a finished Json value.
        const Json data = parse((R"([
            {"mes":3,"id":"utc","tipo":"fse","valor":1,"criadoEm":"2026-03-09T10:00:00.000Z"},
            {"mes":3,"id":"hostile","tipo":"fse","valor":2,"criadoEm":")" + criadoEm.toStdString() + R"("},
            {"mes":3,"id":"local","tipo":"fse","valor":3,"criadoEm":"2026-03-01T10:00:00.000"}
        ])").c_str());
        const PressupostosDoAno year = PressupostosDocument::readData(data, kLoad);
        const auto &march = year.at(3);
        QCOMPARE(int(march.size()), 3);
        // The local and the UTC item are eight days apart, so no time zone of the machine running
        // the test can swap them.
        QCOMPARE(march[0].id(), QStringLiteral("local"));
        QCOMPARE(march[1].id(), QStringLiteral("utc"));
        QCOMPARE(march[2].id(), QStringLiteral("hostile")); // the load time sorts last
        QCOMPARE(march[2].criadoEm(), kLoad);
    }

    void notAnArrayGivesNothing_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("null") << "null";
        QTest::newRow("object") << R"({"mes":1})";
        // This is a JSON string whose content merely looks like an array. It must not be parsed a
        // second time, just as the object in the row above must not be taken for a single element.
        QTest::newRow("text") << R"("[]")";
    }
    void notAnArrayGivesNothing()
    {
        QFETCH(QString, data);
        QVERIFY(PressupostosDocument::readData(Json::parse(data.toStdString()), kLoad).empty());
    }

    void writeLeavesOutTheWalletItem()
    {
        Cliente c(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa"), .anos = {2026}});
        const Timestamp t0 = Timestamp::fromParts(2026, 2, 1, 9, 0, 0, 5, 123);
        _pressupostosMes(c, 2026, 2).push_back(PressupostoItem(QStringLiteral("a"), PressupostoTipo::receita,
                                                               QStringLiteral("Avença"), 1000, t0));
        // Called between the two manual items on purpose: February already exists and gets the
        // automatic item appended, while January is created with it and receives "b" behind it.
        // Both positions must be filtered out when writing.
        PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(c, 2026, 1500);
        _pressupostosMes(c, 2026, 1).push_back(PressupostoItem(QStringLiteral("b"), PressupostoTipo::fse,
                                                               QStringLiteral("Luz"), 80.25, t0));
        const Json data = PressupostosDocument::buildData(c.pressupostosPorAnoMes().value(2026));
        // The exact text fixes the key order, the amount written as 1000.0 and the six fraction
        // digits. February precedes January because it was created first, and the ten months
        // holding only the automatic item leave no trace.
        QCOMPARE(QString::fromStdString(data.dump()),
                 QStringLiteral(R"([{"mes":2,"id":"a","tipo":"receita","descricao":"Avença","valor":1000.0,)"
                                R"("criadoEm":"2026-02-01T09:00:00.005123"},)"
                                R"({"mes":1,"id":"b","tipo":"fse","descricao":"Luz","valor":80.25,)"
                                R"("criadoEm":"2026-02-01T09:00:00.005123"}])"));
        // Read back, the wallet item is absent and everything else is the same.
        const PressupostosDoAno back = PressupostosDocument::readData(data, kLoad);
        QCOMPARE(back.at(2).size(), std::size_t(1));
        QCOMPARE(back.at(2)[0], c.pressupostosPorAnoMes().at(2026).at(2)[0]);
    }

    // Two forms of "nothing" must both write []: no year at all, passed as a null pointer, and a
    // year whose only month exists but has no items. The bare year[4] is what creates that empty
    // month.
    void emptyYearIsAnEmptyArray()
    {
        QCOMPARE(PressupostosDocument::buildData(nullptr), Json::array());
        PressupostosDoAno year;
        year[4];
        QCOMPARE(PressupostosDocument::buildData(&year), Json::array());
    }

    void rowColumnsInOrder()
    {
        // The data array goes into the row as JSON, not as quoted text, and the time has three
        // fraction digits because its microseconds are zero.
        const Json row = PressupostosDocument::buildRow(QStringLiteral("u1"), QStringLiteral("c1"), 2026, Json::array(),
                                                        Timestamp::fromParts(2026, 5, 2, 8, 7, 6, 5));
        QCOMPARE(QString::fromStdString(row.dump()),
                 QStringLiteral(R"({"owner_id":"u1","cliente_id":"c1","ano":2026,"data":[],)"
                                R"("updated_at":"2026-05-02T08:07:06.005"})"));
    }

    void mergeKeepsLocalAndAddsMissing()
    {
        const Timestamp t1 = Timestamp::fromParts(2026, 1, 1, 9, 0, 0);
        const Timestamp t2 = Timestamp::fromParts(2026, 1, 2, 9, 0, 0);
        PressupostosDoAno local;
        // Both versions of "a" carry the same creation time and differ in description and amount,
        // so the time cannot decide between them: the local one has to win because its id is
        // already present.
        local[1].push_back(PressupostoItem(QStringLiteral("a"), PressupostoTipo::fse, QStringLiteral("typed"), 5, t2));
        PressupostosDoAno stored;
        stored[1].push_back(PressupostoItem(QStringLiteral("a"), PressupostoTipo::fse, QStringLiteral("old"), 1, t2));
        stored[1].push_back(PressupostoItem(QStringLiteral("b"), PressupostoTipo::receita, QStringLiteral("kept"), 9, t1));
        stored[5].push_back(PressupostoItem(QStringLiteral("c"), PressupostoTipo::receita, QStringLiteral("may"), 3, t1));
        PressupostosDocument::mergeMissing(local, stored);
        QCOMPARE(local.at(1).size(), std::size_t(2));
        // The added "b" is older than "a" (t1 before t2), so the month must be sorted again after
        // merging; a plain append would leave "a" in front.
        QCOMPARE(local.at(1)[0].id(), QStringLiteral("b"));
        QCOMPARE(local.at(1)[1].descricao(), QStringLiteral("typed"));
        QCOMPARE(local.at(5)[0].id(), QStringLiteral("c"));
    }
};

// The wallet's automatic item in the budget months.
class TestPressupostosCarteiraAutoItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void allMonthsReplaceOrAppend()
    {
        Cliente c(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa"), .anos = {2026}});
        const Timestamp t0 = Timestamp::fromParts(2026, 1, 1);
        _pressupostosMes(c, 2026, 4).push_back(PressupostoItem(QStringLiteral("x"), PressupostoTipo::fse,
                                                               QStringLiteral("x"), 1, t0));
        PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(c, 2026, 100);
        // The second call must replace the items of the first, which the count of one per month
        // proves, and its -5 must be raised to 0.
        PressupostosCarteiraAutoItem::_upsertCarteiraAutoItemAllMonths(c, 2026, -5);
        QCOMPARE(c.pressupostosPorAnoMes().at(2026).size(), std::size_t(12));
        for (int m = 1; m <= 12; ++m) {
            const auto &items = c.pressupostosPorAnoMes().at(2026).at(m);
            QCOMPARE(int(std::count_if(items.begin(), items.end(), PressupostosCarteiraAutoItem::isAutoItem)), 1);
            QCOMPARE(items.back().valor(), 0.0);
            QCOMPARE(items.back().tipo(), PressupostoTipo::ativoFinanceiro);
            // Without a language argument the description is the Portuguese one; the test below
            // asks for English and gets the English text.
            QCOMPARE(items.back().descricao(), QStringLiteral("Carteira digital (valor atual)"));
        }
        QCOMPARE(c.pressupostosPorAnoMes().at(2026).at(4).front().id(), QStringLiteral("x"));
    }

    void monthFollowsTheWalletValue()
    {
        Cliente c(ClienteFields{.id = QStringLiteral("c1"), .nome = QStringLiteral("Alfa"), .anos = {2026}});
        QVERIFY(!PressupostosCarteiraAutoItem::applyToMonth(c, 2026, 3, AppLang::en));
        // The bare index creates a wallet entry for the year without setting a value. Such an
        // entry is still not enough for an item, so the call after it must return false like the
        // one before.
        c.carteiraPorAno()[2026];
        QVERIFY(!PressupostosCarteiraAutoItem::applyToMonth(c, 2026, 3, AppLang::en));
        c.carteiraPorAno()[2026].valorAtualEur = 1500;
        QVERIFY(PressupostosCarteiraAutoItem::applyToMonth(c, 2026, 3, AppLang::en));
        const auto &items = c.pressupostosPorAnoMes().at(2026).at(3);
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0].descricao(), QStringLiteral("Digital portfolio (current value)"));
        QCOMPARE(items[0].valor(), 1500.0);
    }
};

// The macro supplies the function head, including argc and argv used in the body. Because the
// Q_OBJECT classes are declared in a .cpp file, the generated .moc has to be included after them.
FOLVARIN_TEST_MAIN(tst_pressupostos_document)
{
    QCoreApplication app(argc, argv);
    // qExec returns nonzero when tests fail, and OR-ing keeps any failure while the remaining
    // classes still run. The result is not a count: 1 and 3 failures combine to 3.
    int status = 0;
    {
        // Each test object lives in its own block, so it is destroyed before the next class
        // starts.
        TestPressupostosElementReader t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosYearData t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPressupostosCarteiraAutoItem t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pressupostos_document
#include "tst_pressupostos_document.moc"
