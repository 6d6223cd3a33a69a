/*
 * Paints wallet icons with line strokes by handing a drawing callback to paintIcon() along with
 * the wanted size and the device pixel ratio. The callback sets one pen for the whole picture,
 * then a switch on the kind issues that icon's strokes. All coordinates are written for a 24-unit
 * square and do not depend on `size`. Nothing is cached here, so each call paints a new pixmap.
 */
#include "wallet/carteira_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

// The callback captures `colour` and `kind` by reference. To add a kind, extend the enum and give
// it a case here; a value without a case would set the pen and draw nothing.
QPixmap CarteiraIcons::pixmap(Kind kind, const QColor &colour, int size)
{
    return paintIcon(size, iconDevicePixelRatio(), [&](QPainter &p) {
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // No brush, so closed shapes such as the pencil and the bin stay outlines.
        p.setBrush(Qt::NoBrush);

        switch (kind) {
        case Refresh: {
            // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
            // Starting at 60 and spanning 280 ends at 340, which leaves an 80 degree gap on the
            // right, with the arrow head by its upper end.
            p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
            QPainterPath head;
            head.moveTo(15.5, 3.5);
            head.lineTo(16.6, 6.9);
            head.lineTo(13, 7.8);
            p.drawPath(head);
            break;
        }
        case Coin:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawLine(QPointF(10, 7.5), QPointF(10, 16.5));
            // From -90 a span of 180 runs from the bottom through the right to the top, so the two
            // stacked arcs are right-hand bulges against the upright line.
            p.drawArc(QRectF(8.5, 7.5, 7, 4.5), -90 * 16, 180 * 16);
            p.drawArc(QRectF(8.5, 12, 7.5, 4.5), -90 * 16, 180 * 16);
            break;
        case Chart:
            p.drawLine(QPointF(4, 20), QPointF(20, 20));
            p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(9, 11), QPointF(13, 14), QPointF(20, 6)}));
            // Both strokes start at the polyline's last point (20, 6) and make its arrow head;
            // move all three together.
            p.drawLine(QPointF(20, 6), QPointF(16, 6));
            p.drawLine(QPointF(20, 6), QPointF(20, 10));
            break;
        case Plus:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case Pencil: {
            QPainterPath path;
            path.moveTo(5, 19);
            path.lineTo(6, 15);
            path.lineTo(16, 5);
            path.lineTo(19, 8);
            path.lineTo(9, 18);
            path.closeSubpath();
            p.drawPath(path);
            p.drawLine(QPointF(14, 7), QPointF(17, 10));
            break;
        }
        case Bin:
            p.drawLine(QPointF(4.5, 7), QPointF(19.5, 7));
            p.drawLine(QPointF(10, 4), QPointF(14, 4));
            p.drawRoundedRect(QRectF(6.5, 7, 11, 13), 1.5, 1.5);
            p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
            p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
            break;
        case Calendar:
            p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
            p.drawLine(QPointF(4, 10), QPointF(20, 10));
            p.drawLine(QPointF(8, 3.5), QPointF(8, 7));
            p.drawLine(QPointF(16, 3.5), QPointF(16, 7));
            break;
        case Search:
            p.drawEllipse(QPointF(10.5, 10.5), 5.5, 5.5);
            p.drawLine(QPointF(14.5, 14.5), QPointF(19.5, 19.5));
            break;
        case Close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case Clear:
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
            break;
        }
        p.end();
    });
}

} // namespace folvarin
