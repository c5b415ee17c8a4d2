/*
 * Turns data ranges into readable axis ranges and draws the basic shapes on a Canvas. MinMax picks
 * a round upper mantissa through twoDigits, then counts steps with tolerant float comparisons
 * until the data is reached; TickCount and SyncMinMax work on ranges and steps of that kind. The
 * drawing functions take pixel coordinates with y growing downward and change the canvas pen or
 * brush directly, so what they restore matters to the caller. No state is kept between calls.
 */
#include "charts/model/primitives.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::ui::charts {

// The top bit marks a system colour whose low byte is an index; it maps to a fixed RGB value, and
// an index not listed gives mid grey. Other colours keep their low 24 bits.
TColor resolveColor(TColor c) {
    if ((c & 0x80000000u) == 0) return c & 0xFFFFFF;
    switch (c & 0xFF) {
    case 4: return rgb(240, 240, 240);   // menu
    case 5: return rgb(255, 255, 255);   // window
    case 8: return rgb(0, 0, 0);         // window text
    case 15: return rgb(240, 240, 240);  // button face
    case 16: return rgb(160, 160, 160);  // button shadow
    default: return rgb(128, 128, 128);
    }
}

// Moves the box and the points of a step together, since either may describe its shape. Returns
// the region itself so that calls can be chained.
ClipRegion& ClipRegion::offset(int dx, int dy) {
    for (auto& s : steps) {
        s.box = {s.box.left + dx, s.box.top + dy, s.box.right + dx, s.box.bottom + dy};
        for (auto& p : s.points) p = {p.x + dx, p.y + dy};
    }
    return *this;
}

namespace {

// Two significant digits of v > 0, half away from zero: v = m x 10^e with 10 <= m <= 99.
void twoDigits(double v, int& m, int& e) {
    // For v = 250 the logarithm is about 2.4, so e = 2 - 1 = 1 and scaled = 25.
    e = static_cast<int>(std::floor(std::log10(v))) - 1;
    double scaled = v / std::pow(10.0, e);
    // log10 can be one off near powers of ten.
    if (scaled >= 99.5) {
        // From 99.5 up the value would round to three digits, so it moves to the next decade: 99.7
        // becomes 9.97 with e one higher, and m is 10.
        ++e;
        scaled /= 10;
    } else if (scaled < 9.95) {
        --e;
        scaled *= 10;
    }
    m = static_cast<int>(std::floor(scaled + 0.5));
    if (m >= 100) {
        m = 10;
        ++e;
    }
}

// Float comparisons with a tolerance of a small part of the step: sums of steps in single
// precision must not gain or lose a step.
bool greater(float a, float b, float step) { return a - b > std::fabs(step) * 1e-4f; }
bool less(float a, float b, float step) { return b - a > std::fabs(step) * 1e-4f; }
// Equal means neither greater nor less within a ten-thousandth of a step: with a step of 10,
// values up to 0.001 apart count as the same.
bool same(float a, float b, float step) { return !greater(a, b, step) && !less(a, b, step); }

}  // namespace

