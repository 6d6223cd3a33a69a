#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace folvarin {

// Colours and text styles of the overview and statement pages, read from the widget's palette
// so they follow the theme the application sets.
class DemonstracoesStyle
{
public:
    static bool isDark(const QWidget *w);
    static QColor primary(const QWidget *w);
    static QColor tertiary(const QWidget *w);
    static QColor error(const QWidget *w);
    static QColor muted(const QWidget *w);
    static QColor text(const QWidget *w);
    static QColor card(const QWidget *w);

    // Container fill and its text colour for a role colour (chips).
    static QColor container(const QWidget *w, const QColor &role);
    static QColor onContainer(const QWidget *w, const QColor &role);

    // The card colour with `amount` (0 to 1) of `role` over it, opaque.
    static QColor tint(const QWidget *w, const QColor &role, double amount);

    // rgba(...) for style sheets.
    static QString css(const QColor &c, double alpha = 1.0);

    static QFont bodySmall(const QWidget *w);
    static QFont bodyMedium(const QWidget *w);
    static QFont titleSmall(const QWidget *w);
    static QFont titleMedium(const QWidget *w);
    static QFont valueLarge(const QWidget *w);
};

} // namespace folvarin
