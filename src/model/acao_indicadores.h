#pragma once

#include "model/timestamp.h"

#include <optional>

namespace folvarin {

// Indicators the user types in for a share; every field may be missing.
struct AcaoIndicadores {
    std::optional<double> pe{};
    std::optional<double> roe{};
    std::optional<double> margemLiquida{};
    std::optional<double> dividendYield{};
    std::optional<double> eps{};
    std::optional<double> marketCap{};
    std::optional<double> volume24h{};
    std::optional<double> rsi{};
    std::optional<double> ma20{};
    std::optional<double> ma50{};
    std::optional<double> ma200{};
    std::optional<double> bollUpper{};
    std::optional<double> bollLower{};
    std::optional<Timestamp> updatedAt{};

    friend bool operator==(const AcaoIndicadores &, const AcaoIndicadores &) = default;
};

} // namespace folvarin
