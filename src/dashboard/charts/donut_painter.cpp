/*
 * Converts segment values to angles and strokes them as thick arcs over a full grey ring. The
 * static functions hold the geometry and keep no state, so the widget can use the same total and
 * ring measures for its legend and centre texts; paint combines them with the stored segments.
 */
#include "donut_painter.h"

#include "chart_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace folvarin {

namespace {

// A share can't be negative or endless; such a value counts as 0 so the arcs still make one turn.
double shareOf(double v)
{
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

// The minus sign reverses the direction: -pi/2, the top on screen, becomes 90.
double toQtDegrees(double screenRadians)
{
    // Qt counts degrees counter-clockwise from three o'clock.
    return -screenRadians * 180.0 / std::numbers::pi;
}

} // namespace

_DonutPainter::_DonutPainter(QList<_DonutSeg> segments) : m_segments(std::move(segments)) {}

double _DonutPainter::total(const QList<_DonutSeg> &segments)
{
    double sum = 0;
    for (const _DonutSeg &s : segments)
        sum += shareOf(s.value);
    return sum;
}

_DonutPainter::Ring _DonutPainter::ring(const QSizeF &size)
{
    const double d = std::min(size.width(), size.height());
    Ring r;
    r.stroke = 0.28 * d / 2;
    // The radius runs along the middle of the stroke. At d = 130 the ring spans 37.7 to 55.9 from
    // the centre, 9.1 short of the edge.
    r.radius = d / 2 - r.stroke;
    r.center = QPointF(size.width() / 2, size.height() / 2);
    return r;
}

QList<_DonutPainter::Arc> _DonutPainter::arcs(const QList<_DonutSeg> &segments)
{
    QList<Arc> out;
    const double sum = total(segments);
    if (!(sum > 0))
        return out;
    double start = -std::numbers::pi / 2;
    for (int i = 0; i < segments.size(); ++i) {
        const double v = shareOf(segments.at(i).value);
        if (v <= 0)
            continue;
        const double sweep = v / sum * 2 * std::numbers::pi;
        // Skipped segments leave gaps in the numbering, so the arc carries its index for paint to
        // find the colour. Values 1 and 3 sweep pi/2 and 3pi/2, the second starting at 0, three
        // o'clock.
        out.append({i, start, sweep});
        start += sweep;
    }
    return out;
}

void _DonutPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Ring r = ring(size);
    if (r.radius <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    const QRectF box(r.center.x() - r.radius, r.center.y() - r.radius, 2 * r.radius, 2 * r.radius);

    p.setPen(QPen(withOpacity(QColor(0x9E, 0x9E, 0x9E), 0.18), r.stroke));
    p.drawEllipse(box);

    for (const Arc &arc : arcs(m_segments)) {
        QPainterPath path;
        path.arcMoveTo(box, toQtDegrees(arc.start));
        path.arcTo(box, toQtDegrees(arc.start), toQtDegrees(arc.sweep));
        QPen pen(m_segments.at(arc.segment).color, r.stroke);
        // Round caps reach half a stroke past each end, so an arc's starting cap lies over the end
        // of the arc drawn before it.
        pen.setCapStyle(Qt::RoundCap);
        p.strokePath(path, pen);
    }
    p.restore();
}

bool _DonutPainter::shouldRepaint(const _DonutPainter &old) const
{
    return !(old.m_segments == m_segments);
}

} // namespace folvarin
