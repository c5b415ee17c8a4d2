#pragma once
// The four bar solids (box, cylinder, pyramid, cone), flat or with depth, for the bar chart
// (horizontal family) and the line chart (vertical family). The same routines draw the
// chart, the hit-test mask (all black) and the inverting focus outline.

#include "charts/model/canvas.h"

namespace qv::ui::charts {

enum class TBarStyle { bsBar = 0, bsCylinder, bsPyramid, bsCone };
enum class THDirection { dLeft = 0, dRight };
enum class TDDirection { dUp = 0, dDown };

// Line k of m + 1 shading lines (m = 0 gives the first colour).
TColor ShadeColor(TColor color, int k, int m);

void HBar(Canvas& c, int X1, int Y1, int X2, int Y2, int D, TColor front, TColor side, bool endFace, bool outline, bool c3d);
void HCyl(Canvas& c, int X1, int Y1, int X2, int Y2, int D, TColor color, bool cap, bool outline, bool shade, bool c3d);
void HPyr(Canvas& c, int X1, int Y1, int X2, int Y2, THDirection dir, int D, int offX, int offY, TColor face, TColor shadeColor,
          bool outline, bool c3d);
void HCone(Canvas& c, int X1, int Y1, int X2, int Y2, THDirection dir, int D, int offX, int offY, TColor color, bool focus,
           bool shade, bool c3d);
void Cyl(Canvas& c, int X1, int Y1, int X2, int Y2, int D, TColor color, bool cap, bool outline, bool shade, bool c3d);
void Pyr(Canvas& c, int X1, int Y1, int X2, int Y2, TDDirection dir, int D, int offX, int offY, TColor face, TColor shadeColor,
         bool outline, bool c3d);
void Cone(Canvas& c, int X1, int Y1, int X2, int Y2, TDDirection dir, int D, int offX, int offY, TColor color, bool focus,
          bool shade, bool c3d);

}  // namespace qv::ui::charts
