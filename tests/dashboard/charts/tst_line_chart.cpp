/*
 * Checks the line chart at three levels: the texts it builds, the mapping between values and
 * pixels, and its reaction to the pointer on a window that is really shown. The first two groups
 * need no window: they call chart helpers, paint through _LinePainter into an image or compute
 * points for a given size. The hover group shows a chart, sends mouse moves and then reads back
 * the hover index, the tooltip lines and the tooltip box. Expected positions rest on a 10 px
 * margin around the plot, so a 220 x 120 area plots in 200 x 100. The groups run one after another
 * under a single QApplication.
 */
#include "dashboard/charts/line_chart.h"
#include "test_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace tst_line_chart {

using namespace folvarin;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Parentheses matter here: QList<double>{12, v} would be a list of the two numbers 12 and v.
QList<double> twelve(double v)
{
    return QList<double>(12, v);
}

// Looks at alpha alone, so it is meaningful only for an image that was filled transparent before
// painting. It stops at the first pixel with any ink.
bool imageIsBlank(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return false;
    return true;
}

QImage paintPlot(const QList<double> &values, std::optional<int> hover = std::nullopt)
{
    QImage img(220, 120, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels. Without this fill the alpha tests would read
    // leftovers as ink.
    img.fill(Qt::transparent);
    QPainter p(&img);
    _LinePainter(values, QColor(0x30, 0x8c, 0xc6), hover).paint(p, QSizeF(220, 120));
    return img;
}

} // namespace

