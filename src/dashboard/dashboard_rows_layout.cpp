/*
 * Arranges the visible items in rows, with the column count and an optional shape ratio worked out
 * from the width by two callbacks. One routine, doLayout, does the arithmetic for both passes:
 * heightForWidth runs it only to measure, setGeometry runs it again to place the items. The layout
 * owns its items until takeAt hands them out.
 */
#include "dashboard/dashboard_rows_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace folvarin {

DashboardRowsLayout::DashboardRowsLayout(ColumnsFor columns, RatioFor ratio, int spacing, QWidget *parent)
    : QLayout(parent), m_columns(std::move(columns)), m_ratio(std::move(ratio)), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

DashboardRowsLayout::~DashboardRowsLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void DashboardRowsLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *DashboardRowsLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int DashboardRowsLayout::columnsFor(int width) const
{
    // At least one column, also without a callback: doLayout steps by this number and would never
    // end on zero.
    return std::max(1, m_columns ? m_columns(width) : 1);
}

int DashboardRowsLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return doLayout(QRect(0, 0, width, 0), false) + m.top() + m.bottom();
}

QSize DashboardRowsLayout::sizeHint() const
{
    return minimumSize();
}

QSize DashboardRowsLayout::minimumSize() const
{
    int w = 0;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            w = std::max(w, item->minimumSize().width());
    }
    const QMargins m = contentsMargins();
    // Wide enough for the widest visible item in a single column; the height is left at 0 because
    // it depends on the width and comes from heightForWidth.
    return {w + m.left() + m.right(), 0};
}

void DashboardRowsLayout::setGeometry(const QRect &rect)
{
    // The base call must come first, since contentsRect is derived from the geometry it stores.
    QLayout::setGeometry(rect);
    doLayout(contentsRect(), true);
}

int DashboardRowsLayout::doLayout(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    if (shown.isEmpty() || rect.width() <= 0)
        return 0;
    const int cols = columnsFor(rect.width());
    const double ratio = m_ratio ? m_ratio(rect.width()) : 0;
    int y = rect.y();
    for (int start = 0; start < shown.size(); start += cols) {
        const int inRow = std::min<int>(cols, int(shown.size()) - start);
        const int slots = m_stretchLastRow ? inRow : cols;
        // Five items in three columns, width 624 and spacing 12 give (624 - 24) / 3 = 200 each; a
        // stretched last row of two gets (624 - 12) / 2 = 306.
        const double colW = (rect.width() - (slots - 1) * m_spacing) / double(slots);
        int rowH = 0;
        for (int i = 0; i < inRow; ++i) {
            QLayoutItem *item = shown[start + i];
            int h;
            if (ratio > 0)
                h = int(std::lround(colW / ratio));
            else if (item->hasHeightForWidth())
                h = item->heightForWidth(int(colW));
            else
                h = item->sizeHint().height();
            rowH = std::max(rowH, h);
        }
        if (apply) {
            for (int i = 0; i < inRow; ++i) {
                // Both edges are rounded from the exact position, so rounding errors don't add up:
                // three columns in width 100 span 0-25, 37-63 and 75-100.
                const int x0 = rect.x() + int(std::lround(i * (colW + m_spacing)));
                const int x1 = rect.x() + int(std::lround(i * (colW + m_spacing) + colW));
                shown[start + i]->setGeometry(QRect(x0, y, x1 - x0, rowH));
            }
        }
        y += rowH + m_spacing;
    }
    // Takes off the spacing added after the last row.
    return y - m_spacing - rect.y();
}

} // namespace folvarin
