#pragma once

#include "chart_theme.h"
#include "donut_painter.h"

#include <QWidget>

#include <optional>

namespace folvarin {

// A ring of coloured arcs with two centre texts and, beside it, a legend listing
// every segment with its percentage. Reacts to no pointer.
class _DonutChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRingSide = 130;
    static constexpr int kGap = 14;

    explicit _DonutChart(QWidget *parent = nullptr);
    _DonutChart(QList<_DonutSeg> segments, QString centerTop, QString centerBottom, QWidget *parent = nullptr);

    void setSegments(const QList<_DonutSeg> &segments);
    void setCenterTexts(const QString &centerTop, const QString &centerBottom);
    void setTheme(const ChartTheme &theme);
    void clearTheme();

    const QList<_DonutSeg> &segments() const { return m_segments; }
    QString centerTop() const { return m_centerTop; }
    QString centerBottom() const { return m_centerBottom; }
    ChartTheme theme() const;

    // "33%"; "0%" when the total is not above 0.
    static QString percentText(double value, double total);
    // The legend's percentage of every segment, in order.
    QStringList legendPercents() const;
    QRectF ringRect() const;
    QList<QRectF> legendRowRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont legendFont() const;
    QFont percentFont() const;
    QFont centerTopFont() const;
    QFont centerBottomFont() const;
    int legendRowHeight() const;
    static QFont fittedFont(QFont font, const QString &text, double maxWidth);

    QList<_DonutSeg> m_segments;
    QString m_centerTop;
    QString m_centerBottom;
    std::optional<ChartTheme> m_theme;
    _DonutPainter m_painter;
};

} // namespace folvarin
