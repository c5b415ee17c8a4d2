#pragma once
// The run time with windows: the Qt application, the main form and its event loop.

namespace qv::ui {

// Start-up runs inside, with the windowed host. Returns the process's exit code.
int runWindows(int argc, char** argv);

}  // namespace qv::ui
