/*
 * Shows rows of label, bar, count and percentage, and lets the pointer hover and select them.
 * Figures and layout come from the geometry class; this widget keeps the data, the hovered,
 * pressed and selected rows, and three tweens per row. Data changes go through syncRows, which
 * matches the tweens to the rows, while pointer changes go through syncActive, which sends rows
 * towards idle or active. The tweens trigger repaints as they move, and paintRow reads their
 * current values. Painting and hit testing use the same row boxes, so the row that lights up is
 * the one drawn under the pointer.
 */
#include "pipeline_pyramid.h"

#include "chart_tween.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace folvarin {

namespace {

using Geo = PipelinePyramidGeometry;

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// A blurred drop shadow, approximated by stacked translucent rounded boxes.
void paintSoftShadow(QPainter &p, const QRectF &rect, const QColor &color, double dy, double blur)
{
    // The layers grow evenly from slightly inside the box to well outside it, so they overlap most
    // near the middle and thin out at the rim. With blur 10 the growth runs from -1.5 px to 5 px.
    constexpr int kLayers = 6;
    const QRectF base = rect.translated(0, dy);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < kLayers; ++k) {
        const double grow = lerp(-blur * 0.15, blur * 0.5, double(k) / (kLayers - 1));
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        // The inner layers shrink the box, which can leave nothing of a very narrow fill: a 2 px
        // width less 1.5 px on both sides is negative.
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        const double radius = r.height() / 2;
        p.setBrush(withOpacity(color, 1.0 / kLayers));
        p.drawRoundedRect(r, radius, radius);
    }
}

} // namespace

_PipelinePyramid::_PipelinePyramid(QWidget *parent) : _PipelinePyramid({}, {}, parent) {}

_PipelinePyramid::_PipelinePyramid(QStringList labels, QList<int> values, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_values(std::move(values))
{
    setObjectName(QStringLiteral("pipelinePyramid"));
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // work.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(kTooltipDelayMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, &_PipelinePyramid::showRowTooltip);
    // The first rows are built at their final values, so nothing animates on construction.
    syncRows(false);
}

_PipelinePyramid::~_PipelinePyramid() = default;

void _PipelinePyramid::setData(const QStringList &labels, const QList<int> &values)
{
    if (labels == m_labels && values == m_values)
        return;
    // Compared before the members are replaced, because rowCount() reads them.
    const bool sizeChanged = Geo::rowCount(labels, values) != rowCount();
    m_labels = labels;
    m_values = values;
    syncRows(true);
    // The height hint depends on the number of rows, so the layout has to ask again only when that
    // number changes.
    if (sizeChanged)
        updateGeometry();
    update();
}

void _PipelinePyramid::setTheme(const ChartTheme &theme)
{
    if (m_theme && *m_theme == theme)
        return;
    m_theme = theme;
    update();
}

void _PipelinePyramid::clearTheme()
{
    m_theme.reset();
    update();
}

ChartTheme _PipelinePyramid::theme() const
{
    return m_theme ? *m_theme : ChartTheme::fromPalette(palette());
}

int _PipelinePyramid::rowCount() const
{
    return Geo::rowCount(m_labels, m_values);
}

int _PipelinePyramid::base() const
{
    return Geo::base(m_values);
}

bool _PipelinePyramid::isRowActive(int row) const
{
    // Hover and selection light a row in the same way, so a selected row stays lit after the
    // pointer leaves.
    return row == m_hoverIndex || (m_selectedRow && *m_selectedRow == row);
}

QString _PipelinePyramid::tooltipText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return Geo::tooltip(m_labels.at(row), m_values.at(row), base());
}

QString _PipelinePyramid::percentText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return Geo::percentText(m_values.at(row), base());
}

QRectF _PipelinePyramid::rowRect(int row) const
{
    // QList::value gives an empty rectangle for an index outside the list, so callers need no
    // bounds check.
    return rowBoxes().value(row);
}

QColor _PipelinePyramid::rowColor(int row) const
{
    const ChartTheme t = theme();
    // The second modulo keeps negative rows in 0..4: -1 gives 4, and 7 gives 2.
    switch (((row % 5) + 5) % 5) {
    case 0:
        return t.primary;
    case 1:
        return t.secondary;
    case 2:
        return t.tertiaryOrSecondary();
    case 3:
        return t.error;
    default:
        return t.secondaryText;
    }
}

bool _PipelinePyramid::isAnimating() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const RowAnim &r) {
        return r.box->isRunning() || r.bar->isRunning() || r.fill->isRunning();
    });
}

double _PipelinePyramid::shownFraction(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].fill->value() : 0.0;
}

double _PipelinePyramid::targetFraction(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].fill->target() : 0.0;
}

