#pragma once
// The developer location shared by the launcher, the developer and the run time: a directory
// kept in the registry stand-in under "Software\Velmor\QEL Pro 7\DevLoc", value "Path", and
// the launcher's list of directories used before ("DevLoc Prev Paths").

#include "platform/settings/registry_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui::devloc {

inline constexpr std::string_view kRegistryProgram = "qelpro7";
inline constexpr std::string_view kProductKey = "Software\\Velmor\\QEL Pro 7";
inline constexpr std::string_view kDevLocKey = "Software\\Velmor\\QEL Pro 7\\DevLoc";
inline constexpr std::string_view kDevLocValue = "Path";
inline constexpr std::string_view kPrevPathsKey = "Software\\Velmor\\QEL Pro 7\\DevLoc Prev Paths";
inline constexpr std::string_view kSettingsFile = "QELPRO7.INI";
inline constexpr std::size_t kMaxPrevPaths = 32;

// A directory's text with one trailing separator; an empty text stays empty. Both "/" and
// "\" count as a separator already there. The one place where typed directories get theirs.
std::string withTrailingSeparator(std::string_view directory);

// The file of that name in the directory, matched in any letter case (an exact match first).
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& directory, std::string_view name);
// The directory holds the settings file (in any letter case).
bool holdsSettingsFile(std::string_view directory);

// The stored location, trimmed; empty when there is none.
std::string readDevLocation(const platform::RegistryStore& store);
bool writeDevLocation(platform::RegistryStore& store, std::string_view directory);

// The launcher's recent directories, newest first.
std::vector<std::string> readPrevPaths(const platform::RegistryStore& store);
void writePrevPaths(platform::RegistryStore& store, const std::vector<std::string>& paths);
// Puts a directory at the top (moving it when listed), at most kMaxPrevPaths kept.
void addPrevPath(std::vector<std::string>& paths, const std::string& path);

}  // namespace qv::ui::devloc

namespace qv::ui::devloc {

// A program of the installation in a directory (or in its companion directories, see
// platform/install): the Windows name ("QELPRO7.EXE") matched in
// any case, with or without its ".EXE"; when neither is there, the name without ".EXE", in
// lower case when it was all capitals (the start then fails quietly, as a missing program does).
std::string programIn(std::string_view directory, std::string_view windowsName);

// A program name looked up along $PATH (a name with a "/" is taken as it is); empty when not found.
std::string findOnPath(std::string_view name);

// The text editor for "notepad": $VISUAL, else $EDITOR (split into words at blanks, never
// through a shell), else xdg-open. The first word is the program, resolved along $PATH.
std::vector<std::string> textEditorCommand();

}  // namespace qv::ui::devloc
