/*
 * Draws each icon kind as vector strokes and fills in one colour. The public calls go through
 * paintIcon, which supplies a transparent canvas and a painter scaled to the 24-unit grid, and
 * drawIcon then picks the shapes by kind. Outlined and filled forms share most geometry and differ
 * mainly in the brush. Where a filled shape needs inner detail, that detail is erased from it with
 * the Clear composition mode, so the background shows through.
 */
#include "platform/ui/shell_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {

// Leaves the painter's pen and brush changed on return, which works because paintIcon makes a new
// painter for each icon. Kinds that must not be filled switch the brush off themselves. All
// coordinates are grid units, with y growing downwards.
void drawIcon(QPainter &p, ShellIcons::Kind kind, const QColor &c, bool filled)
{
    // Round caps matter beyond looks: drawPoint with such a pen gives a round dot as wide as the
    // pen, which several icons use.
    QPen pen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Kept in a variable so that a case can drop the brush for its open strokes and take it up
    // again for the part to be filled.
    const QBrush fill = filled ? QBrush(c) : QBrush(Qt::NoBrush);
    p.setBrush(fill);
    QPainterPath path;

    // There is no default case: a value outside the enum draws nothing and the pixmap stays
    // transparent.
    switch (kind) {
    case ShellIcons::Home:
        path.moveTo(3.5, 11);
        path.lineTo(12, 3.5);
        path.lineTo(20.5, 11);
        path.moveTo(5.5, 9.5);
        path.lineTo(5.5, 20);
        path.lineTo(18.5, 20);
        path.lineTo(18.5, 9.5);
        // The roof and walls are open lines. With a brush set, drawPath would close and fill each
        // of them separately, so they are only stroked here.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        if (filled) {
            // The filled form needs a closed silhouette of its own, laid over the strokes already
            // drawn.
            QPainterPath body;
            body.moveTo(5.5, 9.5);
            body.lineTo(12, 3.8);
            body.lineTo(18.5, 9.5);
            body.lineTo(18.5, 20);
            body.lineTo(5.5, 20);
            body.closeSubpath();
            p.setBrush(c);
            p.drawPath(body);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(filled ? QColor(0, 0, 0, 0) : c, 1.8));
        // The door belongs to the outlined form only; the filled house stays solid.
        if (!filled)
            p.drawRect(QRectF(10, 14, 4, 6));
        break;
    case ShellIcons::Dashboard:
        p.drawRoundedRect(QRectF(4, 4, 7, 9), 1.2, 1.2);
        p.drawRoundedRect(QRectF(13, 4, 7, 5), 1.2, 1.2);
        p.drawRoundedRect(QRectF(4, 15, 7, 5), 1.2, 1.2);
        p.drawRoundedRect(QRectF(13, 11, 7, 9), 1.2, 1.2);
        break;
    case ShellIcons::People:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        p.drawEllipse(QPointF(16.5, 9), 2.5, 2.5);
        path.moveTo(3, 19.5);
        path.cubicTo(3, 14, 15, 14, 15, 19.5);
        path.closeSubpath();
        p.drawPath(path);
        {
            // The second figure's shoulders stay open on the left, beside the first figure.
            // Stroking leaves that gap, while filling closes the shape implicitly.
            QPainterPath right;
            right.moveTo(16.5, 14);
            right.cubicTo(19.5, 14, 21, 16, 21, 19.5);
            right.lineTo(17, 19.5);
            p.drawPath(right);
        }
        break;
    case ShellIcons::Help: {
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        QPen inner(filled ? QColor(0, 0, 0, 0) : c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Clear removes what is under the stroke whatever its colour, so black only serves as an
        // opaque pen. The question mark becomes a transparent cut in the disc.
        if (filled) {
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            inner.setColor(Qt::black);
        }
        p.setPen(inner);
        p.setBrush(Qt::NoBrush);
        QPainterPath q;
        q.moveTo(9.5, 9.8);
        q.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.8);
        q.cubicTo(14.5, 11.8, 12, 11.8, 12, 14);
        p.drawPath(q);
        p.drawPoint(QPointF(12, 17));
        // Back to normal painting after the cut. In the outlined form the mode never changed, so
        // this has no effect there.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case ShellIcons::ContactSupport:
        path.moveTo(12, 3.5);
        path.cubicTo(17, 3.5, 20.5, 7, 20.5, 11.5);
        path.cubicTo(20.5, 16, 17, 19, 12, 19);
        // The bubble's lower edge drops from y 19 to the tail's tip at 21.5, and the next curve
        // leads from that tip back up the left side.
        path.lineTo(12, 21.5);
        path.cubicTo(7, 19.5, 3.5, 16, 3.5, 11.5);
        path.cubicTo(3.5, 7, 7, 3.5, 12, 3.5);
        p.drawPath(path);
        // The three dots are erased from a filled bubble, but drawn in the icon colour inside an
        // outlined one. Both pens are 2.2 wide, so the dots keep their size.
        if (filled) {
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
        } else {
            p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        }
        p.drawPoint(QPointF(8.5, 11.5));
        p.drawPoint(QPointF(12, 11.5));
        p.drawPoint(QPointF(15.5, 11.5));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case ShellIcons::Person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        path.moveTo(4.5, 20);
        path.cubicTo(4.5, 13.5, 19.5, 13.5, 19.5, 20);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case ShellIcons::Backup:
        path.moveTo(7, 18.5);
        path.cubicTo(2.5, 18.5, 2.5, 11.5, 7.2, 11.2);
        path.cubicTo(8, 5, 16.5, 5, 17.2, 10.5);
        path.cubicTo(22, 10.8, 22, 18.5, 17, 18.5);
        path.closeSubpath();
        p.drawPath(path);
        // On a filled cloud the upload arrow is cut out; otherwise the pen set at the top draws it
        // in the icon colour.
        if (filled) {
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12, 16), QPointF(12, 10.5));
        p.drawPolyline(QPolygonF({QPointF(9.5, 13), QPointF(12, 10.5), QPointF(14.5, 13)}));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case ShellIcons::DarkMode:
        path.moveTo(14, 3.5);
        path.cubicTo(6, 3.5, 3.5, 11, 5.5, 15);
        path.cubicTo(8, 20.5, 16.5, 21.5, 20.5, 15);
        // This last curve bends back inside the outer edge to the starting point, which leaves a
        // crescent rather than a full disc.
        path.cubicTo(13.5, 16.5, 9.5, 9.5, 14, 3.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case ShellIcons::LightMode:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        // Eight rays, 45 degrees apart, each running from 7 to 9 units from the centre. At i = 2
        // the upward ray is turned by 90 degrees and lands between (19, 12) and (21, 12).
        for (int i = 0; i < 8; ++i) {
            // Save and restore keep the turns from adding up; each ray starts from the unrotated
            // grid.
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45.0);
            p.drawLine(QPointF(0, -7), QPointF(0, -9));
            p.restore();
        }
        break;
    case ShellIcons::Logout:
        // The door frame is an open bracket that a brush would fill, so this icon looks the same
        // in both forms.
        p.setBrush(Qt::NoBrush);
        path.moveTo(10, 4);
        path.lineTo(5, 4);
        path.lineTo(5, 20);
        path.lineTo(10, 20);
        p.drawPath(path);
        p.drawLine(QPointF(10, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16.5, 8.5), QPointF(20, 12), QPointF(16.5, 15.5)}));
        break;
    case ShellIcons::Back:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(5, 12), QPointF(19.5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case ShellIcons::Add:
        // Lines take no brush, so the filled flag changes nothing here.
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case ShellIcons::More:
        // The pen's width is the dot's diameter, hence wider than the usual 1.8.
        p.setPen(QPen(c, 2.8, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(12, 6));
        p.drawPoint(QPointF(12, 12));
        p.drawPoint(QPointF(12, 18));
        break;
    case ShellIcons::Delete:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 6.5)}));
        path.moveTo(6.5, 6.5);
        path.lineTo(7.5, 20);
        path.lineTo(16.5, 20);
        path.lineTo(17.5, 6.5);
        // The brush returns only for the can's body. The path is open at the top, under the lid
        // line, and filling closes it there.
        p.setBrush(fill);
        p.drawPath(path);
        p.drawLine(QPointF(10.5, 10), QPointF(10.5, 16.5));
        p.drawLine(QPointF(13.5, 10), QPointF(13.5, 16.5));
        break;
    case ShellIcons::Chevron:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
        break;
    case ShellIcons::Info:
        // The ring stays unfilled in both forms, so the letter needs no cutting out, unlike the
        // question mark in Help.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(12, 7.8));
        break;
    case ShellIcons::Badge:
        p.drawRoundedRect(QRectF(3.5, 6, 17, 13), 2, 2);
        p.drawLine(QPointF(9.5, 6), QPointF(9.5, 3.5));
        p.drawLine(QPointF(14.5, 6), QPointF(14.5, 3.5));
        p.drawLine(QPointF(9.5, 3.5), QPointF(14.5, 3.5));
        p.drawEllipse(QPointF(9, 11.5), 1.8, 1.8);
        p.drawLine(QPointF(6.5, 16), QPointF(11.5, 16));
        p.drawLine(QPointF(14, 11), QPointF(17.5, 11));
        p.drawLine(QPointF(14, 14.5), QPointF(17.5, 14.5));
        break;
    case ShellIcons::Sliders:
        for (int i = 0; i < 3; ++i) {
            // Tracks lie at y 6, 12 and 18, with knobs at x 8, 15 and 11.
            const qreal y = 6 + i * 6;
            const qreal knob = (i == 1) ? 15 : (i == 0 ? 8 : 11);
            p.drawLine(QPointF(4, y), QPointF(20, y));
            // Knobs are solid in both forms and are drawn after their track, so they cover it.
            p.setBrush(c);
            p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
            p.setBrush(fill);
        }
        break;
    case ShellIcons::Receipt:
        path.moveTo(5.5, 3.5);
        path.lineTo(18.5, 3.5);
        path.lineTo(18.5, 20.5);
        // Cuts the zigzag lower edge from right to left. The width of 13 is split into eight steps
        // of 1.625: the first tooth goes to (16.875, 19) and (15.25, 20.5), and the last ends at
        // 18.5 - 13 = 5.5, exactly under the left edge.
        for (int i = 0; i < 4; ++i) {
            path.lineTo(18.5 - 1.625 * (2 * i + 1), 19);
            path.lineTo(18.5 - 1.625 * (2 * i + 2), 20.5);
        }
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        p.drawLine(QPointF(8.5, 15), QPointF(12.5, 15));
        break;
    case ShellIcons::Wallet:
        p.drawRoundedRect(QRectF(3.5, 6, 17, 13.5), 2.5, 2.5);
        p.drawLine(QPointF(5.5, 6), QPointF(16, 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(14, 10.5, 6.5, 4.5), 1.5, 1.5);
        break;
    case ShellIcons::Car:
        path.moveTo(3.5, 16.5);
        path.lineTo(3.5, 12.5);
        path.lineTo(6, 7);
        path.lineTo(18, 7);
        path.lineTo(20.5, 12.5);
        path.lineTo(20.5, 16.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(3.5, 12.5), QPointF(20.5, 12.5));
        // The wheels are solid even when the body is only outlined.
        p.setBrush(c);
        p.drawEllipse(QPointF(7.5, 18), 1.8, 1.8);
        p.drawEllipse(QPointF(16.5, 18), 1.8, 1.8);
        break;
    case ShellIcons::TrendingUp:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3.5, 17.5), QPointF(9, 12), QPointF(13, 15.5), QPointF(20, 8)}));
        p.drawPolyline(QPolygonF({QPointF(15, 8), QPointF(20, 8), QPointF(20, 13)}));
        break;
    case ShellIcons::Scale:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawPolyline(QPolygonF({QPointF(5, 7), QPointF(2.5, 13), QPointF(7.5, 13), QPointF(5, 7)}));
        p.drawPolyline(QPolygonF({QPointF(19, 7), QPointF(16.5, 13), QPointF(21.5, 13), QPointF(19, 7)}));
        // Beam, post and hangers are strokes in both forms; only the two bowls follow the filled
        // flag.
        p.setBrush(fill);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
        // at 180 and sweeping 180 gives the lower half of the circle, whose flat side at y 13
        // meets the hanger's base.
        p.drawChord(QRectF(2.5, 10.5, 5, 5), 180 * 16, 180 * 16);
        p.drawChord(QRectF(16.5, 10.5, 5, 5), 180 * 16, 180 * 16);
        break;
    case ShellIcons::Pdf: {
        path.moveTo(6, 3.5);
        path.lineTo(14, 3.5);
        path.lineTo(18.5, 8);
        path.lineTo(18.5, 20.5);
        path.lineTo(6, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        // The fold is stroked only, over the page already painted.
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(14, 3.5), QPointF(14, 8), QPointF(18.5, 8)}));
        QFont f(QStringLiteral("DejaVu Sans"));
        // The painter's scale applies to text too, so this is 5 grid units: 10 device pixels for a
        // 24-pixel icon at ratio 2.
        f.setPixelSize(5);
        f.setBold(true);
        p.setFont(f);
        if (filled)
            p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawText(QRectF(6, 11, 12.5, 7), Qt::AlignCenter, QStringLiteral("PDF"));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case ShellIcons::Attach:
        // The clip is one continuous open wire; a brush would fill its loops.
        p.setBrush(Qt::NoBrush);
        path.moveTo(15.5, 7);
        path.lineTo(15.5, 16);
        path.cubicTo(15.5, 21, 8.5, 21, 8.5, 16);
        path.lineTo(8.5, 6.5);
        path.cubicTo(8.5, 3, 13, 3, 13, 6.5);
        path.lineTo(13, 15.5);
        path.cubicTo(13, 17.5, 11, 17.5, 11, 15.5);
        path.lineTo(11, 8);
        p.drawPath(path);
        break;
    case ShellIcons::HealthShield:
        path.moveTo(12, 3);
        path.lineTo(19.5, 6);
        path.cubicTo(19.5, 13, 17, 18, 12, 21);
        path.cubicTo(7, 18, 4.5, 13, 4.5, 6);
        path.closeSubpath();
        p.drawPath(path);
        // The cross is cut out of a filled shield and stroked on an outlined one. Clear ignores
        // the black chosen for the pen.
        if (filled)
            p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(filled ? QColor(Qt::black) : c, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
}

} // namespace

QPixmap ShellIcons::pixmap(Kind kind, const QColor &color, bool filled, int size, qreal dpr)
{
    // Capturing by reference is enough, as paintIcon calls the function before it returns and does
    // not keep it.
    return paintIcon(size, dpr, [&](QPainter &p) {
        drawIcon(p, kind, color, filled);
    });
}

QIcon ShellIcons::icon(Kind kind, const QColor &color, bool filled, int size)
{
    QIcon icon;
    // No ratio is passed, so the default of 2.0 applies and a 24-pixel icon holds one pixmap of 48
    // device pixels a side.
    icon.addPixmap(pixmap(kind, color, filled, size));
    return icon;
}

} // namespace folvarin
