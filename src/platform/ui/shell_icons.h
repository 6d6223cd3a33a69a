#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// Line icons drawn in code (the toolkit ships no icon theme on every desktop). Each kind has an
// outlined form and a filled one; drawn on a 24-unit grid at any size.
class ShellIcons
{
public:
    enum Kind {
        Home, Dashboard, People, Help, ContactSupport, Person, Backup,
        DarkMode, LightMode, Logout,
        Back, Add, More, Delete, Chevron, Info,
        Badge, Sliders, Receipt, Wallet, Car, TrendingUp, Scale, Pdf, Attach, HealthShield,
    };

    static QPixmap pixmap(Kind kind, const QColor &color, bool filled = false, int size = 24,
                          qreal dpr = 2.0);
    static QIcon icon(Kind kind, const QColor &color, bool filled = false, int size = 24);
};

} // namespace folvarin
