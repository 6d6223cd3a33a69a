/*
 * Draws the help page's and manual search field's line icons with QPainter at the size and colour
 * asked for. A pixmap request opens a canvas through paintIcon and hands its painter to one
 * drawing routine, which picks the strokes by kind. An icon request goes through the pixmap path
 * twice, for two pixel densities. Nothing is cached, so each request paints afresh.
 */
#include "help/help_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {

// Coordinates are grid units, not pixels. A kind without a case would leave the canvas as it was.
void drawIcon(QPainter &p, HelpIcons::Kind kind, const QColor &c)
{
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case HelpIcons::OpenBook: {
        // Two pages meeting at the spine, their top edges curving down to it.
        QPainterPath left;
        left.moveTo(12, 7);
        left.cubicTo(9.5, 5, 6, 4.8, 3, 5.5);
        left.lineTo(3, 18.5);
        left.cubicTo(6, 17.8, 9.5, 18, 12, 20);
        p.drawPath(left);
        QPainterPath right;
        // Mirror of the left page about x = 12: 9.5 becomes 14.5 and 3 becomes 21.
        right.moveTo(12, 7);
        right.cubicTo(14.5, 5, 18, 4.8, 21, 5.5);
        right.lineTo(21, 18.5);
        right.cubicTo(18, 17.8, 14.5, 18, 12, 20);
        p.drawPath(right);
        p.drawLine(QPointF(12, 7), QPointF(12, 20));
        break;
    }
    case HelpIcons::Timer:
        // The circle's top is 13.5 - 7.5 = 6, exactly where the stem from the crown ends.
        p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        p.drawLine(QPointF(9.5, 2.8), QPointF(14.5, 2.8));
        p.drawLine(QPointF(12, 2.8), QPointF(12, 6));
        p.drawLine(QPointF(12, 13.5), QPointF(12, 9.2));
        p.drawLine(QPointF(18.2, 6.8), QPointF(19.6, 5.4));
        break;
    case HelpIcons::Checklist:
        for (int i = 0; i < 3; ++i) {
            // Rows fall at y = 6, 12 and 18.
            const qreal y = 6 + i * 6;
            p.drawPolyline(QPolygonF({QPointF(3, y), QPointF(4.6, y + 1.6), QPointF(7.5, y - 1.6)}));
            p.drawLine(QPointF(10.5, y), QPointF(21, y));
        }
        break;
    case HelpIcons::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // At 45 degrees the lens edge is near 10.5 + 6 * 0.707 = 14.7, so the handle starts just
        // outside it.
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        break;
    case HelpIcons::Clear:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    }
}

} // namespace

QPixmap HelpIcons::pixmap(Kind kind, const QColor &color, int size, qreal dpr)
{
    return paintIcon(size, dpr, [&](QPainter &p) {
        drawIcon(p, kind, color);
    });
}

QIcon HelpIcons::icon(Kind kind, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(kind, color, size, 1.0));
    // The second pixmap has twice the pixel density, so QIcon has a sharp one for high-density
    // screens.
    icon.addPixmap(pixmap(kind, color, size, 2.0));
    return icon;
}

} // namespace folvarin
