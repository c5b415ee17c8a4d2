#pragma once
// Command lines as programs write them ("NOTEPAD.EXE "C:\A B\x.txt" /p") turned into an
// argument vector, never handed to a shell: blanks separate arguments, double quotes group
// (and are dropped), and \" inside quotes is a literal quote.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

std::vector<std::string> splitCommandLine(std::string_view line);

// The host path of a program named without a directory, looked up along $PATH; nullopt when
// there is none that can be run.
std::optional<std::string> findOnPath(std::string_view name);

}  // namespace qv::platform
