#pragma once
// Renaming a file without ever replacing one that already has the new name, in one step
// (no window between a check and the rename in which another process could create it).

#include <filesystem>

namespace qv::platform {

// True when the file now has the new name; false (and nothing changed) when that name is
// taken, the old one is missing or the rename fails.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qv::platform
