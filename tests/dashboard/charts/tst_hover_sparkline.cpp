/*
 * Tests the sparkline from pure geometry up to live hovering. The first class feeds values
 * straight to the painter and to the pointer mapping; the second puts real widgets on screen
 * through shown(), moves the mouse and reads back the index, tooltip and repaint counter. Two ways
 * of counting run through it: the painter spreads only the finite values over the width, while the
 * pointer counts positions in the list as given, missing values included.
 */
#include "dashboard/charts/hover_sparkline.h"
#include "test_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

namespace tst_hover_sparkline {

using namespace folvarin;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Writes no sign of its own in front of the symbol, so the signs expected in the delta lines must
// come from the widget, which formats the magnitude.
QString eur(double x)
{
    return QStringLiteral("€ ") + QString::number(x, 'f', 2);
}

// Looks at alpha instead of colour, so even a white line on the transparent image counts as
// painted.
bool imageIsBlank(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return false;
    return true;
}

QImage paintSpark(const QList<double> &values, std::optional<int> hover = std::nullopt)
{
    QImage img(120, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    _SparklinePainter(values, Qt::white, QColor(255, 255, 255, 46), hover).paint(p, QSizeF(120, 30));
    return img;
}

// Returns null when the window doesn't appear in time, so callers must check the pointer before
// using it. The default width of 300 px keeps the sums easy: four values lie 100 px apart.
std::unique_ptr<_HoverSparkline> shown(const QList<double> &values, int width = 300, QStringList xLabels = {})
{
    auto spark = std::make_unique<_HoverSparkline>(values, Qt::white, QColor(255, 255, 255, 46), xLabels, eur, 2025);
    spark->resize(width, 30);
    spark->show();
    if (!QTest::qWaitForWindowExposed(spark.get(), folvarin::test::kWorkWaitMs))
        return nullptr;
    return spark;
}

} // namespace

class TestSparklineGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scaledPoints()
    {
        // With 2 px kept free on each side, x runs from 2 to 102 and y from 28 at the minimum to 2
        // at the maximum. The value 50 is halfway: 28 - 0.5 * 26 = 15.
        const auto pts = _SparklinePainter::points({0, 50, 100}, QSizeF(104, 30));
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts.at(0).pos, QPointF(2, 28));
        QCOMPARE(pts.at(1).pos, QPointF(52, 15));
        QCOMPARE(pts.at(2).pos, QPointF(102, 2));
    }

    void flatSeriesOnBottom()
    {
        // Equal values have no range to divide by and are all placed at the bottom, 30 - 2 = 28.
        for (const auto &pt : _SparklinePainter::points({7, 7, 7, 7}, QSizeF(64, 30)))
            QCOMPARE(pt.pos.y(), 28.0);
    }

    void negativeValues()
    {
        // Scaling starts at the smallest value, not at zero: -30 lies at the bottom, -10 at the
        // top, and -20 in the middle at 22 - 0.5 * 20 = 12.
        const auto pts = _SparklinePainter::points({-20, -10, -30}, QSizeF(104, 24));
        QCOMPARE(pts.at(0).pos, QPointF(2, 12));
        QCOMPARE(pts.at(1).pos, QPointF(52, 2));
        QCOMPARE(pts.at(2).pos, QPointF(102, 22));
    }

    void gapIsClosed()
    {
        // The remaining points spread over the whole width and keep their given index.
        const auto pts = _SparklinePainter::points({1, kNaN, 3, std::numeric_limits<double>::infinity(), 2},
                                                   QSizeF(104, 30));
        QCOMPARE(pts.size(), 3);
        QCOMPARE(pts.at(0).index, 0);
        QCOMPARE(pts.at(1).index, 2);
        QCOMPARE(pts.at(2).index, 4);
        QCOMPARE(pts.at(0).pos.x(), 2.0);
        QCOMPARE(pts.at(1).pos.x(), 52.0);
        QCOMPARE(pts.at(2).pos.x(), 102.0);
        QCOMPARE(pts.at(1).pos.y(), 2.0);
    }

    void tinyBoxKeepsPositiveSize()
    {
        // Taking 2 px off each side of a 2 px box would leave a negative size. At least 1 px
        // remains, so x goes from 2 to 3 and y from 3 to 2.
        const auto pts = _SparklinePainter::points({1, 2}, QSizeF(2, 2));
        QCOMPARE(pts.at(0).pos, QPointF(2, 3));
        QCOMPARE(pts.at(1).pos, QPointF(3, 2));
    }

    void paintsNothingWithoutTwoFiniteValues()
    {
        QVERIFY(imageIsBlank(paintSpark({})));
        QVERIFY(imageIsBlank(paintSpark({5})));
        QVERIFY(imageIsBlank(paintSpark({5, kNaN})));
        // A hover index alone must not bring up a marker when there is no line.
        QVERIFY(imageIsBlank(paintSpark({kNaN, kNaN, kNaN}, 1)));
        QVERIFY(!imageIsBlank(paintSpark({5, kNaN, 6})));
        // Hovering a value that is not a number paints no marker and does not crash.
        QVERIFY(!imageIsBlank(paintSpark({5, kNaN, 6}, 1)));
    }

    void xToIndex_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("index");
        QTest::newRow("left edge") << 12 << 0.0 << 110.0 << 0;
        QTest::newRow("right edge") << 12 << 110.0 << 110.0 << 11;
        QTest::newRow("outside right") << 12 << 300.0 << 110.0 << 11;
        QTest::newRow("outside left") << 12 << -3.0 << 110.0 << 0;
        // The index is x / width * (n - 1), rounded and kept within the list: 27.5 / 110 * 2 =
        // 0.5, which rounds up to 1.
        QTest::newRow("half rounds up") << 3 << 27.5 << 110.0 << 1;
        // No division by zero: the result is the same as for a width of 1, where 0.5 * 2 = 1.
        QTest::newRow("zero width") << 3 << 0.5 << 0.0 << 1;
    }
    void xToIndex()
    {
        QFETCH(int, n);
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(int, index);
        QCOMPARE(_HoverSparkline::_xToIndex(n, x, width), std::optional<int>(index));
        // A single value has no steps to choose from, so there is no index at any x or width.
        QCOMPARE(_HoverSparkline::_xToIndex(1, x, width), std::nullopt);
    }

    void shouldRepaint()
    {
        // The baseline. Each following painter differs from it in one argument, so a property left
        // out of the comparison is found on its own line.
        const _SparklinePainter a({1, 2}, Qt::white, Qt::gray, std::nullopt);
        QVERIFY(!_SparklinePainter({1, 2}, Qt::white, Qt::gray, std::nullopt).shouldRepaint(a));
        QVERIFY(_SparklinePainter({1, 2}, Qt::white, Qt::red, std::nullopt).shouldRepaint(a));
        QVERIFY(_SparklinePainter({1, 2}, Qt::black, Qt::gray, std::nullopt).shouldRepaint(a));
        QVERIFY(_SparklinePainter({1, 2, 3}, Qt::white, Qt::gray, std::nullopt).shouldRepaint(a));
        QVERIFY(_SparklinePainter({1, 2}, Qt::white, Qt::gray, 0).shouldRepaint(a));
    }
};

