/*
 * Measures and draws a rounded, translucent box holding one or two lines of text. The size and the
 * painting use the same font and padding, so a caller can place the box from its size before
 * passing the top-left corner to paint.
 */
#include "chart_tooltip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace folvarin {

ChartTooltip::ChartTooltip(QString first, QString second, QMarginsF padding, QFont font)
    : m_first(std::move(first)), m_second(std::move(second)), m_padding(padding), m_font(std::move(font))
{
}

QFont ChartTooltip::tooltipFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

QSizeF ChartTooltip::size() const
{
    const QFontMetricsF fm(m_font);
    double w = fm.horizontalAdvance(m_first);
    double h = fm.height();
    if (!m_second.isEmpty()) {
        w = std::max(w, fm.horizontalAdvance(m_second));
        h += fm.height();
    }
    // The text width is rounded up so that a fractional advance never makes the box narrower than
    // its text.
    return {std::ceil(w) + m_padding.left() + m_padding.right(), h + m_padding.top() + m_padding.bottom()};
}

void ChartTooltip::paint(QPainter &p, const QPointF &topLeft) const
{
    p.save();
    const QRectF box(topLeft, size());
    QPainterPath path;
    // A one-pixel outline extends half a pixel to each side of its path, so this inset keeps it
    // inside the box.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, QColor(0, 0, 0, int(0.55 * 255)));
    p.setPen(QPen(QColor(255, 255, 255, int(0.18 * 255)), 1));
    p.drawPath(path);

    const QFontMetricsF fm(m_font);
    p.setFont(m_font);
    // drawText at a point takes the baseline, not the top of the text, hence the added ascent.
    QPointF baseline(box.left() + m_padding.left(), box.top() + m_padding.top() + fm.ascent());
    p.setPen(Qt::white);
    p.drawText(baseline, m_first);
    if (!m_second.isEmpty()) {
        baseline.ry() += fm.height();
        p.setPen(QColor(255, 255, 255, int(0.88 * 255)));
        p.drawText(baseline, m_second);
    }
    p.restore();
}

} // namespace folvarin
