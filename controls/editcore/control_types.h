#pragma once
// Colours and fonts as the controls' settings hold them; apart from the property tables so
// that code without them (the grid's columns) can share the types.

#include <cstdint>
#include <string>

namespace qv::ui {

// Colours as the stored forms hold them: $00BBGGRR, or a system colour with the top bit set.
using TColor = std::int32_t;
namespace clr {
inline constexpr TColor Black = 0x000000;
inline constexpr TColor White = 0xFFFFFF;
inline constexpr TColor WindowFrame = static_cast<TColor>(0x80000006);
inline constexpr TColor Window = static_cast<TColor>(0x80000005);
inline constexpr TColor WindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor Highlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor HighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor BtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor BtnShadow = static_cast<TColor>(0x80000010);
}  // namespace clr

// A font as settings hold it. Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct FontDesc {
    std::string name = "MS Sans Serif";
    int size = 8;
    int style = 0;
    TColor color = clr::WindowText;
    bool operator==(const FontDesc&) const = default;
};

}  // namespace qv::ui