class TestSparklineTooltip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts()
    {
        _HoverSparkline spark({0, 500, 400}, Qt::white, Qt::gray, {"Jan", "Fev"}, eur, 2024);
        QCOMPARE(spark._valueFor(12.5), QStringLiteral("€ 12.50"));
        QCOMPARE(spark._labelFor(1), QStringLiteral("Fev 2024"));
        // Two labels are given for three values; past the end of the list the label falls back to
        // the English month name.
        QCOMPARE(spark._labelFor(2), QStringLiteral("Mar 2024"));
        // A rise from 0 has no percentage, so a dash stands in its place.
        QCOMPARE(spark._deltaLine(1, spark.values()), QStringLiteral("Δ prev: +€ 500.00 (—)"));
        // From 500 to 400 is -100, and -100 / 500 gives −20.0%. The sign is the typographic minus,
        // not a hyphen.
        QCOMPARE(spark._deltaLine(2, spark.values()), QStringLiteral("Δ prev: −€ 100.00 (−20.0%)"));
        // Negative zero counts as not negative and gets a plus.
        QCOMPARE(spark._signedValue(-0.0), QStringLiteral("+€ 0.00"));
        // The change is divided by the magnitude of the previous value, so a fall stays negative
        // even when that value is below zero: -50 / 100.
        QCOMPARE(_HoverSparkline::_signedPct(-50, -100), QStringLiteral("−50.0%"));
    }

    void hoverPicksNearestAndShowsTexts()
    {
        auto spark = shown({0, 500, 400, 800});
        QVERIFY(spark);
        QSignalSpy spy(spark.get(), &_HoverSparkline::hoverIndexChanged);
        QTest::mouseMove(spark.get(), QPoint(10, 15));
        QCOMPARE(spark->hoverIndex(), std::optional<int>(0));
        // The first value has nothing before it, so the delta line is left out.
        QCOMPARE(spark->tooltipLines(), QStringList({"Jan 2025 • € 0.00"}));
        QCOMPARE(spark->cursor().shape(), Qt::CrossCursor);

        QTest::mouseMove(spark.get(), QPoint(110, 15));
        QCOMPARE(spark->hoverIndex(), std::optional<int>(1));
        QCOMPARE(spark->tooltipLines(), QStringList({"Feb 2025 • € 500.00", QStringLiteral("Δ prev: +€ 500.00 (—)")}));
        // One signal for going from no index to 0 and one for 0 to 1.
        QCOMPARE(spy.count(), 2);

        const int requests = spark->repaintRequests();
        // 95 / 300 * 3 = 0.95 still rounds to index 1, so moving within the same step must neither
        // signal nor ask for a repaint.
        QTest::mouseMove(spark.get(), QPoint(95, 5));
        QCOMPARE(spark->repaintRequests(), requests);
        QCOMPARE(spy.count(), 2);

        // The leave event is sent by hand, so the test doesn't depend on a real pointer leaving
        // the window.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(spark.get(), &leave);
        QCOMPARE(spark->hoverIndex(), std::nullopt);
        QCOMPARE(spark->tooltipLines(), std::nullopt);
        QCOMPARE(spy.count(), 3);
    }

    void tooltipPosition()
    {
        auto spark = shown({1, 2, 3, 4, 5, 6, kNaN});
        QVERIFY(spark);
        // Index 3 of 7 on 300 px: 3/6 * 300 - 62 = 88; top 2 px above the box.
        QTest::mouseMove(spark.get(), QPoint(150, 10));
        QCOMPARE(spark->hoverIndex(), std::optional<int>(3));
        QCOMPARE(spark->tooltipRect()->left(), 88.0);
        QCOMPARE(spark->tooltipRect()->top(), -2.0);
        QTest::mouseMove(spark.get(), QPoint(2, 10));
        // Index 0 would put the left edge at 0 - 62 = -62, so it is held at 0.
        QCOMPARE(spark->tooltipRect()->left(), 0.0);
        // The last (missing) value: the box stays inside the sparkline.
        QTest::mouseMove(spark.get(), QPoint(299, 10));
        QCOMPARE(spark->hoverIndex(), std::optional<int>(6));
        QCOMPARE(spark->tooltipLines()->size(), 1); // no change from or to a missing value
        QVERIFY(spark->tooltipRect()->right() <= 300);
    }

    void narrowSparklineTooltipAtZero()
    {
        auto spark = shown({1, 2, 3}, 100);
        QVERIFY(spark);
        // On 100 px the last index alone would give 100 - 62 = 38, yet 0 is expected for each
        // position: the left limit wins when the box can't fit.
        for (int x : {1, 50, 99}) {
            QTest::mouseMove(spark.get(), QPoint(x, 10));
            QCOMPARE(spark->tooltipRect()->left(), 0.0);
        }
    }

    void gapCountsGivenPositions()
    {
        auto spark = shown({100, kNaN, 300, 330});
        QVERIFY(spark);
        // The pointer counts positions in the given list: x = 200 of 300 is index 2.
        QTest::mouseMove(spark.get(), QPoint(200, 10));
        QCOMPARE(spark->hoverIndex(), std::optional<int>(2));
        // The value before index 2 is missing, so no delta line appears; the comparison doesn't
        // reach back to 100.
        QCOMPARE(spark->tooltipLines(), QStringList({"Mar 2025 • € 300.00"}));
        // Index 2 of 4 lies at 2/3 * 300 = 200, and 200 - 62 = 138.
        QCOMPARE(spark->tooltipRect()->left(), 138.0);
        QTest::mouseMove(spark.get(), QPoint(299, 10));
        // 330 - 300 = 30, which is 10.0% of 300.
        QCOMPARE(spark->tooltipLines(), QStringList({"Apr 2025 • € 330.00", QStringLiteral("Δ prev: +€ 30.00 (+10.0%)")}));
    }

    void pointerNeedsTwoValues()
    {
        auto spark = shown({5});
        QVERIFY(spark);
        QTest::mouseMove(spark.get(), QPoint(50, 10));
        QCOMPARE(spark->hoverIndex(), std::nullopt);
        QCOMPARE(spark->tooltipLines(), std::nullopt);
    }

    void twoValuesButOneMissingStillHovers()
    {
        // Nothing is painted, yet the pointer follows the two given positions.
        auto spark = shown({kNaN, 5});
        QVERIFY(spark);
        QTest::mouseMove(spark.get(), QPoint(280, 10));
        // Two values leave one step: 280 / 300 = 0.93 rounds to 1.
        QCOMPARE(spark->hoverIndex(), std::optional<int>(1));
        QCOMPARE(spark->tooltipLines(), QStringList({"Feb 2025 • € 5.00"}));
    }

    void thirteenValuesUseNumbers()
    {
        // Thirteen values can't be the months of one year, so the whole series switches to numbers
        // counted from 1, the first value included.
        _HoverSparkline spark(QList<double>(13, 1.0), Qt::white, Qt::gray, {}, eur, 2025);
        QCOMPARE(spark._labelFor(0), QStringLiteral("#1 2025"));
        QCOMPARE(spark._labelFor(12), QStringLiteral("#13 2025"));
    }

    void unchangedDataDoesNotRepaint()
    {
        auto spark = shown({1, 2, 3});
        QVERIFY(spark);
        // Taken after the widget is on screen, so requests made while showing it don't count.
        const int requests = spark->repaintRequests();
        spark->setValues({1, 2, 3});
        spark->setLineColor(Qt::white);
        spark->setFillColor(QColor(255, 255, 255, 46));
        spark->setTooltipYear(2025);
        // Each setter compares with the current value and does nothing when they match.
        QCOMPARE(spark->repaintRequests(), requests);
        spark->setValues({1, 2, 5});
        QCOMPARE(spark->repaintRequests(), requests + 1);
    }
};

FOLVARIN_TEST_MAIN(tst_hover_sparkline)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestSparklineGeometry t;
        // The first test object is destroyed before the second class starts, and a failure in
        // either one makes the exit status nonzero.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSparklineTooltip t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_hover_sparkline
#include "tst_hover_sparkline.moc"
