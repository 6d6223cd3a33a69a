#pragma once

#include "dashboard/dashboard_card.h"

namespace folvarin {

class DashboardLabel;

// A flat card of the dashboard: the title in bold, the subtitle muted below it, then the content.
class _DashPanel : public DashboardCard
{
    Q_OBJECT
public:
    explicit _DashPanel(QWidget *content, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    QWidget *content() const { return m_content; }

private:
    DashboardLabel *m_title;
    DashboardLabel *m_subtitle;
    QWidget *m_content;
};

} // namespace folvarin
