#pragma once

#include "model/timestamp.h"

#include <optional>

namespace folvarin {

// Indicators the user types in for a coin; every field may be missing.
struct CryptoIndicadores {
    std::optional<double> marketCap{};
    std::optional<double> volume24h{};
    std::optional<double> tvl{};
    std::optional<double> activeAddresses{};
    std::optional<double> hashRate{};
    std::optional<double> rsi{};
    std::optional<double> ma20{};
    std::optional<double> ma50{};
    std::optional<double> ma200{};
    std::optional<double> bollUpper{};
    std::optional<double> bollLower{};
    std::optional<Timestamp> updatedAt{};

    friend bool operator==(const CryptoIndicadores &, const CryptoIndicadores &) = default;
};

} // namespace folvarin
