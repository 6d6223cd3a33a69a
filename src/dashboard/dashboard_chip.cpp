/*
 * Paints a checkable pill button from the palette and its own hover flag. The checked state comes
 * from QAbstractButton, while the enter and leave events set the flag and request a repaint.
 * sizeHint and paintEvent share the same paddings and bold font, so they must change together.
 */
#include "dashboard/dashboard_chip.h"

#include "dashboard/charts/chart_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

DashboardChip::DashboardChip(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DashboardChip::sizeHint() const
{
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    // Room for the check mark is counted even when off, so toggling never changes the width. A
    // text 50 wide gives 96: checked, it starts at 32 and has 54 pixels to draw in.
    return {14 + 18 + fm.horizontalAdvance(text()) + 14, std::max(32, fm.height() + 14)};
}

void DashboardChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChartTheme t = ChartTheme::fromPalette(palette());
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    // The checked tint wins over the hover tint, so hovering a checked chip changes nothing.
    if (isChecked())
        p.fillPath(path, withOpacity(t.primary, 0.22));
    else if (m_hover)
        p.fillPath(path, withOpacity(t.text, 0.06));
    p.setPen(QPen(isChecked() ? withOpacity(t.primary, 0.8) : t.outlineVariant, 1));
    p.drawPath(path);
    int x = 14;
    if (isChecked()) {
        QPen pen(t.primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const double cy = height() / 2.0;
        p.drawPolyline(QPolygonF({QPointF(x, cy), QPointF(x + 4, cy + 4), QPointF(x + 11, cy - 4)}));
        x += 18;
    } else {
        x += 4;
    }
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(t.text);
    p.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void DashboardChip::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DashboardChip::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace folvarin
