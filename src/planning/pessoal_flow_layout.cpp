/*
 * Places widgets in wrapping rows, each as large as its size hint. One routine, doLayout, both
 * positions the items and measures the height for a width, so the two cannot disagree.
 */
#include "planning/pessoal_flow_layout.h"

#include <QWidget>

namespace folvarin {

PessoalFlowLayout::PessoalFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are deleted here; takeAt's null ends the loop.
PessoalFlowLayout::~PessoalFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void PessoalFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *PessoalFlowLayout::takeAt(int index)
{
    if (index >= 0 && index < m_items.size())
        return m_items.takeAt(index);
    return nullptr;
}

// The largest item on each axis, enough for one item per row.
QSize PessoalFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    size += QSize(m.left() + m.right(), m.top() + m.bottom());
    return size;
}

void PessoalFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int PessoalFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Asks about visibility relative to the parent, so measuring works before the window is
        // shown.
        if (item->widget() && !item->widget()->isVisibleTo(item->widget()->parentWidget()))
            continue;
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + m_hSpace;
        // right() is one less than the edge, hence the + 1. In width 300, two items of 140 with
        // spacing 12 end at 292 and fit; a third wraps.
        if (nextX - m_hSpace > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + m_vSpace;
            nextX = x + hint.width() + m_hSpace;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace folvarin
