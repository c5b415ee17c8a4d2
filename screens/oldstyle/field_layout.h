#pragma once
// How a screen field's control is sized: its font size and the pattern text whose width it
// takes. Pure rules; the view measures the pattern in the control's font.

#include "screens/cells/cell_screen.h"

#include <cstdint>
#include <string>

namespace qv::ui::oldstyle {

// The font size of a field control from the setting "Font Size Reg" (stored negated: a
// pixel height). On a 96-dpi screen -9 becomes -10 and a positive (point) size grows by 4;
// other negative sizes stay as they are (growing them by 4 would shrink the font).
std::int32_t fieldFontSize(std::int32_t fontSizeReg, std::int32_t dpi);

struct FieldPattern {
    std::string text;        // measured in the control's font
    std::int32_t extra = 0;  // pixels added after measuring (not counting the calendar button)
};
// The pattern of a field: alpha fields by display size (or an "S<n>" picture), numbers,
// dates and times by their sizes; no3d narrows alpha patterns.
FieldPattern fieldPattern(const cells::ScreenField& f, bool no3d);

}  // namespace qv::ui::oldstyle
