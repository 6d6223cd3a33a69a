#pragma once

#include "donut_seg.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace folvarin {

// Draws the donut's grey track and its arcs, clockwise from the top, in segment order.
class _DonutPainter
{
public:
    struct Ring {
        QPointF center;
        double radius = 0;
        double stroke = 0;
    };
    // Angles in radians on screen (y down, so growing angles turn clockwise); the first arc starts at -pi/2.
    struct Arc {
        int segment = 0;
        double start = 0;
        double sweep = 0;
    };

    explicit _DonutPainter(QList<_DonutSeg> segments);

    // Sum of the segments' values; a negative value or one that is not a finite number counts as 0.
    static double total(const QList<_DonutSeg> &segments);
    static Ring ring(const QSizeF &size);
    // One arc per segment with a value above 0; none when the total is not above 0.
    static QList<Arc> arcs(const QList<_DonutSeg> &segments);

    void paint(QPainter &canvas, const QSizeF &size) const;
    bool shouldRepaint(const _DonutPainter &old) const;

    const QList<_DonutSeg> &segments() const { return m_segments; }

private:
    QList<_DonutSeg> m_segments;
};

} // namespace folvarin
