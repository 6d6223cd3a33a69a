// A dashboard text and card keep their layout and background from one paint to the next: each
// must follow its text, font, width, size and theme as a label or card made afresh does.
#include "dashboard/dashboard_card.h"
#include "dashboard/dashboard_label.h"

#include "test_main.h"
#include "test_theme.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

namespace tst_dashboard_label {

using namespace folvarin;

namespace {

// The text has a line break of its own, so the label has a forced break to deal with besides the
// wrapping that its width brings.
const QString kLong = QStringLiteral("YTD: 1 234 567,89 € • Margem: 12,3 %\nΔM-1: +12 345,00 € (+4,5 %) e mais texto");

// A label inside a parent, as on the pages: the parent's font reaches it.
struct Shown {
    // Declared before label, because the constructor hands its address to the new label. The
    // parent deletes that child in its destructor, so the raw pointer below needs no delete.
    QWidget parent;
    DashboardLabel *label;

    // setUp runs before the resize, so the label already has its text, line limit and font when
    // the width arrives. Neither widget is shown.
    explicit Shown(const std::function<void(DashboardLabel &)> &setUp, int width)
        : label(new DashboardLabel(&parent))
    {
        setUp(*label);
        label->resize(width, 40);
    }
};

// Builds a second label with the same set-up and width and compares what both report. setUp must
// therefore describe the used label as it stands now, apart from its width and the parent's font,
// which are read from it here.
void compareWithFresh(const Shown &used, const std::function<void(DashboardLabel &)> &setUp)
{
    Shown fresh(setUp, used.label->width());
    // The font is copied to the parent, not to the label, so it arrives by inheritance just as it
    // did for the used label and meets the same style settings.
    fresh.parent.setFont(used.parent.font());
    QCOMPARE(used.label->font(), fresh.label->font());
    QCOMPARE(used.label->shownLines(), fresh.label->shownLines());
    QCOMPARE(used.label->sizeHint(), fresh.label->sizeHint());
    QCOMPARE(used.label->heightForWidth(used.label->width()), fresh.label->heightForWidth(used.label->width()));
}

// Paints the widget without showing it. Both sides of a comparison go through the same pixel
// format, so that only the picture decides whether they are equal.
QImage grabbed(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDashboardLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::applyTestTheme(true); }

    void followsWhatItIsMeasuredBy_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("shrink");
        QTest::newRow("wrapped in two lines") << 2 << false;
        QTest::newRow("one line cut") << 1 << false;
        QTest::newRow("one line shrunk") << 1 << true;
    }

    void followsWhatItIsMeasuredBy()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, shrink);
        // maxLines and shrink are captured by reference and must outlive each call of setUp; as
        // locals of this test they do.
        std::function<void(DashboardLabel &)> setUp = [&](DashboardLabel &l) {
            l.setText(kLong);
            l.setMaxLines(maxLines);
            l.setShrinkToFit(shrink);
            l.setFontStyle(11, QFont::Bold);
        };
        Shown used(setUp, 320);
        // Measured and laid out at every step before the change, as a paint would.
        auto measure = [&] {
            (void)used.label->shownLines();
            (void)used.label->sizeHint();
            (void)used.label->heightForWidth(used.label->width());
        };
        // Without this first reading the label might have nothing kept yet, and a value left over
        // from before the change could not show up.
        measure();

        // A narrower and a wider window.
        used.label->resize(140, 40);
        // The comparison also reads the used label, so the step to 520 starts from a label already
        // measured at 140.
        compareWithFresh(used, setUp);
        used.label->resize(520, 40);
        compareWithFresh(used, setUp);
        measure();

        // Another language: another text.
        setUp = [&](DashboardLabel &l) {
            l.setText(QStringLiteral("YTD: 1,234,567.89 € • Margin: 12.3 %\nΔM-1: +12,345.00 € (+4.5 %)"));
            l.setMaxLines(maxLines);
            l.setShrinkToFit(shrink);
            l.setFontStyle(11, QFont::Bold);
        };
        used.label->setText(QStringLiteral("YTD: 1,234,567.89 € • Margin: 12.3 %\nΔM-1: +12,345.00 € (+4.5 %)"));
        compareWithFresh(used, setUp);
        measure();

        // Another font from above (a theme or system font change) and another style.
        QFont f = used.parent.font();
        f.setFamily(QStringLiteral("DejaVu Serif"));
        f.setPointSizeF(f.pointSizeF() + 3);
        // setUp stays as it is for this step, because compareWithFresh copies the parent's font
        // itself.
        used.parent.setFont(f);
        compareWithFresh(used, setUp);
        measure();
        used.label->setFontStyle(9, QFont::Normal);
        // old is a copy taken before the assignment. Calling setUp from inside itself through the
        // reference would never end.
        setUp = [&, old = setUp](DashboardLabel &l) {
            old(l);
            l.setFontStyle(9, QFont::Normal);
        };
        compareWithFresh(used, setUp);
        measure();

        // More lines allowed.
        used.label->setMaxLines(3);
        setUp = [&, old = setUp](DashboardLabel &l) {
            old(l);
            l.setMaxLines(3);
        };
        compareWithFresh(used, setUp);
        measure();

        // Shrinking to fit switched.
        used.label->setShrinkToFit(!shrink);
        // The line limit is 3 in every data row by now, so the switch is tried from on to off and
        // from off to on with three lines allowed.
        setUp = [&, old = setUp](DashboardLabel &l) {
            old(l);
            l.setShrinkToFit(!shrink);
        };
        compareWithFresh(used, setUp);
    }

    void cardFollowsSizeAndTheme()
    {
        DashboardCard::Look look;
        look.radius = 16;
        look.shadow = true;
        look.washFrom = QColor(0x00, 0xC6, 0xFF);
        // look is captured by reference, so cards made after the change of fillFrom below get the
        // new look too.
        auto fresh = [&](QSize size) {
            auto card = std::make_unique<DashboardCard>(look);
            card->resize(size);
            return grabbed(*card);
        };
        DashboardCard used(look);
        used.resize(240, 120);
        QCOMPARE(grabbed(used), fresh(used.size()));

        used.resize(300, 150);
        QCOMPARE(grabbed(used), fresh(used.size()));

        test::applyTestTheme(false);
        // Lets events posted by the theme change reach the used card before it is painted; a fresh
        // card is made after the change anyway.
        QCoreApplication::processEvents();
        const QImage light = grabbed(used);
        QCOMPARE(light, fresh(used.size()));
        test::applyTestTheme(true);
        QCoreApplication::processEvents();
        // Shows that the theme alters the picture at all. Otherwise the comparisons with a fresh
        // card would also pass if neither card looked at the theme.
        QVERIFY(grabbed(used) != light);
        QCOMPARE(grabbed(used), fresh(used.size()));

        look.fillFrom = QColor(0xFF, 0x51, 0x2F);
        used.setLook(look);
        QCOMPARE(grabbed(used), fresh(used.size()));
    }
};

FOLVARIN_TEST_MAIN(tst_dashboard_label)
{
    QApplication app(argc, argv);
    TestDashboardLabel t;
    return QTest::qExec(&t, argc, argv);
}

} // namespace tst_dashboard_label
#include "tst_dashboard_label.moc"
