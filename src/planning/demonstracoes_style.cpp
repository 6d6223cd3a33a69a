/*
 * Derives colours and fonts from the palette and font a widget has at the moment of the call, and
 * keeps no state, so callers must ask again after a theme change. Most colours are blends of
 * palette roles made by mix(), while tertiary and error are fixed pairs chosen by isDark(). Fonts
 * are the widget's own font with a size step and a weight. A null widget falls back to the default
 * palette and font.
 */
#include "planning/demonstracoes_style.h"

#include <QPalette>
#include <QWidget>

namespace folvarin {

namespace {

QFont scaled(const QWidget *w, double delta, QFont::Weight weight)
{
    QFont f = w ? w->font() : QFont();
    // pointSizeF() is -1 when the font was set in pixels, so 10 points stands in as the base.
    const double base = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    f.setPointSizeF(base + delta);
    f.setWeight(weight);
    return f;
}

// Linear blend per channel: t = 0 gives a, t = 1 gives b. The result is opaque, since the inputs'
// alpha is not read.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                            a.blueF() * (1 - t) + b.blueF() * t);
}

QPalette paletteOf(const QWidget *w)
{
    return w ? w->palette() : QPalette();
}

} // namespace

bool DemonstracoesStyle::isDark(const QWidget *w)
{
    return paletteOf(w).color(QPalette::Window).lightness() < 128;
}

QColor DemonstracoesStyle::primary(const QWidget *w)
{
    return paletteOf(w).color(QPalette::Active, QPalette::Highlight);
}

QColor DemonstracoesStyle::tertiary(const QWidget *w)
{
    return isDark(w) ? QColor(0xFF, 0xB8, 0x6C) : QColor(0x8A, 0x51, 0x00);
}

QColor DemonstracoesStyle::error(const QWidget *w)
{
    return isDark(w) ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A);
}

QColor DemonstracoesStyle::muted(const QWidget *w)
{
    const QPalette p = paletteOf(w);
    // Black text on a white window gives 0 * 0.6 + 1 * 0.4 = 0.4 per channel, a grey of 102.
    return mix(p.color(QPalette::WindowText), p.color(QPalette::Window), 0.4);
}

QColor DemonstracoesStyle::text(const QWidget *w)
{
    return paletteOf(w).color(QPalette::WindowText);
}

QColor DemonstracoesStyle::card(const QWidget *w)
{
    const QPalette p = paletteOf(w);
    // A touch of the primary colour over the base, as tinted surfaces are.
    return mix(p.color(QPalette::Base), primary(w), isDark(w) ? 0.06 : 0.04);
}

QColor DemonstracoesStyle::container(const QWidget *w, const QColor &role)
{
    return mix(paletteOf(w).color(QPalette::Base), role, isDark(w) ? 0.30 : 0.18);
}

QColor DemonstracoesStyle::onContainer(const QWidget *w, const QColor &role)
{
    return isDark(w) ? role.lighter(125) : role.darker(130);
}

QColor DemonstracoesStyle::tint(const QWidget *w, const QColor &role, double amount)
{
    return mix(card(w), role, amount);
}

QString DemonstracoesStyle::css(const QColor &c, double alpha)
{
    // The two alphas multiply, so an opaque colour with alpha 0.5 ends in 0.500.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(alpha * c.alphaF(), 'f', 3));
}

QFont DemonstracoesStyle::bodySmall(const QWidget *w)
{
    return scaled(w, -1, QFont::Normal);
}

QFont DemonstracoesStyle::bodyMedium(const QWidget *w)
{
    return scaled(w, 0, QFont::Normal);
}

QFont DemonstracoesStyle::titleSmall(const QWidget *w)
{
    return scaled(w, 0, QFont::DemiBold);
}

QFont DemonstracoesStyle::titleMedium(const QWidget *w)
{
    return scaled(w, 2, QFont::DemiBold);
}

QFont DemonstracoesStyle::valueLarge(const QWidget *w)
{
    return scaled(w, 7, QFont::Black);
}

} // namespace folvarin
