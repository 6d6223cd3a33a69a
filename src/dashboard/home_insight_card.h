#pragma once

#include "dashboard/dashboard_card.h"

namespace folvarin {

class DashboardLabel;

// A titled card around one chart of the home page.
class _InsightCard : public DashboardCard
{
    Q_OBJECT
public:
    static constexpr int kWidth = 410;

    _InsightCard(QWidget *chart, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    QWidget *chart() const { return m_chart; }

private:
    DashboardLabel *m_title;
    DashboardLabel *m_subtitle;
    QWidget *m_chart;
};

} // namespace folvarin
