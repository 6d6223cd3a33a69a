#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace folvarin {

// Figures and layout of the pipeline pyramid: base, fractions, texts, row boxes
// and which row lies under a point.
class PipelinePyramidGeometry
{
public:
    static constexpr double kPadX = 10;
    static constexpr double kPadY = 6;
    static constexpr double kRadius = 14;
    static constexpr double kGap = 10;
    static constexpr double kCountWidth = 26;
    static constexpr double kPercentWidth = 44;
    static constexpr double kRowSpacing = 6;
    static constexpr double kMinFill = 6;

    struct RowParts {
        QRectF box;
        QRectF label;
        QRectF bar;
        QRectF count;
        QRectF percent;
    };

    // Rows are the indexes present in both lists.
    static int rowCount(const QStringList &labels, const QList<int> &values);
    // The first value when above 0, else the largest (0 for no values).
    static int base(const QList<int> &values);
    // value / base limited to 0..1; 0 when the base is not above 0.
    static double fraction(int value, int base);
    // The fraction in percent, rounded half away from zero.
    static int percent(int value, int base);
    // "40%", or "—" when the base is not above 0.
    static QString percentText(int value, int base);
    static QString tooltip(const QString &label, int value, int base);
    // Fill width in a bar of width barWidth: 0 stays 0, a positive width is at least 6 px.
    static double fillWidth(double fraction, double barWidth);

    // `labelNeed`: the width of the widest label; the label column grows towards it (up to 3/5 of what
    // label and bar share) so that a short card does not cut words, and the bar keeps the rest.
    static RowParts rowParts(const QRectF &box, double labelNeed = 0);
    static QList<QRectF> rowBoxes(int rows, double width, double rowHeight);
    // Index of the row box holding the point, -1 for none (gaps included).
    static int rowAt(const QList<QRectF> &boxes, const QPointF &point);
};

} // namespace folvarin
