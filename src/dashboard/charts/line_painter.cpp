/*
 * Turns a series of doubles into a line plot and paints it in layers: grid, filled area, line,
 * dots, then the hover marker. The scale from scaleOf feeds one point formula that both points and
 * pointAt use, so dots, line and marker agree on where a value sits. Values that are not finite
 * are left out but keep their slot on the x axis. shouldRepaint compares two painters field by
 * field to tell whether the picture would differ.
 */
#include "line_painter.h"

#include "chart_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvarin {

namespace {

const QColor kGrey(0x9E, 0x9E, 0x9E);

// The ring's 2 px pen is centred on the radius, so a dot of radius 5 reaches 6 px from its centre.
void paintDot(QPainter &p, const QPointF &at, double radius, const QColor &ring)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, int(0.90 * 255)));
    p.drawEllipse(at, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(ring, 0.95), 2));
    p.drawEllipse(at, radius, radius);
}

} // namespace

_LinePainter::_LinePainter(QList<double> values, QColor color, std::optional<int> hoverIndex)
    : m_values(std::move(values)), m_color(color), m_hover(hoverIndex)
{
}

_LinePainter::Scale _LinePainter::scaleOf(const QList<double> &values)
{
    Scale s;
    bool any = false;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        // The first finite value seeds both ends; starting from the default 0 would stretch the
        // scale of {5, 7} down to 0.
        if (!any) {
            s.min = s.max = v;
            any = true;
        } else {
            s.min = std::min(s.min, v);
            s.max = std::max(s.max, v);
        }
    }
    s.range = s.max - s.min;
    // A flat series would otherwise divide by zero in pointFor; with range 1 its points land on
    // the bottom edge of the plot.
    if (std::fabs(s.range) < 1e-9 || !std::isfinite(s.range))
        s.range = 1;
    return s;
}

namespace {

QPointF pointFor(const QList<double> &values, int i, double plotWidth, double plotHeight, const _LinePainter::Scale &s)
{
    const auto n = values.size();
    // In a 100 by 100 plot, index 1 of {0, 5, 10} gets x = 10 + 100 * 1 / 2 = 60 and y = 10 + 100
    // * (1 - 0.5) = 60. A larger value gets a smaller y because y grows downwards.
    const double x = _LinePainter::kPadding + (n > 1 ? plotWidth * i / double(n - 1) : 0.0);
    const double y = _LinePainter::kPadding + plotHeight * (1 - (values.at(i) - s.min) / s.range);
    return {x, y};
}

} // namespace

// Width and height exclude the padding here, while points takes the full size and subtracts it.
std::optional<QPointF> _LinePainter::pointAt(const QList<double> &values, int i, double plotWidth, double plotHeight)
{
    if (i < 0 || i >= values.size() || !std::isfinite(values.at(i)))
        return std::nullopt;
    return pointFor(values, i, plotWidth, plotHeight, scaleOf(values));
}

QList<_LinePainter::Point> _LinePainter::points(const QList<double> &values, const QSizeF &size)
{
    QList<Point> out;
    const double w = size.width() - 2 * kPadding;
    const double h = size.height() - 2 * kPadding;
    const Scale s = scaleOf(values);
    for (int i = 0; i < values.size(); ++i) {
        if (std::isfinite(values.at(i)))
            out.append({i, pointFor(values, i, w, h, s)});
    }
    return out;
}

void _LinePainter::paint(QPainter &p, const QSizeF &size) const
{
    const auto n = m_values.size();
    if (n < 2)
        return;
    const double w = size.width() - 2 * kPadding;
    const double h = size.height() - 2 * kPadding;
    const QList<Point> pts = points(m_values, size);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);

    p.setPen(QPen(withOpacity(kGrey, 0.15), 1));
    for (int k = 0; k <= 4; ++k) {
        const double y = kPadding + h * k / 4.0;
        p.drawLine(QPointF(kPadding, y), QPointF(kPadding + w, y));
    }

    if (!pts.isEmpty()) {
        QPainterPath line;
        line.moveTo(pts.first().pos);
        for (qsizetype k = 1; k < pts.size(); ++k)
            line.lineTo(pts.at(k).pos);

        QPainterPath area = line;
        area.lineTo(kPadding + w, kPadding + h);
        area.lineTo(kPadding, kPadding + h);
        area.closeSubpath();
        p.fillPath(area, withOpacity(m_color, 0.12));

        QPen pen(withOpacity(m_color, 0.90), 3);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(line, pen);

        // The large dot belongs to the last index of the series, so a series that ends in a
        // non-finite value has none.
        for (const Point &pt : pts)
            paintDot(p, pt.pos, pt.index == n - 1 ? 5.0 : 3.5, m_color);
    }

    if (m_hover) {
        // At least two values exist here, so the clamp bounds are valid; an index past the end
        // moves to the last value.
        const int i = std::clamp(*m_hover, 0, int(n - 1));
        if (auto at = pointAt(m_values, i, w, h)) {
            p.setPen(QPen(QColor(255, 255, 255, int(0.35 * 255)), 1.2));
            p.drawLine(QPointF(at->x(), kPadding), QPointF(at->x(), kPadding + h));
            p.setPen(QPen(QColor(255, 255, 255, int(0.22 * 255)), 1));
            p.drawLine(QPointF(kPadding, at->y()), QPointF(kPadding + w, at->y()));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, int(0.22 * 255)));
            p.drawEllipse(*at, 9.0, 9.0);
            paintDot(p, *at, 5.0, m_color);
        }
    }
    p.restore();
}

bool _LinePainter::shouldRepaint(const _LinePainter &old) const
{
    return !(old.m_values == m_values && old.m_color == m_color && old.m_hover == m_hover);
}

} // namespace folvarin
