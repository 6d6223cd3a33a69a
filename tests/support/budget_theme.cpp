/*
 * Sets the style and palette of the whole test application from one of two colour sets. The choice
 * lasts beyond the calling test, until another call replaces it.
 */
#include "budget_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace folvarin::test {

void applyBudgetTestTheme(bool dark)
{
    // The style comes before the palette, since changing the style can reset the application's
    // colours. QApplication takes ownership of the created style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window = dark ? QColor(0x0E, 0x14, 0x15) : QColor(0xF5, 0xFA, 0xFB);
    const QColor base = dark ? QColor(0x16, 0x1D, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    const QColor text = dark ? QColor(0xDE, 0xE3, 0xE5) : QColor(0x17, 0x1D, 0x1E);
    // Chosen channel by channel: dark gives 0x89, 0x92, 0x94 and light gives 0x6F, 0x79, 0x7A.
    const QColor dim = QColor(dark ? 0x89 : 0x6F, dark ? 0x92 : 0x79, dark ? 0x94 : 0x7A);
    const QColor button = dark ? QColor(0x24, 0x2B, 0x2C) : QColor(0xE3, 0xE9, 0xEA);
    const QColor highlight = dark ? QColor(0x82, 0xD3, 0xE0) : QColor(0x00, 0x68, 0x74);
    const QColor onHighlight = dark ? QColor(0x00, 0x36, 0x3D) : QColor(0xFF, 0xFF, 0xFF);
    const QColor mid = dark ? QColor(0x3F, 0x48, 0x4A) : QColor(0xBF, 0xC8, 0xCA);
    // The groups are filled separately because Disabled differs: its text turns to the dim colour
    // and its highlight to the mid one.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, off ? dim : text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, button);
        p.setColor(g, QPalette::Text, off ? dim : text);
        p.setColor(g, QPalette::Button, button);
        // Enabled buttons carry an accent: the highlight colour in dark, but a deeper shade than
        // the highlight in light.
        p.setColor(g, QPalette::ButtonText, off ? dim : (dark ? highlight : QColor(0x00, 0x4F, 0x58)));
        p.setColor(g, QPalette::Highlight, off ? mid : highlight);
        p.setColor(g, QPalette::HighlightedText, onHighlight);
        p.setColor(g, QPalette::PlaceholderText, dim);
        p.setColor(g, QPalette::Mid, mid);
        p.setColor(g, QPalette::Midlight, mid);
    }
    QApplication::setPalette(p);
}

} // namespace folvarin::test
