/*
 * Builds a .desktop file and writes it into one of the user's folders. Execute finds the folder
 * through folderOf, adds the subfolder, creates the path if asked, then writes the text that
 * desktopEntry makes from the fields. Folder lookups go from environment variables through
 * user-dirs.dirs, for desktop and documents, to fixed defaults under the home directory.
 */
#include "platform/desktop/shell_link.h"

#include "platform/desktop/process_top.h"
#include "platform/settings/ini_file.h"

#include <cstdlib>
#include <fstream>

namespace qv::platform {

namespace fs = std::filesystem;

namespace {

fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::path("/");
}

// A variable that is set but empty counts as unset.
fs::path envOr(const char* name, const fs::path& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? fs::path(v) : fallback;
}

// A folder named in ~/.config/user-dirs.dirs ("XDG_DESKTOP_DIR="$HOME/Desktop""), else the default.
fs::path userDir(const char* key, const char* fallback) {
    if (const char* v = std::getenv(key); v && *v) return v;
    std::ifstream in(envOr("XDG_CONFIG_HOME", home() / ".config") / "user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        // A prefix test: the key must begin the line, so comments and indented lines are passed
        // over.
        if (line.rfind(std::string(key) + "=", 0) != 0) continue;
        std::string value = line.substr(std::string(key).size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Skips the 6 characters of "$HOME/", as a rest with a leading slash would replace the
        // home path when joined. For "$HOME" alone the minimum is 5 and the rest is empty.
        if (value.rfind("$HOME", 0) == 0) return home() / value.substr(std::min<std::size_t>(value.size(), 6));
        if (!value.empty() && value.front() == '/') return value;
    }
    return home() / fallback;
}

// One argument of an Exec line: quoted when it holds anything the format reserves.
std::string execArgument(const std::string& arg) {
    // An empty argument is quoted as well, or it would vanish from the command line.
    const bool plain = !arg.empty() && arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos;
    if (plain) return arg;
    std::string q = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        // A single percent sign would start a field code such as %f, so 50% is written as 50%%.
        if (c == '%') q += '%';
        q += c;
    }
    return q + "\"";
}

// A value of the file: backslashes and line breaks escaped.
std::string entryValue(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

}  // namespace

fs::path TFastShellLink::folderOf(ShellFolder folder) {
    switch (folder) {
        case ShellFolder::sfDesktop: return userDir("XDG_DESKTOP_DIR", "Desktop");
        case ShellFolder::sfStartMenu:
        case ShellFolder::sfProgramsMenu: return envOr("XDG_DATA_HOME", home() / ".local/share") / "applications";
        case ShellFolder::sfStartup: return envOr("XDG_CONFIG_HOME", home() / ".config") / "autostart";
        case ShellFolder::sfMyDocuments: return userDir("XDG_DOCUMENTS_DIR", "Documents");
    }
    return home();
}

// Exec is escaped twice, first as an argument and then as a value of the file, since a reader
// undoes them in the reverse order. The argument a $b becomes "a \$b" and is stored as "a \\$b".
std::string TFastShellLink::desktopEntry() const {
    std::string exec = execArgument(LinkTarget);
    for (const auto& a : splitCommandLine(ParamString)) exec += " " + execArgument(a);
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + entryValue(LinkName) +
                       "\nExec=" + entryValue(exec) + "\n";
    if (!WorkingDirectory.empty()) text += "Path=" + entryValue(WorkingDirectory) + "\n";
    if (!IconLoc.empty()) text += "Icon=" + entryValue(IconLoc) + "\n";
    text += "Terminal=false\n";
    return text;
}

Result<fs::path> TFastShellLink::Execute() const {
    if (LinkTarget.empty()) return fail("The shortcut has no target.");
    fs::path dir = folderOf(CreateIn.Folder);
    std::string sub = CreateIn.Subfolder;
    for (char& c : sub)
        if (c == '\\') c = '/';
    while (!sub.empty() && sub.front() == '/') sub.erase(0, 1);
    // Leading slashes are gone by now: joining an absolute path would discard dir.
    if (!sub.empty()) dir /= sub;
    std::error_code ec;
    if (CreateIn.CreatePath) fs::create_directories(dir, ec);
    // Errors of the creation above are not looked at; this test decides, whether or not the path
    // was to be created.
    if (!fs::is_directory(dir, ec)) return fail("The folder " + dir.string() + " does not exist.");
    std::string name = LinkName;
    // Separators would point into another folder: A/B is saved as A_B.desktop, while the Name
    // entry keeps A/B.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    const fs::path file = dir / (name + ".desktop");
    // Mode 0755 makes the file executable, which some desktops ask for before they launch it.
    if (auto w = writeFileAtomically(file, desktopEntry(), 0755); !w) return fail(w.error());
    return file;
}

}  // namespace qv::platform
