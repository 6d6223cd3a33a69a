/*
 * Paints a heading and twelve month cells in a grid whose cell size follows from the widget's
 * width. Setters store new data and request a repaint only when it differs. Painting takes each
 * cell's rectangle and colour from the same functions that are public to callers, and the colour
 * scale comes from DashboardFigures.
 */
#include "dashboard/dashboard_heatmap.h"

#include "dashboard/dashboard_figures.h"
#include "dashboard/dashboard_texts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace folvarin {

_Heatmap12::_Heatmap12(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heatmap"));
    // The policy must carry the height-for-width flag for a parent layout to ask heightForWidth.
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_values = QList<double>(12, 0.0);
}

void _Heatmap12::setHeading(const QString &heading)
{
    if (heading == m_heading)
        return;
    m_heading = heading;
    update();
}

void _Heatmap12::setValues(const QList<double> &values)
{
    if (values == m_values)
        return;
    m_values = values;
    update();
}

int _Heatmap12::headingHeight() const
{
    return QFontMetrics(font()).height() + 8;
}

double _Heatmap12::cellWidth(int width) const
{
    // Six columns leave five gaps; the floor of 1 keeps cells from getting a zero or negative
    // width.
    return std::max(1.0, (width - 5.0 * kGap) / 6.0);
}

int _Heatmap12::heightForWidth(int width) const
{
    // Two rows, one gap and 4 spare pixels, which take in the shadow drawn 2 pixels lower. At
    // width 600 a cell is 93.33 wide and 54.9 high, so 121 is added to the heading height.
    return headingHeight() + int(2 * cellWidth(width) / kCellRatio + kGap + 4);
}

QSize _Heatmap12::sizeHint() const
{
    return {600, heightForWidth(600)};
}

QColor _Heatmap12::cellColor(int month) const
{
    // Dark mode is judged from the lightness of the window colour, so it follows the palette.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    // The scale is worked out from the whole series on each call; a month beyond the list's end
    // counts as 0.
    return DashboardFigures::colorFor(m_values.value(month), DashboardFigures::heatScale(m_values), dark);
}

QRectF _Heatmap12::cellRect(int month) const
{
    const double w = cellWidth(width());
    const double h = w / kCellRatio;
    // Month 7 lands in row 1, column 1.
    const int row = month / 6;
    const int colIdx = month % 6;
    return {colIdx * (w + kGap), headingHeight() + row * (h + kGap), w, h};
}

void _Heatmap12::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, width(), headingHeight() - 8), Qt::AlignLeft | Qt::AlignVCenter, m_heading);
    const QFontMetrics fm(bold);
    for (int m = 0; m < 12; ++m) {
        const QRectF r = cellRect(m);
        QPainterPath shadow;
        shadow.addRoundedRect(r.translated(0, 2), 10, 10);
        p.fillPath(shadow, QColor(0, 0, 0, 30));
        QPainterPath cell;
        cell.addRoundedRect(r, 10, 10);
        const QColor c = cellColor(m);
        p.fillPath(cell, c);
        p.setPen(DashboardFigures::heatTextColor(c));
        const QRectF inner = r.adjusted(10, 0, -10, 0);
        // Two digits with a leading zero, counted from 1: index 0 shows 01.
        const QString num = QStringLiteral("%1").arg(m + 1, 2, 10, QLatin1Char('0'));
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, num);
        const int numW = fm.horizontalAdvance(num) + 8;
        // The amount gets what the month number leaves free and is elided, so the two never
        // overlap.
        const QString v = fm.elidedText(DashboardTexts::_eur(m_values.value(m)), Qt::ElideRight,
                                        int(inner.width()) - numW);
        p.drawText(inner.adjusted(numW, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter, v);
    }
}

} // namespace folvarin
