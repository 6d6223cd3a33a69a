/*
 * Draws a text centred on a pill and sizes the widget to fit it. The constructor fixes both size
 * policies, so layouts keep to sizeHint, and paintEvent replaces QLabel's drawing, using only its
 * text and font.
 */
#include "planning/demonstracoes_chip.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

DemonstracoesChip::DemonstracoesChip(QWidget *parent)
    : QLabel(parent)
{
    QFont f = font();
    f.setWeight(QFont::Black);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DemonstracoesChip::setColours(const QColor &text, const QColor &fill, const QColor &border)
{
    m_text = text;
    m_fill = fill;
    m_border = border;
    update();
}

QSize DemonstracoesChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // Leaves 12 pixels at each side and 5 above and below: a text 60 wide and 16 high gives 84 by
    // 26.
    return {fm.horizontalAdvance(text()) + 24, fm.height() + 10};
}

void DemonstracoesChip::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Half the height as radius makes the ends full half circles.
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, m_fill);
    if (m_border.isValid()) {
        p.setPen(QPen(m_border, 1));
        p.drawPath(path);
    }
    p.setPen(m_text.isValid() ? m_text : palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace folvarin
