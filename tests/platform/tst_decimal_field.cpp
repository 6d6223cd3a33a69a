/*
 * Drives a decimal entry field by keys and by code, and checks its text, its value and its signal
 * together. A value set by code shows with two decimals, and zero shows as an empty field. While
 * someone types, the text stays as typed even when the stored value differs; Return brings the two
 * together. Only typing emits valueEdited.
 */
#include "platform/ui/decimal_field.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace tst_decimal_field {

using namespace folvarin;

class TestDecimalField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheValueItIsGiven()
    {
        DecimalField f;
        f.setValue(1500);
        QCOMPARE(f.text(), QStringLiteral("1500.00"));
        f.setValue(0);
        QCOMPARE(f.text(), QString());
        QCOMPARE(f.shownValue(), 0.0);
    }

    void onlyDigitsAndMarksCanBeTyped()
    {
        DecimalField f;
        QSignalSpy edited(&f, &DecimalField::valueEdited);
        QTest::keyClicks(&f, QStringLiteral("-1a2 ,5x"));
        // The minus, the letters and the space are dropped, and the comma counts as the decimal
        // mark.
        QCOMPARE(f.text(), QStringLiteral("12,5"));
        QCOMPARE(edited.last().at(0).toDouble(), 12.5);
        // Each accepted key reports: 1, 12, 12 (for "12,") and 12.5.
        QCOMPARE(edited.size(), 4);
    }

    void typedTextStaysWhileItsPageRedraws()
    {
        DecimalField f;
        // A page that stores a clamped value and redraws inside the edit.
        connect(&f, &DecimalField::valueEdited, &f, [&f](double v) { f.setValue(std::min(v / 100, 0.6) * 100); });
        QTest::keyClicks(&f, QStringLiteral("80"));
        QCOMPARE(f.text(), QStringLiteral("80"));
        // Typing 8 stores 8; typing 0 makes it 80, and min(0.8, 0.6) * 100 stores 60.
        QCOMPARE(f.shownValue(), 60.0);
        // Leaving the field shows what was stored.
        QTest::keyClick(&f, Qt::Key_Return);
        QCOMPARE(f.text(), QStringLiteral("60.00"));
    }

    void programmaticChangesReportNothing()
    {
        DecimalField f;
        QSignalSpy edited(&f, &DecimalField::valueEdited);
        f.setValue(42);
        f.setValue(7);
        QCOMPARE(edited.size(), 0);
        QCOMPARE(f.text(), QStringLiteral("7.00"));
    }
};

FOLVARIN_QTEST_MAIN(tst_decimal_field, TestDecimalField)

} // namespace tst_decimal_field
#include "tst_decimal_field.moc"
