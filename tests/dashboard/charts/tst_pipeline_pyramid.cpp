/*
 * Checks the pyramid of counted steps: its figures and row layout, its reaction to hover and
 * clicks, and its animations. The static helpers of PipelinePyramidGeometry are tested with plain
 * numbers, the rest on a _PipelinePyramid, usually shown in a window. Counts become fractions of a
 * base, the fractions become bar widths and percentages, and the pointer is matched against the
 * row boxes. Pointer tests read state right after an event, while animations and the tooltip need
 * the event loop to run and are polled with a timeout.
 */
#include "dashboard/charts/pipeline_pyramid.h"
#include "test_main.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace tst_pipeline_pyramid {

using namespace folvarin;

namespace {

using Geo = PipelinePyramidGeometry;

const QStringList kSteps{QStringLiteral("Clientes"), QStringLiteral("Com ano"), QStringLiteral("Com pessoal"),
                         QStringLiteral("Com pressupostos")};

// Gives a window that is ready for mouse events, or null if it was not exposed in time; callers
// check that first. The height comes from the size hint so that the rows fit at 380 px width.
std::unique_ptr<_PipelinePyramid> shown(const QList<int> &values, const QStringList &labels = kSteps)
{
    auto pyr = std::make_unique<_PipelinePyramid>(labels, values);
    pyr->resize(380, pyr->sizeHint().height());
    pyr->show();
    if (!QTest::qWaitForWindowExposed(pyr.get(), folvarin::test::kWorkWaitMs))
        return nullptr;
    return pyr;
}

// Mouse events take whole pixels, so the centre is rounded. The row must exist, since the
// rectangle of a missing row is empty and its centre would be the top left corner of the widget.
QPoint centerOf(const _PipelinePyramid &pyr, int row)
{
    return pyr.rowRect(row).center().toPoint();
}

} // namespace

