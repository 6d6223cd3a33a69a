/*
 * Draws the account icons as vector strokes in the colour given, without image files. pixmap hands
 * drawIcon to paintIcon for one size and pixel ratio, and icon collects two such pixmaps. spinner
 * paints its own pixmap, because its frame depends on an angle. No state is kept, so an animation
 * has to ask for a new frame at each step.
 */
#include "app/account_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {

// Coordinates are in units of the 24-unit grid, not in pixels of the requested size. The outline
// pen and empty brush set first apply to every shape until a case changes them.
void drawIcon(QPainter &p, AccountIcons::Kind kind, const QColor &c)
{
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case AccountIcons::Lock: {
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // Qt counts angles counter-clockwise, so a sweep of -180 from 180 runs over the top, from
        // (8, 7.5) to (16, 7.5), where the right leg begins.
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
        // The brush is filled only now, for the keyhole; set earlier, it would also fill the body
        // and the shackle.
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 15.5), 1.2, 1.2);
        break;
    }
    case AccountIcons::Download:
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawLine(QPointF(7.5, 10.5), QPointF(12, 15));
        p.drawLine(QPointF(16.5, 10.5), QPointF(12, 15));
        p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        break;
    case AccountIcons::Document:
        drawFoldedPageGlyph(p, QRectF(6, 3.5, 12.5, 17), 4.5);
        p.drawLine(QPointF(9, 12.5), QPointF(15.5, 12.5));
        p.drawLine(QPointF(9, 16), QPointF(15.5, 16));
        break;
    case AccountIcons::Send: {
        QPainterPath plane;
        plane.moveTo(3.5, 4.5);
        plane.lineTo(20.5, 12);
        plane.lineTo(3.5, 19.5);
        plane.lineTo(6, 12);
        plane.closeSubpath();
        p.drawPath(plane);
        p.drawLine(QPointF(6, 12), QPointF(12.5, 12));
        break;
    }
    case AccountIcons::Eye:
    case AccountIcons::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve goes halfway to its control point: with ends at y 12 and the control
        // at 2.5, the lid peaks at 7.25. The lower one reaches 16.75, so the pupil, from 9 to 15,
        // fits between them.
        eye.quadTo(12, 2.5, 21.5, 12);
        eye.quadTo(12, 21.5, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (kind == AccountIcons::EyeOff)
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    }
    }
}

} // namespace

QPixmap AccountIcons::pixmap(Kind kind, const QColor &color, int size, qreal dpr)
{
    return paintIcon(size, dpr, [&](QPainter &p) {
        drawIcon(p, kind, color);
    });
}

QIcon AccountIcons::icon(Kind kind, const QColor &color, int size)
{
    QIcon icon;
    // One pixmap for ratio 1 and one for ratio 2 let QIcon choose the sharper match for the
    // screen.
    icon.addPixmap(pixmap(kind, color, size, 1.0));
    icon.addPixmap(pixmap(kind, color, size, 2.0));
    return icon;
}

QIcon AccountIcons::spinner(const QColor &color, int angle, int size)
{
    const qreal dpr = 2.0;
    // The pixmap is sized in device pixels, 36 for a size of 18; with the ratio set before
    // painting, the drawing below still uses 18 units.
    QPixmap pm(qRound(size * dpr), qRound(size * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The inset of 2 leaves room for half the pen width, 1.1, which would otherwise be cut off at
    // the edge.
    const QRectF r(2, 2, size - 4, size - 4);
    // drawArc takes sixteenths of a degree. The minus sign makes a growing angle turn the ring
    // clockwise: 90 starts it at -1440, with a span of 4320.
    p.drawArc(r, -angle * 16, 270 * 16);
    return QIcon(pm);
}

} // namespace folvarin
