/*
 * Compares the heights WrappedTextLabel gives for a width with those of a plain QLabel carrying
 * the same settings. One label lives through a whole run: its text, font, margins and indent
 * change one after another, and the same round of widths is checked after most of those steps. The
 * plain label is built new for each question, so a height the tested label kept from before a
 * change shows up as a difference.
 */
#include "platform/ui/wrapped_text_label.h"
#include "test_main.h"

#include <QLabel>
#include <QtTest>

namespace tst_wrapped_text_label {

using namespace folvarin;

namespace {

QString longText()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("- Linha %1 do relatório, com palavras bastantes para dobrar numa janela estreita.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// A plain QLabel set up as `label` is: what every height must come out as.
int plainHeight(const QLabel &label, int width)
{
    QLabel plain;
    plain.setTextFormat(label.textFormat());
    plain.setWordWrap(label.wordWrap());
    plain.setTextInteractionFlags(label.textInteractionFlags());
    plain.setFont(label.font());
    plain.setContentsMargins(label.contentsMargins());
    plain.setMargin(label.margin());
    plain.setIndent(label.indent());
    plain.setText(label.text());
    // A property that shapes the text must be copied above before a test changes it, or the two
    // heights differ for a reason that is not the tested label's.
    return plain.heightForWidth(width);
}

} // namespace

// The heights a long wrapped text is asked for, kept per width, are those QLabel lays out, also
// after the text or what shapes it changes.
class TestWrappedTextLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void heightsAreTheLabelsAndFollowItsChanges_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::newRow("selectable") << true;
        QTest::newRow("read only") << false;
    }
    void heightsAreTheLabelsAndFollowItsChanges()
    {
        QFETCH(bool, selectable);
        WrappedTextLabel label(longText());
        if (selectable)
            label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        QVERIFY(label.hasHeightForWidth());
        // 120 and 300 come again after 640, so a kept height is also asked for once other widths
        // have been in between.
        const QList<int> widths = {120, 300, 640, 120, 300};
        auto check = [&](const char *after) {
            for (int w : widths) {
                const int h = label.heightForWidth(w);
                QVERIFY2(h > 0, after);
                QCOMPARE(h, plainHeight(label, w));
                QCOMPARE(label.heightForWidth(w), h); // asked again: the same
            }
        };
        check("as made");
        QVERIFY(label.heightForWidth(120) > label.heightForWidth(640)); // narrower wraps into more lines

        const int before = label.heightForWidth(300);
        label.setText(label.text() + QStringLiteral("\nMais uma linha no fim."));
        QVERIFY(label.heightForWidth(300) > before);
        check("text");

        QFont bigger = label.font();
        bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
        label.setFont(bigger);
        check("font");

        label.setContentsMargins(12, 10, 12, 10);
        check("margins");
        label.setIndent(20);
        check("indent");
        label.setMargin(6);
        check("margin");

        label.setText(QStringLiteral("Curto."));
        QCOMPARE(label.heightForWidth(640), plainHeight(label, 640));
        // `before` was taken at 300 with the long text; one short word at 640 must come out lower,
        // so a height left over from the long text fails here.
        QVERIFY(label.heightForWidth(640) < before);
    }
};

FOLVARIN_QTEST_MAIN(tst_wrapped_text_label, TestWrappedTextLabel)

} // namespace tst_wrapped_text_label
#include "tst_wrapped_text_label.moc"
