#pragma once

#include "dashboard/charts/chart_text.h"
#include "dashboard/dashboard_card.h"
#include "dashboard/dashboard_icons.h"

#include <optional>

namespace folvarin {

class DashboardLabel;
class _HoverSparkline;

// A KPI card of the dashboard: a two-colour gradient with white texts, the title, an optional
// change chip and the icon on top, the value shrunk to fit one line, the subtitle and an optional
// hover sparkline. Setting the same values again changes nothing on screen.
class _KpiGradient : public DashboardCard
{
    Q_OBJECT
public:
    _KpiGradient(DashboardIcons::Icon icon, const QColor &from, const QColor &to, bool sparkline,
                 QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setValue(const QString &value);
    void setSubtitle(const QString &subtitle, int maxLines = 1);
    // No chip when the text is absent or blank. Without trendUp the sign of the text decides.
    void setTrend(const std::optional<QString> &text, std::optional<bool> trendUp = std::nullopt,
                  const QString &tooltip = {});
    void setSparkline(const QList<double> &values, const QStringList &labels, int tooltipYear);

    QString title() const;
    QString value() const;
    QString subtitle() const;
    int subtitleMaxLines() const;
    // The chip's text, none when hidden; its icon (ArrowUp, ArrowDown or Flat) and tooltip.
    std::optional<QString> trendText() const;
    DashboardIcons::Icon trendIcon() const;
    QString trendTooltip() const;
    _HoverSparkline *sparkline() const { return m_sparkline; }

    // The chip's icon for a text and an optional direction.
    static DashboardIcons::Icon trendIconFor(const QString &text, std::optional<bool> trendUp);

private:
    class Chip;

    DashboardIcons::Icon m_icon;
    DashboardLabel *m_title;
    Chip *m_chip;
    DashboardLabel *m_value;
    DashboardLabel *m_subtitle;
    _HoverSparkline *m_sparkline = nullptr;
};

} // namespace folvarin
