#pragma once

#include <QString>

namespace folvarin {

// One row of the top-five ranking: the client's name and its ranked year-to-date value.
struct Top5Entry {
    QString nome;
    double v = 0;

    friend bool operator==(const Top5Entry &, const Top5Entry &) = default;
};

} // namespace folvarin
