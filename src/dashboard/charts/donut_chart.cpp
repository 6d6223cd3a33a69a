/*
 * Paints a ring of fixed side at the left edge, two texts in its hole and a legend across the
 * remaining width. Setters store their data and schedule a repaint; paintEvent then works out the
 * geometry afresh from the current size, fonts and segments. The legend reads m_segments while the
 * arcs come from the list held by m_painter, so setSegments has to replace both together. Colours
 * come from the theme that was set or, without one, from the widget's palette at the time of
 * painting.
 */
#include "donut_chart.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace folvarin {

_DonutChart::_DonutChart(QWidget *parent) : _DonutChart({}, {}, {}, parent) {}

// The painter is built from the member m_segments because the parameter has been moved from by
// then. This depends on m_segments being declared before m_painter in the class.
_DonutChart::_DonutChart(QList<_DonutSeg> segments, QString centerTop, QString centerBottom, QWidget *parent)
    : QWidget(parent),
      m_segments(std::move(segments)),
      m_centerTop(std::move(centerTop)),
      m_centerBottom(std::move(centerBottom)),
      m_painter(m_segments)
{
    setObjectName(QStringLiteral("donutChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void _DonutChart::setSegments(const QList<_DonutSeg> &segments)
{
    _DonutPainter next(segments);
    // The comparison has to come before m_painter is replaced, as it needs the old segments.
    const bool repaint = next.shouldRepaint(m_painter);
    m_segments = segments;
    m_painter = std::move(next);
    if (repaint) {
        // The number of segments decides the legend's height and so the size hint, which the
        // layout must ask for again.
        updateGeometry();
        update();
    }
}

void _DonutChart::setCenterTexts(const QString &centerTop, const QString &centerBottom)
{
    if (centerTop == m_centerTop && centerBottom == m_centerBottom)
        return;
    m_centerTop = centerTop;
    m_centerBottom = centerBottom;
    update();
}

void _DonutChart::setTheme(const ChartTheme &theme)
{
    if (m_theme && *m_theme == theme)
        return;
    m_theme = theme;
    update();
}

void _DonutChart::clearTheme()
{
    m_theme.reset();
    update();
}

ChartTheme _DonutChart::theme() const
{
    return m_theme ? *m_theme : ChartTheme::fromPalette(palette());
}

QString _DonutChart::percentText(double value, double total)
{
    // Written as !(total > 0) so that NaN, for which the comparison is false, also ends up as 0%.
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(value) || value <= 0)
        return QStringLiteral("0%");
    // Each share is rounded on its own, so the legend need not add up to 100: three equal values
    // read 33% each, 99 together.
    return QString::number(std::round(value / total * 100.0), 'f', 0) + QLatin1Char('%');
}

QStringList _DonutChart::legendPercents() const
{
    // Taking the painter's total gives the legend the same denominator as the arcs: a negative
    // value adds nothing to it and reads 0%.
    const double total = _DonutPainter::total(m_segments);
    QStringList out;
    for (const _DonutSeg &s : m_segments)
        out.append(percentText(s.value, total));
    return out;
}

QFont _DonutChart::legendFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    return f;
}

QFont _DonutChart::percentFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

QFont _DonutChart::centerTopFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

QFont _DonutChart::centerBottomFont() const
{
    QFont f = font();
    f.setPixelSize(22);
    f.setWeight(QFont::Black);
    return f;
}

int _DonutChart::legendRowHeight() const
{
    // The tallest of the 10 px colour square and the two fonts, plus 6 px that paintEvent takes
    // off again as 3 above and 3 below.
    return std::max({10, QFontMetrics(legendFont()).height(), QFontMetrics(percentFont()).height()}) + 6;
}

QRectF _DonutChart::ringRect() const
{
    return QRectF(0, (height() - kRingSide) / 2.0, kRingSide, kRingSide);
}

QList<QRectF> _DonutChart::legendRowRects() const
{
    const int rowH = legendRowHeight();
    const double left = kRingSide + kGap;
    // Centres the block of rows on the widget: at height 130, four rows of 22 px start at (130 -
    // 88) / 2 = 21.
    const double top = (height() - rowH * double(m_segments.size())) / 2.0;
    QList<QRectF> out;
    for (int i = 0; i < m_segments.size(); ++i)
        out.append(QRectF(left, top + i * rowH, std::max(0.0, width() - left), rowH));
    return out;
}

QSize _DonutChart::sizeHint() const
{
    // The vertical size policy is Fixed, so this height is the one a layout gives: the ring's
    // side, or more when the legend rows need it.
    return {kRingSide + kGap + 180, std::max(kRingSide, legendRowHeight() * int(m_segments.size()))};
}

QSize _DonutChart::minimumSizeHint() const
{
    return {kRingSide + kGap + 60, sizeHint().height()};
}

QFont _DonutChart::fittedFont(QFont font, const QString &text, double maxWidth)
{
    // Shrinks by one pixel per turn and stops at 8 even if the text is still too wide. The font
    // must have a pixel size; for one set in points pixelSize() is -1 and the loop ends at once.
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(text) > maxWidth)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void _DonutChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const ChartTheme t = theme();

    const QRectF ring = ringRect();
    p.save();
    p.translate(ring.topLeft());
    m_painter.paint(p, ring.size());
    p.restore();

    // Centre texts one over the other, shrunk when needed to stay inside the hole.
    const _DonutPainter::Ring geo = _DonutPainter::ring(ring.size());
    // Inner diameter of the ring less 3 px on either side. For the 130 px ring the stroke is 18.2
    // and the radius 46.8, so this is 2 * 37.7 - 6 = 69.4.
    const double hole = std::max(0.0, 2 * (geo.radius - geo.stroke / 2) - 6);
    const QFont topFont = fittedFont(centerTopFont(), m_centerTop, hole);
    const QFont bottomFont = fittedFont(centerBottomFont(), m_centerBottom, hole);
    const QFontMetricsF topFm(topFont);
    const QFontMetricsF bottomFm(bottomFont);
    // An empty text takes no height, which leaves the other one centred alone.
    const double topH = m_centerTop.isEmpty() ? 0 : topFm.height();
    const double bottomH = m_centerBottom.isEmpty() ? 0 : bottomFm.height();
    double y = ring.center().y() - (topH + bottomH) / 2.0;
    if (!m_centerTop.isEmpty()) {
        p.setFont(topFont);
        p.setPen(t.secondaryText);
        p.drawText(QRectF(ring.left(), y, kRingSide, topH), Qt::AlignCenter, m_centerTop);
        y += topH;
    }
    if (!m_centerBottom.isEmpty()) {
        p.setFont(bottomFont);
        p.setPen(t.text);
        p.drawText(QRectF(ring.left(), y, kRingSide, bottomH), Qt::AlignCenter, m_centerBottom);
    }

    const QStringList percents = legendPercents();
    const QList<QRectF> rows = legendRowRects();
    const QFontMetrics labelFm(legendFont());
    const QFontMetrics pctFm(percentFont());
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF row = rows.at(i).adjusted(0, 3, 0, -3);
        const _DonutSeg &seg = m_segments.at(i);
        QPainterPath square;
        square.addRoundedRect(QRectF(row.left(), row.center().y() - 5, 10, 10), 3, 3);
        p.fillPath(square, seg.color);

        // The percentage is measured first and kept whole; the label gets what remains and is
        // elided. In a 180 px row with a 28 px percentage that is 180 - 28 - 8 - 18 = 126 px,
        // where 18 covers the square and its gap.
        const int pctW = pctFm.horizontalAdvance(percents.at(i));
        p.setFont(percentFont());
        p.setPen(t.text);
        p.drawText(QRectF(row.right() - pctW, row.top(), pctW, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                   percents.at(i));

        const double labelLeft = row.left() + 18;
        const int labelW = std::max(0, int(row.right() - pctW - 8 - labelLeft));
        p.setFont(legendFont());
        p.drawText(QRectF(labelLeft, row.top(), labelW, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   labelFm.elidedText(seg.label, Qt::ElideRight, labelW));
    }
}

void _DonutChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace folvarin
