/*
 * Sets up a scaled, high-density canvas for code-drawn icons and holds the glyphs they share. The
 * glyph functions set no pen or brush, so the caller's painter state decides their look.
 */
#include "platform/ui/icon_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>

namespace folvarin {

qreal iconDevicePixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap paintIcon(int size, qreal dpr, const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(QSize(size, size) * dpr);
    // Set before the painter opens, so that it works in logical pixels: size 24 at ratio 2
    // allocates 48 device pixels but still spans 24 units.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return pm;
}

void drawCheckCircleGlyph(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
}

void drawWarningGlyph(QPainter &p)
{
    p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(21.5, 20), QPointF(2.5, 20)}));
    p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
    p.drawPoint(QPointF(12, 17));
}

void drawFoldedPageGlyph(QPainter &p, const QRectF &page, qreal fold)
{
    // For a page from x 5 to 19 and a fold of 5, the cut starts at x 14.
    const qreal corner = page.right() - fold;
    p.drawPolygon(QPolygonF({page.topLeft(), QPointF(corner, page.top()), QPointF(page.right(), page.top() + fold),
                             page.bottomRight(), page.bottomLeft()}));
    p.drawPolyline(QPolygonF({QPointF(corner, page.top()), QPointF(corner, page.top() + fold),
                              QPointF(page.right(), page.top() + fold)}));
}

} // namespace folvarin
