#pragma once
// Keys sent to the focused window and windows brought forward by title, on the X display
// of $DISPLAY through libxdo (the window search is our own). Where no X server can be
// reached both fail saying so.

#include "platform/keys/key_sequence.h"
#include "platform/result.h"

#include <string_view>

namespace qv::platform {

// Types the strokes into the window that has the keyboard focus; with `wait` the display is
// synchronised afterwards so that they have been delivered.
Result<void> sendKeyStrokes(const std::vector<KeyStroke>& strokes, bool wait);
// Brings the top-level window with exactly this title forward and gives it the focus.
Result<void> activateWindowByTitle(std::string_view title);

}  // namespace qv::platform
