#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// Small line icons of the diagnosis page, drawn in the colour given so they follow the theme.
class DiagnosticoIcons
{
public:
    enum Kind { Description, Print, Download, Pdf, Copy, Arrow, CheckCircle, Warning, Info, TrendingUp };

    static QPixmap pixmap(Kind kind, const QColor &colour, int size = 24);
    static QIcon icon(Kind kind, const QColor &colour, int size = 24) { return QIcon(pixmap(kind, colour, size)); }
};

} // namespace folvarin
