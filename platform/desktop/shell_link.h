#pragma once
// Desktop shortcuts (`TFastShellLink`): freedesktop .desktop files in the user's folders —
// the desktop, the applications menu (for the start and programs menus), autostart (for
// Startup) and the documents folder (for Personal).

#include "platform/result.h"

#include <filesystem>
#include <string>

namespace qv::platform {

enum class ShellFolder { sfDesktop, sfStartMenu, sfProgramsMenu, sfStartup, sfMyDocuments };
enum class RunAs { raNormal, raMinimized, raMaximized };

struct TCreateIn {
    bool CreatePath = true;
    ShellFolder Folder = ShellFolder::sfDesktop;
    std::string Subfolder;   // "\" alone: none
};

class TFastShellLink {
public:
    TCreateIn CreateIn;
    std::string LinkName = "My New ShellLink";
    std::string LinkTarget;
    std::string ParamString;
    std::string WorkingDirectory;
    std::string IconLoc;
    RunAs RunAsMode = RunAs::raNormal;

    // The folder of a kind for the current user (XDG variables, then the usual defaults).
    static std::filesystem::path folderOf(ShellFolder folder);
    // Writes the shortcut; the file written.
    Result<std::filesystem::path> Execute() const;
    // The file's text.
    std::string desktopEntry() const;
};

}  // namespace qv::platform
