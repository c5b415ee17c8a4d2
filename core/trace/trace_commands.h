#pragma once
// The logic of the TRACE, EMAILTRACE and FTPTRACE commands, given their operands: the
// action letter ('S' start, 'W' write: TRACE only, 'X' stop) and the file name (for 'S')
// or the text (for 'W'). Unknown letters do nothing.

#include <functional>
#include <string>
#include <string_view>

namespace qv::core {

// Turns a program's file name into the host path to open; empty: the name as it stands.
using HostPathOf = std::function<std::string(std::string_view name)>;

void r_trace(char doWhat, std::string_view fileOrText, const HostPathOf& hostPathOf = {});
void r_EmailTrace(char doWhat, std::string_view fileName, const HostPathOf& hostPathOf = {});
void r_FtpTrace(char doWhat, std::string_view fileName, const HostPathOf& hostPathOf = {});

}  // namespace qv::core
