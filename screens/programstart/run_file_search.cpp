/*
 * Turns a program name into its run file's name and looks for that file in up to three
 * directories, the first hit winning. SearchRunFile takes the name from runFileName and hands it
 * to existing for each place, which resolves it and tests the disk. A miss is not an error: the
 * result still carries the name for a message.
 */
#include "screens/programstart/run_file_search.h"

#include "platform/paths/path_resolver.h"
#include "platform/paths/windows_name.h"

#include <system_error>

namespace qv::ui {

namespace fs = std::filesystem;

namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

std::optional<fs::path> existing(const std::string& name, const fs::path& base) {
    if (name.empty()) return std::nullopt;
    platform::PathSettings settings;
    settings.base = base;
    settings.defaultRoot = base.empty() ? fs::path("/") : base.root_path();
    const auto resolved = platform::PathResolver(settings).resolve(name);
    if (!resolved) return std::nullopt;
    // With the error code passed in, a path that cannot be examined counts as not found instead of
    // throwing.
    std::error_code ec;
    if (!fs::is_regular_file(*resolved, ec)) return std::nullopt;
    return *resolved;
}

}  // namespace

// Trailing blanks go first, so "MENU  " in the old style gives "MENU.RUN" with no blanks before
// the extension.
std::string runFileName(const std::string& name, RunStyle style) {
    std::string n = trimRight(name);
    if (style == RunStyle::Old) {
        // A plain substring test, as the starter has always done it, but of the file name
        // only: a directory called X.RUN says nothing about the program's name.
        if (platform::windowsFileName(n).find(".RUN") == std::string::npos) n += ".RUN";
        return n;
    }
    return platform::changeWindowsExtension(n, "RWN");
}

RunFileFound SearchRunFile(const std::string& name, RunStyle style, const RunFilePlaces& places) {
    RunFileFound found;
    found.remembered = runFileName(name, style);
    if (auto p = existing(found.remembered, places.dataDir)) {
        found.path = *p;
        return found;
    }
    // From here on directories in the name are dropped; they count against the data directory
    // alone.
    const std::string filePart = platform::windowsFileName(found.remembered);
    if (!places.callerDir.empty()) {
        if (auto p = existing(filePart, places.callerDir)) {
            found.path = *p;
            return found;
        }
    }
    if (!places.settingsDir.empty()) {
        if (auto p = existing(filePart, places.settingsDir)) found.path = *p;
    }
    return found;
}

}  // namespace qv::ui