// Brings the tweens in line with the current labels and values, so it must run after both are
// stored. Rows are dropped from the end, and the surviving ones keep their tweens and move on from
// the fraction now shown.
void _PipelinePyramid::syncRows(bool animate)
{
    const int rows = rowCount();
    while (int(m_rows.size()) > rows) {
        RowAnim &r = m_rows.back();
        delete r.box;
        delete r.bar;
        delete r.fill;
        m_rows.pop_back();
    }
    // The base is shared by the rows, so a change in the first value can move the others too:
    // going from {10, 4} to {20, 4} takes the second row from 0.4 to 0.2.
    const int b = base();
    for (int i = 0; i < rows; ++i) {
        const double target = Geo::fraction(m_values.at(i), b);
        if (i < int(m_rows.size())) {
            m_rows[size_t(i)].fill->setTarget(target, animate);
            continue;
        }
        // A row that just appeared starts at its place, as a first build does.
        const double active = isRowActive(i) ? 1.0 : 0.0;
        RowAnim r;
        r.box = new ChartTween(active, kBoxMs, QEasingCurve::OutQuad, this);
        r.bar = new ChartTween(active, kBarMs, QEasingCurve::OutCubic, this);
        r.fill = new ChartTween(target, kBarMs, QEasingCurve::OutCubic, this);
        // Animation steps repaint the widget through this connection; qOverload picks the update()
        // without arguments.
        for (ChartTween *tw : {r.box, r.bar, r.fill})
            connect(tw, &ChartTween::valueChanged, this, qOverload<>(&QWidget::update));
        m_rows.push_back(r);
    }
}

// Retargets the whole set of rows, since one hover or selection change can affect two of them: the
// row left and the row entered.
void _PipelinePyramid::syncActive()
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const double active = isRowActive(i) ? 1.0 : 0.0;
        m_rows[size_t(i)].box->setTarget(active);
        m_rows[size_t(i)].bar->setTarget(active);
    }
    // Text opacity follows isRowActive directly rather than a tween, so it needs a repaint at
    // once.
    update();
}

void _PipelinePyramid::setHover(int row)
{
    // Moves within one row end here; otherwise they would keep restarting the timer and the
    // tooltip would wait until the pointer rested.
    if (row == m_hoverIndex)
        return;
    m_hoverIndex = row;
    QToolTip::hideText();
    if (row >= 0) {
        setCursor(Qt::PointingHandCursor);
        // Starting a running timer restarts it, so the delay counts from entering the new row.
        m_tooltipTimer.start();
    } else {
        unsetCursor();
        m_tooltipTimer.stop();
    }
    syncActive();
    Q_EMIT hoverIndexChanged(row);
}

void _PipelinePyramid::showRowTooltip()
{
    // The data may have shrunk during the delay, leaving the hovered index past the last row.
    if (m_hoverIndex < 0 || m_hoverIndex >= rowCount())
        return;
    const QRect box = rowRect(m_hoverIndex).toAlignedRect();
    // The rectangle is in widget coordinates and makes Qt hide the tooltip once the pointer leaves
    // the row.
    QToolTip::showText(QCursor::pos(), tooltipText(m_hoverIndex), this, box);
}

// Used for both measuring and drawing labels; a change here also affects row height, column widths
// and eliding.
QFont _PipelinePyramid::labelFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    return f;
}

QFont _PipelinePyramid::countFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Black);
    return f;
}

QFont _PipelinePyramid::percentFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

double _PipelinePyramid::rowHeight() const
{
    // 14 is the height of a fully active bar, so the row does not change height while the bar
    // grows. A text height of 17 gives 17 + 2 * 6 = 29.
    const int content = std::max({QFontMetrics(labelFont()).height(), QFontMetrics(countFont()).height(), 14});
    return content + 2 * Geo::kPadY;
}

QList<QRectF> _PipelinePyramid::rowBoxes() const
{
    return Geo::rowBoxes(rowCount(), width(), rowHeight());
}

QSize _PipelinePyramid::sizeHint() const
{
    const int rows = rowCount();
    // There is one gap fewer than rows: three rows of 29 px need 87 + 2 * 6 = 99. The test for
    // zero rows avoids a negative height.
    const double h = rows > 0 ? rows * rowHeight() + (rows - 1) * Geo::kRowSpacing : 0;
    return {380, int(std::ceil(h))};
}

QSize _PipelinePyramid::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

// Measures the widest label of the whole set, not just this row's, so that the columns line up
// from row to row. The extra pixel leaves room for the width being cut to an int when the label is
// elided.
PipelinePyramidGeometry::RowParts _PipelinePyramid::partsOf(int row) const
{
    const QFontMetrics labelFm(labelFont());
    double labelNeed = 0;
    for (int i = 0; i < rowCount(); ++i)
        labelNeed = std::max(labelNeed, double(labelFm.horizontalAdvance(m_labels.at(i))) + 1);
    return Geo::rowParts(rowRect(row), labelNeed);
}

