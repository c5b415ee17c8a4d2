#pragma once
// A line of a mail or FTP conversation as the traffic logs show it: a command that carries
// a credential keeps only its name ("PASS <hidden>"), and an outgoing line that is not a
// known command word (the parts of an AUTH exchange) is hidden entirely. Incoming lines
// show as they are.

#include <string>
#include <string_view>

namespace qv::core {

std::string protocolLogLine(std::string_view line, bool outgoing);

}  // namespace qv::core
