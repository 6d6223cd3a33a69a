/*
 * Draws a line plot of fixed height with, below it, a row of two captions around the last value,
 * then a line with the series' range. The pointer's position over the plot becomes an index, which
 * goes into a new _LinePainter for the line and also selects the tooltip's texts and place.
 * refreshPainter compares the new painter with the old and asks for a repaint only on a
 * difference; what the painter does not hold, such as captions and text colours, needs its own
 * update().
 */
#include "line_chart.h"

#include "chart_tooltip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace folvarin {

_LineChart::_LineChart(QWidget *parent) : _LineChart({}, {}, {}, {}, 0, {}, {}, parent) {}

_LineChart::_LineChart(QList<double> values, QString label, QString leftCaption, QString rightCaption,
                       int tooltipYear, QStringList xLabels, ChartValueFormatter valueFormatter, QWidget *parent)
    : QWidget(parent),
      m_values(std::move(values)),
      m_label(std::move(label)),
      m_leftCaption(std::move(leftCaption)),
      m_rightCaption(std::move(rightCaption)),
      m_tooltipYear(tooltipYear),
      m_xLabels(std::move(xLabels)),
      m_formatter(std::move(valueFormatter)),
      m_painter({}, {}, std::nullopt)
{
    setObjectName(QStringLiteral("lineChart"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The initializer list gives the painter empty data; the real one is made here, when the
    // members makePainter reads are set. Assigning it directly leaves the repaint count at 0.
    m_painter = makePainter();
}

void _LineChart::setValues(const QList<double> &values)
{
    m_values = values;
    refreshPainter();
}

void _LineChart::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    // The label is part of the range line, which is drawn at all times, so the repaint does not
    // depend on a hovered point.
    ++m_repaintRequests;
    update();
}

void _LineChart::setCaptions(const QString &leftCaption, const QString &rightCaption)
{
    if (leftCaption == m_leftCaption && rightCaption == m_rightCaption)
        return;
    m_leftCaption = leftCaption;
    m_rightCaption = rightCaption;
    ++m_repaintRequests;
    update();
}

void _LineChart::setTooltipYear(int year)
{
    if (year == m_tooltipYear)
        return;
    m_tooltipYear = year;
    // The year appears only in the tooltip, so without a hovered point nothing on screen changes.
    if (m_hoverIndex) {
        ++m_repaintRequests;
        update();
    }
}

void _LineChart::setXLabels(const QStringList &xLabels)
{
    if (xLabels == m_xLabels)
        return;
    m_xLabels = xLabels;
    if (m_hoverIndex) {
        ++m_repaintRequests;
        update();
    }
}

void _LineChart::setValueFormatter(ChartValueFormatter formatter)
{
    // Formatters cannot be compared: a new one always repaints the texts.
    m_formatter = std::move(formatter);
    ++m_repaintRequests;
    update();
}

void _LineChart::setTheme(const ChartTheme &theme)
{
    if (m_theme && *m_theme == theme)
        return;
    m_theme = theme;
    refreshPainter();
    // The painter takes only the theme's primary colour, so refreshPainter may find no difference;
    // this call still repaints the captions and texts in their new colours.
    update();
}

void _LineChart::clearTheme()
{
    if (!m_theme)
        return;
    m_theme.reset();
    refreshPainter();
    update();
}

ChartTheme _LineChart::theme() const
{
    return m_theme ? *m_theme : ChartTheme::fromPalette(palette());
}

QString _LineChart::_valueFor(double x) const
{
    return m_formatter ? m_formatter(x) : charts::wholeNumberText(x);
}

QString _LineChart::_labelFor(int i) const
{
    return charts::pointLabel(i, int(m_values.size()), m_xLabels, m_tooltipYear, charts::interfaceLocale());
}

std::optional<QString> _LineChart::_deltaLine(int i, const QList<double> &values) const
{
    return charts::deltaLine(i, values, [this](double x) { return _valueFor(x); }, charts::interfaceLocale());
}

QString _LineChart::_signedValue(double x) const
{
    return charts::signedValueText(x, [this](double v) { return _valueFor(v); });
}

QString _LineChart::_signedPct(double current, double previous)
{
    return charts::signedPctText(current, previous);
}

std::optional<int> _LineChart::_xToIndex(int n, double x, double width)
{
    if (n < 2)
        return std::nullopt;
    // Measured across the padded plot, not the whole widget: the left padding edge gives 0 and the
    // right one 1. Inside the padding t falls below 0 or above 1 and is passed on like that.
    const double t = (x - _LinePainter::kPadding) / std::max(width - 2 * _LinePainter::kPadding, 1.0);
    return charts::indexForFraction(n, t);
}

QString _LineChart::lastValueText() const
{
    return _valueFor(m_values.isEmpty() ? 0.0 : m_values.last());
}

QString _LineChart::rangeText() const
{
    // Lowest and highest of the finite values; an empty series reads 0 → 0.
    double lo = 0;
    double hi = 0;
    bool any = false;
    for (double v : m_values) {
        if (!std::isfinite(v))
            continue;
        // The first finite value replaces the initial 0, so 5, 8 reads 5 → 8 and not 0 → 8. If no
        // value is finite, both ends stay 0.
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    return m_label + QStringLiteral(": ") + _valueFor(lo) + QStringLiteral(" → ") + _valueFor(hi);
}

std::optional<QStringList> _LineChart::tooltipLines() const
{
    const auto n = int(m_values.size());
    if (!m_hoverIndex || n < 2)
        return std::nullopt;
    // setValues keeps the hovered index, so after a shorter series it may point past the end; the
    // last point is used then.
    const int i = std::clamp(*m_hoverIndex, 0, n - 1);
    QStringList lines{_labelFor(i) + QStringLiteral(" • ") + _valueFor(m_values.at(i))};
    if (auto delta = _deltaLine(i, m_values))
        lines.append(*delta);
    return lines;
}

std::optional<QRectF> _LineChart::tooltipRect() const
{
    const auto lines = tooltipLines();
    if (!lines)
        return std::nullopt;
    const auto n = int(m_values.size());
    const int i = std::clamp(*m_hoverIndex, 0, n - 1);
    // The same padded width as in _xToIndex, so the tooltip follows the point the pointer picked.
    const double w = std::max(width() - 2 * _LinePainter::kPadding, 1.0);
    const double h = kPlotHeight - 2 * _LinePainter::kPadding;
    // A value that is not a number has no point; its tooltip sits on the bottom line.
    const QPointF pt = _LinePainter::pointAt(m_values, i, w, h)
                           .value_or(QPointF(_LinePainter::kPadding + w * i / double(n - 1), _LinePainter::kPadding + h));
    const ChartTooltip tip(lines->value(0), lines->value(1), QMarginsF(10, 6, 10, 6),
                           ChartTooltip::tooltipFont(font()));
    // A box wider than the usual 134 px still ends inside the plot, which clips it.
    const QSizeF box = tip.size();
    // Starts the box 70 px left of the point and keeps 6 px free at both sides. At width 320 a
    // point at x = 160 gives 90, and one at 310 gives 240, held at 320 - 140 = 180, where a 134 px
    // box ends at 314. A 200 px box is held at 114 instead. The outer max comes last, so in a very
    // narrow widget the left margin wins.
    const double left = std::max(6.0, std::min(pt.x() - 70, width() - std::max(140.0, box.width() + 6)));
    // Places the top 44 px above the point, within 6 to 68: a point at y = 100 gives 56, one at 30
    // gives -14 and so 6.
    const double top = std::clamp(pt.y() - 44, 6.0, 68.0);
    return QRectF(QPointF(left, top), box);
}

QRect _LineChart::plotRect() const
{
    return QRect(0, 0, width(), kPlotHeight);
}

QFont _LineChart::captionFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    return f;
}

QFont _LineChart::middleFont() const
{
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::Black);
    return f;
}

