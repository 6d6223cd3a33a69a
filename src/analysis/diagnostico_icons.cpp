/*
 * Draws each icon with painter strokes in one given colour. The coordinates lie within a 24 by 24
 * square and do not depend on the requested size, which goes to paintIcon() only. A new kind needs
 * its own case, as one without a case comes out blank.
 */
#include "analysis/diagnostico_icons.h"

#include "platform/ui/icon_canvas.h"

#include <QGuiApplication>
#include <QPainter>

namespace folvarin {

QPixmap DiagnosticoIcons::pixmap(Kind kind, const QColor &colour, int size)
{
    return paintIcon(size, iconDevicePixelRatio(), [&](QPainter &p) {
        // This pen is set once for all glyphs. The shared check and warning helpers receive
        // nothing but the painter, so the colour reaches them through it.
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);

        // The folded page is the common outline of the text and PDF icons.
        const auto page = [&p] { drawFoldedPageGlyph(p, QRectF(6, 3, 13, 18), 5); };

        switch (kind) {
        case Description:
            page();
            p.drawLine(QPointF(9, 13), QPointF(16, 13));
            p.drawLine(QPointF(9, 17), QPointF(16, 17));
            break;
        case Print:
            p.drawRect(QRectF(7, 3, 10, 5));
            p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
            p.drawRect(QRectF(7, 14, 10, 7));
            p.drawPoint(QPointF(17.5, 11));
            break;
        case Download:
            p.drawLine(QPointF(12, 3), QPointF(12, 15));
            p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
            p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(4, 20), QPointF(20, 20), QPointF(20, 16)}));
            break;
        case Pdf: {
            page();
            QFont f = p.font();
            f.setPixelSize(6);
            f.setBold(true);
            p.setFont(f);
            // The letters need only the colour, so the wide stroke pen is replaced once the
            // outline is drawn.
            p.setPen(colour);
            p.drawText(QRectF(5, 11, 15, 8), Qt::AlignCenter, QStringLiteral("PDF"));
            break;
        }
        case Copy:
            p.drawRoundedRect(QRectF(8, 8, 12, 13), 1.5, 1.5);
            p.drawPolyline(QPolygonF({QPointF(16, 5), QPointF(16, 3), QPointF(4, 3), QPointF(4, 17), QPointF(6, 17)}));
            break;
        case Arrow:
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
            break;
        case CheckCircle:
            drawCheckCircleGlyph(p);
            break;
        case Warning:
            drawWarningGlyph(p);
            break;
        case Info:
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            // With a round cap, a single point becomes a dot as wide as the pen, here the dot of
            // the "i".
            p.drawPoint(QPointF(12, 7.5));
            break;
        case TrendingUp:
            p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(13, 15), QPointF(21, 7)}));
            p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(21, 7), QPointF(21, 13)}));
            break;
        }
    });
}

} // namespace folvarin