// The numbers behind the drawing: base, percentages, bar widths, column layout, row hits and row
// colours.
class TestPyramidFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first value is the base when it is positive, even if a later one is larger: {5, 3, 9}
    // gives 5. If it is zero or negative, the largest value takes over, so {0, 3, 7, 2} gives 7.
    void base_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("base");
        QTest::newRow("empty") << QList<int>{} << 0;
        QTest::newRow("first value") << QList<int>{5, 3, 9} << 5;
        QTest::newRow("first zero: largest") << QList<int>{0, 3, 7, 2} << 7;
        QTest::newRow("all zero") << QList<int>{0, 0, 0} << 0;
        QTest::newRow("first negative") << QList<int>{-1, 2} << 2;
    }
    void base()
    {
        QFETCH(QList<int>, values);
        QFETCH(int, base);
        QCOMPARE(Geo::base(values), base);
    }

    void percents_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("base");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("share") << 3 << 10 << 0.3 << "30%";
        QTest::newRow("whole") << 10 << 10 << 1.0 << "100%";
        // 600 / 500 would be 1.2; both the bar fraction and the text stop at the full share.
        QTest::newRow("above the base") << 600 << 500 << 1.0 << "100%";
        // The fraction keeps its 0.002 although the text rounds to 0%, so the bar can still show
        // that something is there.
        QTest::newRow("one of 500") << 1 << 500 << 0.002 << "0%";
        QTest::newRow("half away from zero") << 5 << 8 << 0.625 << "63%";
        QTest::newRow("third") << 1 << 3 << 1 / 3.0 << "33%";
        // Without a base there is no share to state. The text is a dash, but the fraction has to
        // be a usable number for the bar, so it is 0.
        QTest::newRow("no base") << 0 << 0 << 0.0 << QStringLiteral("—");
        QTest::newRow("negative count") << -2 << 10 << 0.0 << "0%";
    }
    void percents()
    {
        QFETCH(int, value);
        QFETCH(int, base);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(Geo::fraction(value, base), fraction);
        QCOMPARE(Geo::percentText(value, base), text);
    }

    void tooltips()
    {
        QCOMPARE(Geo::tooltip(QStringLiteral("Com ano"), 3, 10), QStringLiteral("Com ano: 3 de 10 clientes (30%)"));
        // Only the percentage is capped. The counts are printed as given, so the text can read 600
        // of 500.
        QCOMPARE(Geo::tooltip(QStringLiteral("With year"), 600, 500),
                 QStringLiteral("With year: 600 de 500 clientes (100%)"));
        // With a base of zero the share is left out and only the step and its count remain.
        QCOMPARE(Geo::tooltip(QStringLiteral("Clientes"), 0, 0), QStringLiteral("Clientes: 0"));
    }

    void fillWidth_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("bar");
        QTest::addColumn<double>("width");
        QTest::newRow("empty") << 0.0 << 200.0 << 0.0;
        QTest::newRow("half") << 0.5 << 200.0 << 100.0;
        // 0.002 * 200 is 0.4 px, too thin to see, so any share above zero gets at least 6 px. A
        // share of exactly zero gets no bar.
        QTest::newRow("stub") << 0.002 << 200.0 << 6.0;
        QTest::newRow("over full") << 1.5 << 200.0 << 200.0;
        QTest::newRow("negative") << -0.5 << 200.0 << 0.0;
        // The bar's own width is the stronger limit: the 6 px minimum is cut to 4 here so that the
        // fill does not run out of its bar.
        QTest::newRow("bar narrower than a stub") << 0.1 << 4.0 << 4.0;
        QTest::newRow("no bar") << 0.5 << 0.0 << 0.0;
    }
    void fillWidth()
    {
        QFETCH(double, fraction);
        QFETCH(double, bar);
        QFETCH(double, width);
        QCOMPARE(Geo::fillWidth(fraction, bar), width);
    }

    // Labels and values are paired by index, and whatever has no partner is ignored. Five values
    // with four labels make four rows.
    void rowCountIsTheShorterList()
    {
        QCOMPARE(Geo::rowCount(kSteps, {1, 2, 3, 4, 5}), 4);
        QCOMPARE(Geo::rowCount(kSteps, {1, 2}), 2);
        _PipelinePyramid pyr(kSteps, {9, 8, 7, 6, 5});
        QCOMPARE(pyr.rowCount(), 4);
    }

    void rowLayout()
    {
        const auto parts = Geo::rowParts(QRectF(0, 0, 400, 34));
        // 380 inside the padding, 100 for gaps, count and percentage, the rest 5 : 11.
        QCOMPARE(parts.label, QRectF(10, 6, 87.5, 22));
        // 280 px are shared by label and bar: 280 * 5 / 16 = 87.5 and 280 * 11 / 16 = 192.5. The
        // bar starts 10 px after the label, at 10 + 87.5 + 10 = 107.5, and the same gap leads to
        // the count at 310.
        QCOMPARE(parts.bar, QRectF(107.5, 6, 192.5, 22));
        QCOMPARE(parts.count, QRectF(310, 6, 26, 22));
        QCOMPARE(parts.percent, QRectF(346, 6, 44, 22));
    }

    // A label wider than its 5 : 11 share takes what it needs from the bar, up to 3/5 of the row.
    void labelColumnFitsTheLabels_data()
    {
        QTest::addColumn<double>("need");
        QTest::addColumn<double>("labelWidth");
        QTest::newRow("fits its share") << 60.0 << 87.5;
        QTest::newRow("grows to the label") << 120.0 << 120.0;
        // The cap is three fifths of the 280 px that label and bar share, 168, and not of the 400
        // px row.
        QTest::newRow("at most three fifths") << 250.0 << 168.0;
    }
    void labelColumnFitsTheLabels()
    {
        QFETCH(double, need);
        QFETCH(double, labelWidth);
        const auto parts = Geo::rowParts(QRectF(0, 0, 400, 34), need);
        QCOMPARE(parts.label.width(), labelWidth);
        // What the label gains the bar loses. The count and percentage columns must not move, so
        // the right edge stays at 390.
        QCOMPARE(parts.label.width() + parts.bar.width(), 280.0);
        QCOMPARE(parts.bar.left(), parts.label.right() + 10);
        QCOMPARE(parts.percent.right(), 390.0);
    }

    // In a card as narrow as the home page's at the start-up window, no step is cut mid-word.
    void labelsStayWholeInANarrowCard_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("380") << 380;
        QTest::newRow("440") << 440;
    }
    // Needs a shown widget because the label text is fitted to its real font and width.
    // shownLabel() must equal the full label for each of the five steps.
    void labelsStayWholeInANarrowCard()
    {
        QFETCH(int, width);
        const QStringList five = kSteps + QStringList{QStringLiteral("Com carteira")};
        auto pyr = shown({5, 4, 3, 2, 1}, five);
        QVERIFY(pyr);
        pyr->resize(width, pyr->sizeHint().height());
        for (int row = 0; row < pyr->rowCount(); ++row)
            QCOMPARE(pyr->shownLabel(row), five.at(row));
    }

    // Boxes are 30 px high with a gap between them, so y = 32 belongs to no row and gives -1, as
    // does a position below the last row.
    void hitTesting()
    {
        const auto boxes = Geo::rowBoxes(3, 300, 30);
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(Geo::rowAt(boxes, QPointF(5, 5)), 0);
        QCOMPARE(Geo::rowAt(boxes, QPointF(299, 40)), 1);
        QCOMPARE(Geo::rowAt(boxes, QPointF(150, 32)), -1); // the gap between rows
        QCOMPARE(Geo::rowAt(boxes, QPointF(150, 80)), 2);
        QCOMPARE(Geo::rowAt(boxes, QPointF(150, 200)), -1);
    }

    // Colours repeat after five rows and depend on the row index alone, so rows 4 and 5 can be
    // asked for although the widget has four. Without a tertiary colour in the theme, row 2 takes
    // the secondary one.
    void rowColorsCycle()
    {
        _PipelinePyramid pyr(kSteps, {1, 1, 1, 1});
        ChartTheme t;
        t.primary = Qt::red;
        t.secondary = Qt::green;
        t.error = Qt::blue;
        t.secondaryText = Qt::gray;
        pyr.setTheme(t);
        QCOMPARE(pyr.rowColor(0), QColor(Qt::red));
        QCOMPARE(pyr.rowColor(2), QColor(Qt::green)); // no tertiary: the secondary
        QCOMPARE(pyr.rowColor(3), QColor(Qt::blue));
        QCOMPARE(pyr.rowColor(4), QColor(Qt::gray));
        QCOMPARE(pyr.rowColor(5), QColor(Qt::red));
    }
};

