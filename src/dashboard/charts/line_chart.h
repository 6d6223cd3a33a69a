#pragma once

#include "chart_text.h"
#include "chart_theme.h"
#include "line_painter.h"

#include <QWidget>

#include <optional>

namespace folvarin {

// A hand-painted line chart of one series: a 120 px plot with a hover tooltip,
// then a caption row (left caption, last value, right caption) and a range line.
// Setting the same data again repaints nothing.
class _LineChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 120;
    static constexpr int kGap = 8;

    explicit _LineChart(QWidget *parent = nullptr);
    _LineChart(QList<double> values, QString label, QString leftCaption, QString rightCaption, int tooltipYear,
               QStringList xLabels = {}, ChartValueFormatter valueFormatter = {}, QWidget *parent = nullptr);

    void setValues(const QList<double> &values);
    void setLabel(const QString &label);
    void setCaptions(const QString &leftCaption, const QString &rightCaption);
    void setTooltipYear(int year);
    void setXLabels(const QStringList &xLabels);
    // An empty formatter writes whole numbers.
    void setValueFormatter(ChartValueFormatter formatter);
    // Colours from this theme instead of the widget palette.
    void setTheme(const ChartTheme &theme);
    void clearTheme();

    const QList<double> &values() const { return m_values; }
    QString label() const { return m_label; }
    QString leftCaption() const { return m_leftCaption; }
    QString rightCaption() const { return m_rightCaption; }
    int tooltipYear() const { return m_tooltipYear; }
    QStringList xLabels() const { return m_xLabels; }
    ChartTheme theme() const;
    std::optional<int> hoverIndex() const { return m_hoverIndex; }

    // Texts under the plot.
    QString lastValueText() const;
    QString rangeText() const;
    // The tooltip's lines and its box in plot coordinates; none while nothing is hovered.
    std::optional<QStringList> tooltipLines() const;
    std::optional<QRectF> tooltipRect() const;
    QRect plotRect() const;
    // Number of plot repaints asked for so far.
    int repaintRequests() const { return m_repaintRequests; }

    QString _valueFor(double x) const;
    QString _labelFor(int i) const;
    std::optional<QString> _deltaLine(int i, const QList<double> &values) const;
    QString _signedValue(double x) const;
    static QString _signedPct(double current, double previous);
    static std::optional<int> _xToIndex(int n, double x, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // -1 when the pointer left the plot.
    void hoverIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    _LinePainter makePainter() const;
    void refreshPainter();
    void setHover(std::optional<int> index);
    QFont captionFont() const;
    QFont middleFont() const;
    QFont rangeFont() const;

    QList<double> m_values;
    QString m_label;
    QString m_leftCaption;
    QString m_rightCaption;
    int m_tooltipYear = 0;
    QStringList m_xLabels;
    ChartValueFormatter m_formatter;
    std::optional<ChartTheme> m_theme;
    std::optional<int> m_hoverIndex;
    _LinePainter m_painter;
    int m_repaintRequests = 0;
};

} // namespace folvarin
