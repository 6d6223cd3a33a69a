#include "model/json_text.h"
#include "test_main.h"

#include <QtTest>

namespace tst_json_limited {

using namespace folvarin;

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
        const QByteArray over = QByteArray(258, '[') + QByteArray(258, ']');
        QVERIFY(!parseJsonLimited(over).has_value());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_json_limited, TestJsonLimited)

} // namespace tst_json_limited
#include "tst_json_limited.moc"
