#pragma once
// Date edit texts: the mask for a display size and the text the calendar opens on.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::ui {

// "!99/99/9999;1;0" and the like, in the order the settings give ('D', 'M' or 'Y').
std::string dateMaskForSize(std::int32_t size, char order, char separator);
// Month-and-year texts (5 or 7 long) get the first day put in ("12/09" -> "12/01/09");
// other texts stay as they are. The second value is the display size to parse with.
std::pair<std::string, std::int32_t> datePopupText(std::string_view text, std::int32_t maxLength);

}  // namespace qv::ui
