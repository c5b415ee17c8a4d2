#pragma once
// The six layouts of the time entry: sample texts, mask bodies and the AM/PM swap.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::ui {

enum class TimeType : std::uint8_t { tf_5, tf_7, tf_8, tf10, tf11, tf13 };

bool isTwelveHour(TimeType t);          // tf_7, tf10, tf13
// The layout of a display size; nullopt-like: false when the size has none.
bool timeTypeForSize(std::int32_t size, TimeType& out);
std::string timeSample(TimeType t, bool elapsed, std::string_view am);
std::string timeMaskBody(TimeType t);

struct TimeMaskState {
    std::string mask;      // the whole edit mask
    std::string text;      // the edit text to put back (unchanged when empty)
    bool amSet = false;
};
// One SwapAmPm: the mask for the layout and the text with its marker replaced.
TimeMaskState swapAmPm(TimeType t, bool elapsed, bool amSet, std::string_view am, std::string_view pm,
                       std::string_view currentText);

}  // namespace qv::ui
