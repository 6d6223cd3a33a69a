/*
 * Draws a year as a checkable button whose size is the same in both states, so selecting it does
 * not shift its neighbours in a layout.
 */
#include "backup/backup_year_chip.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

BackupYearChip::BackupYearChip(int year, QWidget *parent)
    : QAbstractButton(parent)
    , m_year(year)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("backupYearChip_%1").arg(year));
    setText(QString::number(year));
}

QSize BackupYearChip::sizeHint() const
{
    // The width leaves room for the tick even while it is hidden: for text W wide, the text area
    // in paintEvent is W + 23 unchecked and still W + 9 checked.
    return QSize(fontMetrics().horizontalAdvance(text()) + 48, fontMetrics().height() + 14);
}

void BackupYearChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    // Half a pixel in, so that the 1-wide outline falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    QColor line = pal.color(QPalette::WindowText);
    line.setAlphaF(0.3);
    if (isChecked()) {
        QColor fill = pal.color(QPalette::Highlight);
        fill.setAlphaF(0.28);
        p.fillPath(path, fill);
    }
    p.setPen(QPen(isChecked() ? pal.color(QPalette::Highlight) : line, 1));
    p.drawPath(path);
    p.setPen(pal.color(QPalette::WindowText));
    QRectF textRect = r.adjusted(12, 0, -12, 0);
    if (isChecked()) {
        QPen tick(pal.color(QPalette::WindowText), 1.8);
        p.setPen(tick);
        const qreal cy = r.center().y();
        p.drawPolyline(QPolygonF{QPointF(r.left() + 10, cy), QPointF(r.left() + 14, cy + 4), QPointF(r.left() + 21, cy - 4)});
        // The tick ends 21 from the left edge; this moves the text area's start from 12 to 26,
        // clear of it.
        textRect.adjust(14, 0, 0, 0);
    }
    p.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace folvarin
