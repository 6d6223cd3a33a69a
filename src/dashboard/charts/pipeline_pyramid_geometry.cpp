/*
 * Computes the numbers, texts and rectangles of the pyramid without keeping state. A base taken
 * from the values turns counts into fractions, which lead to percentages and fill widths; a base
 * of 0 or less means there is nothing to compare with. Layout runs from row boxes to the columns
 * inside a box, and rowAt searches the same boxes for a point.
 */
#include "pipeline_pyramid_geometry.h"

#include <algorithm>
#include <cmath>

namespace folvarin {

int PipelinePyramidGeometry::rowCount(const QStringList &labels, const QList<int> &values)
{
    return int(std::min(labels.size(), values.size()));
}

int PipelinePyramidGeometry::base(const QList<int> &values)
{
    if (values.isEmpty())
        return 0;
    if (values.first() > 0)
        return values.first();
    // {0, 7, 3} gives 7, while {12, 7, 3} returns 12 above. The result can be 0 or negative, which
    // callers handle as no base.
    return *std::max_element(values.cbegin(), values.cend());
}

double PipelinePyramidGeometry::fraction(int value, int base)
{
    if (base <= 0)
        return 0;
    // A value above the base stops at a full bar: 15 of 10 gives 1, hence 100%.
    return std::clamp(double(value) / double(base), 0.0, 1.0);
}

int PipelinePyramidGeometry::percent(int value, int base)
{
    return int(std::round(fraction(value, base) * 100.0));
}

QString PipelinePyramidGeometry::percentText(int value, int base)
{
    if (base <= 0)
        return QString(QChar(0x2014));
    return QString::number(percent(value, base)) + QLatin1Char('%');
}

QString PipelinePyramidGeometry::tooltip(const QString &label, int value, int base)
{
    if (base <= 0)
        return label + QStringLiteral(": ") + QString::number(value);
    return label + QStringLiteral(": ") + QString::number(value) + QStringLiteral(" de ") + QString::number(base)
        + QStringLiteral(" clientes (") + QString::number(percent(value, base)) + QStringLiteral("%)");
}

double PipelinePyramidGeometry::fillWidth(double fraction, double barWidth)
{
    // Written as a negated test so that a NaN width is caught too.
    if (!(barWidth > 0) || !std::isfinite(fraction))
        return 0;
    const double w = std::clamp(fraction * barWidth, 0.0, barWidth);
    if (w <= 0)
        return 0;
    // In a 200 px bar, 1% would be 2 px and is raised to 6; a 4 px bar caps it at 4.
    return std::min(std::max(w, kMinFill), barWidth);
}

PipelinePyramidGeometry::RowParts PipelinePyramidGeometry::rowParts(const QRectF &box, double labelNeed)
{
    RowParts parts;
    parts.box = box;
    const QRectF inner = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const double fixed = 3 * kGap + kCountWidth + kPercentWidth;
    const double shared = std::max(0.0, inner.width() - fixed);
    // A 380 px box has 360 inside, less 100 fixed, so 260 to share. The label gets at least 81.25
    // and at most 156: a need of 120 leaves the bar 140.
    const double labelW = std::max(shared * 5.0 / 16.0, std::min(labelNeed, shared * 3.0 / 5.0));
    const double barW = shared - labelW;
    double x = inner.left();
    parts.label = QRectF(x, inner.top(), labelW, inner.height());
    x += labelW + kGap;
    parts.bar = QRectF(x, inner.top(), barW, inner.height());
    x += barW + kGap;
    parts.count = QRectF(x, inner.top(), kCountWidth, inner.height());
    x += kCountWidth + kGap;
    parts.percent = QRectF(x, inner.top(), kPercentWidth, inner.height());
    return parts;
}

QList<QRectF> PipelinePyramidGeometry::rowBoxes(int rows, double width, double rowHeight)
{
    QList<QRectF> out;
    for (int i = 0; i < rows; ++i)
        out.append(QRectF(0, i * (rowHeight + kRowSpacing), width, rowHeight));
    return out;
}

int PipelinePyramidGeometry::rowAt(const QList<QRectF> &boxes, const QPointF &point)
{
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i).contains(point))
            return i;
    }
    return -1;
}

} // namespace folvarin
