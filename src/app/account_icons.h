#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace folvarin {

// The line icons of the account and contact pages that the shell's set does not have, drawn on
// the same 24-unit grid.
class AccountIcons
{
public:
    enum Kind { Lock, Download, Document, Send, Eye, EyeOff };

    static QPixmap pixmap(Kind kind, const QColor &color, int size = 24, qreal dpr = 2.0);
    static QIcon icon(Kind kind, const QColor &color, int size = 24);
    // One frame of a busy spinner: a three-quarter ring turned by `angle` degrees.
    static QIcon spinner(const QColor &color, int angle, int size = 18);
};

} // namespace folvarin
