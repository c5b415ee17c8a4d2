#pragma once
// Axis scaling and the canvas primitives every chart type shares. No state of their own.

#include "charts/model/canvas.h"

#include <functional>
#include <string_view>

namespace qv::ui::charts {

inline constexpr float MaxDataValue = 3.4e38f;

enum class TMarkerStyle { msNone = 0, msSquare, msDiamond, msUpTri, msDownTri, msRound };

// TAxisOptions bits.
enum : unsigned { aoVisible = 1u << 0, aoLabel = 1u << 1, aoLine = 1u << 2, aoTick = 1u << 3, aoGrid = 1u << 4 };
using TAxisOptions = unsigned;

// Fixes a value axis instead of scaling it to the data. Every write fires OnChange.
class TYInitValue {
public:
    float Min() const { return FMin; }
    float Max() const { return FMax; }
    bool Enabled() const { return FEnable; }
    void setMin(float v) { FMin = v; changed(); }
    void setMax(float v) { FMax = v; changed(); }
    void setEnabled(bool v) { FEnable = v; changed(); }
    std::function<void()> OnChange;

private:
    void changed() {
        if (OnChange) OnChange();
    }
    float FMin = 0;
    float FMax = 0;
    bool FEnable = false;
};

// Rounds Min and Max outward to a readable range; the step between grid lines (negative when
// the negative side dominates).
float MinMax(float& Min, float& Max, float MinValue, float MaxValue);
// Widens one axis or the other so that zero lies at the same height on both.
void SyncMinMax(float& Min1, float& Max1, float Div1, float& Min2, float& Max2, float Div2);
// The number of steps of div in scale, counting a quotient within float error of a whole
// number as that number.
int TickCount(float scale, float div);

void Bar(Canvas& c, int X1, int Y1, int X2, int Y2, TColor color, bool outlineOnly);
void Bar3D(Canvas& c, int X1, int Y1, int X2, int Y2, int depth, TColor frontColor, TColor sideColor, bool top, bool side);
void Line3D(Canvas& c, int X1, int Y1, int X2, int Y2, int depth, TColor color, TColor steepColor, bool outlineOnly);
void Line2D(Canvas& c, int X1, int Y1, int X2, int Y2);
void DrawMarker(Canvas& c, Point p, TMarkerStyle style, int size, bool filled);
void TextOutAngle(Canvas& c, int X, int Y, int angleTenths, std::string_view text);
void SimTextOut(Canvas& c, int X, int Y, std::string_view text);
float Log(float X, float Base);
TColor GetPalerColor(TColor color, int delta);
inline TColor GetShadowColor(TColor color) { return GetPalerColor(color, -32); }

}  // namespace qv::ui::charts
