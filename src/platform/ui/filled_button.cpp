/*
 * Paints a pill-shaped button by hand, with icon and text centred as one group. Size hint and
 * painting must measure alike: both use the demi-bold font, the icon's width and a gap of 8, so a
 * change to one needs the same in the other.
 */
#include "platform/ui/filled_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

FilledButton::FilledButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // Hover tracking repaints the button as the pointer enters and leaves, which the lighter shade
    // in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(18, 18));
}

void FilledButton::setLeadingIcon(ShellIcons::Kind kind)
{
    m_iconKind = kind;
    updateIcon();
}

void FilledButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
    QPushButton::changeEvent(event);
}

void FilledButton::updateIcon()
{
    // Without a chosen kind the icon is left as it is, so one set directly survives a theme
    // change.
    if (m_iconKind)
        setIcon(ShellIcons::icon(*m_iconKind, palette().color(QPalette::HighlightedText)));
}

QSize FilledButton::sizeHint() const
{
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    // A text 80 wide gives 120, and with the 18 pixel icon and its gap 146.
    int w = fm.horizontalAdvance(text()) + 40;
    if (!icon().isNull())
        w += iconSize().width() + 8;
    return QSize(w, qMax(40, fm.height() + 20));
}

void FilledButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    QColor bg = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
    // The order matters: disabled wins over pressed, and pressed over hover, since a pressed
    // button is usually under the mouse too.
    if (!isEnabled())
        bg.setAlphaF(0.4);
    else if (isDown())
        bg = bg.darker(115);
    else if (underMouse())
        bg = bg.lighter(108);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Half the height as radius makes the ends semicircles: at 40 high the inset shape is 39 and
    // the radius 19.5.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, bg);
    if (hasFocus()) {
        QColor ring = pal.color(QPalette::HighlightedText);
        ring.setAlphaF(0.5);
        p.setPen(QPen(ring, 1.5));
        p.drawPath(path);
    }

    const QColor fg = pal.color(QPalette::HighlightedText);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int total = textW + (hasIcon ? iconSize().width() + 8 : 0);
    // At 146 wide with a group of 106, the icon starts at 20 and the text at 46.
    int x = (width() - total) / 2;
    if (hasIcon) {
        const QRect ir(x, (height() - iconSize().height()) / 2, iconSize().width(), iconSize().height());
        icon().paint(&p, ir);
        x += iconSize().width() + 8;
    }
    p.setPen(fg);
    p.setFont(f);
    p.drawText(QRect(x, 0, textW + 4, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace folvarin
