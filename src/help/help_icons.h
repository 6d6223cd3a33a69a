#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// The line icons of the help page and the manual's search field (search, clear) that the shell's
// set does not have, drawn on the same 24-unit grid.
class HelpIcons
{
public:
    enum Kind { OpenBook, Timer, Checklist, Search, Clear };

    static QPixmap pixmap(Kind kind, const QColor &color, int size = 24, qreal dpr = 2.0);
    static QIcon icon(Kind kind, const QColor &color, int size = 24);
};

} // namespace folvarin
