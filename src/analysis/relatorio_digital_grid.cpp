/*
 * Lays tiles out in equal columns whose number depends on the width, so for a given set of tiles
 * the height follows from the width. heightForWidth and setGeometry work out columns, cell width
 * and cell height by the same sums and must change together, or the height reserved would not fit
 * the cells placed. The layout owns its QLayoutItem wrappers; deleting them does not delete the
 * widgets inside.
 */
#include "analysis/relatorio_digital_grid.h"

#include <QWidget>

#include <cmath>

namespace folvarin {

RelatorioDigitalGrid::RelatorioDigitalGrid(double ratio, QWidget *parent, int spacing)
    : QLayout(parent)
    , m_ratio(ratio)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

RelatorioDigitalGrid::~RelatorioDigitalGrid()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int RelatorioDigitalGrid::colunas(int width)
{
    if (width >= 980)
        return 4;
    if (width >= 700)
        return 3;
    return 2;
}

void RelatorioDigitalGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *RelatorioDigitalGrid::takeAt(int index)
{
    // The null past the end is what stops the destructor's loop.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int RelatorioDigitalGrid::heightForWidth(int width) const
{
    const int cols = colunas(width);
    const int n = int(m_items.size());
    if (n == 0)
        return 0;
    // Rounds up, so a part-filled last row counts: 7 items in 3 columns take 3 rows.
    const int rows = (n + cols - 1) / cols;
    const double cellW = double(width - (cols - 1) * m_spacing) / cols;
    const int cellH = int(std::lround(cellW / m_ratio));
    return rows * cellH + (rows - 1) * m_spacing;
}

QSize RelatorioDigitalGrid::sizeHint() const
{
    return {700, heightForWidth(700)};
}

QSize RelatorioDigitalGrid::minimumSize() const
{
    return {240, heightForWidth(240)};
}

void RelatorioDigitalGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int cols = colunas(rect.width());
    const double cellW = double(rect.width() - (cols - 1) * m_spacing) / cols;
    const int cellH = int(std::lround(cellW / m_ratio));
    for (int i = 0; i < m_items.size(); ++i) {
        const int r = i / cols;
        const int c = i % cols;
        // Both edges are rounded, not the width, so no error adds up: at width 700 with 3 columns
        // and a gap of 10 the cells span 0-227, 237-463 and 473-700.
        const int x = rect.x() + int(std::lround(c * (cellW + m_spacing)));
        const int x2 = rect.x() + int(std::lround(c * (cellW + m_spacing) + cellW));
        m_items[i]->setGeometry(QRect(x, rect.y() + r * (cellH + m_spacing), x2 - x, cellH));
    }
}

} // namespace folvarin
