#pragma once
// Where a program finds the other programs, plug-ins and data files it works with. In a build
// tree they all sit in one bin/ directory; installed, the programs are in bin/, the plug-ins and
// the start-up program in lib/qv7/ and the data files in share/qv7/. Every lookup of a
// companion goes through here, so the two layouts stay one rule.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::platform {

// The directory of the running executable (the current directory when it cannot be read).
std::filesystem::path ownDirectory();

// The directories searched for companions of a program in `programDir`, in order: the
// directory itself, then ../lib/qv7 and ../share/qv7 beside it (those that exist).
std::vector<std::filesystem::path> companionDirectories(const std::filesystem::path& programDir);

// The first file named `name` in those directories: the exact name first, then the name in
// any letter case within the same directory.
std::optional<std::filesystem::path> findCompanion(std::string_view name,
                                                   const std::filesystem::path& programDir = ownDirectory());

}  // namespace qv::platform
