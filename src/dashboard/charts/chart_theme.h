#pragma once

#include <QColor>

class QPalette;

namespace folvarin {

// The colour roles the charts paint with. Pages pass their own theme, or the
// charts derive one from the widget palette (dark or light).
struct ChartTheme {
    QColor primary;
    QColor secondary;
    QColor tertiary;       // invalid: the secondary colour stands in
    QColor error;
    QColor text;
    QColor secondaryText;
    QColor surfaceHighest; // the highest surface-container colour
    QColor outlineVariant;
    bool dark = false;

    QColor tertiaryOrSecondary() const { return tertiary.isValid() ? tertiary : secondary; }

    static ChartTheme fromPalette(const QPalette &palette);

    friend bool operator==(const ChartTheme &, const ChartTheme &) = default;
};

// Mixes a toward b by t (0: a, 1: b), alpha included.
QColor mixColors(const QColor &a, const QColor &b, double t);

// The colour with its alpha multiplied by opacity (0..1).
QColor withOpacity(const QColor &c, double opacity);

} // namespace folvarin
