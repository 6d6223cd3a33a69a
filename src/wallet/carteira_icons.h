#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// Small line icons of the wallet's page and dialogs, drawn in the colour given so they follow the theme.
class CarteiraIcons
{
public:
    enum Kind { Refresh, Coin, Chart, Plus, Pencil, Bin, Calendar, Search, Close, Clear };

    static QPixmap pixmap(Kind kind, const QColor &colour, int size = 24);
    static QIcon icon(Kind kind, const QColor &colour, int size = 24) { return QIcon(pixmap(kind, colour, size)); }
};

} // namespace folvarin