QFont _LineChart::rangeFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

QSize _LineChart::sizeHint() const
{
    const int captions = std::max(QFontMetrics(captionFont()).height(), QFontMetrics(middleFont()).height());
    // Adds up the same stack paintEvent draws: plot, gap, the taller of the caption and middle
    // fonts, and the range line. A change to the rows there has to be made here too.
    return {320, kPlotHeight + kGap + captions + QFontMetrics(rangeFont()).height()};
}

QSize _LineChart::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

_LinePainter _LineChart::makePainter() const
{
    // The colour is fixed when the painter is made, so a change of theme or palette shows in the
    // line only after refreshPainter.
    return _LinePainter(m_values, theme().primary, m_hoverIndex);
}

void _LineChart::refreshPainter()
{
    _LinePainter next = makePainter();
    // Compared before the assignment, while m_painter still describes what was last requested.
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = std::move(next);
    if (repaint) {
        ++m_repaintRequests;
        update();
    }
}

void _LineChart::setHover(std::optional<int> index)
{
    if (index == m_hoverIndex)
        return;
    // refreshPainter reads the index through makePainter, so it is stored first; the signal
    // follows when widget and painter agree.
    m_hoverIndex = index;
    refreshPainter();
    Q_EMIT hoverIndexChanged(index.value_or(-1));
}

