#pragma once
// The data dictionary a compile uses when none is named: the one the settings file beside the
// sources names in [Setup] DataDictPath, as the run time there opens it.

#include <filesystem>
#include <optional>

namespace qv::ui {

// The dictionary directory of the settings file (relative paths from the file's directory);
// nullopt when the file names none or it does not exist.
std::optional<std::filesystem::path> siteDictionary(const std::filesystem::path& settingsFile);

}  // namespace qv::ui
