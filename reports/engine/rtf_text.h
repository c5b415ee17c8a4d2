#pragma once
// The plain text of a rich-text value, for laying it out as lines: control words and
// groups are dropped, \par and \line end lines, \tab is a blank, \'hh is that byte,
// escaped braces and backslashes are kept. A text that is not RTF is its own plain text.

#include <string>
#include <string_view>

namespace qv::reports {

std::string plainTextOfRtf(std::string_view rtf);

}  // namespace qv::reports
