/*
 * Measures and paints a dashboard text that either wraps to a few lines with an ellipsis on the
 * last, or steps its font down to fit the width. Setters change the state and ask for a relayout
 * or repaint; heightForWidth and paintEvent then take their lines from linesFor. Results sit in a
 * small cache of two entries, each checked against the current text, font, line limit and shrink
 * flag, so no setter has to clear it.
 */
#include "dashboard/dashboard_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace folvarin {

DashboardLabel::DashboardLabel(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

DashboardLabel::DashboardLabel(const QString &text, QWidget *parent) : DashboardLabel(parent)
{
    m_text = text;
}

void DashboardLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Measured before the text changes. A single line needs a new layout only when its hint moves;
    // wrapped text can change its height under the same hint, so it asks every time.
    const QSize before = sizeHint();
    m_text = text;
    if (m_maxLines > 1 || sizeHint() != before)
        updateGeometry();
    update();
}

void DashboardLabel::setMaxLines(int lines)
{
    lines = std::max(1, lines);
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    QSizePolicy sp = sizePolicy();
    // The policy's flag has to follow the line limit, or a layout going by the policy would miss
    // that the height depends on the width.
    sp.setHeightForWidth(hasHeightForWidth());
    setSizePolicy(sp);
    updateGeometry();
    update();
}

void DashboardLabel::setFontStyle(double pointSize, QFont::Weight weight)
{
    m_pointSize = pointSize;
    m_weight = weight;
    updateGeometry();
    update();
}

void DashboardLabel::setColorRole(QPalette::ColorRole role)
{
    m_role = role;
    m_color.reset();
    update();
}

void DashboardLabel::setColor(const QColor &color)
{
    if (m_color && *m_color == color)
        return;
    m_color = color;
    update();
}

QColor DashboardLabel::shownColor() const
{
    return m_color ? *m_color : palette().color(m_role);
}

void DashboardLabel::setAlignment(Qt::Alignment a)
{
    m_align = a;
    update();
}

void DashboardLabel::setShrinkToFit(bool on)
{
    m_shrink = on;
    update();
}

QFont DashboardLabel::shownFont() const
{
    QFont f = font();
    if (m_pointSize > 0)
        f.setPointSizeF(m_pointSize);
    f.setWeight(m_weight);
    return f;
}

namespace {

// Layouts kept per width: a resize asks for a few widths over and over, a drag for many once.
constexpr qsizetype kKeptWidths = 16;

// make runs only on a miss and must not call measuresFor, which may swap the entry that owns kept.
// The result is a reference into the hash, so callers copy it before the next lookup.
template<typename T, typename Make>
const T &keptFor(QHash<int, T> &kept, int width, Make make)
{
    auto it = kept.constFind(width);
    if (it != kept.constEnd())
        return *it;
    if (kept.size() >= kKeptWidths)
        kept.clear();
    return *kept.insert(width, make());
}

} // namespace

DashboardLabel::Measures &DashboardLabel::measuresFor(const QFont &font) const
{
    auto matches = [&](const Measures &m) {
        return m.valid && m.maxLines == m_maxLines && m.shrink == m_shrink && m.text == m_text && m.font == font;
    };
    if (matches(m_shown))
        return m_shown;
    // Two fonts at most are in use at once (the shown one and a shrunk one): keep the last two.
    std::swap(m_shown, m_other);
    if (matches(m_shown))
        return m_shown;
    // After the swap m_shown holds the older entry, so that one is overwritten and the last used
    // stays in m_other.
    m_shown = Measures{m_text, font, m_maxLines, m_shrink, true, {}, {}, {}};
    return m_shown;
}

QFont DashboardLabel::fittedFont(int width) const
{
    const QFont shown = shownFont();
    return keptFor(measuresFor(shown).fitted, width, [&] {
        QFont f = shown;
        // Half-point steps: 9 pt goes to 8.5, 8 and so on until the text fits or the size is no
        // longer above 7. Text still too wide then is cut by layOutLines. A font set in pixels
        // reports -1 and is not shrunk.
        while (f.pointSizeF() > 7 && QFontMetrics(f).horizontalAdvance(m_text) > width)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        return f;
    });
}

QStringList DashboardLabel::linesFor(const QFont &font, int width) const
{
    return keptFor(measuresFor(font).lines, width, [&] { return layOutLines(font, width); });
}

QStringList DashboardLabel::layOutLines(const QFont &font, int width) const
{
    const QFontMetrics fm(font);
    if (m_maxLines <= 1 || width <= 0)
        return {fm.elidedText(m_text, Qt::ElideRight, std::max(0, width))};
    QStringList out;
    // With a limit of 2, the paragraphs A, B and C give the lines A and B C: the second line is
    // the last allowed, so it takes B and what follows, joined by spaces.
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size() && out.size() < m_maxLines; ++p) {
        QTextLayout layout(paragraphs[p], font);
        layout.beginLayout();
        while (out.size() < m_maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (out.size() == m_maxLines - 1) {
                // The last line takes the rest of the text, cut to fit.
                QString rest = paragraphs[p].mid(line.textStart());
                if (p + 1 < paragraphs.size())
                    rest += QLatin1Char(' ') + paragraphs.mid(p + 1).join(QLatin1Char(' '));
                out << fm.elidedText(rest, Qt::ElideRight, width);
                break;
            }
            out << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

QStringList DashboardLabel::shownLines() const
{
    const QFont f = m_shrink ? fittedFont(width()) : shownFont();
    return linesFor(f, width());
}

QSize DashboardLabel::sizeHint() const
{
    // Measured with the unshrunk font, so a shrinking label asks for its full width and shrinks
    // only when it gets less.
    const QFont f = shownFont();
    Measures &m = measuresFor(f);
    if (m.hint.isValid())
        return m.hint;
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(m_text) + 2;
    if (m_maxLines > 1 && !m_shrink) {
        // Only explicit line breaks count here: three paragraphs with a limit of 2 give 2 lines.
        // Wrapping is left to heightForWidth.
        const int lines = std::min<int>(m_maxLines, std::max<qsizetype>(1, m_text.count(QLatin1Char('\n')) + 1));
        m.hint = {std::min(w, 480), fm.lineSpacing() * lines};
    } else {
        m.hint = {w, fm.height()};
    }
    return m.hint;
}

QSize DashboardLabel::minimumSizeHint() const
{
    const QFontMetrics fm(shownFont());
    return {fm.averageCharWidth() * 3, m_maxLines > 1 && !m_shrink ? fm.lineSpacing() : fm.height()};
}

int DashboardLabel::heightForWidth(int width) const
{
    const QFont f = shownFont();
    return QFontMetrics(f).lineSpacing() * std::max<int>(1, int(linesFor(f, width).size()));
}

void DashboardLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = m_shrink ? fittedFont(width()) : shownFont();
    p.setFont(f);
    p.setPen(shownColor());
    const QFontMetrics fm(f);
    const QStringList lines = linesFor(f, width());
    // One line is aligned in the whole widget; several are stacked from the top, where only the
    // horizontal part of m_align counts.
    if (lines.size() <= 1) {
        p.drawText(rect(), int(m_align) | Qt::TextSingleLine, lines.value(0));
        return;
    }
    int y = 0;
    for (const QString &line : lines) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), int((m_align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                   line);
        y += fm.lineSpacing();
    }
}

void DashboardLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace folvarin
