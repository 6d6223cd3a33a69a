/*
 * Declares a small line widget that keeps its data, a painter made from that data and the hovered
 * index. The texts and the tooltip's place are computed on request from these fields, so they can
 * be read without painting.
 */
#pragma once

#include "chart_text.h"
#include "sparkline_painter.h"

#include <QWidget>

#include <optional>

namespace folvarin {

// A tiny line chart without axes or captions that fills its box, with a hover
// tooltip naming the point, its value and its change from the previous point.
class _HoverSparkline : public QWidget
{
    Q_OBJECT
public:
    explicit _HoverSparkline(QWidget *parent = nullptr);
    _HoverSparkline(QList<double> values, QColor lineColor, QColor fillColor, QStringList xLabels,
                    ChartValueFormatter valueFormatter, int tooltipYear, QWidget *parent = nullptr);

    void setValues(const QList<double> &values);
    void setLineColor(const QColor &color);
    void setFillColor(const QColor &color);
    void setXLabels(const QStringList &xLabels);
    // An empty formatter writes whole numbers.
    void setValueFormatter(ChartValueFormatter formatter);
    void setTooltipYear(int year);

    const QList<double> &values() const { return m_values; }
    QColor lineColor() const { return m_lineColor; }
    QColor fillColor() const { return m_fillColor; }
    std::optional<int> hoverIndex() const { return m_hoverIndex; }

    // Empty without a hovered point or with fewer than two values; otherwise one line, or two when
    // there is a change to report.
    std::optional<QStringList> tooltipLines() const;
    // In widget coordinates, with the top at -2, just above the widget's own edge.
    std::optional<QRectF> tooltipRect() const;
    // Counts the widget's own calls to update(), not paint events, which Qt may merge.
    int repaintRequests() const { return m_repaintRequests; }

    QString _valueFor(double x) const;
    QString _labelFor(int i) const;
    std::optional<QString> _deltaLine(int i, const QList<double> &values) const;
    QString _signedValue(double x) const;
    static QString _signedPct(double current, double previous);
    static std::optional<int> _xToIndex(int n, double x, double width);

    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverIndexChanged(int index); // -1 when the pointer left

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshPainter();
    void setHover(std::optional<int> index);

    QList<double> m_values;
    QColor m_lineColor;
    QColor m_fillColor;
    QStringList m_xLabels;
    ChartValueFormatter m_formatter;
    int m_tooltipYear = 0;
    std::optional<int> m_hoverIndex;
    // Must stay below the values and colours: the constructor builds it from those members, and
    // members are initialised in order of declaration.
    _SparklinePainter m_painter;
    int m_repaintRequests = 0;
};

} // namespace folvarin