// Text rules of the chart: rounding, signs, the dash for figures that cannot be given, month
// labels and captions. The charts here are built but not shown, since the text methods need only
// the constructor data.
class TestLineChartTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeNumbers_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("half up") << 2.5 << "3";
        QTest::newRow("half away from zero") << -2.5 << "-3";
        // The sign comes from the value before rounding, so -0.3 rounds to zero and still reads
        // "-0". Plain values use the ASCII hyphen; the U+2212 minus belongs to signed changes.
        QTest::newRow("small negative keeps its sign") << -0.3 << "-0";
        QTest::newRow("no grouping") << 1234567.4 << "1234567";
        QTest::newRow("not a number") << kNaN << QStringLiteral("—");
        QTest::newRow("infinite") << kInf << QStringLiteral("—");
    }
    void wholeNumbers()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        _LineChart chart;
        QCOMPARE(chart._valueFor(x), text);
    }

    // The custom formatter is handed the magnitude and the sign is put in front of its result.
    // With -2 it receives 2 and gives "€ 2.00", hence "−€ 2.00"; passing -2 itself would give "€
    // -2.00".
    void formatterIsUsed()
    {
        _LineChart chart({1, 2}, QStringLiteral("L"), {}, {}, 2025, {},
                         [](double x) { return QStringLiteral("€ %1").arg(x, 0, 'f', 2); });
        QCOMPARE(chart._valueFor(3.456), QStringLiteral("€ 3.46"));
        QCOMPARE(chart._signedValue(-2), QStringLiteral("−€ 2.00"));
    }

    void signedValues_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "+0";
        // Negative zero counts as not negative, so an unchanged figure does not show a minus.
        QTest::newRow("negative zero") << -0.0 << "+0";
        QTest::newRow("positive") << 50.0 << "+50";
        QTest::newRow("negative uses U+2212") << -12.4 << QStringLiteral("−12");
    }
    void signedValues()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        _LineChart chart;
        QCOMPARE(chart._signedValue(x), text);
    }

    // The percentage is (current - previous) / previous with one decimal: 110 against 100 gives 10
    // / 100, and 1 against 3 gives -2 / 3, shown as −66.7%.
    void signedPct_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");
        QTest::addColumn<QString>("text");
        QTest::newRow("rise") << 110.0 << 100.0 << "+10.0%";
        QTest::newRow("fall") << 90.0 << 100.0 << QStringLiteral("−10.0%");
        QTest::newRow("unchanged") << 100.0 << 100.0 << "+0.0%";
        QTest::newRow("from zero") << 120.0 << 0.0 << QStringLiteral("—");
        // A previous value this close to zero is treated like zero. Dividing 5 by 1e-10 would
        // otherwise print a meaningless, huge percentage.
        QTest::newRow("from almost zero") << 5.0 << 1e-10 << QStringLiteral("—");
        // The divisor keeps its sign: (-50 + 100) / -100 is -0.5. A rise from a negative figure
        // therefore reads as a negative percentage, while the amount beside it in the delta line
        // stays positive.
        QTest::newRow("divided by the signed previous") << -50.0 << -100.0 << QStringLiteral("−50.0%");
        QTest::newRow("one decimal") << 1.0 << 3.0 << QStringLiteral("−66.7%");
    }
    void signedPct()
    {
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(QString, text);
        QCOMPARE(_LineChart::_signedPct(current, previous), text);
    }

    void deltaLine()
    {
        _LineChart chart;
        // Index 0 has no predecessor and index 2 lies past the end of a two-value list. Both give
        // no line at all instead of an empty text.
        QCOMPARE(chart._deltaLine(0, {1, 2}), std::nullopt);
        QCOMPARE(chart._deltaLine(2, {1, 2}), std::nullopt);
        // With a previous value of zero the amount is still known, so only the percentage turns
        // into a dash.
        QCOMPARE(chart._deltaLine(1, {0, 120}), QStringLiteral("Δ prev: +120 (—)"));
        QCOMPARE(chart._deltaLine(1, {-100, -50}), QStringLiteral("Δ prev: +50 (−50.0%)"));
        QCOMPARE(chart._deltaLine(1, {200, 150}), QStringLiteral("Δ prev: −50 (−25.0%)"));
        // A change from or to a missing figure is not a change.
        QCOMPARE(chart._deltaLine(1, {kNaN, 150}), std::nullopt);
        // Only the direct neighbour is compared. The search does not go back over the gap to the 1
        // at index 0.
        QCOMPARE(chart._deltaLine(2, {1, kNaN, 150}), std::nullopt);
    }

    // The free functions take the locale as an argument, which changes the prefix and the month
    // names; the percentage keeps its decimal point even in Portuguese. Month indexes start at 0,
    // and one past the end is limited to 11, so 40 gives December.
    void portugueseLocaleTexts()
    {
        const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
        QCOMPARE(charts::deltaLine(1, {100, 110}, {}, pt), QStringLiteral("ΔM-1: +10 (+10.0%)"));
        QCOMPARE(charts::monthAbbr(1, pt), QStringLiteral("Fev"));
        QCOMPARE(charts::monthAbbr(11, pt), QStringLiteral("Dez"));
        QCOMPARE(charts::monthAbbr(11, charts::interfaceLocale()), QStringLiteral("Dec"));
        QCOMPARE(charts::monthAbbr(40, charts::interfaceLocale()), QStringLiteral("Dec"));
    }

    void interfaceLocaleIgnoresMachineLocale()
    {
        // A default-constructed QLocale takes the current default. It is kept to be put back at
        // the end, because the default is shared by the whole process and later tests run in it.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        _LineChart chart(twelve(1), QStringLiteral("L"), {}, {}, 2025);
        QCOMPARE(chart._labelFor(1), QStringLiteral("Feb 2025"));
        QCOMPARE(chart._deltaLine(1, {100, 110}), QStringLiteral("Δ prev: +10 (+10.0%)"));
        QCOMPARE(chart._valueFor(1234.5), QStringLiteral("1235"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(_LineChart::_signedPct(1, 3), QStringLiteral("−66.7%"));
        // German would group the digits with dots. The expected text has no grouping, and the half
        // is rounded away from zero.
        QCOMPARE(chart._valueFor(-1234567.5), QStringLiteral("-1234568"));
        QLocale::setDefault(before);
    }

    // A label is looked up in three steps: the given x label at that index, then a month name,
    // then "#" with the index plus one. Month names fit a series of up to twelve values; thirteen
    // values, or none, go to the numbered form. The year follows in each case.
    void labels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("xLabels");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("month") << 12 << QStringList() << 2 << "Mar 2025";
        QTest::newRow("last month") << 12 << QStringList() << 11 << "Dec 2025";
        QTest::newRow("thirteen first") << 13 << QStringList() << 0 << "#1 2025";
        QTest::newRow("thirteen last") << 13 << QStringList() << 12 << "#13 2025";
        QTest::newRow("no values") << 0 << QStringList() << 0 << "#1 2025";
        QTest::newRow("x label") << 12 << QStringList{"A", "B"} << 1 << "B 2025";
        // Index 5 is past the two given labels, so the lookup falls through to the month name for
        // that index, June.
        QTest::newRow("beyond x labels") << 12 << QStringList{"A", "B"} << 5 << "Jun 2025";
        QTest::newRow("beyond x labels, long series") << 13 << QStringList{"A"} << 4 << "#5 2025";
    }
    void labels()
    {
        QFETCH(int, count);
        QFETCH(QStringList, xLabels);
        QFETCH(int, index);
        QFETCH(QString, label);
        // The values themselves play no part in the label; their count decides between month names
        // and numbers.
        _LineChart chart(QList<double>(count, 1.0), QStringLiteral("L"), {}, {}, 2025, xLabels);
        QCOMPARE(chart._labelFor(index), label);
    }

    // The range caption runs from the smallest to the largest finite value, whatever their order,
    // while the last-value caption takes the final entry as it is.
    void captions_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("range");
        QTest::newRow("empty") << QList<double>{} << "0" << QStringLiteral("Intervalo: 0 → 0");
        QTest::newRow("one value") << QList<double>{7.4} << "7" << QStringLiteral("Intervalo: 7 → 7");
        QTest::newRow("negative") << QList<double>{-5, 20, -40, 3} << "3" << QStringLiteral("Intervalo: -40 → 20");
        QTest::newRow("gap") << QList<double>{4, kNaN, 9} << "9" << QStringLiteral("Intervalo: 4 → 9");
        // A missing last value is shown as a dash, not replaced by the earlier 4. The range still
        // uses that 4 for both ends.
        QTest::newRow("missing last") << QList<double>{4, kNaN} << QStringLiteral("—") << QStringLiteral("Intervalo: 4 → 4");
        // Infinity is left out just like NaN, which leaves nothing to measure, and the range falls
        // back to zero at both ends.
        QTest::newRow("nothing finite") << QList<double>{kNaN, kInf} << QStringLiteral("—") << QStringLiteral("Intervalo: 0 → 0");
    }
    void captions()
    {
        QFETCH(QList<double>, values);
        QFETCH(QString, last);
        QFETCH(QString, range);
        _LineChart chart(values, QStringLiteral("Intervalo"), QStringLiteral("Jan"), QStringLiteral("Dez"), 2025);
        QCOMPARE(chart.lastValueText(), last);
        QCOMPARE(chart.rangeText(), range);
    }
};

