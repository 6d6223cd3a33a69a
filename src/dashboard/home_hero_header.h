#pragma once

#include "dashboard/dashboard_card.h"

namespace folvarin {

class DashboardLabel;

// The home page's header: title and subtitle, and at the right a rounded pill with the clock's
// date over its time.
class _HeroHeader : public DashboardCard
{
    Q_OBJECT
public:
    explicit _HeroHeader(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    void setClock(const QString &date, const QString &time);
    QString title() const;
    QString clockDate() const;
    QString clockTime() const;

private:
    DashboardLabel *m_title;
    DashboardLabel *m_subtitle;
    DashboardLabel *m_date;
    DashboardLabel *m_time;
};

} // namespace folvarin
