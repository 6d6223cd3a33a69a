/*
 * Draws the staff pages' line icons from QPainter strokes. pixmap() sets one pen in the caller's
 * colour and paints the glyph for the given Kind on the painter it gets from paintIcon; the cloud
 * glyphs start from the shared cloud() outline and add their own strokes on top. The coordinates
 * are the same whatever size is asked for, so scaling is left to paintIcon.
 */
#include "planning/pessoal_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {

// Uses the pen and brush already set, so without NoBrush the cloud would come out filled. Qt
// angles start at three o'clock and grow counter-clockwise, so the negative sweeps run clockwise:
// the left lobe from bottom to top, the crown, then the right lobe from top to bottom.
void cloud(QPainter &p)
{
    QPainterPath path;
    path.moveTo(6.5, 18);
    path.arcTo(2.5, 10.5, 7.5, 7.5, 270, -180);
    path.arcTo(6, 5, 10, 10, 160, -150);
    path.arcTo(14, 9.5, 8.5, 8.5, 90, -180);
    // The last arc ends at (18.25, 18), so closing the path draws the flat base back to (6.5, 18).
    path.closeSubpath();
    p.drawPath(path);
}

} // namespace

QPixmap PessoalIcons::pixmap(Kind kind, const QColor &colour, int size)
{
    return paintIcon(size, iconDevicePixelRatio(), [&](QPainter &p) {
        // The round cap also shapes drawPoint: with width 2 it gives the round dots of Error and
        // Info.
        QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);

        // There is no default case: a Kind added to the enum without a case here gives a pixmap
        // with no strokes.
        switch (kind) {
        case Back:
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            p.drawLine(QPointF(5, 12), QPointF(11, 6));
            p.drawLine(QPointF(5, 12), QPointF(11, 18));
            break;
        case Save:
            p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
            p.drawRect(QRectF(8, 4, 8, 5));
            p.drawEllipse(QPointF(12, 15), 2.2, 2.2);
            break;
        case PersonAdd:
            p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
            // drawArc counts in sixteenths of a degree, so 180 * 16 is the upper half of the
            // ellipse: in a box 10 high from y 13, the shoulders span y 13 to 18.
            p.drawArc(QRectF(2.5, 13, 13, 10), 0, 180 * 16);
            p.drawLine(QPointF(19, 7), QPointF(19, 13));
            p.drawLine(QPointF(16, 10), QPointF(22, 10));
            break;
        case Person:
            p.drawEllipse(QPointF(12, 8), 4, 4);
            p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
            break;
        case Badge:
            p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
            p.drawEllipse(QPointF(9, 12), 2, 2);
            p.drawLine(QPointF(13, 11), QPointF(18, 11));
            p.drawLine(QPointF(13, 15), QPointF(18, 15));
            p.drawLine(QPointF(10, 3), QPointF(14, 3));
            break;
        case CheckCircle:
            drawCheckCircleGlyph(p);
            break;
        case Warning:
            drawWarningGlyph(p);
            break;
        case Error:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 7), QPointF(12, 13));
            p.drawPoint(QPointF(12, 16.5));
            break;
        case MinusCircle:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            break;
        case CloudDownload:
            cloud(p);
            p.drawLine(QPointF(12, 10), QPointF(12, 16));
            p.drawPolyline(QPolygonF({QPointF(9.5, 13.5), QPointF(12, 16), QPointF(14.5, 13.5)}));
            break;
        case CloudUpload:
            cloud(p);
            p.drawLine(QPointF(12, 10), QPointF(12, 16));
            p.drawPolyline(QPolygonF({QPointF(9.5, 12.5), QPointF(12, 10), QPointF(14.5, 12.5)}));
            break;
        case CloudOff:
            cloud(p);
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
        case CloudDone:
            cloud(p);
            p.drawPolyline(QPolygonF({QPointF(9, 13), QPointF(11, 15), QPointF(15, 11)}));
            break;
        case Info:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            p.drawPoint(QPointF(12, 7.5));
            break;
        case MoreVert:
            // The dots are filled, so this case replaces the NoBrush set above.
            p.setBrush(colour);
            for (qreal y : {6.0, 12.0, 18.0})
                p.drawEllipse(QPointF(12, y), 1.2, 1.2);
            break;
        case Cancel:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
            break;
        case TrendingUp:
            p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(13, 15), QPointF(21, 7)}));
            p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(21, 7), QPointF(21, 13)}));
            break;
        case Payments:
            p.drawRoundedRect(QRectF(2.5, 6, 17, 11), 1.5, 1.5);
            p.drawEllipse(QPointF(11, 11.5), 2.5, 2.5);
            p.drawPolyline(QPolygonF({QPointF(22, 9), QPointF(22, 19.5), QPointF(6, 19.5)}));
            break;
        case Wallet:
            p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
            p.drawRect(QRectF(14, 10.5, 7, 5));
            p.drawLine(QPointF(5, 6), QPointF(16, 3));
            break;
        case Work:
            p.drawRoundedRect(QRectF(3, 8, 18, 12), 2, 2);
            p.drawRect(QRectF(9, 4.5, 6, 3.5));
            p.drawLine(QPointF(3, 13), QPointF(21, 13));
            break;
        case Speed:
            // The box is centred on (12, 14), where the needle starts and the base line runs.
            p.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16);
            p.drawLine(QPointF(12, 14), QPointF(16.5, 9.5));
            p.drawLine(QPointF(3, 14), QPointF(21, 14));
            break;
        }
    });
}

} // namespace folvarin
