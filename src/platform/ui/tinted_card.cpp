/*
 * A rounded, tinted panel that can also act as a button. setClickable switches the pointer, focus
 * and input behaviour together; while it is off, key and mouse events go on to QFrame. The event
 * handlers record hover and press state and request repaints, and paintEvent reads that state to
 * choose the tint and border.
 */
#include "platform/ui/tinted_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folvarin {

TintedCard::TintedCard(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_Hover);
}

void TintedCard::setClickable(bool on)
{
    m_clickable = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // StrongFocus lets both Tab and a click reach the card, which the keyboard handling depends
    // on.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TintedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    QColor tint = pal.color(QPalette::Highlight);
    // The tint deepens under the pointer only when a click would do something.
    tint.setAlphaF(m_clickable && m_hover ? 0.16 : 0.08);
    QColor border = pal.color(QPalette::WindowText);
    border.setAlphaF(0.10);
    QPainterPath path;
    // The half-pixel inset centres a 1-pixel border on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The opaque base goes first because the tint is translucent and would otherwise mix with
    // whatever lies behind.
    p.fillPath(path, pal.color(QPalette::Base));
    p.fillPath(path, tint);
    if (m_clickable && hasFocus())
        p.setPen(QPen(pal.color(QPalette::Highlight), 2));
    else
        p.setPen(QPen(border, 1));
    p.drawPath(path);
}

void TintedCard::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                        || event->key() == Qt::Key_Space)) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TintedCard::focusInEvent(QFocusEvent *event)
{
    update();
    QFrame::focusInEvent(event);
}

void TintedCard::focusOutEvent(QFocusEvent *event)
{
    update();
    QFrame::focusOutEvent(event);
}

void TintedCard::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        // Only arms the click; the signal waits for the release.
        m_pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TintedCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        // Releasing outside the card cancels the click, though the event is still consumed.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TintedCard::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QFrame::enterEvent(event);
}

void TintedCard::leaveEvent(QEvent *event)
{
    m_hover = false;
    // Disarms a press, so a later release without a new press emits nothing.
    m_pressed = false;
    update();
    QFrame::leaveEvent(event);
}

} // namespace folvarin
