/*
 * Maps the pointer's position to a point index and shows that point's tooltip over the line.
 * Changes to the values, the colours or the hovered index pass through refreshPainter, which
 * builds a new painter and asks for a repaint only if it differs from the last. Setters that touch
 * just the tooltip's texts ask for one only while a point is hovered. paintEvent draws the line
 * first and the tooltip on top, derived anew from the stored index.
 */
#include "hover_sparkline.h"

#include "chart_tooltip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace folvarin {

namespace {
// Shared by tooltipRect, which measures the box, and paintEvent, which draws it; different
// paddings would make the two disagree.
const QMarginsF kTooltipPadding(8, 4, 8, 4);
}

_HoverSparkline::_HoverSparkline(QWidget *parent)
    : _HoverSparkline({}, QColor(255, 255, 255, int(0.95 * 255)), QColor(255, 255, 255, int(0.18 * 255)), {}, {}, 0,
                      parent)
{
}

_HoverSparkline::_HoverSparkline(QList<double> values, QColor lineColor, QColor fillColor, QStringList xLabels,
                                 ChartValueFormatter valueFormatter, int tooltipYear, QWidget *parent)
    : QWidget(parent),
      m_values(std::move(values)),
      m_lineColor(lineColor),
      m_fillColor(fillColor),
      m_xLabels(std::move(xLabels)),
      m_formatter(std::move(valueFormatter)),
      m_tooltipYear(tooltipYear),
      m_painter(m_values, m_lineColor, m_fillColor, std::nullopt)
{
    setObjectName(QStringLiteral("hoverSparkline"));
    // Without tracking, Qt sends move events only while a mouse button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void _HoverSparkline::setValues(const QList<double> &values)
{
    m_values = values;
    refreshPainter();
}

void _HoverSparkline::setLineColor(const QColor &color)
{
    m_lineColor = color;
    refreshPainter();
}

void _HoverSparkline::setFillColor(const QColor &color)
{
    m_fillColor = color;
    refreshPainter();
}

void _HoverSparkline::setXLabels(const QStringList &xLabels)
{
    if (xLabels == m_xLabels)
        return;
    m_xLabels = xLabels;
    if (m_hoverIndex) {
        ++m_repaintRequests;
        update();
    }
}

void _HoverSparkline::setValueFormatter(ChartValueFormatter formatter)
{
    m_formatter = std::move(formatter);
    if (m_hoverIndex) {
        ++m_repaintRequests;
        update();
    }
}

void _HoverSparkline::setTooltipYear(int year)
{
    if (year == m_tooltipYear)
        return;
    m_tooltipYear = year;
    if (m_hoverIndex) {
        ++m_repaintRequests;
        update();
    }
}

QString _HoverSparkline::_valueFor(double x) const
{
    return m_formatter ? m_formatter(x) : charts::wholeNumberText(x);
}

QString _HoverSparkline::_labelFor(int i) const
{
    return charts::pointLabel(i, int(m_values.size()), m_xLabels, m_tooltipYear, charts::interfaceLocale());
}

std::optional<QString> _HoverSparkline::_deltaLine(int i, const QList<double> &values) const
{
    return charts::deltaLine(i, values, [this](double x) { return _valueFor(x); }, charts::interfaceLocale());
}

QString _HoverSparkline::_signedValue(double x) const
{
    return charts::signedValueText(x, [this](double v) { return _valueFor(v); });
}

QString _HoverSparkline::_signedPct(double current, double previous)
{
    return charts::signedPctText(current, previous);
}

std::optional<int> _HoverSparkline::_xToIndex(int n, double x, double width)
{
    if (n < 2)
        return std::nullopt;
    // The line fills the whole width, so the fraction is simply x over width: 40 of 160 gives
    // 0.25. The lower bound of 1 avoids dividing by zero in a widget without width.
    return charts::indexForFraction(n, x / std::max(width, 1.0));
}

std::optional<QStringList> _HoverSparkline::tooltipLines() const
{
    const auto n = int(m_values.size());
    if (!m_hoverIndex || n < 2)
        return std::nullopt;
    // The index can lie past the end when setValues has brought fewer values since the last move.
    const int i = std::clamp(*m_hoverIndex, 0, n - 1);
    QStringList lines{_labelFor(i) + QStringLiteral(" • ") + _valueFor(m_values.at(i))};
    if (auto delta = _deltaLine(i, m_values))
        lines.append(*delta);
    return lines;
}

std::optional<QRectF> _HoverSparkline::tooltipRect() const
{
    const auto lines = tooltipLines();
    if (!lines)
        return std::nullopt;
    const auto n = int(m_values.size());
    const int i = std::clamp(*m_hoverIndex, 0, n - 1);
    // value(1) gives an empty string when there is no change line, where at(1) would be out of
    // range.
    const ChartTooltip tip(lines->value(0), lines->value(1), kTooltipPadding, ChartTooltip::tooltipFont(font()));
    // A box wider than the usual 124 px still ends inside the sparkline, which clips it.
    const QSizeF box = tip.size();
    // Centres a 124 px box on the point, then keeps it inside. With five points over 160 px, point
    // 2 gives 80 - 62 = 18, point 4 gives 98 and is held at 160 - 124 = 36, and point 0 gives -62
    // and becomes 0. tooltipLines guarantees two values or more, so n - 1 is at least 1.
    const double left =
        std::max(0.0, std::min(double(i) / (n - 1) * width() - 62, width() - std::max(124.0, box.width())));
    return QRectF(QPointF(left, -2), box);
}

QSize _HoverSparkline::sizeHint() const
{
    return {160, 30};
}

void _HoverSparkline::refreshPainter()
{
    _SparklinePainter next(m_values, m_lineColor, m_fillColor, m_hoverIndex);
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = std::move(next);
    if (repaint) {
        ++m_repaintRequests;
        update();
    }
}

void _HoverSparkline::setHover(std::optional<int> index)
{
    if (index == m_hoverIndex)
        return;
    // Stored before refreshPainter, which reads it, and signalled last, so a listener asking for
    // the hover index or tooltip gets the new state.
    m_hoverIndex = index;
    refreshPainter();
    Q_EMIT hoverIndexChanged(index.value_or(-1));
}

void _HoverSparkline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    m_painter.paint(p, QSizeF(size()));
    if (auto box = tooltipRect()) {
        // Can be dereferenced unchecked because tooltipRect has a value only when tooltipLines
        // does.
        const QStringList lines = *tooltipLines();
        ChartTooltip(lines.value(0), lines.value(1), kTooltipPadding, ChartTooltip::tooltipFont(font()))
            .paint(p, box->topLeft());
    }
}

void _HoverSparkline::mouseMoveEvent(QMouseEvent *event)
{
    const auto n = int(m_values.size());
    // With fewer than two points there is nothing to hover; an index left from earlier values
    // stays stored, but tooltipLines gives no text for it.
    if (n < 2) {
        unsetCursor();
        return;
    }
    setCursor(Qt::CrossCursor);
    setHover(_xToIndex(n, event->position().x(), width()));
}

void _HoverSparkline::leaveEvent(QEvent *event)
{
    unsetCursor();
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace folvarin
