#include "developer/compile/site_dictionary.h"

#include "core/startup/settings_file_io.h"
#include "platform/settings/ini_file.h"

namespace qv::ui {

namespace fs = std::filesystem;

std::optional<fs::path> siteDictionary(const fs::path& settingsFile) {
    auto ini = platform::IniFile::load(settingsFile);
    if (!ini || !ini->valueExists("Setup", "DataDictPath")) return std::nullopt;
    const std::string value = ini->readString("Setup", "DataDictPath", "");
    const fs::path base = settingsFile.parent_path().empty() ? fs::path(".") : settingsFile.parent_path();
    // Found as the run time finds it: in any letter case, relative to the settings' directory.
    if (value.empty()) return base;
    return core::findDirectoryNoCase(value, base);
}

}  // namespace qv::ui
