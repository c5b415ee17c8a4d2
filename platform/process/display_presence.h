#pragma once
// Whether windows can be shown: read from the environment only, so that a program can decide
// before it loads any GUI library.

namespace qv::platform {

// True when Qt can show windows: a platform plug-in that needs no display is named
// (offscreen, minimal, ...), or there is an X or Wayland display.
bool displayAvailable();

}  // namespace qv::platform
