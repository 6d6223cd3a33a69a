#pragma once

#include <optional>

namespace folvarin {

// What the diagnosis's action plan hands to the forward planner; an absent field leaves the
// planner's default in place.
struct FuturePlannerPrefill {
    std::optional<double> receitaExtraMes{};      // extra revenue per month, €
    std::optional<double> outrosCustosFixosMes{}; // change of fixed costs per month, €; negative for a saving
    std::optional<double> margemContribuicao{};   // contribution margin of the extra revenue, a fraction
    std::optional<int> arDias{};                  // receivable days; the planner keeps it within 0..365

    friend bool operator==(const FuturePlannerPrefill &, const FuturePlannerPrefill &) = default;
};

} // namespace folvarin