// Hover and selection are two separate states: hover follows the pointer, selection changes on a
// left click, and either one makes a row active.
class TestPyramidPointer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hoverFollowsRows()
    {
        auto pyr = shown({10, 8, 5, 1});
        QVERIFY(pyr);
        QSignalSpy spy(pyr.get(), &_PipelinePyramid::hoverIndexChanged);
        QCOMPARE(pyr->hoverIndex(), -1);

        QTest::mouseMove(pyr.get(), centerOf(*pyr, 2));
        QCOMPARE(pyr->hoverIndex(), 2);
        QVERIFY(pyr->isRowActive(2));
        QCOMPARE(pyr->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toInt(), 2);

        QTest::mouseMove(pyr.get(), centerOf(*pyr, 2) + QPoint(30, 3));
        QCOMPARE(spy.count(), 1); // same row

        const QRectF r1 = pyr->rowRect(1);
        // Half the row spacing below row 1 is the middle of the gap, where hover has to end
        // although the pointer is still inside the widget.
        QTest::mouseMove(pyr.get(), QPoint(100, int(r1.bottom() + Geo::kRowSpacing / 2)));
        QCOMPARE(pyr->hoverIndex(), -1);
        QVERIFY(pyr->cursor().shape() != Qt::PointingHandCursor);

        QTest::mouseMove(pyr.get(), centerOf(*pyr, 0));
        QCOMPARE(pyr->hoverIndex(), 0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(pyr.get(), &leave);
        QCOMPARE(pyr->hoverIndex(), -1);
        // The four signals are row 2, none, row 0 and none. The move inside row 2 added nothing.
        QCOMPARE(spy.count(), 4);
    }

    // A click selects a row, a click on another row moves the selection, and a second click on the
    // selected row clears it.
    void tapSelectsAndUnselects()
    {
        auto pyr = shown({10, 8, 5, 1});
        QVERIFY(pyr);
        QSignalSpy spy(pyr.get(), &_PipelinePyramid::selectedRowChanged);
        QCOMPARE(pyr->selectedRow(), std::nullopt);

        // Empty parts of the row box count too: the padding at its left end.
        QTest::mouseClick(pyr.get(), Qt::LeftButton, {}, pyr->rowRect(1).topLeft().toPoint() + QPoint(3, 3));
        QCOMPARE(pyr->selectedRow(), std::optional<int>(1));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toInt(), 1);

        QTest::mouseClick(pyr.get(), Qt::LeftButton, {}, centerOf(*pyr, 3));
        QCOMPARE(pyr->selectedRow(), std::optional<int>(3));
        QVERIFY(!pyr->isRowActive(1));

        QTest::mouseClick(pyr.get(), Qt::LeftButton, {}, centerOf(*pyr, 3));
        QCOMPARE(pyr->selectedRow(), std::nullopt);
        // Going from row 1 to row 3 is a single signal, without a -1 in between: the three are 1,
        // 3 and -1. The signal uses -1 for no selection where selectedRow() has no value.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).toInt(), -1);

        // Between rows and with another button nothing is selected.
        const QRectF r0 = pyr->rowRect(0);
        QTest::mouseClick(pyr.get(), Qt::LeftButton, {}, QPoint(50, int(r0.bottom() + Geo::kRowSpacing / 2)));
        QTest::mouseClick(pyr.get(), Qt::RightButton, {}, centerOf(*pyr, 0));
        QCOMPARE(pyr->selectedRow(), std::nullopt);
        QCOMPARE(spy.count(), 3);
    }

    void selectedAndHoveredBothActive()
    {
        auto pyr = shown({10, 8, 5, 1});
        QVERIFY(pyr);
        QTest::mouseClick(pyr.get(), Qt::LeftButton, {}, centerOf(*pyr, 0));
        QTest::mouseMove(pyr.get(), centerOf(*pyr, 2));
        QVERIFY(pyr->isRowActive(0));
        QVERIFY(pyr->isRowActive(2));
        QVERIFY(!pyr->isRowActive(1));
    }

    // The text can be read at once through tooltipText(), but the tooltip itself appears only
    // after a delay. It is polled, which also keeps the event loop running so that the timer can
    // fire.
    void tooltipAfterRest()
    {
        auto pyr = shown({10, 3, 0, 0});
        QVERIFY(pyr);
        QTest::mouseMove(pyr.get(), centerOf(*pyr, 1));
        QCOMPARE(pyr->tooltipText(1), QStringLiteral("Com ano: 3 de 10 clientes (30%)"));
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Com ano: 3 de 10 clientes (30%)"), folvarin::test::kWorkWaitMs);
        // A point 50 px below the widget takes the pointer off the rows, and the tooltip must then
        // go away without a click.
        QTest::mouseMove(pyr.get(), QPoint(5, pyr->height() + 50));
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // New counts for the same steps must not disturb the user: selection and hover stay on their
    // rows, although the figures under them change.
    void stateSurvivesNewCounts()
    {
        auto pyr = shown({10, 8, 5, 1});
        QVERIFY(pyr);
        QTest::mouseClick(pyr.get(), Qt::LeftButton, {}, centerOf(*pyr, 2));
        QTest::mouseMove(pyr.get(), centerOf(*pyr, 1));
        pyr->setValues({12, 9, 6, 2});
        QCOMPARE(pyr->selectedRow(), std::optional<int>(2));
        QCOMPARE(pyr->hoverIndex(), 1);
    }
};

