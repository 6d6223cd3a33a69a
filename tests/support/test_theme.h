#pragma once

namespace folvarin::test {

// Fusion with a light or dark palette close to the application's, so pages can be looked at in
// both themes without the application layer.
void applyTestTheme(bool dark);

} // namespace folvarin::test
