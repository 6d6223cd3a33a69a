#include "dashboard/dashboard_card.h"

#include "dashboard/charts/chart_theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

DashboardCard::DashboardCard(QWidget *parent) : DashboardCard(Look{}, parent) {}

DashboardCard::DashboardCard(const Look &look, QWidget *parent) : QWidget(parent), m_look(look)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void DashboardCard::setLook(const Look &look)
{
    m_look = look;
    update();
}

void DashboardCard::setLookProvider(std::function<Look(const QPalette &)> provider)
{
    m_provider = std::move(provider);
    update();
}

bool DashboardCard::isDarkTheme() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void DashboardCard::paintEvent(QPaintEvent *)
{
    const Look look = m_provider ? m_provider(palette()) : m_look;
    const bool dark = isDarkTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look.shadow) {
        r.adjust(2, 1, -2, -4);
        for (int i = 4; i >= 1; --i) {
            QPainterPath sp;
            sp.addRoundedRect(r.translated(0, i * 0.8).adjusted(-i * 0.5, -i * 0.3, i * 0.5, i * 0.5), look.radius,
                              look.radius);
            p.fillPath(sp, QColor(0, 0, 0, dark ? 22 : 9));
        }
    }
    QPainterPath path;
    path.addRoundedRect(r, look.radius, look.radius);
    if (look.fillFrom.isValid()) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, look.fillFrom);
        g.setColorAt(1, look.fillTo.isValid() ? look.fillTo : look.fillFrom);
        p.fillPath(path, g);
    } else {
        p.fillPath(path, palette().color(QPalette::Base));
        if (look.washFrom.isValid()) {
            const double o = dark ? look.washOpacityDark : look.washOpacityLight;
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, withOpacity(look.washFrom, o));
            g.setColorAt(1, withOpacity(look.washTo.isValid() ? look.washTo : look.washFrom, o));
            p.fillPath(path, g);
        }
    }
    if (look.border || look.borderColor.isValid()) {
        const QColor border = look.borderColor.isValid()
            ? look.borderColor
            : withOpacity(palette().color(QPalette::WindowText), dark ? 0.10 : 0.09);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }
}

void DashboardCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace folvarin
