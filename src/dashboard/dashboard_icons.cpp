/*
 * Draws line icons from fixed coordinates on a 24-unit grid that is scaled and centred in the
 * target box. Painting directly and building a QIcon share the same paint function, so both give
 * the same shapes. The icon builder renders into pixmaps at two resolutions.
 */
#include "dashboard/dashboard_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace folvarin {

// Draws inside save and restore, so the caller's pen, brush and transform come back unchanged.
void DashboardIcons::paint(QPainter &p, Icon icon, const QRectF &box, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Draw on a 24-unit grid.
    const double s = std::min(box.width(), box.height()) / 24.0;
    // The smaller side sets the scale and the grid is centred on the longer one. A 48 by 24 box
    // gives scale 1 and a left offset of 12. Translation must come before scaling, because the
    // offset is in the caller's units.
    p.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    p.scale(s, s);
    // The pen is scaled along with the grid: at 12 pixels the 2-unit stroke is 1 pixel wide.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A filled dot without outline, so its radius is exact. The inner save and restore bring back
    // the stroke pen and empty brush for the lines that follow.
    auto dot = [&p, &color](double x, double y, double r) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    switch (icon) {
    case People:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock counter-clockwise, so
        // this is the upper half of the ellipse.
        p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(16.5, 9), 2.5, 2.5);
        p.drawArc(QRectF(13, 14, 9, 8), 0, 150 * 16);
        break;
    case Badge:
        p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
        p.drawLine(QPointF(10, 3), QPointF(10, 7));
        p.drawLine(QPointF(14, 3), QPointF(14, 7));
        p.drawEllipse(QPointF(9.5, 12), 2, 2);
        p.drawLine(QPointF(7, 17), QPointF(12, 17));
        p.drawLine(QPointF(14, 11), QPointF(18, 11));
        p.drawLine(QPointF(14, 14), QPointF(17, 14));
        break;
    case Sliders:
        for (int i = 0; i < 3; ++i) {
            // Tracks lie at y 6, 12 and 18, with the knobs at x 8, 15 and 11.
            const double y = 6 + i * 6;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            dot(i == 1 ? 15 : (i == 0 ? 8 : 11), y, 2.6);
        }
        break;
    case LineChart:
        p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 10), QPointF(13, 14), QPointF(21, 5)}));
        break;
    case Building:
        p.drawRect(QRectF(4, 4, 10, 17));
        p.drawRect(QRectF(14, 10, 6, 11));
        for (int r = 0; r < 3; ++r) {
            dot(7.5, 8 + r * 4, 1);
            dot(10.5, 8 + r * 4, 1);
        }
        break;
    case TrendingUp:
        p.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(9, 12), QPointF(13, 16), QPointF(21, 7)}));
        p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(21, 7), QPointF(21, 13)}));
        break;
    case StackedChart:
        p.drawPolyline(QPolygonF({QPointF(3, 19), QPointF(8, 13), QPointF(13, 16), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(8, 7), QPointF(13, 10), QPointF(21, 3)}));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        break;
    case Verified: {
        QPainterPath path;
        // Sixteen points, 22.5 degrees apart, alternate between radius 10 and 8.2, which gives an
        // outline with eight tips. The check mark is drawn inside it.
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8;
            const double r = i % 2 ? 8.2 : 10;
            const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
            // The first point must open the path with moveTo, otherwise a line would start from
            // the origin.
            i ? path.lineTo(pt) : path.moveTo(pt);
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(11, 15), QPointF(16, 9)}));
        break;
    }
    case Savings:
        p.drawEllipse(QRectF(3, 7, 16, 12));
        p.drawLine(QPointF(7, 19), QPointF(7, 21));
        p.drawLine(QPointF(15, 19), QPointF(15, 21));
        p.drawLine(QPointF(10, 7), QPointF(13, 4));
        dot(15, 12, 1.2);
        p.drawLine(QPointF(19, 12), QPointF(21, 11));
        break;
    case Wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 3, 3);
        p.drawLine(QPointF(5, 6), QPointF(16, 3));
        p.drawRoundedRect(QRectF(14, 10, 7, 6), 2, 2);
        dot(17, 13, 1.1);
        break;
    case Clock:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    case Warning: {
        // drawPolygon closes the triangle by itself, unlike the open polylines used for the arrows
        // and charts.
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20), QPointF(2, 20)}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        dot(12, 17, 1.3);
        break;
    }
    case Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        dot(12, 7.5, 1.3);
        break;
    case CheckCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(11, 15), QPointF(16, 9)}));
        break;
    case ArrowUp:
        p.drawLine(QPointF(12, 20), QPointF(12, 5));
        p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(12, 5), QPointF(18, 11)}));
        break;
    case ArrowDown:
        p.drawLine(QPointF(12, 4), QPointF(12, 19));
        p.drawPolyline(QPolygonF({QPointF(6, 13), QPointF(12, 19), QPointF(18, 13)}));
        break;
    case Flat:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        break;
    case Dashboard:
        p.drawRoundedRect(QRectF(3, 3, 8, 10), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 3, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 15, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 11, 8, 10), 1.5, 1.5);
        break;
    }
    p.restore();
}

// The returned icon holds a normal and a double-density pixmap; with size 18 they are 18 and 36
// pixels square.
QIcon DashboardIcons::icon(Icon icon, const QColor &color, int size)
{
    QIcon out;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // A new pixmap has undefined content, so it is cleared before drawing.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(p, icon, QRectF(0, 0, size * scale, size * scale), color);
        // The painter must be finished before the pixmap it draws on is changed and added to the
        // icon.
        p.end();
        // Set only after painting. With a ratio of 2 already in force, the painter would work in
        // logical units and the 36-unit box would cover twice the pixmap.
        pm.setDevicePixelRatio(scale);
        out.addPixmap(pm);
    }
    return out;
}

} // namespace folvarin
