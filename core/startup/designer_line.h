#pragma once
// The report designer's command line: nine parameters that it takes as one line split at
// blanks. Double quotes hold a blank or an empty value together, so a caller quotes such a
// value (a directory with a blank in it) and the count stays nine.

#include <string>
#include <string_view>
#include <vector>

namespace qv::core {

// The parameter the callers pass last: the database server's port.
inline constexpr std::string_view kDesignerPort = "01696";

// The arguments joined by blanks and split again, quotes removed.
std::vector<std::string> splitDesignerLine(const std::vector<std::string>& arguments);
// A value as a caller writes it on the line: quoted when it holds a blank or is empty.
std::string quoteDesignerArgument(std::string_view value);

}  // namespace qv::core
