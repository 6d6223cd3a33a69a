#pragma once

#include "dashboard/dashboard_alert.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace folvarin {

// The quick alerts, one tinted tile per alert in list order. The tiles are rebuilt only when the
// alerts change.
class _AlertsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit _AlertsPanel(QWidget *parent = nullptr);

    void setAlerts(const QList<DashboardAlert> &alerts);
    const QList<DashboardAlert> &alerts() const { return m_alerts; }
    int tileCount() const;

    // Red, amber or green.
    static QColor levelColor(int level);

private:
    QList<DashboardAlert> m_alerts;
    QVBoxLayout *m_col;
};

} // namespace folvarin
