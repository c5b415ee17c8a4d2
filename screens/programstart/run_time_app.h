#pragma once
// The run-time program: start-up, then the main form (or, in a batch run, the default program
// without windows), then the orderly end.

#include "core/startup/startup_plan.h"

namespace qv::ui {

// `batch`: no windows; message boxes go to standard error and take their first button.
// Returns the process's exit code.
int runQv7Runtime(int argc, char** argv, bool batch);

// Start-up from the command line (our own --batch switch left out); missing pieces reported.
core::StartUpOutcome startUpRunTime(int argc, char** argv);

}  // namespace qv::ui
