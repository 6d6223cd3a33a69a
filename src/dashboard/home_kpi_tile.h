#pragma once

#include "dashboard/dashboard_card.h"
#include "dashboard/dashboard_icons.h"

#include <QColor>
#include <functional>

namespace folvarin {

class DashboardLabel;

// One figure of the home page: a washed card with a coloured icon square, the title, the value
// and a subtitle of up to two lines. The colours come from the theme when painting.
class _KpiTile : public DashboardCard
{
    Q_OBJECT
public:
    // Picks the tile's two colours from the theme's chart roles.
    using Colors = std::function<std::pair<QColor, QColor>(const QPalette &)>;

    _KpiTile(DashboardIcons::Icon icon, Colors colors, bool markNegative, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &value, const QString &subtitle);
    QString title() const;
    QString value() const;
    QString subtitle() const;
    // True when the value is painted in the error colour.
    bool showsNegative() const;
    QColor valueColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshValueColor();

    DashboardIcons::Icon m_icon;
    Colors m_colors;
    bool m_markNegative;
    DashboardLabel *m_title;
    DashboardLabel *m_value;
    DashboardLabel *m_subtitle;
};

} // namespace folvarin
