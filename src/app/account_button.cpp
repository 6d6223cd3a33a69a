/*
 * Paints a pill-shaped button in full: hover wash, border, focus ring, then icon and label centred
 * as a group. The icon comes from a stored function, called again whenever the accent may have
 * changed. sizeHint() and paintEvent() must measure with the same DemiBold font and icon gap, or
 * the label stops fitting.
 */
#include "app/account_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

AccountButton::AccountButton(Look look, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // Repaints on mouse enter and leave, which the underMouse() wash depends on.
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(18, 18));
    // Keeps Enter in a dialog from pressing this button as its default.
    setAutoDefault(false);
}

void AccountButton::setIconPainter(IconPainter painter)
{
    m_painter = std::move(painter);
    updateIcon();
}

QColor AccountButton::accent() const
{
    // Naming the Active group keeps the colour steady when the window loses focus.
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
}

void AccountButton::updateIcon()
{
    if (m_painter)
        setIcon(m_painter(accent()));
}

void AccountButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        updateIcon();
    QPushButton::changeEvent(event);
}

QSize AccountButton::sizeHint() const
{
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    // An outlined button with an 80 pixel label and an 18 pixel icon asks for 80 + 36 + 26 = 142.
    int w = fm.horizontalAdvance(text()) + (m_look == Look::Outlined ? 36 : 24);
    if (!icon().isNull())
        w += iconSize().width() + 8;
    return QSize(w, qMax(38, fm.height() + 18));
}

void AccountButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor fg = accent();
    // Half a pixel in, so the 1 pixel border falls on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    if (isEnabled() && (underMouse() || isDown())) {
        QColor wash = fg;
        wash.setAlphaF(isDown() ? 0.16 : 0.08);
        p.fillPath(path, wash);
    }
    if (m_look == Look::Outlined) {
        QColor border = pal.color(QPalette::WindowText);
        border.setAlphaF(isEnabled() ? 0.32 : 0.16);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }
    if (hasFocus()) {
        QColor ring = fg;
        ring.setAlphaF(0.6);
        p.setPen(QPen(ring, 1.5));
        p.drawPath(path);
    }

    QFont f = font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int total = textW + (hasIcon ? iconSize().width() + 8 : 0);
    // With those sizes the group is 106 wide and starts at 18.
    int x = (width() - total) / 2;
    if (hasIcon) {
        icon().paint(&p, QRect(x, (height() - iconSize().height()) / 2, iconSize().width(), iconSize().height()));
        x += iconSize().width() + 8;
    }
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(x, 0, textW + 4, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace folvarin
