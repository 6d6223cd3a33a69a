#pragma once

#include <QColor>
#include <QString>

namespace folvarin {

// One part of a donut: its value, its colour (arc and legend square) and its legend text.
struct _DonutSeg {
    double value = 0;
    QColor color;
    QString label;

    friend bool operator==(const _DonutSeg &, const _DonutSeg &) = default;
};

} // namespace folvarin
