/*
 * Paints the icon asked for in a single colour, inside a callback handed to the shared icon canvas
 * along with the size and pixel ratio. The shapes use fixed coordinates within a 24 by 24 square,
 * whatever the size. A round-ended pen of width 2 and an empty brush are set before the switch,
 * and a case that needs something else changes them itself.
 */
#include "simulators/eni_lda_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

QPixmap EniLdaIcons::pixmap(Kind kind, const QColor &colour, int size, qreal dpr)
{
    return paintIcon(size, dpr, [&](QPainter &p) {
        QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);

        // There is no default case: a kind added to the enum without a case here comes out blank.
        switch (kind) {
        case Back:
            p.drawLine(QPointF(19, 12), QPointF(5, 12));
            p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
            break;
        case CopyAll:
            p.drawRoundedRect(QRectF(8, 3, 12, 14), 2, 2);
            p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(4, 21), QPointF(16, 21)}));
            p.drawLine(QPointF(11, 8), QPointF(17, 8));
            p.drawLine(QPointF(11, 12), QPointF(17, 12));
            break;
        case Print:
            p.drawRect(QRectF(7, 3, 10, 5));
            p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
            // The lower sheet is filled so that it covers the printer body's bottom edge, which
            // crosses it at 17.
            p.setBrush(colour);
            p.drawRect(QRectF(7, 14, 10, 7));
            p.setBrush(Qt::NoBrush);
            break;
        case Email:
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            p.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(12, 13), QPointF(20.5, 6)}));
            break;
        case Pdf: {
            drawFoldedPageGlyph(p, QRectF(6, 2.5, 13, 19), 5);
            QFont f;
            // In pixels rather than points, so the letters keep their proportion to the page
            // whatever the screen's DPI.
            f.setPixelSize(6);
            f.setBold(true);
            p.setFont(f);
            p.setPen(colour);
            p.drawText(QRectF(6, 11, 13, 8), Qt::AlignCenter, QStringLiteral("PDF"));
            break;
        }
        case Attach: {
            QPainterPath clip;
            clip.moveTo(16.5, 6);
            clip.lineTo(16.5, 16);
            // Qt measures angles counter-clockwise from three o'clock, so 0 with -180 bends
            // through the bottom, from right to left, and 180 with -180 goes over the top, from
            // left to right. This bend ends at (8, 16.25), where the next line starts.
            clip.arcTo(QRectF(8, 12, 8.5, 8.5), 0, -180);
            clip.lineTo(8, 5.5);
            clip.arcTo(QRectF(8, 2, 6, 6), 180, -180);
            clip.lineTo(14, 15);
            clip.arcTo(QRectF(10.5, 13, 3.5, 3.5), 0, -180);
            clip.lineTo(10.5, 7);
            p.drawPath(clip);
            break;
        }
        case Sweep:
            p.drawLine(QPointF(20, 3), QPointF(12, 11));
            p.drawPolygon(QPolygonF({QPointF(10, 10), QPointF(14, 14), QPointF(10, 21), QPointF(3, 14)}));
            p.drawLine(QPointF(6.5, 17.5), QPointF(9, 15));
            break;
        case Save:
            p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20)}));
            p.drawRect(QRectF(8, 4, 7, 5));
            p.drawRoundedRect(QRectF(7.5, 13, 9, 7), 1, 1);
            break;
        case Refresh: {
            QPainterPath arc;
            // Without this move the path would begin with a line from the origin. The arc runs
            // from 60 to 350 degrees, leaving a gap of 70, and the arrow head sits at its start,
            // near (15.5, 5.9).
            arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
            arc.arcTo(QRectF(5, 5, 14, 14), 60, 290);
            p.drawPath(arc);
            p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(16.5, 6), QPointF(14, 9.5)}));
            break;
        }
        case Error:
            p.drawEllipse(QRectF(3, 3, 18, 18));
            p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
            p.setBrush(colour);
            p.drawEllipse(QPointF(12, 16.5), 0.6, 0.6);
            break;
        case ExpandMore:
            p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
            break;
        case ExpandLess:
            p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
            break;
        }
        p.end();
    });
}

} // namespace folvarin
