#pragma once
// LASTTICKCOUNT follows the user: every key pressed and every mouse button pressed or
// double-clicked in any window of the application sets the tick count of the last action.

namespace qv::ui {

// Once per application; nothing without one.
void installUserActivityWatch();

}  // namespace qv::ui
