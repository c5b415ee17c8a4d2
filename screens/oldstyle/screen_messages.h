#pragma once
// Messages old-style programs show in character cells.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::core {
class TPrgData;
}

namespace qv::ui::oldstyle {

// The text wrapped at word boundaries into lines of at most `width` characters (a word
// longer than that is cut); line breaks in the text are kept.
std::vector<std::string> SetupMemo(std::string_view text, std::int32_t width);

// A boxed window at the bottom of the screen with the text. wait: until a key; howLong > 0:
// that many milliseconds; either way the window goes again. Otherwise it stays.
void DisplayErrMsg(core::TPrgData& prg, std::string_view text, bool wait, std::int32_t howLong);

}  // namespace qv::ui::oldstyle
