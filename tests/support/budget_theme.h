#pragma once

namespace folvarin::test {

// Fusion with a light or dark palette close to the application's, for screenshots of planning pages.
void applyBudgetTestTheme(bool dark);

} // namespace folvarin::test
