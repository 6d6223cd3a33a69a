/*
 * Paints a small line chart with a filled area, dots and an optional hover marker. points drops
 * the values that are not finite and spreads the rest evenly over the width, so gaps close up, yet
 * a point remembers its index in the original list. paint works from those points and uses that
 * index to find the hovered one. Fewer than two finite values draw nothing.
 */
#include "sparkline_painter.h"

#include "chart_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

// The ring's 1.5 px pen is centred on the radius, so a dot of radius 1.6 reaches 2.35 px from its
// centre.
void paintSparkDot(QPainter &p, const QPointF &at, double radius, const QColor &ring)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(0.85 * 255)));
    p.drawEllipse(at, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(ring, 0.95), 1.5));
    p.drawEllipse(at, radius, radius);
}

} // namespace

_SparklinePainter::_SparklinePainter(QList<double> values, QColor lineColor, QColor fillColor,
                                     std::optional<int> hoverIndex)
    : m_values(std::move(values)), m_line(lineColor), m_fill(fillColor), m_hover(hoverIndex)
{
}

QList<_SparklinePainter::Point> _SparklinePainter::points(const QList<double> &values, const QSizeF &size)
{
    QList<int> kept;
    for (int i = 0; i < values.size(); ++i) {
        if (std::isfinite(values.at(i)))
            kept.append(i);
    }
    const auto m = kept.size();
    // One point gives no line, and the step below would divide by zero.
    if (m < 2)
        return {};
    double lo = values.at(kept.first());
    double hi = lo;
    for (int i : kept) {
        lo = std::min(lo, values.at(i));
        hi = std::max(hi, values.at(i));
    }
    double range = hi - lo;
    // A flat series gets range 1, which avoids dividing by zero and puts the line on the bottom
    // edge.
    if (std::fabs(range) < 1e-9 || !std::isfinite(range))
        range = 1;
    // The floor of 1 keeps the drawing area positive when the widget is smaller than its insets.
    const double w = std::max(size.width() - 2 * kInset, 1.0);
    const double h = std::max(size.height() - 2 * kInset, 1.0);
    const double step = w / double(m - 1);
    QList<Point> out;
    out.reserve(m);
    for (qsizetype k = 0; k < m; ++k) {
        const double v = values.at(kept.at(k));
        // Spacing follows the position among kept values, not the index: {1, NaN, 3} puts index 0
        // at the left edge and index 2 at the right, one step apart.
        out.append({kept.at(k), QPointF(kInset + k * step, kInset + h * (1 - (v - lo) / range))});
    }
    return out;
}

void _SparklinePainter::paint(QPainter &p, const QSizeF &size) const
{
    const QList<Point> pts = points(m_values, size);
    if (pts.size() < 2)
        return;
    const double w = std::max(size.width() - 2 * kInset, 1.0);
    const double h = std::max(size.height() - 2 * kInset, 1.0);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath line;
    line.moveTo(pts.first().pos);
    for (qsizetype k = 1; k < pts.size(); ++k)
        line.lineTo(pts.at(k).pos);

    QPainterPath area = line;
    // Closes the shape straight down from the last point and back along the bottom to the first,
    // whose x is kInset.
    area.lineTo(pts.last().pos.x(), size.height() - kInset);
    area.lineTo(kInset, size.height() - kInset);
    area.closeSubpath();
    p.fillPath(area, m_fill);

    QPen pen(m_line, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(line, pen);

    // The larger dot goes to the last finite value, even if non-finite ones follow it in the list.
    for (qsizetype k = 0; k < pts.size(); ++k)
        paintSparkDot(p, pts.at(k).pos, k == pts.size() - 1 ? 2.8 : 1.6, m_line);

    if (m_hover) {
        // The marker sits on the hovered value's own point, so it matches the tooltip
        // even when a gap was closed; a value that is not a number has no marker.
        const int i = std::clamp(*m_hover, 0, int(m_values.size()) - 1);
        // The position in pts can differ from the index in the values once something was dropped,
        // so the search compares the stored index.
        const auto it = std::find_if(pts.cbegin(), pts.cend(), [i](const Point &pt) { return pt.index == i; });
        if (it != pts.cend()) {
            const QPointF at = it->pos;
            p.setPen(QPen(QColor(255, 255, 255, int(0.35 * 255)), 1));
            p.drawLine(QPointF(at.x(), kInset), QPointF(at.x(), kInset + h));
            p.setPen(QPen(QColor(255, 255, 255, int(0.22 * 255)), 1));
            p.drawLine(QPointF(kInset, at.y()), QPointF(kInset + w, at.y()));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, int(0.22 * 255)));
            p.drawEllipse(at, 6.5, 6.5);
            paintSparkDot(p, at, 2.8, m_line);
        }
    }
    // Gives the caller back the pen, brush and render hints it had before.
    p.restore();
}

bool _SparklinePainter::shouldRepaint(const _SparklinePainter &old) const
{
    // The hover index counts as a difference, so moving the marker alone asks for a repaint.
    return !(old.m_values == m_values && old.m_line == m_line && old.m_fill == m_fill && old.m_hover == m_hover);
}

} // namespace folvarin