// Works from the bound with the larger magnitude: finds a round limit T above it, divides T into D
// steps, drops the steps the data doesn't need, then walks to the other bound. For 0 to 47, T is
// 50 and the step 10, giving 0 to 50. For 0 to 11, T is 20 and the step 4; two steps are dropped,
// giving 0 to 12.
float MinMax(float& Min, float& Max, float MinValue, float MaxValue) {
    Min = 0;
    Max = 0;
    if (MaxValue == 0 && MinValue == 0) {
        Max = 1;
        return 0.25f;
    }
    const bool negative = std::fabs(MinValue) > MaxValue;
    const float V = negative ? std::fabs(MinValue) : MaxValue;
    // Written as a negation so that NaN also takes this branch; an infinite bound ends here too.
    // The range is then 0 to 1 in quarters.
    if (!(V > 0) || !std::isfinite(V)) {
        Max = 1;
        return 0.25f;
    }
    int m = 0, e = 0;
    twoDigits(V, m, e);
    int d1 = m / 10;
    if (m % 10 != 0) {
        // After 6 comes 8, because 80 divides into four steps of 20: a maximum of 62 gives the
        // range 0 to 80.
        if (d1 == 6) d1 = 8;
        else if (d1 == 9) d1 = 10;
        else ++d1;
    }
    // d1 = 10 is the mantissa 100: one more digit, leading digit 1.
    const float T = static_cast<float>(std::min(d1 * 10 * std::pow(10.0, e), static_cast<double>(MaxDataValue)));
    const int lead = d1 == 10 ? 1 : d1;
    // D is chosen by the leading digit so that the step is round: 60 splits into 6 steps of 10, 80
    // into 4 of 20, 90 into 3 of 30.
    int D = 5;
    switch (lead) {
    case 1: case 2: case 5: D = 5; break;
    case 3: case 6: D = 6; break;
    case 4: case 8: D = 4; break;
    case 9: D = 3; break;
    case 7: D = 7; break;
    }
    const float step = T / static_cast<float>(D);
    float c = T;
    while (greater(c, V, step)) {
        c -= step;
        --D;
        // The last subtraction went below V, so that step is taken back and the range still covers
        // V.
        if (less(c, V, step)) ++D;
    }
    int count = 0;
    if (negative) {
        Min = -static_cast<float>(D) * step;
        Max = Min;
        while (less(Max, MaxValue, step)) {
            ++count;
            // Computed from the count rather than by repeated addition, so rounding errors don't
            // pile up.
            Max = Min + static_cast<float>(count) * step;
        }
        if (MaxValue < 0 && same(Max, MaxValue, step)) {
            ++count;
            Max = Min + static_cast<float>(count) * step;
        }
    } else {
        Max = static_cast<float>(D) * step;
        Min = Max;
        while (greater(Min, MinValue, step)) {
            ++count;
            Min = Max - static_cast<float>(count) * step;
        }
        // A smallest value above zero that sits on the lower edge would have no height, so one
        // more step is added: 10 to 50 becomes 0 to 50.
        if (MinValue > 0 && same(Min, MinValue, step)) {
            ++count;
            Min = Max - static_cast<float>(count) * step;
        }
    }
    // Long ranges get fewer grid lines by doubling the step. For -60 to 60 the step is 10 and the
    // count 12; halving the count to 6 makes the returned step 20.
    if (count > 9) {
        if (std::lround(Max) % 2 != 0) {
            Max += step;
            ++count;
        }
        const long rmin = std::lround(Min);
        if (rmin % 2 != 0 && rmin < 0) {
            Min -= step;
            ++count;
        }
        if (count > 10) count /= 2;
    }
    if (count == 0) count = 1;
    const float result = (Max - Min) / static_cast<float>(count);
    return negative ? -result : result;
}

// Returns 0 for a zero step or a quotient that isn't finite. A quotient of 4.99999 counts as 5,
// while 4.5 is cut to 4.
int TickCount(float scale, float div) {
    if (div == 0 || !std::isfinite(scale / div)) return 0;
    const double q = std::fabs(static_cast<double>(scale) / div);
    const double r = std::round(q);
    if (std::fabs(q - r) < 1e-4 * std::max(1.0, r)) return static_cast<int>(r);
    return static_cast<int>(q);
}

void SyncMinMax(float& Min1, float& Max1, float Div1, float& Min2, float& Max2, float Div2) {
    if (Div1 == 0 || Div2 == 0) return;
    // Bounds are compared in steps, which makes axes of different units comparable. The sign comes
    // from the bound, so a negative step from MinMax doesn't flip it.
    auto steps = [](float bound, float div) { return std::copysign(std::fabs(bound / div), bound); };
    const float a1 = steps(Min1, Div1), b1 = steps(Max1, Div1);
    const float a2 = steps(Min2, Div2), b2 = steps(Max2, Div2);
    if ((a1 <= 0 && b1 <= 0 && a2 <= 0 && b2 <= 0) || (a1 >= 0 && b1 >= 0 && a2 >= 0 && b2 >= 0)) return;
    // One axis reaches further down, the other further up, so each takes over the other's longer
    // side. With -20 to 30 by 10 and -1 to 5 by 1, the results are -20 to 50 and -2 to 5.
    if (a1 <= a2 && b1 <= b2) {
        Max1 = std::fabs(b2 * Div1);
        Min2 = -std::fabs(a1 * Div2);
    } else if (a2 <= a1 && b2 <= b1) {
        Min1 = -std::fabs(a2 * Div1);
        Max2 = std::fabs(b1 * Div2);
    } else {
        // Here one range encloses the other in steps. The axis with the longest side stays, and
        // the other gets the same ratio of lower to upper part: -3 to 4 steps against -1 to 2
        // turns the -1 into -1.5.
        const float r = std::fabs(a1) > b1 ? a1 : b1;
        const float t = std::fabs(a2) > b2 ? a2 : b2;
        if (std::fabs(r) > std::fabs(t)) {
            if (r < 0) Max2 = (b1 * a2 / a1) * Div2;
            else Min2 = (a1 * b2 / b1) * Div2;
        } else {
            if (t < 0) Max1 = (b2 * a1 / a2) * Div1;
            else Min1 = (b1 * a2 / b2) * Div1;
        }
    }
}

