#include "model/json_text.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <limits>

namespace tst_json_limited {

using namespace folvarin;

size_t benchmarkSink = 0;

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

    // The depth check costs little next to the parse itself, however many objects the array holds.
    void largeArraysReadInLinearTime()
    {
        // Enough for the old rescan to cost a hundred times the parse; the benchmark takes 80 000.
        const int kObjects = 10000;
        QByteArray text = "[";
        for (int i = 0; i < kObjects; ++i) {
            if (i)
                text += ',';
            text += "{\"id\":\"c" + QByteArray::number(i) + "\",\"nome\":\"Cliente\",\"anos\":[2025,2026],\"v\":1.5}";
        }
        text += ']';
        const auto best = [](const std::function<void()> &run) {
            qint64 fastest = std::numeric_limits<qint64>::max();
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer clock;
                clock.start();
                run();
                fastest = std::min(fastest, clock.nsecsElapsed());
            }
            return fastest;
        };
        std::optional<Json> read;
        const qint64 limited = best([&] { read = parseJsonLimited(text); });
        QVERIFY(read && read->is_array());
        QCOMPARE(read->size(), size_t(kObjects));
        QCOMPARE(read->back().at("id").get<std::string>(), "c" + std::to_string(kObjects - 1));
        const qint64 plain = best([&] { benchmarkSink = Json::parse(text.begin(), text.end()).size(); });
        QVERIFY2(limited < 3 * plain, qPrintable(QStringLiteral("%1 ms against %2 ms for a plain parse")
                                                     .arg(limited / 1e6).arg(plain / 1e6)));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_json_limited, TestJsonLimited)

} // namespace tst_json_limited
#include "tst_json_limited.moc"
