/*
 * Cuts Windows-form names into directory, stem and extension purely as text, without touching the
 * disk. One shared rule decides where the file name begins, so directory and file name join back
 * to the input.
 */
#include "platform/paths/windows_name.h"

namespace qv::platform {

bool isWindowsSeparator(char c) { return c == '\\' || c == '/'; }

namespace {
// Where the name proper begins: after the last separator or the drive colon.
std::size_t nameStart(std::string_view name) {
    // The index stays one past the character tested, so the unsigned count never wraps:
    // "C:\DATA\CUST.DAT" gives 8, "C:X" gives 2.
    for (std::size_t i = name.size(); i > 0; --i)
        if (isWindowsSeparator(name[i - 1]) || name[i - 1] == ':') return i;
    return 0;
}
}  // namespace

WindowsNameParts splitWindowsName(std::string_view name) {
    const std::size_t start = nameStart(name);
    WindowsNameParts parts;
    parts.directory = std::string(name.substr(0, start));
    const std::string_view file = name.substr(start);
    // Searched in the file part alone, so "A.B\C" has no extension, while ".INI" has an empty
    // stem.
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.stem = std::string(file);
    } else {
        parts.stem = std::string(file.substr(0, dot));
        parts.extension = std::string(file.substr(dot + 1));
    }
    return parts;
}

std::string windowsFileName(std::string_view name) { return std::string(name.substr(nameStart(name))); }

std::string changeWindowsExtension(std::string_view name, std::string_view extension) {
    const WindowsNameParts parts = splitWindowsName(name);
    std::string out = parts.directory + parts.stem;
    // An empty extension drops the dot too: "A\B.TXT" becomes "A\B".
    if (!extension.empty()) {
        out += '.';
        out += extension;
    }
    return out;
}

char windowsDriveLetter(std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return 0;
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return c;
    return 0;
}

}  // namespace qv::platform
