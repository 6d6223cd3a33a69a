#pragma once

#include <QColor>
#include <QPixmap>

namespace folvarin {

// The comparison page's icons, drawn in one colour so they follow the theme.
class EniLdaIcons
{
public:
    enum Kind { Back, CopyAll, Print, Email, Pdf, Attach, Sweep, Save, Refresh, Error, ExpandMore, ExpandLess };

    EniLdaIcons() = delete;
    static QPixmap pixmap(Kind kind, const QColor &colour, int size = 22, qreal dpr = 1.0);
};

} // namespace folvarin
