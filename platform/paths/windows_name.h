#pragma once
// Pieces of a file name in Windows form ("C:\DATA\CUST.DAT"); either separator is accepted.

#include <string>
#include <string_view>

namespace qv::platform {

struct WindowsNameParts {
    std::string directory;   // up to and including the last separator or the drive colon ("C:\DATA\")
    std::string stem;        // the name without its extension ("CUST")
    std::string extension;   // after the last '.' of the name, without the dot ("DAT"); may be empty
};

bool isWindowsSeparator(char c);
WindowsNameParts splitWindowsName(std::string_view name);
// The name with its extension, without the directory ("CUST.DAT").
std::string windowsFileName(std::string_view name);
// The name with its extension replaced (or added): changeWindowsExtension("A\B.TXT", "INI") is "A\B.INI".
std::string changeWindowsExtension(std::string_view name, std::string_view extension);
// 'C' for "C:..." or "c:...", else 0.
char windowsDriveLetter(std::string_view name);

}  // namespace qv::platform
