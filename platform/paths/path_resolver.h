#pragma once
// Turns file names of programs, settings and run files (Windows form, CP1252) into host paths.
//
// - "\" and "/" both separate; a leading "/" is an absolute Linux path and stays one.
// - "X:" maps through the drive table, then the process's drive roots (the settings file's
//   [Drive Roots] section); an unmapped letter is refused, naming that section.
//   "\NAME" (no drive) is the default root's NAME. "..", at a drive root, stays there.
// - Relative names are taken against the base directory. As on Windows, trailing blanks and
//   dots of each component of a Windows-form name are dropped.
// - Each component is looked up on disk case-insensitively; an exact match wins, and the
//   name returned is the one on disk, so the case of a file we open is never changed. A
//   component that does not exist (a file about to be created) is kept as given.
// - With roots (names from outside), a result outside every root, lexically or through a
//   symbolic link, is refused.

#include "platform/result.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

// The settings file's section of drive roots: "C=/srv/qv/c" maps C: there.
inline constexpr const char* kDriveRootsSection = "Drive Roots";

// The process's drive roots, installed at start-up from the settings file.
void setDriveRoots(std::map<char, std::filesystem::path> roots);
const std::map<char, std::filesystem::path>& driveRoots();

struct PathSettings {
    std::map<char, std::filesystem::path> drives;   // upper-case letter -> host directory
    std::filesystem::path defaultRoot;              // "\NAME"; empty: refused
    std::filesystem::path base;                     // relative names; empty: the current directory
    // Unmapped letters to the default root instead of refusing them (for callers that hold a
    // name's directory themselves, never for names a program gives).
    bool unmappedDrivesToDefaultRoot = false;
};

class PathResolver {
public:
    PathResolver() = default;
    explicit PathResolver(PathSettings settings);

    const PathSettings& settings() const { return settings_; }

    // The host path for a name; the text of the failure when it has none.
    Result<std::filesystem::path> resolve(std::string_view windowsName) const;
    // The same, refused unless the result lies inside one of the roots.
    Result<std::filesystem::path> resolveWithin(std::string_view windowsName,
                                                const std::vector<std::filesystem::path>& roots) const;

private:
    Result<std::filesystem::path> resolveImpl(std::string_view windowsName,
                                              const std::vector<std::filesystem::path>* roots) const;
    PathSettings settings_;
};

}  // namespace qv::platform
