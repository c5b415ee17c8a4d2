#pragma once
// The per-user settings file (`GetUserConfigFile`): "QV", the user's name (or the computer's)
// reduced to the characters '!' through 'z', and ".INI".

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::core {

// The file name for a user; empty when neither name gives one. `userName` is taken in upper
// case; an empty one or "OWNER" falls back to the computer name.
std::string userConfigFileName(std::string_view userName, std::string_view computerName);

// `UserConfigFile`: the on-disk name of that file in `iniPath` (any case), or empty.
std::string GetUserConfigFile(const std::filesystem::path& iniPath, std::string_view userName,
                              std::string_view computerName);

}  // namespace qv::core
