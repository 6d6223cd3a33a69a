#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace folvarin {

// The small line icons of the home page and the dashboard, drawn with the painter so they
// take any colour and stay sharp at any size.
class DashboardIcons
{
public:
    enum Icon {
        People,
        Badge,
        Sliders,
        LineChart,
        Building,
        TrendingUp,
        StackedChart,
        Verified,
        Savings,
        Wallet,
        Clock,
        Warning,
        Info,
        CheckCircle,
        ArrowUp,
        ArrowDown,
        Flat,
        Dashboard,
    };

    static void paint(QPainter &p, Icon icon, const QRectF &box, const QColor &color);
    static QIcon icon(Icon icon, const QColor &color, int size = 18);
};

} // namespace folvarin
