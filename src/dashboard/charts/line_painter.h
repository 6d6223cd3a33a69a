#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace folvarin {

// Draws the line chart's plot (grid, area, line, dots, hover marker) and holds
// the geometry the chart's tooltip shares with it.
class _LinePainter
{
public:
    static constexpr double kPadding = 10;

    struct Scale {
        double min = 0;
        double max = 0;
        double range = 1;
    };
    struct Point {
        int index = 0;
        QPointF pos;
    };

    _LinePainter(QList<double> values, QColor color, std::optional<int> hoverIndex);

    // Lowest and highest finite value; range 1 for a flat (or empty) series.
    static Scale scaleOf(const QList<double> &values);

    // Point of index i in a plot of the given plot width and height; none for a value
    // that is not a finite number.
    static std::optional<QPointF> pointAt(const QList<double> &values, int i, double plotWidth, double plotHeight);

    // The points of the finite values, in order, for a plot area of this size.
    static QList<Point> points(const QList<double> &values, const QSizeF &size);

    void paint(QPainter &canvas, const QSizeF &size) const;
    bool shouldRepaint(const _LinePainter &old) const;

    const QList<double> &values() const { return m_values; }
    QColor color() const { return m_color; }
    std::optional<int> hoverIndex() const { return m_hover; }

private:
    QList<double> m_values;
    QColor m_color;
    std::optional<int> m_hover;
};

} // namespace folvarin
