/*
 * Shows quick alerts as a column of painted tiles, one per alert. setAlerts compares the new list
 * with the stored one, and on a change deletes the old tiles and builds new ones. Each tile keeps
 * just the alert's level and takes its tint, border and icon from it when painting, while the
 * texts live in child labels.
 */
#include "dashboard/dashboard_alerts_panel.h"

#include "dashboard/charts/chart_theme.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/dashboard_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folvarin {

namespace {

class AlertTile : public QWidget
{
public:
    AlertTile(const DashboardAlert &alert, QWidget *parent) : QWidget(parent), m_level(alert.level)
    {
        setObjectName(QStringLiteral("alertTile"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *icon = new QWidget(this);
        icon->setFixedSize(22, 22);
        row->addWidget(icon, 0, Qt::AlignTop);
        // This child draws nothing: it reserves 22 by 22 pixels in the layout, and paintEvent
        // draws the icon at its geometry.
        m_icon = icon;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new DashboardLabel(alert.title, this);
        title->setFontStyle(0, QFont::Bold);
        auto *detail = new DashboardLabel(alert.detail, this);
        detail->setMaxLines(3);
        detail->setColorRole(QPalette::PlaceholderText);
        texts->addWidget(title);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = _AlertsPanel::levelColor(m_level);
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // and inside the tile.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, withOpacity(c, dark ? 0.10 : 0.08));
        p.setPen(QPen(withOpacity(c, 0.45), 1));
        p.drawPath(path);
        // The thresholds must match levelColor: 2 and above is critical, exactly 1 a warning, and
        // anything else, negatives included, gets the check mark.
        const auto icon = m_level >= 2 ? DashboardIcons::Warning
            : m_level == 1             ? DashboardIcons::Info
                                       : DashboardIcons::CheckCircle;
        DashboardIcons::paint(p, icon, QRectF(m_icon->geometry()), c);
    }

private:
    int m_level;
    QWidget *m_icon;
};

} // namespace

_AlertsPanel::_AlertsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("alertsPanel"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(10);
}

QColor _AlertsPanel::levelColor(int level)
{
    return level >= 2 ? QColor(0xFF, 0x52, 0x52) : level == 1 ? QColor(0xFF, 0xC1, 0x07) : QColor(0x4C, 0xAF, 0x50);
}

void _AlertsPanel::setAlerts(const QList<DashboardAlert> &alerts)
{
    if (alerts == m_alerts && tileCount() == alerts.size())
        return;
    m_alerts = alerts;
    while (QLayoutItem *item = m_col->takeAt(0)) {
        // The taken layout item does not own its widget, so both are deleted; freeing the item
        // alone would leave the old tile on the panel.
        delete item->widget();
        delete item;
    }
    for (const DashboardAlert &a : alerts)
        m_col->addWidget(new AlertTile(a, this));
}

int _AlertsPanel::tileCount() const
{
    return m_col->count();
}

} // namespace folvarin
