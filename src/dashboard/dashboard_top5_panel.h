/*
 * Declares a panel that is fed labels and entries from outside and reports the chosen metric
 * through metricChanged, while the drawing is left to the private Rows widget.
 */
#pragma once

#include "dashboard/top5_entry.h"

#include <QList>
#include <QWidget>

#include <array>

class QButtonGroup;

namespace folvarin {

class DashboardChip;
class DashboardLabel;

// The top-five ranking: three metric chips, the metric's heading and one bar row per client.
class _Top5Panel : public QWidget
{
    Q_OBJECT
public:
    explicit _Top5Panel(QWidget *parent = nullptr);

    void setTexts(const QStringList &chipLabels, const QString &heading);
    void setMetric(int metric);
    int selectedMetric() const { return m_metric; }
    void setEntries(const QList<Top5Entry> &entries);
    const QList<Top5Entry> &entries() const { return m_entries; }
    // The index is not checked here, so metric must be 0, 1 or 2.
    DashboardChip *chip(int metric) const { return m_chips[std::size_t(metric)]; }
    QString heading() const;

Q_SIGNALS:
    void metricChanged(int metric);

private:
    class Rows;

    // Serves as index into m_chips and as button id in m_group.
    int m_metric = 0;
    // The last list accepted, which setEntries compares with the next one.
    QList<Top5Entry> m_entries;
    std::array<DashboardChip *, 3> m_chips{};
    QButtonGroup *m_group;
    DashboardLabel *m_heading;
    Rows *m_rows;
};

} // namespace folvarin
