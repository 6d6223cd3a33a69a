#pragma once

namespace folvarin {

// Gives every scroll area (the pages' own and plain ones) an accessibility interface whose child(i)
// answers null for an index past its children. Qt's own takes the index on trust, and a screen
// reader asks by the count it read a moment before: when a page switch hides a scroll bar in
// between (the tall sign-up form giving way to the short sign-in one), it reads past its list and
// the program ends. Call once the application exists; calling again does nothing.
void installScrollAreaAccessibility();

} // namespace folvarin
