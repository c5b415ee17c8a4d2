#pragma once
// LASTTICKCOUNT follows the user: every key pressed and the left or right mouse button pressed
// or double-clicked in any window of the application set the tick count of the last action.

namespace qv::ui {

// Once per application; nothing without one.
void installUserActivityWatch();

}  // namespace qv::ui
