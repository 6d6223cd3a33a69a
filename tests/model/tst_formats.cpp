/*
 * Checks the texts the formatters give for amounts and percentages, and the numbers the readers
 * take from typed text. Apart from the locale test, checks come in pairs: Qt Test calls the slot
 * ending in _data to fill a table, then runs the slot of the same name once per row, with QFETCH
 * taking the columns by name. The expected texts fix rounding, grouping, decimal mark and the sign
 * of zero. The default QLocale is the one shared state changed here.
 */
#include "model/formats.h"
#include "test_main.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace tst_formats {

using namespace folvarin;

class TestFormats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Negative zero drops its minus, but a small negative value that merely rounds to zero keeps
    // it: -0.001 gives -0,00 €.
    void euros_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0,00 €");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0,00 €");
        QTest::newRow("tiny negative keeps sign") << -0.001 << QStringLiteral("-0,00 €");
        // Rounding follows the stored double, not the decimal typed. The double nearest 999.995
        // lies slightly above it, so it rounds up and the carry adds a group.
        QTest::newRow("just above half") << 999.995 << QStringLiteral("1 000,00 €");
        // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0,12.
        QTest::newRow("exact half rounds up") << 0.125 << QStringLiteral("0,13 €");
        QTest::newRow("just below half") << 1.005 << QStringLiteral("1,00 €");
        QTest::newRow("million") << 1000000.0 << QStringLiteral("1 000 000,00 €");
        QTest::newRow("hundred") << 100.0 << QStringLiteral("100,00 €");
        QTest::newRow("grouping") << 1234567.0 << QStringLiteral("1 234 567,00 €");
        QTest::newRow("thousands") << 1234.5 << QStringLiteral("1 234,50 €");
        QTest::newRow("negative thousands") << -1234.5 << QStringLiteral("-1 234,50 €");
        QTest::newRow("three digits") << 123.0 << QStringLiteral("123,00 €");
        // Another exact tie, and the monthly cost tst_funcionario expects for a precoBase of 1200.
        QTest::newRow("cost model figure") << 1933.625 << QStringLiteral("1 933,63 €");
        QTest::newRow("large") << 123456789012.34 << QStringLiteral("123 456 789 012,34 €");
    }
    void euros()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(fmtEur(x), text);
    }

    // The value is already a percentage, so fmtPct does not multiply it by 100. It also leaves
    // digits ungrouped, unlike fmtEur.
    void percentages_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0,00%");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0,00%");
        QTest::newRow("above half") << 12.345 << QStringLiteral("12,35%");
        QTest::newRow("negative above half") << -12.345 << QStringLiteral("-12,35%");
        // The double nearest 2.675 is slightly below it, so it rounds down, while 12.345 is stored
        // slightly above.
        QTest::newRow("below half") << 2.675 << QStringLiteral("2,67%");
        QTest::newRow("negative half") << -0.5 << QStringLiteral("-0,50%");
        QTest::newRow("no grouping") << 12345.678 << QStringLiteral("12345,68%");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("NaN%");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("Infinity%");
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << QStringLiteral("-Infinity%");
    }
    void percentages()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(fmtPct(x), text);
    }

    // _pct writes a point and one decimal where fmtPct writes a comma and two.
    void pointPercentages_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 12.5 << QStringLiteral("12.5%");
        QTest::newRow("negative whole") << -3.0 << QStringLiteral("-3.0%");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0%");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0.0%");
        QTest::newRow("rounds") << 12.34 << QStringLiteral("12.3%");
        QTest::newRow("no grouping") << 12345.67 << QStringLiteral("12345.7%");
    }
    void pointPercentages()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(_pct(x), text);
    }

    // A single comma or point is the decimal mark. Grouping is refused, so 1.234,56 yields nothing
    // instead of a guess. In the refused rows the value is a filler that is not compared.
    void userNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << QStringLiteral("1234.56") << true << 1234.56;
        QTest::newRow("comma") << QStringLiteral("1234,56") << true << 1234.56;
        QTest::newRow("integer") << QStringLiteral("42") << true << 42.0;
        QTest::newRow("negative") << QStringLiteral("-3,5") << true << -3.5;
        QTest::newRow("plus") << QStringLiteral("+7") << true << 7.0;
        QTest::newRow("leading mark") << QStringLiteral(",5") << true << 0.5;
        QTest::newRow("trailing mark") << QStringLiteral("5.") << true << 5.0;
        QTest::newRow("spaces around") << QStringLiteral("  12,5 ") << true << 12.5;
        QTest::newRow("thousands and comma") << QStringLiteral("1.234,56") << false << 0.0;
        QTest::newRow("thousands and point") << QStringLiteral("1,234.56") << false << 0.0;
        QTest::newRow("two points") << QStringLiteral("1.234.567") << false << 0.0;
        QTest::newRow("space grouping") << QStringLiteral("1 234") << false << 0.0;
        // The C function strtod would accept inf, nan, 1e5 and 0x10, so these rows show that its
        // wider syntax is shut out.
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("Infinity") << QStringLiteral("Infinity") << false << 0.0;
        QTest::newRow("exponent") << QStringLiteral("1e5") << false << 0.0;
        QTest::newRow("hex") << QStringLiteral("0x10") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("sign only") << QStringLiteral("-") << false << 0.0;
        QTest::newRow("mark only") << QStringLiteral(",") << false << 0.0;
        QTest::newRow("euro suffix") << QStringLiteral("12 €") << false << 0.0;
        // 400 nines are about 1e400, past the double limit of about 1.8e308; the result must be
        // empty, not infinity.
        QTest::newRow("overflow") << QString(400, QLatin1Char('9')) << false << 0.0;
    }
    void userNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const std::optional<double> parsed = parseUserNumber(text);
        QCOMPARE(parsed.has_value(), ok);
        // Reading an empty optional through * is undefined, so the value is compared just for
        // accepted texts.
        if (ok)
            QCOMPARE(*parsed, value);
    }

    // Both locales set here write a decimal comma, so a function that followed the default locale
    // could misread 1234.5 or write a comma in _pct.
    void independentOfLocale()
    {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // the first setDefault.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        QCOMPARE(parseUserNumber(QStringLiteral("1234.5")), std::optional<double>(1234.5));
        QCOMPARE(fmtEur(1234.5), QStringLiteral("1 234,50 €"));
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(fmtPct(2.5), QStringLiteral("2,50%"));
        QCOMPARE(_pct(2.5), QStringLiteral("2.5%"));
        // The default holds for the whole process and would otherwise carry German into the tests
        // that follow.
        QLocale::setDefault(before);
    }
    void plainEuros_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 12.5 << QString::fromUtf8("12.50 €");
        QTest::newRow("negative") << -20.0 << QString::fromUtf8("-20.00 €");
        QTest::newRow("no grouping") << 72286.4 << QString::fromUtf8("72286.40 €");
        QTest::newRow("zero") << 0.0 << QString::fromUtf8("0.00 €");
        QTest::newRow("negative zero") << -0.0 << QString::fromUtf8("0.00 €");
        QTest::newRow("tiny negative keeps sign") << -0.001 << QString::fromUtf8("-0.00 €");
        QTest::newRow("exact half rounds up") << 0.125 << QString::fromUtf8("0.13 €");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString::fromUtf8("Infinity €");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QString::fromUtf8("NaN €");
    }
    void plainEuros()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(_eur(x), text);
    }

    // Emptiness depends on the value, not on the rounded text: 0.0 and -0.0 give an empty field,
    // but 0.004 gives 0.00.
    void decimalFieldTexts_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero is empty") << 0.0 << QString();
        QTest::newRow("negative zero is empty") << -0.0 << QString();
        QTest::newRow("whole") << 36900.0 << QStringLiteral("36900.00");
        QTest::newRow("rounded") << 0.1 << QStringLiteral("0.10");
        QTest::newRow("small") << 0.004 << QStringLiteral("0.00");
        QTest::newRow("prefilled saving") << -300.0 << QStringLiteral("-300.00");
    }
    void decimalFieldTexts()
    {
        QFETCH(double, v);
        QFETCH(QString, text);
        QCOMPARE(decimalFieldText(v), text);
    }

    // Text that cannot be read gives 0.0, the same as an empty field, so the caller cannot tell
    // them apart. Unlike parseUserNumber, this reader takes neither a sign nor a leading blank:
    // "-5" and " 5" both give 0.
    void decimalFieldReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << QStringLiteral("12,5") << 12.5;
        QTest::newRow("point") << QStringLiteral("12.5") << 12.5;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("mark only") << QStringLiteral(",") << 0.0;
        QTest::newRow("leading mark") << QStringLiteral(".5") << 0.5;
        QTest::newRow("trailing mark") << QStringLiteral("7,") << 7.0;
        QTest::newRow("thousands and comma") << QStringLiteral("1.500,50") << 0.0;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << 0.0;
        QTest::newRow("two commas") << QStringLiteral("1,2,3") << 0.0;
        QTest::newRow("sign") << QStringLiteral("-5") << 0.0;
        QTest::newRow("space") << QStringLiteral(" 5") << 0.0;
        QTest::newRow("exponent") << QStringLiteral("1e5") << 0.0;
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << 0.0;
        QTest::newRow("too large") << QString(400, QLatin1Char('9')) << 0.0;
    }
    void decimalFieldReading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(readDecimalField(text), value);
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included in the same file, which is
// why an include follows the namespace.
FOLVARIN_QTEST_GUILESS_MAIN(tst_formats, TestFormats)

} // namespace tst_formats
#include "tst_formats.moc"
