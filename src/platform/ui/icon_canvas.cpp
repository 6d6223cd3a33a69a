#include "platform/ui/icon_canvas.h"

#include <QGuiApplication>
#include <QPainter>

namespace folvarin {

qreal iconDevicePixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap paintIcon(int size, qreal dpr, const std::function<void(QPainter &)> &draw)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return pm;
}

} // namespace folvarin
