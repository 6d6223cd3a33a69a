#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// The report page's line icons, drawn in a given colour so tiles can carry their accent.
class RelatorioDigitalIcons
{
public:
    enum Kind {
        trendUp,
        bolt,
        coins,
        wave,
        percent,
        drop,
        scale,
        receipt,
        bank,
        flame,
        hourglass,
        calendar,
        people,
        person,
        gauge,
        check,
        warning,
        tip,
        arrowRight,
        mail,
        print,
        copy,
    };

    static QPixmap pixmap(Kind kind, const QColor &colour, int size);
    static QIcon icon(Kind kind, const QColor &colour, int size = 20);
};

} // namespace folvarin
