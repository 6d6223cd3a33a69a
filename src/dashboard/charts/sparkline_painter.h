#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace folvarin {

// Draws the sparkline: area, line, dots and hover marker over the whole box.
// Values that are not finite numbers are left out and the rest spread evenly.
class _SparklinePainter
{
public:
    static constexpr double kInset = 2;

    struct Point {
        int index = 0; // position in the given list
        QPointF pos;
    };

    _SparklinePainter(QList<double> values, QColor lineColor, QColor fillColor, std::optional<int> hoverIndex);

    // Points of the finite values for a box of this size; empty with fewer than two of them.
    static QList<Point> points(const QList<double> &values, const QSizeF &size);

    void paint(QPainter &canvas, const QSizeF &size) const;
    bool shouldRepaint(const _SparklinePainter &old) const;

    const QList<double> &values() const { return m_values; }
    std::optional<int> hoverIndex() const { return m_hover; }

private:
    QList<double> m_values;
    QColor m_line;
    QColor m_fill;
    std::optional<int> m_hover;
};

} // namespace folvarin