QString _PipelinePyramid::shownLabel(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QFontMetrics(labelFont()).elidedText(m_labels.at(row), Qt::ElideRight, int(partsOf(row).label.width()));
}

void _PipelinePyramid::paintRow(QPainter &p, int row, const ChartTheme &t) const
{
    const RowAnim &anim = m_rows[size_t(row)];
    const Geo::RowParts parts = partsOf(row);
    const QColor color = rowColor(row);
    const bool active = isRowActive(row);
    const double boxT = anim.box->value();
    const double barT = anim.bar->value();

    // Half a pixel inwards keeps the 1 px outline, which is centred on the edge, inside the row
    // box.
    const QRectF box = parts.box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(withOpacity(t.surfaceHighest, 0.22 * boxT));
    p.setPen(QPen(mixColors(withOpacity(t.outlineVariant, 0.15), withOpacity(color, 0.55), boxT), 1));
    p.drawRoundedRect(box, Geo::kRadius, Geo::kRadius);

    p.setFont(labelFont());
    p.setPen(withOpacity(t.text, active ? 1.0 : 0.92));
    p.drawText(parts.label, Qt::AlignLeft | Qt::AlignVCenter, shownLabel(row));

    const double barH = lerp(12, 14, barT);
    // Centred on the column, so the bar grows by 1 px above and below when it goes from 12 to 14.
    const QRectF track(parts.bar.left(), parts.bar.center().y() - barH / 2, parts.bar.width(), barH);
    if (track.width() > 0) {
        p.setBrush(withOpacity(t.surfaceHighest, 0.55));
        p.setPen(QPen(mixColors(withOpacity(t.outlineVariant, 0.45), withOpacity(color, 0.35), barT), 1));
        p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), barH / 2, barH / 2);

        const double fillW = Geo::fillWidth(anim.fill->value(), track.width());
        if (fillW > 0) {
            const QRectF fill(track.left(), track.top(), fillW, barH);
            // Drawn after the track and before the fill, so the shadow falls on the track and
            // stays beneath the fill.
            paintSoftShadow(p, fill, withOpacity(color, lerp(0.18, 0.30, barT)), 4, lerp(10, 14, barT));
            // The gradient spans the fill rather than the track, so its fainter end sits at the
            // tip whatever the fraction.
            QLinearGradient g(fill.topLeft(), fill.topRight());
            g.setColorAt(0, withOpacity(color, lerp(0.90, 0.98, barT)));
            g.setColorAt(1, withOpacity(color, lerp(0.55, 0.70, barT)));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(fill, barH / 2, barH / 2);
        }
    }

    p.setFont(countFont());
    p.setPen(withOpacity(t.text, active ? 1.0 : 0.92));
    // The column has a fixed width; a number too wide for it spills over instead of being cut.
    p.drawText(parts.count, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, QString::number(m_values.at(row)));

    p.setFont(percentFont());
    p.setPen(withOpacity(t.secondaryText, active ? 0.95 : 0.82));
    p.drawText(parts.percent, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, percentText(row));
}

void _PipelinePyramid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const ChartTheme t = theme();
    for (int i = 0; i < rowCount() && i < int(m_rows.size()); ++i)
        paintRow(p, i, t);
}

void _PipelinePyramid::mouseMoveEvent(QMouseEvent *event)
{
    // A point in the gap between rows yields -1, which clears the hover.
    setHover(Geo::rowAt(rowBoxes(), event->position()));
}

void _PipelinePyramid::mousePressEvent(QMouseEvent *event)
{
    // Other buttons store -1, so their release cannot complete a tap.
    m_pressedRow = event->button() == Qt::LeftButton ? Geo::rowAt(rowBoxes(), event->position()) : -1;
}

void _PipelinePyramid::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = Geo::rowAt(rowBoxes(), event->position());
    // A tap needs press and release on the same row. The check for row >= 0 matters because a
    // press and a release in gaps would both give -1 and compare equal.
    const bool tap = event->button() == Qt::LeftButton && row >= 0 && row == m_pressedRow;
    m_pressedRow = -1;
    if (!tap)
        return;
    // Tapping the selected row clears it; tapping another moves the selection there.
    if (m_selectedRow && *m_selectedRow == row)
        m_selectedRow.reset();
    else
        m_selectedRow = row;
    syncActive();
    Q_EMIT selectedRowChanged(m_selectedRow.value_or(-1));
}

void _PipelinePyramid::leaveEvent(QEvent *event)
{
    setHover(-1);
    QWidget::leaveEvent(event);
}

void _PipelinePyramid::changeEvent(QEvent *event)
{
    // Without a theme of its own the widget takes its colours from the palette.
    if (event->type() == QEvent::PaletteChange)
        update();
    // Row height is measured from the font, so the size hint changes with it.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

bool _PipelinePyramid::event(QEvent *event)
{
    // Row tooltips come from the hover timer, not from the default tooltip event.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

} // namespace folvarin
