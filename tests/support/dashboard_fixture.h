#pragma once

#include "model/cliente.h"

#include <vector>

namespace folvarin::test {

// Three clients of 2026 for the home page and the dashboard:
// - "a" Alfa Lda: budget items in January to March, one employee (1200 + 150 meal, 4000 of
//   revenue attributed in March), a wallet valued at 7000 with one crypto and one share position,
//   and the wallet's automatic item in every month of the year;
// - "b" Beta SA (years 2025 and 2026): March items that lose cash, one employee at 2000, a wallet
//   with one share position and no valuation;
// - "c" Gama Unip: staff only, one employee at 1000 hired in October.
std::vector<ClientePtr> dashboardFixture();

} // namespace folvarin::test
