#pragma once
// Pixel geometry and colours shared by the chart model and its canvases.
//
// Colours are 32-bit values with red in the low byte ($00BBGGRR); a value with the high
// bit set names a system colour by its index, resolved by resolveColor.

#include <cmath>
#include <cstdint>

namespace qv::ui::charts {

using TColor = std::uint32_t;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect&) const = default;
};

inline Rect inflated(Rect r, int dx, int dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }

// Halves to the even neighbour. Values far outside any picture (a huge or broken range)
// are held to a bound so that pixel arithmetic cannot overflow.
inline int Round(double v) {
    if (!(v == v)) return 0;
    constexpr double bound = 1 << 28;
    return static_cast<int>(std::nearbyint(v < -bound ? -bound : v > bound ? bound : v));
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clMenu = 0x80000004;
inline constexpr TColor clWindow = 0x80000005;
inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnShadow = 0x80000010;

// A system colour to its RGB value (the classic desktop scheme); other colours unchanged.
TColor resolveColor(TColor c);

inline int redOf(TColor c) { return static_cast<int>(c & 0xFF); }
inline int greenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
inline TColor rgb(int r, int g, int b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

}  // namespace qv::ui::charts
