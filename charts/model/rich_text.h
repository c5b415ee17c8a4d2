#pragma once
// Short texts with a small mark-up (b, i, u, s, font face/size/color, br, left/center/right),
// measured or drawn on a canvas in two passes that agree on every width.

#include "charts/model/canvas.h"

#include <string>
#include <string_view>

namespace qv::ui::charts {

// Draw false: R.Right and R.Bottom become R.Left/R.Top plus the measured size.
// Draw true: draws into R (R unchanged, nothing clipped). The canvas font and text mode are
// as on entry afterwards.
void DrawHText(Canvas& canvas, std::string_view text, Rect& r, bool draw);

// Measures text with its top-left at (0, 0).
Rect MeasureHText(Canvas& canvas, std::string_view text);

std::string GetValueStr(std::string_view tag, std::string_view name, std::string_view defaultValue);
TColor GetHTMLColor(std::string_view text, TColor defaultColor);

}  // namespace qv::ui::charts
