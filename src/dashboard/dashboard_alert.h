#pragma once

#include <QString>

namespace folvarin {

// One quick alert, its texts already in the page language. level: 0 none, 1 warning, 2 critical.
struct DashboardAlert {
    QString title;
    QString detail;
    int level = 0;

    friend bool operator==(const DashboardAlert &, const DashboardAlert &) = default;
};

} // namespace folvarin
