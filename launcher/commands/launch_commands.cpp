/*
 * Turns a launcher button into the program and arguments that start it, without starting anything.
 * The run time that is forced comes from the typed directory, the other programs from the
 * launcher's own. They all get the typed directory as their one argument, while the settings view
 * runs a text editor instead.
 */
#include "launcher/commands/launch_commands.h"

#include "launcher/devloc/dev_location.h"

namespace qv::ui::launcher {

platform::ProcessRequest launchRequest(LaunchButton button, std::string_view launcherDir, std::string_view typed) {
    const std::string d = devloc::withTrailingSeparator(typed);
    const std::string l = devloc::withTrailingSeparator(launcherDir);
    platform::ProcessRequest request;
    switch (button) {
        case LaunchButton::Developer: request.program = devloc::programIn(l, "QELPRO7.EXE"); break;
        case LaunchButton::RuntimeForced: request.program = devloc::programIn(d, "QV7RUNTIME.EXE"); break;
        case LaunchButton::RuntimeNotForced: request.program = devloc::programIn(l, "QV7RUNTIME.EXE"); break;
        case LaunchButton::Setup: request.program = devloc::programIn(l, "QV7SETUP.EXE"); break;
        // The editor's own options stay in front: "vi -R" gives "-R", then the settings file.
        // Returning here keeps the directory from being added.
        case LaunchButton::ViewIni: {
            auto words = devloc::textEditorCommand();
            request.program = words[0];
            request.arguments.assign(words.begin() + 1, words.end());
            const auto ini = devloc::findNoCase(d, devloc::kSettingsFile);
            request.arguments.push_back(ini ? ini->string() : d + std::string(devloc::kSettingsFile));
            return request;
        }
    }
    request.arguments.push_back(d);
    return request;
}

}  // namespace qv::ui::launcher
