#pragma once

#include "model/cliente.h"

#include <vector>

namespace folvarin::test {

// n clients with a full year each: 40 budget items a month spread over all fifteen types,
// 8 employees (commissions, attributed revenue and a salary override in some months) and a
// valued wallet with a few positions; the item and employee counts can be chosen.
std::vector<ClientePtr> syntheticAccounts(int n, int ano = 2026, int itemsPerMonth = 40, int employees = 8);

} // namespace folvarin::test
