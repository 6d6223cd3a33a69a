/*
 * Arranges visible items in rows and opens a new row when the next one would cross the right edge.
 * One routine, doLayout, serves both for placing items and for measuring the height, so the two
 * results agree for the same width. The layout owns the items in its list and deletes those still
 * in it on destruction.
 */
#include "dashboard/dashboard_flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace folvarin {

DashboardFlowLayout::DashboardFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_h(hSpacing), m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

DashboardFlowLayout::~DashboardFlowLayout()
{
    // takeAt unlinks the item before it is deleted and returns null once the list is empty, which
    // ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void DashboardFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *DashboardFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize DashboardFlowLayout::minimumSize() const
{
    // Items can wrap, so the minimum is the largest single item in each direction, not their sum.
    QSize s;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize DashboardFlowLayout::sizeHint() const
{
    // One line when there is room for it.
    int w = 0, h = 0, n = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // The gap goes in only before the second and later visible items.
        w += item->sizeHint().width() + (n++ ? m_h : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void DashboardFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// Returns the height used, margins included; with apply false nothing moves. Example: width 300,
// no margins, gap 12, two items 150 wide: the second would span 162 to 312, so it wraps.
int DashboardFlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QRect r = rect.marginsRemoved(contentsMargins());
    int x = r.x();
    int y = r.y();
    int lineH = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize s = item->sizeHint();
        // An item wider than the row is cut to the row width; the floor of 1 keeps the width
        // positive.
        s.setWidth(std::min(s.width(), std::max(1, r.width())));
        // The first test keeps a row's first item from wrapping and leaving an empty row.
        // QRect::right() is x + width - 1, hence the + 1.
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += lineH + m_v;
            lineH = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_h;
        lineH = std::max(lineH, s.height());
    }
    return y + lineH - rect.y() + contentsMargins().bottom();
}

} // namespace folvarin
