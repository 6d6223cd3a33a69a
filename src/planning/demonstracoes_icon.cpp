/*
 * Paints one of eight icons with coordinates laid out for a 40 by 40 square, which is why the
 * constructor fixes the widget at that size. paintEvent draws the optional tile first, sets up a
 * shared outline pen, then lets the chosen kind draw over it. The colour is looked up at each
 * paint, so a repaint after a theme change needs no stored state to be updated.
 */
#include "planning/demonstracoes_icon.h"

#include "planning/demonstracoes_style.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

DemonstracoesIcon::DemonstracoesIcon(Kind kind, bool tile, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_tile(tile)
{
    setFixedSize(40, 40);
}

void DemonstracoesIcon::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = DemonstracoesStyle::primary(this);
    if (m_tile) {
        QColor tile = primary;
        tile.setAlphaF(0.12);
        QPainterPath bg;
        bg.addRoundedRect(QRectF(0, 0, 40, 40), 12, 12);
        p.fillPath(bg, tile);
    }
    // Outline kinds use this pen as it is, and the percent sign takes its colour from it. Round
    // caps and joins soften the line ends and corners.
    p.setPen(QPen(primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case trendUp:
        p.drawPolyline(QPolygonF({QPointF(10, 27), QPointF(17, 20), QPointF(22, 24), QPointF(30, 15)}));
        p.drawPolyline(QPolygonF({QPointF(24, 15), QPointF(30, 15), QPointF(30, 21)}));
        break;
    case bolt:
        // The bolt and the drop are solid: they swap the pen for a brush, since a two-pixel
        // outline would make the shape fatter than its points say.
        p.setBrush(primary);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(22, 9), QPointF(12, 23), QPointF(19, 23), QPointF(17, 31), QPointF(28, 17),
                                 QPointF(21, 17)}));
        break;
    case percent: {
        QFont f = font();
        f.setPixelSize(20);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.drawText(QRect(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("%"));
        break;
    }
    // Two mirrored halves around x = 20: the curve runs from the tip down the left side to the
    // bottom at y = 32, then back up the right.
    case drop: {
        QPainterPath d;
        d.moveTo(20, 9);
        d.cubicTo(20, 9, 12, 19, 12, 24);
        d.cubicTo(12, 28.5, 15.5, 32, 20, 32);
        d.cubicTo(24.5, 32, 28, 28.5, 28, 24);
        d.cubicTo(28, 19, 20, 9, 20, 9);
        p.setBrush(primary);
        p.setPen(Qt::NoPen);
        p.drawPath(d);
        break;
    }
    // The pans mirror each other around the post at x = 20: 8 to 14 on the left, 26 to 32 on the
    // right.
    case scale:
        p.drawLine(QPointF(20, 10), QPointF(20, 30));
        p.drawLine(QPointF(14, 30), QPointF(26, 30));
        p.drawLine(QPointF(11, 14), QPointF(29, 14));
        p.drawPolyline(QPolygonF({QPointF(11, 14), QPointF(8, 22), QPointF(14, 22), QPointF(11, 14)}));
        p.drawPolyline(QPolygonF({QPointF(29, 14), QPointF(26, 22), QPointF(32, 22), QPointF(29, 14)}));
        break;
    case bank:
        p.drawPolygon(QPolygonF({QPointF(10, 16), QPointF(20, 10), QPointF(30, 16)}));
        for (double x : {13.0, 20.0, 27.0})
            p.drawLine(QPointF(x, 18), QPointF(x, 27));
        p.drawLine(QPointF(10, 30), QPointF(30, 30));
        break;
    // Each bar's top and height add up to 30, so all three stand on one baseline: 20 + 10, 12 + 18
    // and 16 + 14.
    case barChart:
        p.drawRect(QRectF(11, 20, 4, 10));
        p.drawRect(QRectF(18, 12, 4, 18));
        p.drawRect(QRectF(25, 16, 4, 14));
        break;
    case exchange:
        p.drawLine(QPointF(11, 15), QPointF(29, 15));
        p.drawPolyline(QPolygonF({QPointF(25, 11), QPointF(29, 15), QPointF(25, 19)}));
        p.drawLine(QPointF(29, 25), QPointF(11, 25));
        p.drawPolyline(QPolygonF({QPointF(15, 21), QPointF(11, 25), QPointF(15, 29)}));
        break;
    }
}

} // namespace folvarin
