#pragma once
// The last step of a run time's start (`TStartUpForm.FormCreate`): the installation's
// start-up program DIDED7 (a Windows-style program beside the executable: a sign-on or
// splash), then the title, help file and main-form options of the settings file.

#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qv::core {

inline constexpr std::string_view kStartUpProgram = "DIDED7";
inline constexpr std::string_view kPathingProblem =
    "A pathing problem has been detected, unable to continue. There may be a problem with the path specified in "
    "your icon, the INI file or the registry. Please contact your application provider for support, do not "
    "re-install the program.";

struct StartUpFormHooks {
    // Runs the start-up program (a host path); anything it throws ends the start.
    std::function<void(const std::filesystem::path&)> runStartUpProgram;
    // Frees it: it is still the current program after its start routine.
    std::function<void()> freeStartUpProgram;
};

// The start-up program's run file in the executable's directory, any case; empty when the
// installation has none.
std::filesystem::path startUpProgramFile(const std::filesystem::path& exeDir);

// For a process not started by another run time. Fills MainFormCaption, ApplicationTitle,
// GloHelpFileName and HideMainForm; a failure (the pathing warning shown) ends the start.
StepResult StartUpFormCreate(RunTimeSettings& settings, const StartUpFormHooks& hooks);

}  // namespace qv::core
