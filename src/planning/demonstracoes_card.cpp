/*
 * Paints a rounded card in layers and turns mouse and keyboard input into one clicked signal. The
 * setters store what paintEvent reads and ask for a repaint, while the input handlers act only
 * when the card is clickable and otherwise leave the event to QFrame. A mouse click needs a press
 * and a release, joined by the pressed flag.
 */
#include "planning/demonstracoes_card.h"

#include "planning/demonstracoes_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

DemonstracoesCard::DemonstracoesCard(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

// Focus goes with clickability, so a clickable card can be reached with Tab and a plain one is
// skipped.
void DemonstracoesCard::setClickable(bool on)
{
    m_clickable = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void DemonstracoesCard::setTint(const QColor &colour, double alpha)
{
    m_tint = colour;
    m_tintAlpha = alpha;
    update();
}

void DemonstracoesCard::setRadius(int radius)
{
    m_radius = radius;
    update();
}

void DemonstracoesCard::setFlat(bool flat)
{
    m_flat = flat;
    update();
}

void DemonstracoesCard::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel border inside the widget; on the bare edge, half
    // of the line would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    if (!m_flat) {
        p.fillPath(path, DemonstracoesStyle::card(this));
        QColor border = DemonstracoesStyle::text(this);
        border.setAlphaF(0.08);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }
    // Tint and pressed shade are translucent and come after the card fill, which would otherwise
    // cover them.
    if (m_tint.isValid() && m_tintAlpha > 0) {
        QColor t = m_tint;
        t.setAlphaF(m_tintAlpha);
        p.fillPath(path, t);
    }
    if (m_pressed) {
        QColor t = DemonstracoesStyle::primary(this);
        t.setAlphaF(0.10);
        p.fillPath(path, t);
    }
    if (hasFocus() && m_clickable) {
        QColor f = DemonstracoesStyle::primary(this);
        f.setAlphaF(0.6);
        p.setPen(QPen(f, 1.5));
        p.drawPath(path);
    }
}

void DemonstracoesCard::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void DemonstracoesCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        // A release outside the card clears the pressed look without a click, so the user can drag
        // away to cancel.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void DemonstracoesCard::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                        || event->key() == Qt::Key_Space)) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace folvarin
