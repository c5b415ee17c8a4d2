#pragma once
// A help file shown by its kind: a compiled HTML help file (".CHM") at a keyword's page or a
// context number through its viewer HH.EXE found on the path, or whole through the desktop;
// a ".HLP" file through xphlp32.exe in the current directory. Where the viewer is missing
// nothing is shown.

#include <cstdint>
#include <optional>
#include <string>

namespace qv::platform {

void showHelpFile(const std::string& file, const std::string& keyword, std::optional<std::int32_t> context);

}  // namespace qv::platform
