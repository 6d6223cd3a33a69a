#pragma once

#include <QColor>
#include <QPalette>

namespace folvarin {

// The two colour schemes of the application, both derived from one cyan seed colour.
class AppTheme
{
public:
    static QColor seed() { return QColor(0x00, 0xE5, 0xFF); }
    static QPalette palette(bool dark);
    // Fusion style with the scheme of `dark` for the whole application.
    static void apply(bool dark);
    // Red used for error texts in each scheme.
    static QColor errorColour(bool dark);
};

} // namespace folvarin
