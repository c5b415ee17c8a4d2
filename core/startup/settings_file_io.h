#pragma once
// Finding and saving the run time's settings files.

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace qv::platform {
class IniFile;
}

namespace qv::core {

// The entry of `directory` called `name` in any case (an exact match wins), through the path
// resolver; nullopt when there is none or it is not a regular file.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& directory, std::string_view name);
// The same for a directory.
std::optional<std::filesystem::path> findDirectoryNoCase(std::string_view name, const std::filesystem::path& base);

// Saves a settings file. A new one holding a secret is written owner-only (0600); an existing
// one keeps its mode, with a warning when it holds a password that every user can read.
platform::Result<void> saveSettingsFile(platform::IniFile& ini, const std::filesystem::path& file);

// "/a/b" -> "/a/b/".
std::string withSlash(const std::filesystem::path& dir);

}  // namespace qv::core
