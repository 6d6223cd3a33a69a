#include "accessibility_probe.h"
#include "platform/ui/scroll_area_accessible.h"
#include "test_main.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace tst_scroll_area_accessible {

using namespace folvarin;
using folvarin::test::AccessibilityProbe;

// A screen reader's bridge reads a scroll area's child count, then asks for each child by index in
// later calls. When the content shrinks in between and a scroll bar hides, the index it asks for is
// past the children: the answer is null, never a read past the list.
class TestScrollAreaAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installScrollAreaAccessibility(); }

    void childByEarlierCount_data()
    {
        QTest::addColumn<QSize>("tall");
        QTest::addColumn<int>("before");
        QTest::newRow("vertical bar hides") << QSize(100, 2000) << 2;
        QTest::newRow("both bars hide") << QSize(2000, 2000) << 3;
    }

    void childByEarlierCount()
    {
        QFETCH(QSize, tall);
        QFETCH(int, before);
        AccessibilityProbe probe;
        QScrollArea area;
        area.setObjectName(QStringLiteral("area"));
        area.resize(300, 200);
        auto *content = new QWidget;
        content->setFixedSize(tall);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area, folvarin::test::kWorkWaitMs));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
        QVERIFY(iface && iface->isValid());
        QCOMPARE(iface->childCount(), before);
        QCOMPARE(iface->child(0)->object(), area.viewport());
        for (int i = 0; i < before; ++i)
            QCOMPARE(iface->indexOfChild(iface->child(i)), i);

        // The page switch: short content, the bars go.
        content->setFixedSize(100, 50);
        QTRY_VERIFY(!area.verticalScrollBar()->isVisible());
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->object(), area.viewport());
        for (int i = 1; i <= before; ++i)
            QCOMPARE(iface->child(i), nullptr);
        QCOMPARE(iface->child(-1), nullptr);
        QCOMPARE(probe.reports(), QStringList());
    }
};

FOLVARIN_QTEST_MAIN(tst_scroll_area_accessible, TestScrollAreaAccessible)

} // namespace tst_scroll_area_accessible
#include "tst_scroll_area_accessible.moc"
