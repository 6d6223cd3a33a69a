#pragma once

#include <QFont>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPointF;

namespace folvarin {

// The dark rounded box the line chart and the sparkline show over the hovered point:
// a first line and an optional dimmer second line.
class ChartTooltip
{
public:
    ChartTooltip(QString first, QString second, QMarginsF padding, QFont font);

    QSizeF size() const;
    void paint(QPainter &p, const QPointF &topLeft) const;

    const QString &firstLine() const { return m_first; }
    const QString &secondLine() const { return m_second; }

    // Small bold text of the tooltips, based on the widget's font.
    static QFont tooltipFont(const QFont &base);

private:
    QString m_first;
    QString m_second;
    QMarginsF m_padding;
    QFont m_font;
};

} // namespace folvarin
