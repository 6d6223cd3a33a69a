#include "test_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace folvarin::test {

void applyTestTheme(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window = dark ? QColor(0x0E, 0x14, 0x15) : QColor(0xF5, 0xFA, 0xFB);
    const QColor base = dark ? QColor(0x16, 0x1D, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    const QColor alternateBase = dark ? QColor(0x1A, 0x21, 0x22) : QColor(0xE9, 0xEF, 0xF0);
    const QColor text = dark ? QColor(0xDE, 0xE3, 0xE5) : QColor(0x17, 0x1D, 0x1E);
    const QColor dim = dark ? QColor(0x89, 0x92, 0x94) : QColor(0x6F, 0x79, 0x7A);
    const QColor button = dark ? QColor(0x24, 0x2B, 0x2C) : QColor(0xE3, 0xE9, 0xEA);
    const QColor highlight = dark ? QColor(0x82, 0xD3, 0xE0) : QColor(0x00, 0x68, 0x74);
    const QColor buttonText = dark ? highlight : QColor(0x00, 0x4F, 0x58);
    const QColor onHighlight = dark ? QColor(0x00, 0x36, 0x3D) : QColor(0xFF, 0xFF, 0xFF);
    const QColor mid = dark ? QColor(0x3F, 0x48, 0x4A) : QColor(0xBF, 0xC8, 0xCA);
    const QColor tipBase = dark ? QColor(0xDE, 0xE3, 0xE5) : QColor(0x2B, 0x31, 0x32);
    const QColor tipText = dark ? QColor(0x2B, 0x31, 0x32) : QColor(0xEC, 0xF2, 0xF3);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, off ? dim : text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, alternateBase);
        p.setColor(g, QPalette::Text, off ? dim : text);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, off ? dim : buttonText);
        p.setColor(g, QPalette::Highlight, off ? mid : highlight);
        p.setColor(g, QPalette::HighlightedText, onHighlight);
        p.setColor(g, QPalette::PlaceholderText, dim);
        p.setColor(g, QPalette::Mid, mid);
        p.setColor(g, QPalette::Midlight, mid);
        p.setColor(g, QPalette::ToolTipBase, tipBase);
        p.setColor(g, QPalette::ToolTipText, tipText);
    }
    QApplication::setPalette(p);
}

} // namespace folvarin::test
