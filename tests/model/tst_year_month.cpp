/*
 * Checks that a year and month print with a two-digit month and that equal pairs act as one key of
 * an unordered map.
 */
#include "model/year_month.h"
#include "test_main.h"

#include <QtTest>

#include <unordered_map>

namespace tst_year_month {

using namespace folvarin;

class TestYearMonth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textForm_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("text");
        // A month below 10 is padded with a zero: 3 gives 03.
        QTest::newRow("march") << 2026 << 3 << QStringLiteral("2026-03");
        QTest::newRow("december") << 2026 << 12 << QStringLiteral("2026-12");
    }
    void textForm()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, text);
        QCOMPARE(YearMonth(year, month).toString(), text);
    }
    void equalityAndHash()
    {
        // Each lookup builds a fresh YearMonth, so finding the 7 again needs both hash and
        // equality to go by value.
        std::unordered_map<YearMonth, int> m;
        m[YearMonth(2026, 3)] = 7;
        QCOMPARE(m.count(YearMonth(2026, 3)), size_t(1));
        QCOMPARE(m.at(YearMonth(2026, 3)), 7);
        QCOMPARE(m.count(YearMonth(2026, 4)), size_t(0));
        QVERIFY(YearMonth(2026, 3) == YearMonth(2026, 3));
        QVERIFY(!(YearMonth(2026, 3) == YearMonth(2026, 4)));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_year_month, TestYearMonth)

} // namespace tst_year_month
#include "tst_year_month.moc"
