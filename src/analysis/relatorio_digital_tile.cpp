/*
 * Paints one report indicator as a rounded card, from values that set() stores and paintEvent()
 * reads on the next repaint. The three flags collapse into a single tone through tom(), which
 * picks the accent for the border, the icon and the change line. Rows are drawn top down with a
 * running y, so the subtitle comes last and gets whatever height remains. The colour functions
 * look at the given widget on each call, so a theme change shows at the next paint and other
 * widgets can use them too.
 */
#include "analysis/relatorio_digital_tile.h"

#include "planning/demonstracoes_style.h"

#include <QPainter>
#include <QTextLayout>

namespace folvarin {

namespace {

QFont sized(const QWidget *w, double delta, QFont::Weight weight)
{
    QFont f = w->font();
    const double base = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    f.setPointSizeF(std::max(6.0, base + delta));
    f.setWeight(weight);
    return f;
}

// Lays `text` out in at most `maxLines` lines of `width`, the last one cut with an ellipsis.
QStringList wrapLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QFontMetrics fm(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's start and length are read, as this call is what
        // breaks the text.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what fits, so that
        // eliding has something to cut. simplified() turns line breaks into spaces, since the
        // result is drawn as one line.
        if (out.size() == maxLines - 1) {
            out << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

} // namespace

RelatorioDigitalTile::RelatorioDigitalTile(RelatorioDigitalIcons::Kind icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RelatorioDigitalTile::set(const QString &title, const QString &value, const QString &subtitle, bool good,
                               const QString &delta, bool warn, bool danger)
{
    m_title = title;
    m_value = value;
    m_subtitle = subtitle;
    m_delta = delta;
    m_good = good;
    m_warn = warn;
    m_danger = danger;
    // The text is only painted, so assistive tools need it as the accessible name.
    setAccessibleName(title + QStringLiteral(": ") + value);
    update();
}

RelatorioDigitalTile::Tom RelatorioDigitalTile::tom() const
{
    // The flags may overlap and the first match wins: good and warn together give bom, so orange
    // needs good to be false.
    if (m_danger)
        return Tom::perigo;
    if (m_good)
        return Tom::bom;
    if (m_warn)
        return Tom::atencao;
    return Tom::neutro;
}

QColor RelatorioDigitalTile::verde(const QWidget *w)
{
    return DemonstracoesStyle::isDark(w) ? QColor(0x6F, 0xD0, 0x8C) : QColor(0x1E, 0x8E, 0x3E);
}

QColor RelatorioDigitalTile::laranja(const QWidget *w)
{
    return DemonstracoesStyle::isDark(w) ? QColor(0xFF, 0xB0, 0x4C) : QColor(0xC2, 0x6A, 0x00);
}

QColor RelatorioDigitalTile::vermelho(const QWidget *w)
{
    return DemonstracoesStyle::isDark(w) ? QColor(0xFF, 0x8A, 0x80) : QColor(0xC6, 0x28, 0x28);
}

QColor RelatorioDigitalTile::cinzaAzulado(const QWidget *w)
{
    return DemonstracoesStyle::isDark(w) ? QColor(0x90, 0xA4, 0xAE) : QColor(0x54, 0x6E, 0x7A);
}

QColor RelatorioDigitalTile::neutro(const QWidget *w)
{
    // Taken from the palette rather than from a fixed light and dark pair.
    return w->palette().color(QPalette::Mid);
}

QColor RelatorioDigitalTile::muted(const QWidget *w)
{
    return DemonstracoesStyle::muted(w);
}

void RelatorioDigitalTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Tom t = tom();
    QColor accent;
    switch (t) {
    case Tom::perigo: accent = vermelho(this); break;
    case Tom::bom: accent = verde(this); break;
    case Tom::atencao: accent = laranja(this); break;
    case Tom::neutro: accent = neutro(this); break;
    }
    QColor border = accent;
    border.setAlphaF(t == Tom::neutro ? 0.55 : 0.90);
    p.setPen(QPen(border, 1.2));
    p.setBrush(DemonstracoesStyle::card(this));
    // The inset is half of the 1.2 pen width, which keeps the outer half of the stroke inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 14, 14);

    const int pad = 12;
    const int w = width() - 2 * pad;
    int y = pad;
    const QColor text = DemonstracoesStyle::text(this);

    // Title row: icon in the accent colour, then the bold title on one line.
    const QFont titleFont = sized(this, -0.5, QFont::Bold);
    const QFontMetrics tfm(titleFont);
    const int iconSize = 16;
    // Centred on the title's height: a 20 pixel row puts the 16 pixel icon 2 pixels down.
    p.drawPixmap(pad, y + (tfm.height() - iconSize) / 2, RelatorioDigitalIcons::pixmap(m_icon, accent, iconSize));
    p.setFont(titleFont);
    p.setPen(text);
    const int titleX = pad + iconSize + 6;
    p.drawText(QRect(titleX, y, w - iconSize - 6, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tfm.elidedText(m_title, Qt::ElideRight, w - iconSize - 6));
    y += tfm.height() + 4;

    const QFont valueFont = sized(this, 5, QFont::ExtraBold);
    const QFontMetrics vfm(valueFont);
    p.setFont(valueFont);
    p.drawText(QRect(pad, y, w, vfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               vfm.elidedText(m_value, Qt::ElideRight, w));
    y += vfm.height() + 2;

    const QFont smallFont = sized(this, -1.5, QFont::Normal);
    const QFontMetrics sfm(smallFont);
    p.setFont(smallFont);
    // y moves only when there is a change line, so an empty delta leaves no gap above the
    // subtitle.
    if (!m_delta.isEmpty()) {
        p.setPen(t == Tom::neutro ? muted(this) : accent);
        p.drawText(QRect(pad, y, w, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sfm.elidedText(m_delta, Qt::ElideRight, w));
        y += sfm.height() + 1;
    }
    p.setPen(muted(this));
    for (const QString &line : wrapLines(m_subtitle, smallFont, w, 2)) {
        // A line that would end less than 4 pixels from the bottom is dropped whole, not clipped.
        // At height 100, a 14 pixel line starting at 84 would end at 98, past 96, and is left out.
        if (y + sfm.height() > height() - 4)
            break;
        p.drawText(QRect(pad, y, w, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += sfm.height();
    }
}

} // namespace folvarin
