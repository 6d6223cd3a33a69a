/*
 * Paints the switch from the checked and enabled state that QAbstractButton keeps; it stores no
 * state of its own, so a toggle needs only a repaint.
 */
#include "backup/backup_switch.h"

#include <QPainter>

namespace folvarin {

BackupSwitch::BackupSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The knob's travel follows from the widget's size, so layouts must not stretch it.
    setFixedSize(sizeHint());
}

void BackupSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    QColor on = pal.color(QPalette::Highlight);
    QColor off = pal.color(QPalette::WindowText);
    off.setAlphaF(0.25);
    if (!isEnabled()) {
        on.setAlphaF(0.4);
        off.setAlphaF(0.12);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : off);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() + 4;
    // At 46 by 26 the track spans x 2 to 44 and is 18 high, so d is 22. The knob's box starts at
    // 24 when on and at 0 when off, 2 past the track's end either way.
    const qreal x = isChecked() ? track.right() - d + 2 : track.left() - 2;
    QColor knob = isChecked() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Base);
    p.setBrush(knob);
    p.setPen(QPen(off, 1));
    p.drawEllipse(QRectF(x, track.center().y() - d / 2, d, d).adjusted(1, 1, -1, -1));
}

} // namespace folvarin