void _LineChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const ChartTheme t = theme();

    p.save();
    // Keeps the line and the tooltip off the texts below; the matching restore lifts the clip
    // before those are drawn.
    p.setClipRect(plotRect());
    m_painter.paint(p, QSizeF(width(), kPlotHeight));
    if (auto rect = tooltipRect()) {
        const QStringList lines = *tooltipLines();
        ChartTooltip(lines.value(0), lines.value(1), QMarginsF(10, 6, 10, 6), ChartTooltip::tooltipFont(font()))
            .paint(p, rect->topLeft());
    }
    p.restore();

    const QFontMetrics capFm(captionFont());
    const QFontMetrics midFm(middleFont());
    const int rowTop = kPlotHeight + kGap;
    const int rowHeight = std::max(capFm.height(), midFm.height());
    // This drawText overload takes the baseline, hence the ascent. The smaller captions are
    // centred in the row: at row height 20, font height 14 and ascent 11 the baseline is 3 + 11 =
    // 14 below rowTop.
    const int capY = rowTop + (rowHeight - capFm.height()) / 2 + capFm.ascent();
    p.setPen(t.secondaryText);
    p.setFont(captionFont());
    const int leftW = capFm.horizontalAdvance(m_leftCaption);
    const int rightW = capFm.horizontalAdvance(m_rightCaption);
    p.drawText(0, capY, m_leftCaption);
    p.drawText(width() - rightW, capY, m_rightCaption);

    const QString middle = lastValueText();
    const int midW = midFm.horizontalAdvance(middle);
    // Centres the last value between the captions, not in the widget: at width 320 with captions
    // of 40 and 60 and a text of 80 it starts at 40 + 140 / 2 = 110. When space runs out it starts
    // right where the left caption ends.
    const int midX = leftW + std::max(0, (width() - leftW - rightW - midW) / 2);
    p.setFont(middleFont());
    p.setPen(t.text);
    p.drawText(midX, rowTop + (rowHeight - midFm.height()) / 2 + midFm.ascent(), middle);

    const QFontMetrics rangeFm(rangeFont());
    p.setFont(rangeFont());
    p.setPen(t.secondaryText);
    p.drawText(0, rowTop + rowHeight + rangeFm.ascent(), rangeFm.elidedText(rangeText(), Qt::ElideRight, width()));
}

void _LineChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const auto n = int(m_values.size());
    // The widget also covers the texts below the plot, so moving down onto them has to end the
    // hover here; no leave event comes for that.
    if (!plotRect().contains(pos.toPoint())) {
        unsetCursor();
        setHover(std::nullopt);
        return;
    }
    if (n < 2) {
        unsetCursor();
        return;
    }
    setCursor(Qt::CrossCursor);
    setHover(_xToIndex(n, pos.x(), width()));
}

void _LineChart::leaveEvent(QEvent *event)
{
    unsetCursor();
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void _LineChart::changeEvent(QEvent *event)
{
    // A theme that was set does not depend on the palette. Without one the painter still holds the
    // old palette's colour and must be rebuilt.
    if (event->type() == QEvent::PaletteChange && !m_theme)
        refreshPainter();
    // The texts take their fonts and colours during painting, so a repaint is enough for them.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace folvarin
