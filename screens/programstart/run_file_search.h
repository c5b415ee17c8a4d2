#pragma once
// Where a program's run file is: the name as given (taken against the data directory), then
// the file part in the directory of the calling program's run file, then in the settings
// directory. Names arrive in Windows form; every look-up is case-insensitive.

#include <filesystem>
#include <optional>
#include <string>

namespace qv::ui {

enum class RunStyle { Old, New };

struct RunFilePlaces {
    std::filesystem::path dataDir;        // DfltPath: relative names are taken against it
    std::filesystem::path callerDir;      // directory of the current program's run file; empty: none
    std::filesystem::path settingsDir;    // IniPath
};

struct RunFileFound {
    // The name with its style's extension, as the messages name it.
    std::string remembered;
    // The host path of the file; nullopt when no place has it.
    std::optional<std::filesystem::path> path;
};

// An old-style name gets ".RUN" unless it holds it; a new-style name's extension becomes ".RWN".
std::string runFileName(const std::string& name, RunStyle style);

RunFileFound SearchRunFile(const std::string& name, RunStyle style, const RunFilePlaces& places);

}  // namespace qv::ui