// Pixel geometry without a window: where values land, which index an x position belongs to, what
// gets painted and when a new painter differs enough to repaint.
class TestLineChartGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // x spreads the indexes evenly over the plot width and y grows upwards from the bottom line.
    // For the middle value, x = 10 + 200 * 1 / 2 = 110 and y = 110 - 100 * 50 / 100 = 60.
    void scaledPoints()
    {
        const auto pts = _LinePainter::points({0, 50, 100}, QSizeF(220, 120));
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts.at(0).pos, QPointF(10, 110));
        QCOMPARE(pts.at(1).pos, QPointF(110, 60));
        QCOMPARE(pts.at(2).pos, QPointF(210, 10));
    }

    // Equal values have a range of zero, which cannot be divided by. The series is then expected
    // on the bottom line, y = 110, and not in the middle.
    void flatSeriesOnBottomLine()
    {
        const auto pts = _LinePainter::points(twelve(5), QSizeF(230, 120));
        QCOMPARE(pts.size(), 12);
        for (const auto &pt : pts)
            QCOMPARE(pt.pos.y(), 110.0);
        QCOMPARE(pts.first().pos.x(), 10.0);
        QCOMPARE(pts.last().pos.x(), 220.0);
    }

    void negativeValues()
    {
        const auto pts = _LinePainter::points({-10, 10, -5}, QSizeF(220, 120));
        QCOMPARE(pts.at(0).pos, QPointF(10, 110));
        QCOMPARE(pts.at(1).pos, QPointF(110, 10));
        // -5 lies 5 above the minimum in a range of 20, a quarter of the way up: 110 - 100 * 0.25
        // = 85.
        QCOMPARE(pts.at(2).pos, QPointF(210, 85));
        const auto s = _LinePainter::scaleOf({-10, 10, -5});
        QCOMPARE(s.min, -10.0);
        QCOMPARE(s.max, 10.0);
        QCOMPARE(s.range, 20.0);
    }

    // Missing values give no point but keep their slot. The 3 has index 2 of four slots, so x is
    // 10 + 140 * 2 / 3, and the scale runs from 1 to 3 as if the infinity were not there.
    void nonFiniteValuesHaveNoPoint()
    {
        const auto pts = _LinePainter::points({1, kNaN, 3, kInf}, QSizeF(160, 120));
        QCOMPARE(pts.size(), 2);
        QCOMPARE(pts.at(0).index, 0);
        QCOMPARE(pts.at(0).pos, QPointF(10, 110));
        QCOMPARE(pts.at(1).index, 2);
        QCOMPARE(pts.at(1).pos, QPointF(10 + 140 * 2 / 3.0, 10));
    }

    void fewerThanTwoValuesPaintNothing()
    {
        QVERIFY(imageIsBlank(paintPlot({})));
        QVERIFY(imageIsBlank(paintPlot({42})));
        // Not even a hover index brings ink to a single value.
        QVERIFY(imageIsBlank(paintPlot({42}, 0)));
        // The counterpart that gives the blank checks their meaning: two values do leave ink in
        // the same image.
        QVERIFY(!imageIsBlank(paintPlot({1, 2})));
        // Nothing finite: the grid alone, no crash.
        QVERIFY(!imageIsBlank(paintPlot({kNaN, kNaN})));
    }

    void lastDotIsLarger()
    {
        // Flat series along the bottom line: the last dot (radius 5) reaches higher than the others (3.5).
        const QImage img = paintPlot({5, 5, 5});
        // Returns the y of the first strongly opaque pixel in a column, so a smaller result means
        // ink reaching higher. The threshold of 200 skips faint pixels such as smoothed edges; a
        // column without strong ink gives the image height.
        auto topOfInk = [&img](int x) {
            for (int y = 0; y < img.height(); ++y)
                if (qAlpha(img.pixel(x, y)) > 200)
                    return y;
            return img.height();
        };
        // In a 220 px image the three dots sit at x 10, 110 and 210 on y = 110, so the tops are
        // near 105 for the last dot and 106.5 for the middle one.
        QVERIFY(topOfInk(210) < topOfInk(110));
    }

    // The inverse of the point layout: the position inside the margins is scaled to n - 1 steps,
    // rounded to the nearest index and kept within 0 and n - 1.
    void xToIndex_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("index");
        QTest::newRow("left end") << 12 << 10.0 << 220.0 << 0;
        QTest::newRow("right end") << 12 << 210.0 << 220.0 << 11;
        QTest::newRow("left of plot") << 12 << -50.0 << 220.0 << 0;
        QTest::newRow("right of plot") << 12 << 500.0 << 220.0 << 11;
        // (60 - 10) / 200 * 2 is exactly 0.5 and goes to index 1. One pixel to the left it is 0.49
        // and stays at 0.
        QTest::newRow("half rounds up") << 3 << 60.0 << 220.0 << 1;
        QTest::newRow("just below half") << 3 << 59.0 << 220.0 << 0;
        // A width of 10 is less than the two margins together, so no plot width is left to divide
        // by. The answer must still be a valid index.
        QTest::newRow("narrow widget") << 3 << 5.0 << 10.0 << 0;
    }
    void xToIndex()
    {
        QFETCH(int, n);
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(int, index);
        QCOMPARE(_LineChart::_xToIndex(n, x, width), std::optional<int>(index));
    }

    void xToIndexNeedsTwoValues()
    {
        QCOMPARE(_LineChart::_xToIndex(0, 50, 220), std::nullopt);
        QCOMPARE(_LineChart::_xToIndex(1, 50, 220), std::nullopt);
    }

    // Values, colour and hover index are each changed alone against the same old painter, so a
    // comparison that forgets one of them fails its own line.
    void shouldRepaint()
    {
        const QColor c(Qt::red);
        const _LinePainter a({1, 2}, c, std::nullopt);
        QVERIFY(!_LinePainter({1, 2}, c, std::nullopt).shouldRepaint(a));
        QVERIFY(_LinePainter({1, 3}, c, std::nullopt).shouldRepaint(a));
        QVERIFY(_LinePainter({1, 2}, Qt::blue, std::nullopt).shouldRepaint(a));
        QVERIFY(_LinePainter({1, 2}, c, 1).shouldRepaint(a));
    }
};

