/*
 * Works out which settings file belongs to a user and whether it is on disk. The lookup builds on
 * the name function, and both use an empty string to mean that there is none.
 */
#include "core/startup/user_config_file.h"

#include "core/startup/settings_file_io.h"
#include "core/startup/startup_texts.h"
#include "platform/codepage/codepage.h"

namespace qv::core {

std::string userConfigFileName(std::string_view userName, std::string_view computerName) {
    std::string name = platform::cp1252ToUpper(userName);
    if (name.empty() || name == "OWNER") name = platform::cp1252ToUpper(computerName);
    std::string kept;
    // Spaces and accented letters drop out: "Ann Lee" becomes "ANNLEE" and the file QVANNLEE.INI.
    for (char c : name)
        if (c >= '!' && c <= 'z') kept += c;
    // A name that keeps nothing would give "QV.INI", nobody's own file.
    if (kept.empty()) return {};
    return std::string(startup_text::kUserConfigPrefix) + kept + ".INI";
}

std::string GetUserConfigFile(const std::filesystem::path& iniPath, std::string_view userName,
                              std::string_view computerName) {
    const std::string name = userConfigFileName(userName, computerName);
    if (name.empty()) return {};
    const auto found = findFileNoCase(iniPath, name);
    return found ? found->filename().string() : std::string();
}

}  // namespace qv::core