// When animations start and, just as important, when they do not. shownFraction() is what is drawn
// at the moment, targetFraction() is where the bar is heading.
class TestPyramidAnimation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // On first display the bars are already at their final share, 5 / 10 and 1 / 10, instead of
    // growing from zero.
    void firstBuildDoesNotAnimate()
    {
        auto pyr = shown({10, 5, 1, 0});
        QVERIFY(pyr);
        QVERIFY(!pyr->isAnimating());
        QCOMPARE(pyr->shownFraction(1), 0.5);
        QCOMPARE(pyr->shownFraction(2), 0.1);
    }

    // Setting equal data again and again, as a periodic refresh would, must not replay the
    // animation.
    void sameDataDoesNotReplay()
    {
        auto pyr = shown({10, 5, 1, 0});
        QVERIFY(pyr);
        for (int tick = 0; tick < 3; ++tick) {
            pyr->setData(kSteps, {10, 5, 1, 0});
            QVERIFY(!pyr->isAnimating());
        }
    }

    void newCountsAnimateTheBars()
    {
        auto pyr = shown({10, 5, 1, 0});
        QVERIFY(pyr);
        pyr->setValues({10, 8, 1, 0});
        QVERIFY(pyr->isAnimating());
        QCOMPARE(pyr->targetFraction(1), 0.8);
        // Read straight after the change, before the event loop can move the animation on: the bar
        // is still on its way from 0.5 to 0.8.
        QVERIFY(pyr->shownFraction(1) < 0.8);
        // Re-setting the new counts mid-way does not restart anything.
        pyr->setValues({10, 8, 1, 0});
        QTRY_VERIFY_WITH_TIMEOUT(!pyr->isAnimating(), folvarin::test::kWorkWaitMs);
        QCOMPARE(pyr->shownFraction(1), 0.8);
    }

    void hoverAnimatesTheBox()
    {
        auto pyr = shown({10, 5, 1, 0});
        QVERIFY(pyr);
        QTest::mouseMove(pyr.get(), centerOf(*pyr, 0));
        QVERIFY(pyr->isAnimating());
        // The first hover effect has to finish here. Otherwise the check after the next move could
        // not tell a restarted animation from one still running.
        QTRY_VERIFY_WITH_TIMEOUT(!pyr->isAnimating(), folvarin::test::kWorkWaitMs);
        // Moving within the row does not start it again.
        QTest::mouseMove(pyr.get(), centerOf(*pyr, 0) + QPoint(20, 0));
        QVERIFY(!pyr->isAnimating());
    }

    void shrinkingAndGrowingRows()
    {
        auto pyr = shown({10, 5, 1, 0});
        QVERIFY(pyr);
        pyr->setData(kSteps.mid(0, 2), {10, 5});
        QCOMPARE(pyr->rowCount(), 2);
        // A removed row leaves no old rectangle behind, so pointer tests cannot hit it.
        QCOMPARE(pyr->rowRect(3), QRectF());
        pyr->setData(kSteps, {10, 5, 2, 1});
        QCOMPARE(pyr->rowCount(), 4);
        // Row 3 was removed and comes back with 1 of 10. It shows its share at once, as there is
        // no earlier bar to start from.
        QCOMPARE(pyr->shownFraction(3), 0.1); // a new row starts in place
        // The text belongs to the new count, 2 of 10, and does not wait for the bar of row 2 to
        // move up from 0.1.
        QCOMPARE(pyr->percentText(2), QStringLiteral("20%"));
    }
};

// The three groups run in order, each object living only in its own block, so nothing is carried
// over from one to the next. The combined status is nonzero if one of them reports a failure.
FOLVARIN_TEST_MAIN(tst_pipeline_pyramid)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPyramidFigures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPyramidPointer t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestPyramidAnimation t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

} // namespace tst_pipeline_pyramid
#include "tst_pipeline_pyramid.moc"
