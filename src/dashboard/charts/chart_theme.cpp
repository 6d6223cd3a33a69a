/*
 * Derives the chart colours from a widget palette. The window's lightness decides between dark and
 * light, the accent colours come from rotating the highlight's hue, and the muted text, surface
 * and outline colours come from mixing text and window.
 */
#include "chart_theme.h"

#include <QPalette>

#include <algorithm>

namespace folvarin {

QColor mixColors(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor::fromRgbF(float(ra.redF() + (rb.redF() - ra.redF()) * t),
                            float(ra.greenF() + (rb.greenF() - ra.greenF()) * t),
                            float(ra.blueF() + (rb.blueF() - ra.blueF()) * t),
                            float(ra.alphaF() + (rb.alphaF() - ra.alphaF()) * t));
}

QColor withOpacity(const QColor &c, double opacity)
{
    QColor out = c;
    // Opacity scales the alpha already there: 0.5 on a half-transparent colour gives 0.25.
    out.setAlphaF(float(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return out;
}

namespace {

QColor shiftedHue(const QColor &base, int degrees, double saturation, double lightness)
{
    const QColor hsl = base.toHsl();
    // Qt reports hue -1 for greys, which have none; 210 then serves as the starting hue.
    const int hue = hsl.hslHue() < 0 ? 210 : hsl.hslHue();
    // The double modulo keeps the hue within 0..359 even for a negative shift: 300 + 110 wraps to
    // 50. fromHslF expects it as a fraction of the circle.
    return QColor::fromHslF(float(((hue + degrees) % 360 + 360) % 360) / 360.0f,
                            float(std::clamp(saturation, 0.0, 1.0)),
                            float(std::clamp(lightness, 0.0, 1.0)));
}

} // namespace

ChartTheme ChartTheme::fromPalette(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    ChartTheme t;
    t.dark = window.lightnessF() < 0.5;
    t.primary = palette.color(QPalette::Highlight);
    const double light = t.dark ? 0.68 : 0.42;
    const double sat = t.primary.toHsl().hslSaturationF();
    // Companion hues of the primary colour, muted like a tonal palette's.
    t.secondary = shiftedHue(t.primary, 40, sat * 0.55, light);
    // The 0.35 floor keeps this colour visibly tinted when the highlight is grey, whereas the
    // secondary colour then turns grey as well.
    t.tertiary = shiftedHue(t.primary, 110, std::max(0.35, sat * 0.7), light);
    t.error = t.dark ? QColor(0xF2, 0xB8, 0xB5) : QColor(0xB3, 0x26, 0x1E);
    t.text = text;
    t.secondaryText = mixColors(text, window, 0.30);
    t.surfaceHighest = mixColors(window, text, t.dark ? 0.14 : 0.10);
    t.outlineVariant = mixColors(window, text, t.dark ? 0.28 : 0.22);
    return t;
}

} // namespace folvarin
