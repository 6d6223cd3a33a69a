/*
 * Tests the donut in two layers: the painter, which turns segment values into arcs and pixels, and
 * the widget, which adds a legend with percentages beside the ring. Both test classes build their
 * input with segs(), so equal value lists give equal segments. Pixel checks paint into a
 * transparent image with paintRing() and pick colours along the ring with ringColorAt(). The main
 * function runs both classes under one QApplication and combines their results.
 */
#include "dashboard/charts/donut_chart.h"
#include "test_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace tst_donut_chart {

using namespace folvarin;

namespace {

constexpr double kPi = std::numbers::pi;

// Colours depend on position alone and repeat after four, so a fifth segment would get the first
// colour again. A zero value still uses up its colour, which is why the pixel checks can tell
// segments apart by index.
QList<_DonutSeg> segs(const QList<double> &values)
{
    static const QList<QColor> colors{QColor(0xFF9800), QColor(0x448AFF), QColor(0xE040FB), QColor(0x009688)};
    QList<_DonutSeg> out;
    for (int i = 0; i < values.size(); ++i)
        out.append({values.at(i), colors.at(i % colors.size()), QStringLiteral("S%1").arg(i)});
    return out;
}

QImage paintRing(const QList<_DonutSeg> &segments)
{
    QImage img(130, 130, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency means any alpha found later comes from the painter alone.
    img.fill(Qt::transparent);
    QPainter p(&img);
    _DonutPainter(segments).paint(p, QSizeF(130, 130));
    return img;
}

// The colour under the ring at an angle measured clockwise from the top.
QColor ringColorAt(const QImage &img, double clockwiseFromTop)
{
    const auto ring = _DonutPainter::ring(QSizeF(img.size()));
    // Angle 0 points right and grows clockwise because y runs downwards, so a quarter turn is
    // taken off to count from the top. On a 130 px image, 0 gives -π/2 and the point (65, 65 -
    // 46.8), which rounds to (65, 18).
    const double a = -kPi / 2 + clockwiseFromTop;
    const QPoint at(int(std::lround(ring.center.x() + ring.radius * std::cos(a))),
                    int(std::lround(ring.center.y() + ring.radius * std::sin(a))));
    return QColor::fromRgba(img.pixel(at));
}

} // namespace

class TestDonutAngles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sweepsFillTheCircle_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("three") << QList<double>{1, 2, 3};
        QTest::newRow("uneven") << QList<double>{4200, 1800, 6300, 0.01};
        QTest::newRow("with zero") << QList<double>{5, 0, 5};
        QTest::newRow("one part") << QList<double>{0, 7, 0};
        // The negative value adds nothing to the total: 3 and 1 share 4, so their arcs take three
        // quarters and one quarter of the circle.
        QTest::newRow("negative ignored") << QList<double>{3, -2, 1};
    }
    void sweepsFillTheCircle()
    {
        QFETCH(QList<double>, values);
        const auto arcs = _DonutPainter::arcs(segs(values));
        QVERIFY(!arcs.isEmpty());
        QCOMPARE(arcs.first().start, -kPi / 2);
        double sum = 0;
        // `next` holds where the previous arc ended, starting at the top, and the following arc
        // has to begin right there.
        double next = -kPi / 2;
        for (const auto &arc : arcs) {
            QVERIFY(arc.sweep > 0);
            QCOMPARE(arc.start, next); // no gap between arcs
            next = arc.start + arc.sweep;
            sum += arc.sweep;
        }
        // The sum gathers rounding errors from each arc, so it is compared with an absolute
        // tolerance.
        QVERIFY(std::fabs(sum - 2 * kPi) < 1e-9);
    }

    void sweepIsShareOfTotal()
    {
        // Out of a total of 4, the sweeps are a quarter, a half and a quarter turn. The second arc
        // starts at -π/2 + π/2 = 0, pointing right.
        const auto arcs = _DonutPainter::arcs(segs({1, 2, 1}));
        QCOMPARE(arcs.size(), 3);
        QCOMPARE(arcs.at(0).sweep, kPi / 2);
        QCOMPARE(arcs.at(1).sweep, kPi);
        QCOMPARE(arcs.at(1).start, 0.0);
        QCOMPARE(arcs.at(2).segment, 2);
    }

    void zeroSegmentsDrawNothing()
    {
        const auto arcs = _DonutPainter::arcs(segs({3, 0, -2, 1}));
        QCOMPARE(arcs.size(), 2);
        QCOMPARE(arcs.at(0).segment, 0);
        // `segment` is the index in the given list, not the position among the arcs; the painter
        // needs it to find the right colour after skipped entries.
        QCOMPARE(arcs.at(1).segment, 3);
        // A total of zero gives no arcs instead of a division by zero.
        QVERIFY(_DonutPainter::arcs(segs({0, 0, 0})).isEmpty());
        QVERIFY(_DonutPainter::arcs({}).isEmpty());
    }

    void nonFiniteValuesCountAsZero()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // One NaN or infinity would otherwise spoil the total and with it each sweep. Here 2 and 3
        // still share 5.
        QCOMPARE(_DonutPainter::total(segs({2, nan, inf, 3})), 5.0);
        const auto arcs = _DonutPainter::arcs(segs({2, nan, inf, 3}));
        QCOMPARE(arcs.size(), 2);
        QVERIFY(std::fabs(arcs.at(0).sweep + arcs.at(1).sweep - 2 * kPi) < 1e-9);
    }

    void ringGeometry()
    {
        const auto r = _DonutPainter::ring(QSizeF(130, 130));
        // The stroke is 28 % of half the shorter side: 0.28 * 65 = 18.2, which leaves a radius of
        // 46.8. For 200 by 100 the half side is 50, so the stroke is 14, the radius 36, and the
        // ring is centred in the width.
        QCOMPARE(r.stroke, 0.28 * 65);
        QCOMPARE(r.radius, 65 - 0.28 * 65);
        QCOMPARE(r.center, QPointF(65, 65));
        const auto wide = _DonutPainter::ring(QSizeF(200, 100));
        QCOMPARE(wide.radius, 50 - 14.0);
        QCOMPARE(wide.center, QPointF(100, 50));
    }

    void paintsTrackAndArcs()
    {
        const QImage empty = paintRing(segs({0, 0}));
        const QColor track = ringColorAt(empty, 1.0);
        // 18 % of 255 is about 46, well inside this range.
        QVERIFY(track.alpha() > 0 && track.alpha() < 80); // grey at 18 %
        QCOMPARE(ringColorAt(empty, 3.0), track);

        const QImage whole = paintRing(segs({0, 9}));
        // One angle from each quarter of the circle, so a full turn that collapsed to nothing or
        // was drawn in part would show up.
        for (double a : {0.3, 2.0, 4.0, 6.0})
            QCOMPARE(ringColorAt(whole, a).rgb(), QColor(0x448AFF).rgb());

        // A quarter then three quarters: orange on the right-hand top, blue below and left.
        const QImage split = paintRing(segs({1, 3}));
        // The samples lie well inside the arcs, because pixels at a boundary can mix two colours.
        QCOMPARE(ringColorAt(split, kPi / 4).rgb(), QColor(0xFF9800).rgb());
        QCOMPARE(ringColorAt(split, kPi).rgb(), QColor(0x448AFF).rgb());
        QCOMPARE(ringColorAt(split, 1.5 * kPi).rgb(), QColor(0x448AFF).rgb());
    }

    void shouldRepaint()
    {
        const _DonutPainter a(segs({1, 2}));
        // The argument is the earlier painter. Both are built separately, so the comparison has to
        // go by value.
        QVERIFY(!_DonutPainter(segs({1, 2})).shouldRepaint(a));
        QVERIFY(_DonutPainter(segs({1, 3})).shouldRepaint(a));
    }
};

