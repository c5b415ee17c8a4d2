#pragma once
// What the run time asks of an X11 desktop directly: the task bar state of its windows,
// which window is in front, keeping one on top, and the keyboard's Caps Lock toggle. Each
// answers false (or 0) where the application does not run on X11.

#include <cstdint>

class QWidget;

namespace qv::platform {

// Asks the window manager to keep the window off the task bar (or to show it there).
bool x11SetSkipTaskbar(QWidget& window, bool skip);
bool x11SetCapsLock(bool on);
// The window manager's active window (0: none), and any window kept above the others.
std::uint64_t x11ActiveWindow();
bool x11SetAbove(std::uint64_t window);

}  // namespace qv::platform
