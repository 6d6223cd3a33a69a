#pragma once

class QWidget;

namespace folvarin::test {

// Fusion with a light or dark palette close to the application's, for the staff pages' shots.
void applyStaffTestTheme(bool dark);

} // namespace folvarin::test
