#pragma once

#include "model/cliente.h"

namespace folvarin::test {

// The client-year the overview and statement tests compute by hand (2026, with a little of 2025
// for the growth ratio). Every figure the tests expect is derived in the comments of
// statements_fixture.cpp.
ClientePtr statementsFixture();

// The same client-year with 2025 among the client's years, as a client followed for two years is.
ClientePtr statementsFixtureTwoYears();

// A client with year 2026 listed but no items and no staff.
ClientePtr statementsEmpty();

} // namespace folvarin::test
