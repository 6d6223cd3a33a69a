/*
 * Packs items into rows that wrap at the available width. One walk in doLayout serves two callers:
 * heightForWidth runs it with apply false to measure, and setGeometry with apply true to place the
 * items, so both break rows at the same points. minimumSize and sizeHint wrap nothing; they
 * combine item sizes and margins.
 */
#include "platform/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace folvarin {

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items until they are taken; takeAt answers null on the emptied list,
    // which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    return (index >= 0 && index < m_items.size()) ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    if (!m_oneRowHint)
        return minimumSize();
    int w = 0;
    int h = 0;
    int n = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        w += hint.width() + (n++ ? m_hSpace : 0);
        h = std::max(h, hint.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        if (m_fitToWidth)
            hint.setWidth(std::min(hint.width(), std::max(1, area.width())));
        // The first item of a row stays on it even when it is too wide.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            // QRect::right() is x + width - 1, hence the + 1 in the test. In an area 100 wide with
            // items of 40 and spacing 12, the second item ends at 92 and stays, while the third
            // would end at 144 and wraps.
            x = area.x();
            y += lineHeight + m_vSpace;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_hSpace;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // With no visible items this comes to the top and bottom margins alone.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace folvarin
