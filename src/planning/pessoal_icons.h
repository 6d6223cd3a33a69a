#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// Small line icons of the staff pages, drawn in the colour given so they follow the theme.
class PessoalIcons
{
public:
    enum Kind {
        Back, Save, PersonAdd, Person, Badge, CheckCircle, Warning, Error, MinusCircle, CloudDownload,
        CloudUpload, CloudOff, CloudDone, Info, MoreVert, Cancel, TrendingUp, Payments, Wallet, Work, Speed
    };

    static QPixmap pixmap(Kind kind, const QColor &colour, int size = 24);
    static QIcon icon(Kind kind, const QColor &colour, int size = 24) { return QIcon(pixmap(kind, colour, size)); }
};

} // namespace folvarin
