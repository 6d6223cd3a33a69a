/*
 * Builds a palette from one of two fixed colour tables and installs it together with the Fusion
 * style. apply() settles the style and then asks palette() for the colours, which reads them from
 * a Scheme chosen by the dark flag. No scheme is remembered here, so a theme switch is just
 * another call with the other flag.
 */
#include "app/app_theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace folvarin {

namespace {

// Both tables fill this struct by position, so the order of these fields is the order of the
// values below. All are QColor, so a field inserted in the middle would shift the colours after it
// without a compile error.
struct Scheme {
    QColor window, base, alternateBase, text, dimText, button, buttonText, highlight, highlightedText,
        link, placeholder, light, mid, dark, shadow, tooltipBase, tooltipText;
};

// Tones of the cyan seed's tonal palettes, light and dark.
Scheme lightScheme()
{
    // Three values to a line in field order: the third line, for example, is buttonText, highlight
    // and highlightedText.
    return {QColor(0xF5, 0xFA, 0xFB), QColor(0xFF, 0xFF, 0xFF), QColor(0xE9, 0xEF, 0xF0),
            QColor(0x17, 0x1D, 0x1E), QColor(0x6F, 0x79, 0x7A), QColor(0xE3, 0xE9, 0xEA),
            QColor(0x00, 0x4F, 0x58), QColor(0x00, 0x68, 0x74), QColor(0xFF, 0xFF, 0xFF),
            QColor(0x00, 0x68, 0x74), QColor(0x6F, 0x79, 0x7A), QColor(0xFF, 0xFF, 0xFF),
            QColor(0xBF, 0xC8, 0xCA), QColor(0x8A, 0x94, 0x96), QColor(0x00, 0x00, 0x00),
            QColor(0x2B, 0x31, 0x32), QColor(0xEC, 0xF2, 0xF3)};
}

Scheme darkScheme()
{
    // Tooltips are inverted against the window here as in the light scheme: a pale box with dark
    // text.
    return {QColor(0x0E, 0x14, 0x15), QColor(0x16, 0x1D, 0x1E), QColor(0x1A, 0x21, 0x22),
            QColor(0xDE, 0xE3, 0xE5), QColor(0x89, 0x92, 0x94), QColor(0x24, 0x2B, 0x2C),
            QColor(0x82, 0xD3, 0xE0), QColor(0x82, 0xD3, 0xE0), QColor(0x00, 0x36, 0x3D),
            QColor(0x82, 0xD3, 0xE0), QColor(0x89, 0x92, 0x94), QColor(0x3F, 0x48, 0x4A),
            QColor(0x3F, 0x48, 0x4A), QColor(0x09, 0x0F, 0x10), QColor(0x00, 0x00, 0x00),
            QColor(0xDE, 0xE3, 0xE5), QColor(0x2B, 0x31, 0x32)};
}

} // namespace

QPalette AppTheme::palette(bool dark)
{
    const Scheme s = dark ? darkScheme() : lightScheme();
    QPalette p;
    // Active and Inactive get the same colours, so a window that loses focus keeps its look; only
    // Disabled differs.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, s.window);
        p.setColor(g, QPalette::WindowText, off ? s.dimText : s.text);
        p.setColor(g, QPalette::Base, s.base);
        p.setColor(g, QPalette::AlternateBase, s.alternateBase);
        p.setColor(g, QPalette::Text, off ? s.dimText : s.text);
        p.setColor(g, QPalette::Button, s.button);
        p.setColor(g, QPalette::ButtonText, off ? s.dimText : s.buttonText);
        p.setColor(g, QPalette::BrightText, QColor(0xFF, 0xB4, 0xAB));
        // A disabled selection drops the accent for the neutral mid tone.
        p.setColor(g, QPalette::Highlight, off ? s.mid : s.highlight);
        p.setColor(g, QPalette::HighlightedText, s.highlightedText);
        p.setColor(g, QPalette::Link, s.link);
        p.setColor(g, QPalette::LinkVisited, s.link);
        p.setColor(g, QPalette::PlaceholderText, s.placeholder);
        p.setColor(g, QPalette::Light, s.light);
        p.setColor(g, QPalette::Midlight, s.mid);
        p.setColor(g, QPalette::Mid, s.mid);
        p.setColor(g, QPalette::Dark, s.dark);
        p.setColor(g, QPalette::Shadow, s.shadow);
        p.setColor(g, QPalette::ToolTipBase, s.tooltipBase);
        p.setColor(g, QPalette::ToolTipText, s.tooltipText);
    }
    return p;
}

void AppTheme::apply(bool dark)
{
    // Skipped when Fusion is already running, which spares a theme switch the cost of restyling
    // every widget.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Changing the style can reset the palette to defaults, so the palette goes last.
    QApplication::setPalette(palette(dark));
}

QColor AppTheme::errorColour(bool dark)
{
    // One red serves both schemes.
    Q_UNUSED(dark);
    return QColor(0xF4, 0x43, 0x36);
}

} // namespace folvarin
