/*
 * Paints a rounded box in layers: shadow, face, optional wash, then border. The look comes from
 * the provider when one is set, otherwise from the stored look, and is resolved anew in each
 * paint. The setters and a palette change therefore just ask for a repaint.
 */
#include "dashboard/dashboard_card.h"

#include "dashboard/charts/chart_theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace folvarin {

namespace {

// The whole pixels inside a rounded rectangle: two bands clear of its corners, a pixel in from
// its edge.
QRegion coveredInside(const QRectF &r, double radius)
{
    // Rounds inwards to whole pixels; the extra 1 is there because QRect's corner points are
    // inclusive. A span from 18.5 to 81.5 gives pixels 19 to 80.
    auto whole = [](const QRectF &f) {
        const QPoint from(int(std::ceil(f.left())), int(std::ceil(f.top())));
        const QPoint to(int(std::floor(f.right())) - 1, int(std::floor(f.bottom())) - 1);
        return QRect(from, to);
    };
    // In a box too small for its radius the corners cross, which makes an empty rectangle that
    // adds nothing to the region.
    QRegion in(whole(r.adjusted(radius, 1, -radius, -1)));
    in += whole(r.adjusted(1, radius, -1, -radius));
    return in;
}

} // namespace

DashboardCard::DashboardCard(QWidget *parent) : DashboardCard(Look{}, parent) {}

DashboardCard::DashboardCard(const Look &look, QWidget *parent) : QWidget(parent), m_look(look)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void DashboardCard::setLook(const Look &look)
{
    m_look = look;
    update();
}

// A provider takes precedence over the stored look, so setLook has no visible effect until the
// provider is cleared with an empty function.
void DashboardCard::setLookProvider(std::function<Look(const QPalette &)> provider)
{
    m_provider = std::move(provider);
    update();
}

bool DashboardCard::isDarkTheme() const
{
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

void DashboardCard::paintEvent(QPaintEvent *)
{
    const Look look = m_provider ? m_provider(palette()) : m_look;
    const bool dark = isDarkTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look.shadow) {
        // Shrinks the face to leave room for the shadow, most of it below, where the layers are
        // shifted.
        r.adjust(2, 1, -2, -4);
        p.save();
        // Where the opaque face covers every pixel whole, the shadows under it never show: blend
        // them only around the face's edge (the four layers over the whole card are most of a paint).
        const QColor face = look.fillFrom.isValid() ? look.fillFrom : palette().color(QPalette::Base);
        // With a gradient face both ends must be opaque; fillTo counts only when fillFrom is
        // valid, just as in the fill below.
        const bool opaqueFace = face.alpha() == 255 && (!look.fillFrom.isValid() || !look.fillTo.isValid()
                                                        || look.fillTo.alpha() == 255);
        if (opaqueFace)
            p.setClipRegion(QRegion(rect()) - coveredInside(r, look.radius), Qt::IntersectClip);
        // The layers overlap, so the shadow is darkest next to the face and fades outwards: layer
        // 4 drops 3.2 pixels and reaches 2 wider on each side, layer 1 drops 0.8 and reaches 0.5.
        for (int i = 4; i >= 1; --i) {
            QPainterPath sp;
            sp.addRoundedRect(r.translated(0, i * 0.8).adjusted(-i * 0.5, -i * 0.3, i * 0.5, i * 0.5), look.radius,
                              look.radius);
            p.fillPath(sp, QColor(0, 0, 0, dark ? 22 : 9));
        }
        // Drops the shadow's clip, without which the face would be painted only around its edge.
        p.restore();
    }
    QPainterPath path;
    path.addRoundedRect(r, look.radius, look.radius);
    if (look.fillFrom.isValid()) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, look.fillFrom);
        g.setColorAt(1, look.fillTo.isValid() ? look.fillTo : look.fillFrom);
        p.fillPath(path, g);
    } else {
        p.fillPath(path, palette().color(QPalette::Base));
        if (look.washFrom.isValid()) {
            const double o = dark ? look.washOpacityDark : look.washOpacityLight;
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, withOpacity(look.washFrom, o));
            g.setColorAt(1, withOpacity(look.washTo.isValid() ? look.washTo : look.washFrom, o));
            p.fillPath(path, g);
        }
    }
    // A valid borderColor draws a border even when the border flag is off.
    if (look.border || look.borderColor.isValid()) {
        const QColor border = look.borderColor.isValid()
            ? look.borderColor
            : withOpacity(palette().color(QPalette::WindowText), dark ? 0.10 : 0.09);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }
}

void DashboardCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace folvarin
