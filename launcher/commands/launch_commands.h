#pragma once
// What each of the launcher's buttons starts, as an argument vector (never a command line
// for a shell, so directories with blanks arrive whole).

#include "platform/host.h"

#include <string>
#include <string_view>

namespace qv::ui::launcher {

enum class LaunchButton { Developer, RuntimeForced, RuntimeNotForced, Setup, ViewIni };

// `launcherDir`: the directory of the launcher's own program (L); `typed`: the working
// directory as typed (D is it with a trailing separator).
platform::ProcessRequest launchRequest(LaunchButton button, std::string_view launcherDir, std::string_view typed);

}  // namespace qv::ui::launcher