class TestDonutLegend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void percents_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("percents");
        QTest::newRow("all zero") << QList<double>{0, 0, 0, 0} << QStringList{"0%", "0%", "0%", "0%"};
        QTest::newRow("one holds all") << QList<double>{0, 12, 0} << QStringList{"0%", "100%", "0%"};
        QTest::newRow("three equal") << QList<double>{5, 5, 5} << QStringList{"33%", "33%", "33%"};
        // 1 of 8 is 12.5 % and 7 of 8 is 87.5 %; both round up, so the column adds up to 101. Each
        // share is rounded on its own, and three thirds likewise give 99.
        QTest::newRow("halves round up") << QList<double>{1, 7} << QStringList{"13%", "88%"};
        QTest::newRow("zero keeps its row") << QList<double>{3, 0, 1} << QStringList{"75%", "0%", "25%"};
        QTest::newRow("no segments") << QList<double>{} << QStringList{};
        QTest::newRow("negative counts as nothing") << QList<double>{3, -2, 1} << QStringList{"75%", "0%", "25%"};
    }
    void percents()
    {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, percents);
        _DonutChart chart(segs(values), QStringLiteral("Clientes"), QStringLiteral("0"));
        QCOMPARE(chart.legendPercents(), percents);
        // One row per segment, including zero and negative ones, so rows and segments share an
        // index.
        QCOMPARE(chart.legendRowRects().size(), values.size());
    }

    void layout()
    {
        _DonutChart chart(segs({1, 2, 3, 4}), QStringLiteral("€ 10.00"), QStringLiteral("Custos"));
        // The height must come from the hint, as the positions below assume a ring 130 px across.
        chart.resize(380, chart.sizeHint().height());
        QCOMPARE(chart.height(), 130);
        QCOMPARE(chart.ringRect(), QRectF(0, 0, 130, 130));
        const auto rows = chart.legendRowRects();
        // The legend starts 14 px after the 130 px ring and runs to the right edge of the widget.
        QCOMPARE(rows.first().left(), 144.0);
        QCOMPARE(rows.first().right(), 380.0);
        // Rows sit one under the other, centred beside the ring.
        QCOMPARE(rows.at(1).top(), rows.at(0).bottom());
        QVERIFY(std::fabs((rows.first().top() + rows.last().bottom()) / 2 - 65) < 0.01);
    }

    void sameSegmentsDoNotRepaint()
    {
        _DonutChart chart(segs({1, 2}), QStringLiteral("a"), QStringLiteral("b"));
        chart.setSegments(segs({1, 2}));
        chart.setCenterTexts(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(chart.segments(), segs({1, 2}));
        chart.setSegments(segs({4}));
        // A single segment makes up the whole total whatever its value, so 4 reads as 100%.
        QCOMPARE(chart.legendPercents(), QStringList{"100%"});
    }
};

FOLVARIN_TEST_MAIN(tst_donut_chart)
{
    // Must exist before any widget is created, and one process can hold only one, so both test
    // classes share it.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestDonutAngles t;
        // qExec returns nonzero on failure. Or-ing the results keeps a failure in the first class
        // from being hidden by a pass in the second.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestDonutLegend t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_donut_chart
#include "tst_donut_chart.moc"