void Bar(Canvas& c, int X1, int Y1, int X2, int Y2, TColor color, bool outlineOnly) {
    const std::array<Point, 4> pts{{{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}}};
    if (outlineOnly) {
        // A polyline doesn't close itself, so the first corner is repeated at the end.
        const std::array<Point, 5> closed{{pts[0], pts[1], pts[2], pts[3], pts[0]}};
        c.polyline(closed);
        return;
    }
    const TColor old = c.brush.color;
    c.brush.color = color;
    c.polygon(pts);
    c.brush.color = old;
}

void Bar3D(Canvas& c, int X1, int Y1, int X2, int Y2, int depth, TColor frontColor, TColor sideColor, bool top, bool side) {
    const TColor old = c.brush.color;
    c.brush.color = frontColor;
    const std::array<Point, 4> front{{{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}}};
    c.polygon(front);
    // The top face is drawn before the brush changes, so it has the front colour; depth shifts it
    // right and up.
    if (top) {
        const std::array<Point, 4> t{{{X1, Y1}, {X2, Y1}, {X2 + depth, Y1 - depth}, {X1 + depth, Y1 - depth}}};
        c.polygon(t);
    }
    if (side) {
        c.brush.color = sideColor;
        const std::array<Point, 4> s{{{X2, Y2}, {X2, Y1}, {X2 + depth, Y1 - depth}, {X2 + depth, Y2 - depth}}};
        c.polygon(s);
    }
    c.brush.color = old;
}

void Line3D(Canvas& c, int X1, int Y1, int X2, int Y2, int depth, TColor color, TColor steepColor, bool outlineOnly) {
    const std::array<Point, 5> pts{{{X1, Y1}, {X1 + depth, Y1 - depth}, {X2 + depth, Y2 - depth}, {X2, Y2}, {X1, Y1}}};
    if (outlineOnly) {
        c.polyline(pts);
        return;
    }
    const TColor old = c.brush.color;
    // A segment that rises by more than it runs gets steepColor: from (0, 50) to (10, 20) the run
    // is 10 and the rise 30.
    c.brush.color = (X2 - X1 < Y1 - Y2 && Y1 > Y2) ? steepColor : color;
    c.polygon(std::span<const Point>(pts.data(), 4));
    c.brush.color = old;
}

void Line2D(Canvas& c, int X1, int Y1, int X2, int Y2) {
    c.moveTo(X1, Y1);
    c.lineTo(X2, Y2);
}

// The size is a half extent: size 3 covers X - 3 to X + 3.
void DrawMarker(Canvas& c, Point p, TMarkerStyle style, int size, bool filled) {
    const int X = p.x, Y = p.y, S = size;
    std::vector<Point> pts;
    switch (style) {
    case TMarkerStyle::msSquare: pts = {{X - S, Y - S}, {X + S, Y - S}, {X + S, Y + S}, {X - S, Y + S}}; break;
    case TMarkerStyle::msDiamond: pts = {{X, Y - S}, {X + S, Y}, {X, Y + S}, {X - S, Y}}; break;
    case TMarkerStyle::msUpTri: pts = {{X, Y - S}, {X + S, Y + S}, {X - S, Y + S}}; break;
    case TMarkerStyle::msDownTri: pts = {{X - S, Y - S}, {X + S, Y - S}, {X, Y + S}}; break;
    case TMarkerStyle::msRound:
        if (!filled) c.brush.style = BrushStyle::Clear;
        c.ellipse({X - S, Y - S, X + S, Y + S});
        // The brush style ends up Solid here, whatever it was on entry.
        c.brush.style = BrushStyle::Solid;
        return;
    // Returning here also keeps pts.front() below from being reached with an empty vector.
    case TMarkerStyle::msNone: return;
    }
    if (filled) {
        c.polygon(pts);
    } else {
        pts.push_back(pts.front());
        c.polyline(pts);
    }
}

void TextOutAngle(Canvas& c, int X, int Y, int angleTenths, std::string_view text) { c.textOutAngle(X, Y, angleTenths, text); }

void SimTextOut(Canvas& c, int X, int Y, std::string_view text) { c.textOut(X, Y, text); }

float Log(float X, float Base) { return static_cast<float>(std::log(X) / std::log(Base)); }

// System colours are resolved first because their bytes aren't channels. Channels are clamped one
// by one, so 240 plus 32 gives 255 instead of overflowing into its neighbour.
TColor GetPalerColor(TColor color, int delta) {
    const TColor c = resolveColor(color);
    auto clamp = [&](int v) { return std::clamp(v + delta, 0, 255); };
    return rgb(clamp(redOf(c)), clamp(greenOf(c)), clamp(blueOf(c)));
}

}  // namespace qv::ui::charts