// Pointer behaviour on a shown chart. Each test owns its window through the returned pointer, so
// the chart goes away when the test ends.
class TestLineChartHover : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<_LineChart> shown(const QList<double> &values, int width = 230)
    {
        auto chart = std::make_unique<_LineChart>(values, QStringLiteral("Receita"), QStringLiteral("mín"),
                                                  QStringLiteral("máx"), 2025);
        chart->resize(width, chart->sizeHint().height());
        chart->show();
        // Mouse events are sent only once the window is exposed. A timeout gives null, which the
        // callers must check before they use the chart.
        if (!QTest::qWaitForWindowExposed(chart.get(), folvarin::test::kWorkWaitMs))
            return nullptr;
        return chart;
    }

private Q_SLOTS:
    void nearestPointUnderPointer()
    {
        // width 230: plot from x 10 to 220, points every 19.09 px.
        QList<double> values;
        for (int i = 0; i < 12; ++i)
            values.append(100 + 10 * i);
        auto chart = shown(values);
        QVERIFY(chart);
        QSignalSpy spy(chart.get(), &_LineChart::hoverIndexChanged);

        // x = 10 + 57 + 4 = 71, and (71 - 10) / 19.09 is about 3.2, nearest to point 3. Its value
        // is 130 after 120, so the change is 10 / 120 = 8.3%.
        QTest::mouseMove(chart.get(), QPoint(10 + int(210 * 3 / 11.0) + 4, 50));
        QCOMPARE(chart->hoverIndex(), std::optional<int>(3));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(chart->tooltipLines(), QStringList({"Apr 2025 • 130", QStringLiteral("Δ prev: +10 (+8.3%)")}));

        // x = 138 gives 128 / 19.09, about 6.7, so the nearest point is now the one to the right
        // of the pointer.
        QTest::mouseMove(chart.get(), QPoint(10 + int(210 * 7 / 11.0) - 5, 80));
        QCOMPARE(chart->hoverIndex(), std::optional<int>(7));
        QCOMPARE(chart->cursor().shape(), Qt::CrossCursor);
    }

    void firstPointHasOneLine()
    {
        auto chart = shown({0, 120, 60});
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(12, 40));
        QCOMPARE(chart->hoverIndex(), std::optional<int>(0));
        QCOMPARE(chart->tooltipLines(), QStringList({"Jan 2025 • 0"}));
        QTest::mouseMove(chart.get(), QPoint(115, 40));
        QCOMPARE(chart->tooltipLines(), QStringList({"Feb 2025 • 120", QStringLiteral("Δ prev: +120 (—)")}));
    }

    void movingWithinOnePointDoesNotRepaint()
    {
        auto chart = shown(twelve(3));
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(110, 60));
        // The count is taken after the first move, so entering the point is not included. x = 108,
        // 110 and 112 all round to index 5, and the height inside the plot does not matter.
        const int requests = chart->repaintRequests();
        const auto tip = chart->tooltipLines();
        QTest::mouseMove(chart.get(), QPoint(112, 30));
        QTest::mouseMove(chart.get(), QPoint(108, 90));
        QCOMPARE(chart->repaintRequests(), requests);
        QCOMPARE(chart->tooltipLines(), tip);
    }

    void leavingThePlotClearsHover()
    {
        auto chart = shown({1, 2, 3});
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(110, 60));
        QVERIFY(chart->hoverIndex());
        // Below the plot: the caption row does not react.
        QTest::mouseMove(chart.get(), QPoint(110, _LineChart::kPlotHeight + 4));
        QCOMPARE(chart->hoverIndex(), std::nullopt);
        QCOMPARE(chart->tooltipLines(), std::nullopt);

        // Hover is set again first; otherwise the leave event would have nothing to clear and the
        // last check would prove nothing.
        QTest::mouseMove(chart.get(), QPoint(110, 60));
        QVERIFY(chart->hoverIndex());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(chart.get(), &leave);
        QCOMPARE(chart->hoverIndex(), std::nullopt);
    }

    // With no line to point at, the chart keeps its normal cursor too, so it does not look
    // interactive.
    void pointerDoesNothingWithoutTwoValues()
    {
        for (const QList<double> &values : {QList<double>{}, QList<double>{5}}) {
            auto chart = shown(values);
            QVERIFY(chart);
            QTest::mouseMove(chart.get(), QPoint(60, 60));
            QCOMPARE(chart->hoverIndex(), std::nullopt);
            QCOMPARE(chart->tooltipLines(), std::nullopt);
            QVERIFY(chart->cursor().shape() != Qt::CrossCursor);
        }
    }

    void tooltipPosition()
    {
        auto chart = shown({0, 100}, 400);
        QVERIFY(chart);
        // Point 1 at (390, 10): top limited to 6; the two-line box is kept inside the plot.
        QTest::mouseMove(chart.get(), QPoint(380, 50));
        // The box wants to sit 44 px above its point: 10 - 44 = -34, which is raised to the limit
        // of 6.
        auto box = chart->tooltipRect();
        QVERIFY(box);
        QCOMPARE(box->top(), 6.0);
        // 260 is width - 140, the furthest right the box may start. From there a box of up to 134
        // px ends at 394; a wider one has to start further left.
        QVERIFY(box->left() <= 260.0);
        QVERIFY(box->right() <= 400.0 - 6);
        // Point 0 at (10, 110): left at least 6, top = 110 - 44 = 66.
        QTest::mouseMove(chart.get(), QPoint(20, 50));
        box = chart->tooltipRect();
        QCOMPARE(box->left(), 6.0);
        QCOMPARE(box->top(), 66.0);
    }

    void narrowTooltipAtRightEnd()
    {
        // One line only (no change from a missing value): the box is narrower than 134 px,
        // so its left edge is width - 140.
        auto chart = shown({qQNaN(), 100}, 400);
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(380, 50));
        QCOMPARE(chart->tooltipLines(), QStringList({"Feb 2025 • 100"}));
        QVERIFY(chart->tooltipRect()->width() <= 134);
        QCOMPARE(chart->tooltipRect()->left(), 260.0);
        // 100 is the only finite value, so the range is zero and its point lies on the bottom
        // line: 110 - 44 = 66.
        QCOMPARE(chart->tooltipRect()->top(), 66.0);
    }

    void tooltipTopIsLimited()
    {
        auto chart = shown({0, 0}, 400);
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(200, 50));
        // A flat series lies on y = 110; 110 - 44 = 66 is within 6..68.
        QCOMPARE(chart->tooltipRect()->top(), 66.0);
        // The smallest value lies on the bottom line however large the numbers are, so the top
        // stays at 66 over point 0.
        chart->setValues({-1e9, 0});
        QTest::mouseMove(chart.get(), QPoint(20, 50));
        QCOMPARE(chart->tooltipRect()->top(), 66.0);
    }

    // For a width of 120 the right-hand limit is 120 - 140 = -20. The left limit of 6 wins over
    // it, so the box stays in one place for all three points.
    void narrowChartKeepsTooltipAt6()
    {
        auto chart = shown({1, 2, 3}, 120);
        QVERIFY(chart);
        for (int x : {15, 60, 110}) {
            QTest::mouseMove(chart.get(), QPoint(x, 50));
            QVERIFY(chart->tooltipRect());
            QCOMPARE(chart->tooltipRect()->left(), 6.0);
        }
    }

    void hoverSurvivesNewValuesAndIsLimited()
    {
        auto chart = shown(twelve(1));
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(219, 50));
        QCOMPARE(chart->hoverIndex(), std::optional<int>(11));
        chart->setValues({4, 8, 6});
        // The stored index keeps its 11 although only three values are left. The tooltip limits it
        // to the last one, index 2, and compares 6 with 8: -2 / 8 = -25%.
        QCOMPARE(chart->hoverIndex(), std::optional<int>(11));
        QCOMPARE(chart->tooltipLines(), QStringList({"Mar 2025 • 6", QStringLiteral("Δ prev: −2 (−25.0%)")}));
    }

    // A gap can still be hovered. Its tooltip shows a dash and no change line, and as there is no
    // point to sit on, the box takes the place it has over the bottom line.
    void missingValueTooltip()
    {
        auto chart = shown({4, kNaN, 6});
        QVERIFY(chart);
        QTest::mouseMove(chart.get(), QPoint(115, 50));
        QCOMPARE(chart->tooltipLines(), QStringList({QStringLiteral("Feb 2025 • —")}));
        QCOMPARE(chart->tooltipRect()->top(), 66.0);
    }

    // Setters given what the chart already holds must not ask for a repaint. The texts and the
    // year have to match those passed in shown(), or the count would move.
    void unchangedDataDoesNotRepaint()
    {
        auto chart = shown({1, 2, 3});
        QVERIFY(chart);
        const int requests = chart->repaintRequests();
        chart->setValues({1, 2, 3});
        chart->setLabel(QStringLiteral("Receita"));
        chart->setCaptions(QStringLiteral("mín"), QStringLiteral("máx"));
        chart->setTooltipYear(2025);
        QCOMPARE(chart->repaintRequests(), requests);
        chart->setValues({1, 2, 4});
        QCOMPARE(chart->repaintRequests(), requests + 1);
    }
};

// The body uses argc and argv, which the macro supplies. QApplication must exist before a widget
// is made. Results are joined with |=, so a failure in an early group is not lost when a later one
// passes.
FOLVARIN_TEST_MAIN(tst_line_chart)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestLineChartTexts t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestLineChartGeometry t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestLineChartHover t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_line_chart
#include "tst_line_chart.moc"
