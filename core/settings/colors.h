#pragma once
// Colours in the notation settings files use: a colour name ("clBtnFace", any case) or a
// number (decimal, "$" or "0x" hexadecimal). Plain colours are 0x00BBGGRR; the colours of
// the desktop scheme are 0xFF000000 plus the scheme entry (negative as 32-bit values, as programs
// see them), resolved by the GUI layer.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::core {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                        clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                        clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                        clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindow = clSystemColor | 5, clWindowFrame = clSystemColor | 6,
                        clWindowText = clSystemColor | 8, clHighlight = clSystemColor | 13,
                        clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                        clBtnText = clSystemColor | 18;

// The colour a text names; nullopt when it is neither a known name nor a number.
std::optional<TColor> StringToColor(std::string_view text);

}  // namespace qv::core
