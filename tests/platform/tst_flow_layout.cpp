/*
 * Checks how the flow layout places widgets in rows, and the sizes it reports. The fixture gives a
 * bare host widget a layout with 10 px between items and 8 px between rows; tests add items of
 * known preferred size, lay them out at a chosen width and compare exact rectangles. The host is
 * never shown, so geometry comes from direct calls and not from a window system.
 */
#include "platform/ui/flow_layout.h"
#include "test_main.h"

#include <QWidget>
#include <QtTest>

namespace tst_flow_layout {

using namespace folvarin;

namespace {

// A widget that prefers a given size but may be made as small as its minimum.
class Sized : public QWidget
{
public:
    Sized(QSize hint, QWidget *parent)
        : QWidget(parent)
        , m_hint(hint)
    {
        // Far below the preferred sizes used here, so a test can tell whether the layout used the
        // hint or the minimum.
        setMinimumSize(20, 10);
    }
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// The host owns the layout and the items through Qt parenting, so the raw pointers are valid as
// long as the fixture lives.
struct Flow
{
    QWidget host;
    FlowLayout *layout = new FlowLayout(&host, 10, 8);
    QList<Sized *> items;

    Sized *add(int w, int h)
    {
        auto *s = new Sized(QSize(w, h), &host);
        layout->addWidget(s);
        items.append(s);
        return s;
    }
    void lay(int width) { layout->setGeometry(QRect(0, 0, width, 400)); }
};

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrapsWhenTheRowIsFull()
    {
        Flow f;
        f.add(100, 30);
        f.add(100, 40);
        f.add(100, 30);
        // Two items need 100 + 10 + 100 = 210 and fit in 250; a third would need 320 and wraps.
        f.lay(250);
        QCOMPARE(f.items[0]->geometry(), QRect(0, 0, 100, 30));
        QCOMPARE(f.items[1]->geometry(), QRect(110, 0, 100, 40));
        QCOMPARE(f.items[2]->geometry(), QRect(0, 48, 100, 30)); // tallest of the row + spacing
        QCOMPARE(f.layout->heightForWidth(250), 78);
        QCOMPARE(f.layout->heightForWidth(400), 40); // all on one row
        // At 100 px each item has a row of its own: 154 in all.
        QCOMPARE(f.layout->heightForWidth(100), 30 + 8 + 40 + 8 + 30);
    }

    void exactFitStaysOnTheRow()
    {
        Flow f;
        f.add(100, 30);
        f.add(100, 30);
        f.lay(210);
        QCOMPARE(f.items[1]->geometry().topLeft(), QPoint(110, 0));
        // One pixel less than the 210 needed sends the second item down, to y = 30 + 8.
        f.lay(209);
        QCOMPARE(f.items[1]->geometry().topLeft(), QPoint(0, 38));
    }

    void hiddenWidgetsTakeNoRoom()
    {
        Flow f;
        f.add(100, 30);
        Sized *hidden = f.add(300, 90);
        f.add(100, 30);
        // With the host unshown no item is visible on screen, so the layout has to go by this
        // explicit hide().
        hidden->hide();
        f.lay(250);
        // The hidden item costs neither its width nor a second gap: 100 + 10.
        QCOMPARE(f.items[2]->geometry().topLeft(), QPoint(110, 0));
        QCOMPARE(f.layout->heightForWidth(250), 30);
        hidden->setMinimumSize(280, 10);
        QCOMPARE(f.layout->minimumSize(), QSize(20, 10));
    }

    void marginsFrameTheItems()
    {
        Flow f;
        f.layout->setContentsMargins(5, 6, 7, 9);
        f.add(100, 30);
        f.add(100, 30);
        f.lay(5 + 210 + 7);
        QCOMPARE(f.items[0]->geometry().topLeft(), QPoint(5, 6));
        QCOMPARE(f.items[1]->geometry().topLeft(), QPoint(115, 6));
        QCOMPARE(f.layout->heightForWidth(5 + 210 + 7), 6 + 30 + 9);
        // 150 px remain inside the margins, too few for 210, so there are two rows: 83 in all.
        QCOMPARE(f.layout->heightForWidth(5 + 150 + 7), 6 + 30 + 8 + 30 + 9);
        QCOMPARE(f.layout->minimumSize(), QSize(20 + 12, 10 + 15));
    }

    void tooWideItemKeepsItsWidthUnlessFitted()
    {
        Flow f;
        f.add(300, 30);
        f.add(50, 30);
        f.lay(200);
        // Wrapping would not help an item wider than the row, so it overflows at its full 300.
        QCOMPARE(f.items[0]->geometry(), QRect(0, 0, 300, 30)); // first of its row, never pushed down
        QCOMPARE(f.items[1]->geometry().topLeft(), QPoint(0, 38));

        f.layout->setFitItemsToWidth(true);
        f.lay(200);
        QCOMPARE(f.items[0]->geometry(), QRect(0, 0, 200, 30));
        QCOMPARE(f.items[1]->geometry().topLeft(), QPoint(0, 38));
    }

    void sizeHintIsTheMinimumUnlessOneRow()
    {
        Flow f;
        f.layout->setContentsMargins(4, 4, 4, 4);
        f.add(100, 30)->setMinimumSize(60, 25);
        f.add(80, 50);
        f.add(40, 20)->hide();
        // The largest minimum on each axis among the items not hidden, plus 4 + 4 of margins.
        QCOMPARE(f.layout->minimumSize(), QSize(60 + 8, 25 + 8));
        QCOMPARE(f.layout->sizeHint(), f.layout->minimumSize());

        f.layout->setOneRowSizeHint(true);
        // Preferred widths and one gap side by side, with the tallest height: 198 by 58.
        QCOMPARE(f.layout->sizeHint(), QSize(100 + 10 + 80 + 8, 50 + 8));
    }

    void itemsAreOwnedAndTakenBack()
    {
        Flow f;
        f.add(10, 10);
        f.add(10, 10);
        QCOMPARE(f.layout->count(), 2);
        QVERIFY(f.layout->itemAt(2) == nullptr);
        QVERIFY(f.layout->takeAt(-1) == nullptr);
        QLayoutItem *taken = f.layout->takeAt(0);
        QVERIFY(taken);
        QCOMPARE(taken->widget(), f.items[0]);
        // takeAt() hands the layout item to the caller, who must delete it; the widget stays alive
        // under the host.
        delete taken;
        QCOMPARE(f.layout->count(), 1);
        QCOMPARE(f.layout->itemAt(0)->widget(), f.items[1]);
    }
};

FOLVARIN_QTEST_MAIN(tst_flow_layout, TestFlowLayout)

} // namespace tst_flow_layout
#include "tst_flow_layout.moc"
