#include "model/json_text.h"
#include "test_main.h"

#include <QtTest>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

namespace tst_json_limited {

using namespace folvarin;

size_t benchmarkSink = 0;

// A value's text with the kind of every value in it, so 1 and 1u, or 3 and 3.0, differ.
std::string kinds(const Json &v)
{
    std::string out = std::to_string(int(v.type())) + ':';
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            out += it.key() + '=' + kinds(it.value()) + ',';
    } else if (v.is_array()) {
        for (const Json &e : v)
            out += kinds(e) + ',';
    } else {
        out += v.dump();
    }
    return out;
}

class TestJsonLimited : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsOrdinaryDocumentsWithTheirOrder()
    {
        const auto doc = parseJsonLimited(QByteArray(R"({"b":1,"a":[2.0,{"c":null}]})"));
        QVERIFY(doc.has_value());
        QCOMPARE(QString::fromStdString(doc->dump()), QStringLiteral(R"({"b":1,"a":[2.0,{"c":null}]})"));
    }

    void refusesWhatDoesNotParse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html>login</html>");
        QTest::newRow("cut") << QByteArray(R"([{"a":1},{"b")");
    }
    void refusesWhatDoesNotParse()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!parseJsonLimited(text).has_value());
    }

    void refusesDocumentsNestedTooDeep()
    {
        const int levels = 100000;
        const QByteArray deep = QByteArray(levels, '[') + QByteArray(levels, ']');
        QVERIFY(!parseJsonLimited(deep).has_value());
        const QByteArray objects = QByteArray("{\"a\":").repeated(levels) + "1" + QByteArray(levels, '}');
        QVERIFY(!parseJsonLimited(objects).has_value());
    }

    void acceptsDepthUpToTheLimit()
    {
        const QByteArray atLimit = QByteArray(256, '[') + QByteArray(256, ']');
        QVERIFY(parseJsonLimited(atLimit).has_value());
        // The outermost level is not counted: 256 levels below it still read.
        const QByteArray below = QByteArray(257, '[') + QByteArray(257, ']');
        QVERIFY(parseJsonLimited(below).has_value());
        const QByteArray over = QByteArray(258, '[') + QByteArray(258, ']');
        QVERIFY(!parseJsonLimited(over).has_value());
        // Depth inside an object member of a large answer counts the same.
        const QByteArray rows = "[" + QByteArray("{\"id\":1},").repeated(1000) + "{\"anos\":" + QByteArray(257, '[')
            + QByteArray(257, ']') + "}]";
        QVERIFY(!parseJsonLimited(rows).has_value());
    }

    // Rows of an answer: one that nests too deep is left out and counted; the others read. Depth
    // outside the rows, or in a text that is no list, still makes the whole text unreadable.
    void rowsNestedTooDeepAreLeftOut_data()
    {
        const QByteArray deep = QByteArray(300, '[') + QByteArray(300, ']');
        const QByteArray deepObject = "{\"anos\":" + deep + "}";
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("skipped");
        QTest::newRow("none deep") << QByteArray(R"([{"id":"a"},{"id":"b"}])") << true << R"([{"id":"a"},{"id":"b"}])" << 0;
        QTest::newRow("middle row deep") << "[{\"id\":\"a\"}," + deepObject + ",{\"id\":\"c\"}]" << true
                                         << R"([{"id":"a"},{"id":"c"}])" << 1;
        QTest::newRow("after scalars") << "[1,\"x\",null," + deep + ",true]" << true << R"([1,"x",null,true])" << 1;
        QTest::newRow("every row deep") << "[" + deepObject + "," + deep + "]" << true << "[]" << 2;
        QTest::newRow("a deep row at the limit") << "[" + QByteArray(256, '[') + QByteArray(256, ']') + "]" << true
                                                 << "[" + QString(256, u'[') + QString(256, u']') + "]" << 0;
        QTest::newRow("object, not rows") << "{\"a\":" + deep + "}" << false << "" << 0;
        QTest::newRow("broken text") << "[{\"id\":\"a\"}," + deep << false << "" << 0;
        QTest::newRow("very deep row") << "[" + QByteArray(100000, '[') + QByteArray(100000, ']') + ",{\"id\":1}]"
                                       << true << R"([{"id":1}])" << 1;
    }
    void rowsNestedTooDeepAreLeftOut()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        QFETCH(QString, rows);
        QFETCH(int, skipped);
        int left = -1;
        const std::optional<Json> read = parseJsonRowsLimited(text, &left);
        QCOMPARE(read.has_value(), readable);
        QCOMPARE(left, skipped);
        if (readable)
            QCOMPARE(QString::fromStdString(read->dump()), rows);
        // The plain reader refuses any of them that holds a deep row.
        QCOMPARE(parseJsonLimited(text).has_value(), readable && skipped == 0);
    }

    // A list read one element at a time hands over exactly the elements the whole value holds, in
    // order; any text that is not such a list reads as nothing.
    void listElementsAreTheValuesElements_data()
    {
        const QByteArray deep256 = QByteArray(256, '[') + QByteArray(256, ']');
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("list");
        QTest::newRow("empty list") << QByteArray("[]") << true;
        QTest::newRow("like objects") << QByteArray(R"([{"mes":1,"id":"a","valor":1.5},{"mes":2,"id":"b","valor":2}])")
                                      << true;
        QTest::newRow("scalars and containers mixed")
            << QByteArray(R"([1,-2,3.0,18446744073709551615,"x",null,true,false,[1,[2,{}]],{"a":[]},{},[]])") << true;
        QTest::newRow("object after array after object")
            << QByteArray(R"([{"a":1,"b":{"c":[1,2]}},[{"d":null}],{"e":"f"},{"a":2}])") << true;
        QTest::newRow("repeated keys keep their first place and last value")
            << QByteArray(R"([{"a":1,"b":2,"a":3},{"b":{"x":1,"x":[2]},"b":4}])") << true;
        QTest::newRow("nested objects in arrays in objects")
            << QByteArray(R"([{"m":{"2026-01":{"p":1,"q":[{"r":2}]},"2026-02":{}}}])") << true;
        QTest::newRow("escapes") << QByteArray("[\"\\u00e7\\u00e3o\",\"a\\\"b\\\\c\\n\",{\"k\\u00e9y\":\"v\"}]") << true;
        QTest::newRow("blanks around") << QByteArray(" \n [ {\"a\" : 1} , 2 ] \t") << true;
        QTest::newRow("deepest element allowed") << "[" + deep256 + "]" << true;
        QTest::newRow("zeros and whole numbers of every size")
            << QByteArray("[-0,-0.0,0,9223372036854775807,9223372036854775808,-9223372036854775808,"
                          "-9223372036854775809,18446744073709551616,[1e-400,{\"a\":-0}]]") << true;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[{\"a\":1}]") << true;
        QTest::newRow("nothing after a zero byte") << QByteArray("[{\"a\":1}]\0 x", 12) << true;
        QTest::newRow("zero characters in texts") << QByteArray("[\"\\u0000\",{\"\\u0000\":\"a\\u0000\"}]") << true;
        QTest::newRow("one level too deep") << "[" + QByteArray(257, '[') + QByteArray(257, ']') + "]" << false;
        QTest::newRow("very deep") << "[" + QByteArray(100000, '[') + QByteArray(100000, ']') + "]" << false;
        QTest::newRow("an object") << QByteArray(R"({"a":[1]})") << false;
        QTest::newRow("a text") << QByteArray(R"("[1,2]")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("a number") << QByteArray("5") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray(R"([{"a":1},{"b")") << false;
        QTest::newRow("trailing text") << QByteArray(R"([1,2] x)") << false;
        QTest::newRow("two lists") << QByteArray("[1][2]") << false;
        QTest::newRow("invalid element late") << QByteArray(R"([{"a":1},{"b":tru}])") << false;
    }
    void listElementsAreTheValuesElements()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, list);
        std::vector<std::string> seen;
        const bool read = readJsonListElements(std::string_view(text.constData(), size_t(text.size())),
                                               [&seen](const Json &element) { seen.push_back(kinds(element)); });
        QCOMPARE(read, list);
        const std::optional<Json> whole = parseJsonLimited(text);
        QCOMPARE(whole && whole->is_array(), list);
        if (!list)
            return;
        std::vector<std::string> expected;
        for (const Json &element : *whole)
            expected.push_back(kinds(element));
        QCOMPARE(seen, expected);
    }

    // The depth check costs little next to the parse itself, however many objects the array holds.
    // Both are timed in processor time, in turns: a busy machine that takes the processor away in
    // the middle of one leaves their ratio alone, which wall time would not.
    void largeArraysReadInLinearTime()
    {
        // Enough for the old rescan of the array after each object to cost some sixty times the
        // parse (the benchmark takes 80 000); the check and the parse cost about twice the parse.
        const int kObjects = 20000;
        QByteArray text = "[";
        for (int i = 0; i < kObjects; ++i) {
            if (i)
                text += ',';
            text += "{\"id\":\"c" + QByteArray::number(i) + "\",\"nome\":\"Cliente\",\"anos\":[2025,2026],\"v\":1.5}";
        }
        text += ']';
        const auto cpu = [](const std::function<void()> &run) {
            const std::clock_t start = std::clock();
            run();
            return std::clock() - start;
        };
        std::optional<Json> read;
        std::clock_t limited = std::numeric_limits<std::clock_t>::max();
        std::clock_t plain = std::numeric_limits<std::clock_t>::max();
        for (int i = 0; i < 3; ++i) {
            limited = std::min(limited, cpu([&] { read = parseJsonLimited(text); }));
            plain = std::min(plain, cpu([&] { benchmarkSink = Json::parse(text.begin(), text.end()).size(); }));
        }
        QVERIFY(read && read->is_array());
        QCOMPARE(read->size(), size_t(kObjects));
        QCOMPARE(read->back().at("id").get<std::string>(), "c" + std::to_string(kObjects - 1));
        // The margin is for the processor's caches and clock, shared with whatever else runs.
        const auto ms = [](std::clock_t t) { return 1000.0 * double(t) / CLOCKS_PER_SEC; };
        QVERIFY2(limited < 15 * std::max<std::clock_t>(plain, 1),
                 qPrintable(QStringLiteral("%1 ms against %2 ms for a plain parse").arg(ms(limited)).arg(ms(plain))));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_json_limited, TestJsonLimited)

} // namespace tst_json_limited
#include "tst_json_limited.moc"
