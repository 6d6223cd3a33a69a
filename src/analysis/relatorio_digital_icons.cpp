/*
 * Paints line icons as strokes of one colour on a transparent ground and hands them out as pixmaps
 * or icons. Both public methods end in draw, which picks the strokes for the kind and works in
 * 24-unit coordinates whatever size is asked for. It does no scaling itself, so the painter it
 * receives has to map those units to the wanted size already. Nothing is cached: each call paints
 * afresh.
 */
#include "analysis/relatorio_digital_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {

// Draws on a 24 x 24 grid.
void draw(QPainter &p, RelatorioDigitalIcons::Kind kind, const QColor &c)
{
    using K = RelatorioDigitalIcons;
    // The round caps and joins matter to the shapes below: they soften the open line ends and turn
    // a single point into a dot.
    QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // There is no default branch, so a kind added to the enum without a case here gives an empty
    // picture.
    switch (kind) {
    case K::trendUp:
        p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
        p.drawPolyline(QPolygonF({{15, 7}, {21, 7}, {21, 13}}));
        break;
    case K::bolt:
        p.drawPolygon(QPolygonF({{13, 2}, {5, 14}, {11, 14}, {10, 22}, {19, 9}, {13, 9}}));
        break;
    case K::coins:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        p.drawLine(QPointF(9, 10), QPointF(15, 10));
        p.drawLine(QPointF(9, 14), QPointF(15, 14));
        break;
    case K::wave: {
        QPainterPath path(QPointF(2, 12));
        // y grows downwards, so the first curve is the crest and the second the trough. The
        // control points (8, 4) and (16, 20) lie on one line through (12, 12), which keeps the
        // join smooth.
        path.cubicTo(QPointF(6, 4), QPointF(8, 4), QPointF(12, 12));
        path.cubicTo(QPointF(16, 20), QPointF(18, 20), QPointF(22, 12));
        p.drawPath(path);
        break;
    }
    case K::percent:
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
        p.drawEllipse(QRectF(4, 4, 5, 5));
        p.drawEllipse(QRectF(15, 15, 5, 5));
        break;
    case K::drop: {
        QPainterPath path(QPointF(12, 3));
        // The first control point equals the start, and the last curve mirrors this at its end,
        // which makes the top a sharp tip and not a rounded one.
        path.cubicTo(QPointF(12, 3), QPointF(5, 11), QPointF(5, 15));
        path.cubicTo(QPointF(5, 19), QPointF(8, 21), QPointF(12, 21));
        path.cubicTo(QPointF(16, 21), QPointF(19, 19), QPointF(19, 15));
        path.cubicTo(QPointF(19, 11), QPointF(12, 3), QPointF(12, 3));
        p.drawPath(path);
        break;
    }
    case K::scale:
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 180 degrees and sweeping 180 more gives the lower half of the ellipse, a hanging pan.
        p.drawArc(QRectF(2, 8, 7, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(15, 8, 7, 6), 180 * 16, 180 * 16);
        break;
    case K::receipt:
        // drawPolyline does not close the shape, so the first corner is repeated at the end.
        p.drawPolyline(QPolygonF({{6, 3}, {18, 3}, {18, 21}, {15, 19}, {12, 21}, {9, 19}, {6, 21}, {6, 3}}));
        p.drawLine(QPointF(9, 8), QPointF(15, 8));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        break;
    case K::bank:
        p.drawPolygon(QPolygonF({{3, 9}, {12, 3}, {21, 9}}));
        for (double x : {6.0, 10.0, 14.0, 18.0})
            p.drawLine(QPointF(x, 11), QPointF(x, 18));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        break;
    case K::flame: {
        QPainterPath path(QPointF(12, 2));
        path.cubicTo(QPointF(13, 6), QPointF(18, 8), QPointF(18, 14));
        path.cubicTo(QPointF(18, 18), QPointF(15, 21), QPointF(12, 21));
        path.cubicTo(QPointF(9, 21), QPointF(6, 18), QPointF(6, 14));
        path.cubicTo(QPointF(6, 11), QPointF(8, 9), QPointF(9, 7));
        path.cubicTo(QPointF(9.5, 10), QPointF(11, 11), QPointF(12, 11));
        path.cubicTo(QPointF(12, 8), QPointF(11, 5), QPointF(12, 2));
        p.drawPath(path);
        break;
    }
    case K::hourglass:
        p.drawLine(QPointF(6, 3), QPointF(18, 3));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        p.drawPolyline(QPolygonF({{7, 3}, {7, 7}, {17, 17}, {17, 21}}));
        p.drawPolyline(QPolygonF({{17, 3}, {17, 7}, {7, 17}, {7, 21}}));
        break;
    case K::calendar:
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case K::people:
        p.drawEllipse(QRectF(5, 4, 6, 6));
        p.drawEllipse(QRectF(14, 5, 5, 5));
        // A sweep from 0 to 180 degrees draws the upper half only, so the shoulders end at y 18
        // although the rectangle reaches down to 24.
        p.drawArc(QRectF(2, 12, 12, 12), 0, 180 * 16);
        p.drawArc(QRectF(12, 13, 10, 10), 0, 180 * 16);
        break;
    case K::person:
        p.drawEllipse(QRectF(8, 3, 8, 8));
        p.drawArc(QRectF(4, 13, 16, 16), 0, 180 * 16);
        break;
    case K::gauge:
        // The circle's centre is (12, 14), which is also where the needle starts and the height of
        // the base line.
        p.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16);
        p.drawLine(QPointF(12, 14), QPointF(17, 9));
        p.drawLine(QPointF(3, 14), QPointF(21, 14));
        break;
    case K::check:
        p.drawPolyline(QPolygonF({{4, 12}, {10, 18}, {20, 6}}));
        break;
    case K::warning:
        p.drawPolygon(QPolygonF({{12, 3}, {22, 20}, {2, 20}}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    case K::tip:
        p.drawEllipse(QRectF(6, 2, 12, 12));
        p.drawLine(QPointF(9, 17), QPointF(15, 17));
        p.drawLine(QPointF(10, 21), QPointF(14, 21));
        break;
    case K::arrowRight:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({{14, 6}, {20, 12}, {14, 18}}));
        break;
    case K::mail:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawPolyline(QPolygonF({{3, 6}, {12, 13}, {21, 6}}));
        break;
    case K::print:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case K::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // Only the top and left edges of the rear sheet are drawn. Nothing is filled, so its other
        // edges would show through the front sheet.
        p.drawPolyline(QPolygonF({{16, 4}, {4, 4}, {4, 17}}));
        break;
    }
}

} // namespace

QPixmap RelatorioDigitalIcons::pixmap(Kind kind, const QColor &colour, int size)
{
    // The lambda holds references to the arguments of this call, so it must run before paintIcon
    // returns and must not be stored.
    return paintIcon(size, iconDevicePixelRatio(), [&](QPainter &p) {
        draw(p, kind, colour);
    });
}

QIcon RelatorioDigitalIcons::icon(Kind kind, const QColor &colour, int size)
{
    // The icon holds a single pixmap, and QIcon does not enlarge pixmaps: ask for the size at
    // which the button will show it.
    return QIcon(pixmap(kind, colour, size));
}

} // namespace folvarin
