/*
 * Draws a bar chart whose bars lie on their side: the X axis with the categories runs up the left
 * edge, the Y axis with the values along the bottom. Setters store a value and ask CUpdate for a
 * new layout or only a repaint. CalcPlotArea fixes the range, the plot rectangle and the bar
 * thickness, and CalcChartData, which must follow it, turns values into x positions. DrawChart and
 * the hit test in CalcSArea read those results and share DrawHBar. The properties function
 * publishes the settings by name.
 */
#include "charts/model/bar_chart.h"

#include <algorithm>
#include <cmath>

namespace qv::ui::charts {


// Starts with one series of three points holding sample values. They are filled by hand because
// NPointChanged does so only in design state. FYInit calls back through the captured this, so the
// chart must stay at its address.
TBarChart::TBarChart(ChartBackend& backend) : TSCMain(backend) {
    setBackColor(clMenu);
    FYInit.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
    AddSeries(0, TBarStyle::bsBar, 0xFF0000, "Series 1");
    setNPoint(3);
    for (int p = 1; p <= FNPoint; ++p) SetDataValues(1, p, static_cast<float>(randomSampleValue()));
}

// A caption takes room from the plot only when its text is not empty, so a new text can move the
// plot's edge and needs the full calculation.
void TBarChart::setXCaption(std::string v) {
    FXCaption.cpLabel = std::move(v);
    CUpdate(TCStatus::csCalcAll);
}
void TBarChart::setYCaption(std::string v) {
    FYCaption.cpLabel = std::move(v);
    CUpdate(TCStatus::csCalcAll);
}
void TBarChart::setXAxis(TAxisOptions v) {
    FXAxis = v;
    CUpdate(TCStatus::csCalcAll);
}
void TBarChart::setYAxis(TAxisOptions v) {
    FYAxis = v;
    CUpdate(TCStatus::csCalcAll);
}
// Rotated and staggered value labels exclude each other, and the one being added wins: with
// coRotateYLabel set, passing both bits keeps only coStaggerYLabel of the two. If neither was set
// and both arrive together, both stay, and layout and drawing test coRotateYLabel first.
void TBarChart::setOptions(unsigned v) {
    if (v == FOptions) return;
    if ((FOptions & coRotateYLabel) && (v & coStaggerYLabel)) v &= ~coRotateYLabel;
    else if ((FOptions & coStaggerYLabel) && (v & coRotateYLabel)) v &= ~coStaggerYLabel;
    FOptions = v;
    CUpdate(TCStatus::csCalcAll);
}
// Wall and grid colours move nothing, so a repaint is enough for them.
void TBarChart::setWallColor(TColor c) {
    FWallColor = c;
    CUpdate(TCStatus::csRedraw);
}
void TBarChart::setXGridColor(TColor c) {
    FXGridColor = c;
    CUpdate(TCStatus::csRedraw);
}
void TBarChart::setYGridColor(TColor c) {
    FYGridColor = c;
    CUpdate(TCStatus::csRedraw);
}
// The share of a bar's room that becomes depth, in percent. Values outside 1 to 50 are ignored and
// the old one stays.
void TBarChart::setPercent3D(int v) {
    if (v < 1 || v > 50) return;
    FPercent3D = v;
    CUpdate(TCStatus::csCalcAll);
}
void TBarChart::setXLabelPos(TXLabelPos v) {
    if (v == FXLabelPos) return;
    FXLabelPos = v;
    CUpdate(TCStatus::csCalcAll);
}

// Works as a command, not as stored state: true exports a picture, while false or an empty
// BitmapImagename does nothing. A failed save is reported through OnExportError when a handler is
// set.
void TBarChart::setSaveToBitmapBool(bool v) {
    if (!v || BitmapImagename.empty()) return;
    if (OnShowMessage) OnShowMessage(BitmapImagename);
    auto image = backend().createSurface(1, 1, false);
    CopyToBitmap(*image, true, Width(), Height(), BorderWidth());
    std::string error;
    if (!backend().saveImage(*image, SaveToBitmapBoolPath, error) && OnExportError) OnExportError(*this, error);
}

// Keeps the style for any number up to kMaxSeries, even when the chart has no such series;
// SetBarStyle changes only a series that exists.
void TBarChart::setBarStyleProperty(int n, TBarStyle s) {
    if (!InRange(1, kMaxSeries, n)) return;
    FBarStyleP[n - 1] = s;
    SetBarStyle(n, s);
}

// FNSeries already counts the new series after sdNewSeries, so it is the number to fill in. The
// bar style goes into AData slot 1, where SetBarStyle also writes it. The SColor index repeats
// after twelve: series 13 gives (13 - 1) % 12 = 0, the entry of series 1.
void TBarChart::AddSeries(int kind, TBarStyle style, TColor color, std::string label) {
    sdNewSeries(1, 1, true, false);
    const int n = FNSeries;
    sdSetKind(n, kind);
    sdSetLabel(n, std::move(label));
    sdSetColor(n, color);
    sdSetAData(n, 1, static_cast<int>(style));
    SetColorTorvin(n, SColor[static_cast<std::size_t>((n - 1) % 12)]);
    CUpdate(TCStatus::csCalcAll);
}

void TBarChart::SetBarStyle(int s, TBarStyle style) {
    if (!InSeriesRange(s) || style == GetBarStyle(s)) return;
    sdSetAData(s, 1, static_cast<int>(style));
    CUpdate(TCStatus::csCalcAll);
}

// AddSeries and DeleteSeries change FNSeries, which is what ends both loops. Going from 1 to 3
// adds Series 2 and Series 3 with sample values; going down drops the highest numbers first.
void TBarChart::NSeriesChanged(int newSeries) {
    while (FNSeries < newSeries) {
        const int n = FNSeries + 1;
        AddSeries(0, TBarStyle::bsBar, 0xFF0000, "Series " + std::to_string(n));
        for (int p = 1; p <= FNPoint; ++p) sdSetValue(n, p, static_cast<float>(randomSampleValue()));
    }
    while (newSeries < FNSeries) DeleteSeries(FNSeries);
}

// Outside design state the values are left alone. In design state every point gets a new sample
// value, the old points included.
void TBarChart::NPointChanged(int) {
    if (!DesignState) return;
    for (int s = 1; s <= FNSeries; ++s)
        for (int p = 1; p <= FNPoint; ++p) sdSetValue(s, p, static_cast<float>(randomSampleValue()));
    CUpdate(TCStatus::csCalcAll);
}

// Decides what slots and lanes stand for. With a single point each series has a slot of its own in
// one lane; otherwise the slots are the points and each series is a lane. Two series of three
// points give two lanes in three slots. FRow maps a lane, from 0, to its series, from 1.
void TBarChart::CalcRow() {
    FRow.assign(static_cast<std::size_t>(FNSeries), 0);
    F1PointHBar = FNPoint == 1;
    if (F1PointHBar) {
        if (!FRow.empty()) FRow[0] = 1;
        FNRow = 1;
    } else {
        FNRow = FNSeries;
        for (int r = 0; r < FNSeries; ++r) FRow[static_cast<std::size_t>(r)] = r + 1;
    }
}

// A range from FYInit is only a start that the data can widen: 0 to 100 with a value of 130 gives
// 0 to 130 before MinMax works on it. Without it the range starts inside out, so the first value
// sets both ends, and with no values it falls back to 0.
void TBarChart::CalcMinMax() {
    if (FYInit.Enabled()) {
        FMin = FYInit.Min();
        FMax = FYInit.Max();
    } else {
        FMin = MaxDataValue;
        FMax = -MaxDataValue;
    }
    for (int s = 1; s <= FNSeries; ++s)
        for (int p = 1; p <= FNPoint; ++p) {
            const float v = sdGetValue(s, p);
            FMin = std::min(FMin, v);
            FMax = std::max(FMax, v);
        }
    if (FMin > FMax) FMin = FMax = 0;
    FDiv = MinMax(FMin, FMax, FMin, FMax);
    FCScale = FMax - FMin;
    // tickX and CalcChartData divide by the span, so it must not be 0.
    if (FCScale == 0) FCScale = 1;
}

// With a positive step tick 0 is at the maximum and the ticks go down: 100 with a step of 20 gives
// 100, 80, 60. With a negative step they go up from the minimum.
float TBarChart::tickValue(int i) const { return FDiv > 0 ? FMax - static_cast<float>(i) * FDiv : FMin - static_cast<float>(i) * FDiv; }
// Scales as CalcChartData does, so ticks and bar ends line up. With left 50, width 200 and a range
// of 0 to 100, the value 80 lands at 50 + 160 = 210.
int TBarChart::tickX(int i) const { return FRPlot.left + Round((tickValue(i) - FMin) / FCScale * FPlotWidth); }

// Gives the bottom edge of a bar. Slots count from 1 at the bottom, and each lane lies one bar
// width higher. FYPos holds one edge more than there are slots, so the last slot passes the check;
// a slot outside gives 0.
int TBarChart::GetYPos(int slot, int lane) const {
    if (slot < 1 || slot >= static_cast<int>(FYPos.size())) return 0;
    int y = FYPos[static_cast<std::size_t>(slot - 1)] - FBGap;
    if (!F1PointHBar) y -= lane * FBWidth;
    return y;
}

// Takes room for captions, labels and depth off the given rectangle in turn; slot edges and bar
// thickness come last because they need the final height. CalcRow and CalcMinMax run first, since
// the slots and the value labels measured here depend on them.
void TBarChart::CalcPlotArea(Canvas& c, Rect r) {
    const int s = FFontScale;
    const int h = c.fontHeight(), g = h / 2;
    const int H = h * s, G = g * s;
    FRPlot = r;
    CalcRow();
    CalcMinMax();
    Rect& P = FRPlot;
    if (!FXCaption.cpLabel.empty()) {
        FXCaption.cpX = P.left;
        P.left += H + G;
    }
    if (!FYCaption.cpLabel.empty()) {
        FYCaption.cpY = P.bottom - H;
        P.bottom -= H;
    }
    const int N = slots();
    if ((FXAxis & aoVisible) && (FXAxis & aoLabel) && FXLabelPos == TXLabelPos::xlLeft) {
        int W = 0;
        for (int k = 1; k <= N; ++k) W = std::max(W, c.textWidth(categoryLabel(k)));
        P.left += G + W * s;
    }
    if ((FYAxis & aoVisible) && (FYAxis & aoLabel)) {
        int W;
        // Rotated labels stand upright, so the widest text sets the height to keep free; staggered
        // ones need two lines, plain ones one.
        if (FOptions & coRotateYLabel) {
            W = 0;
            const int n = TickCount(FCScale, FDiv);
            for (int i = 0; i <= n; ++i) W = std::max(W, c.textWidth(ValueLabelF(tickValue(i))));
            W *= s;
        } else {
            W = (FOptions & coStaggerYLabel) ? 2 * H : H;
        }
        P.bottom -= G + W;
    }
    FDepth = FBDepth = 0;
    if (FChart3D && N > 0) {
        // Depth is a percentage of the height each bar would get if all were stacked. A height of
        // 300 for 3 points and 2 series is 50 each, and 20 percent of that is 10. The plot gives
        // up this much at the top and right for the back wall, and the bars are 10 - 10 / 3 = 7
        // deep.
        const int B = F1PointHBar ? FNSeries : FNPoint * FNRow;
        int A = P.bottom - P.top;
        if (FXLabelPos == TXLabelPos::xlTop) A -= H * N;
        const int e = B > 0 ? Round(static_cast<double>(A) / B * (FPercent3D * 0.01)) : 0;
        FDepth = e;
        P.top += e;
        P.right -= e;
        FBDepth = e - e / 3;
    }
    FPlotWidth = P.right - P.left;
    // F0 is the x the bars start from. A range of -50 to 150 on a width of 200 puts it 50 right of
    // the left edge. When 0 is not strictly inside the range it is one of the plot's edges, chosen
    // by the sign of the step.
    if (FMax <= 0 || FMin >= 0) F0 = FDiv > 0 ? P.left : P.right;
    else F0 = P.left + Round(-FMin / FCScale * FPlotWidth);
    FYPos.assign(static_cast<std::size_t>(N + 1), P.bottom);
    // Each edge is worked out from the full height, so rounding errors do not pile up: 100 pixels
    // in 3 slots give 0, 33, 67 and 100 above the bottom. max keeps the division valid without
    // slots.
    for (int i = 0; i <= N; ++i) FYPos[static_cast<std::size_t>(i)] = P.bottom - Round(static_cast<double>(i) / std::max(1, N) * (P.bottom - P.top));
    FBWidth = FBGap = 0;
    if (N > 0) {
        // A slot of 60 gives bars 42 thick and a gap of 9 on either side; two lanes then share the
        // 42 as 21 each. The gap is taken before the split because it surrounds the whole group.
        // With xlTop a text line is set aside first.
        int j = FYPos[0] - FYPos[1];
        if (FXLabelPos == TXLabelPos::xlTop) j -= H;
        FBWidth = Round(j * 0.7);
        FBGap = (j - FBWidth) / 2;
        if (!F1PointHBar && FNRow > 0) FBWidth /= FNRow;
    }
}

// Stores the x of the value's end of each bar; the other end is F0, which DrawHBar supplies.
void TBarChart::CalcChartData() {
    const double f = FPlotWidth / FCScale;
    for (int s = 1; s <= FNSeries; ++s)
        for (int p = 1; p <= FNPoint; ++p) sdSetDraw(s, p, FRPlot.left + Round((sdGetValue(s, p) - FMin) * f));
}

// The back wall is the plot moved right and up by the depth. In a flat chart the depth is 0, so
// the same sums put the grid on the plot itself. coHideWall drops the grid lines too, while axis
// lines and ticks stay.
void TBarChart::DrawBackground(Canvas& c, bool) {
    const Rect& P = FRPlot;
    const int D = FDepth;
    const int t = c.fontHeight() / 4;
    const int N = slots();
    if (!(FOptions & coHideWall)) {
        c.brush.style = BrushStyle::Solid;
        c.brush.color = FWallColor;
        c.pen.color = FForeColor;
        if (FChart3D) {
            Bar(c, P.left + D, P.top - D, P.right + D, P.bottom - D, FWallColor, false);
            Line3D(c, P.left, P.top, P.left, P.bottom, D, FWallColor, FWallColor, false);
            Line3D(c, P.left, P.bottom, P.right, P.bottom, D, FWallColor, FWallColor, false);
            Line3D(c, F0, P.top, F0, P.bottom, D, FWallColor, FWallColor, true);
        } else {
            Bar(c, P.left, P.top, P.right, P.bottom, FWallColor, false);
            Line2D(c, F0, P.top, F0, P.bottom);
        }
    }
    c.brush.style = BrushStyle::Clear;
    if (FXAxis & aoVisible) {
        if (FXAxis & aoLine) {
            c.pen.color = FForeColor;
            Line2D(c, P.left, P.top, P.left, P.bottom);
        }
        for (int i = 0; i <= N; ++i) {
            const int y = FYPos[static_cast<std::size_t>(i)];
            // The first and last edges get no grid line. In 3-D the line runs along the back wall
            // and then comes forward to the axis at the left.
            if ((FXAxis & aoGrid) && !(FOptions & coHideWall) && i > 0 && i < N) {
                c.pen.color = FXGridColor;
                c.moveTo(P.right + D, y - D);
                c.lineTo(P.left + D, y - D);
                if (FChart3D) c.lineTo(P.left, y);
            }
            if (FXAxis & aoTick) {
                c.pen.color = FForeColor;
                Line2D(c, P.left - t, y, P.left + t, y);
            }
        }
    }
    if (FYAxis & aoVisible) {
        if (FYAxis & aoLine) {
            c.pen.color = FForeColor;
            Line2D(c, P.left, P.bottom, P.right, P.bottom);
        }
        const int n = TickCount(FCScale, FDiv);
        for (int i = 0; i <= n; ++i) {
            const int x = tickX(i);
            if ((FYAxis & aoGrid) && !(FOptions & coHideWall) && i > 0 && i < n) {
                c.pen.color = FYGridColor;
                c.moveTo(x + D, P.top - D);
                c.lineTo(x + D, P.bottom - D);
                if (FChart3D) c.lineTo(x, P.bottom);
            }
            if (FYAxis & aoTick) {
                c.pen.color = FForeColor;
                Line2D(c, x, P.bottom - t, x, P.bottom + t);
            }
        }
    }
}

// Half a slot and half a text height centre the text on its slot for xlLeft and xlMiddle. With
// xlTop the text starts at the slot's upper edge, in the line CalcPlotArea kept free.
void TBarChart::DrawXLabel(Canvas& c) {
    const int h = c.fontHeight(), g = h / 2;
    const int N = slots();
    const int m = N > 0 ? (FYPos[0] - FYPos[1]) / 2 : 0;
    for (int k = 1; k <= N; ++k) {
        const std::string text = categoryLabel(k);
        const int lower = FYPos[static_cast<std::size_t>(k - 1)];
        switch (FXLabelPos) {
        case TXLabelPos::xlLeft: SimTextOut(c, FRPlot.left - g - c.textWidth(text), lower - m - g, text); break;
        case TXLabelPos::xlTop: SimTextOut(c, FRPlot.left + g, FYPos[static_cast<std::size_t>(k)], text); break;
        case TXLabelPos::xlMiddle: SimTextOut(c, FRPlot.left + g, lower - m - g, text); break;
        }
    }
}

// Has three modes: cmDraw paints the bars of lane r, cmDrawSArea outlines the one bar described by
// area, and cmCalcSArea looks for the bar under p and fills area. Only the search can return true.
bool TBarChart::DrawHBar(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    const int N = slots();
    const bool calc = mode == TCMode::cmCalcSArea;
    const bool shade = !calc && (FOptions & coBarShade);
    auto one = [&](int k, TCMode m, Rect* box) {
        const int s = F1PointHBar ? k : FRow[static_cast<std::size_t>(r)];
        const int pt = F1PointHBar ? 1 : k;
        // The search paints in plain black and then tests the pixel at p, so the drawn shape
        // decides and the empty corners beside a cone do not count. Shading is off in that mode
        // for the same reason.
        const TColor face = m == TCMode::cmDraw ? sdGetColor(s) : clBlack;
        const TColor shadeC = m == TCMode::cmDraw ? GetShadowColor(face) : clBlack;
        const int y = GetYPos(k, r), top = y - FBWidth;
        const int x = sdGetDraw(s, pt);
        const bool right = x > F0;
        const int xL = right ? F0 : x, xR = right ? x : F0;
        const THDirection dir = right ? THDirection::dRight : THDirection::dLeft;
        if (box) *box = {xL, top, xR, y};
        const bool outline = m == TCMode::cmDrawSArea;
        c.brush.style = BrushStyle::Solid;
        switch (GetBarStyle(s)) {
        case TBarStyle::bsBar: HBar(c, xL, top, xR, y, FBDepth, face, shadeC, true, outline, FChart3D); break;
        case TBarStyle::bsCylinder: HCyl(c, xL, top, xR, y, FBDepth, face, true, outline, shade, FChart3D); break;
        case TBarStyle::bsPyramid:
            HPyr(c, xL, top, xR, y, dir, FBDepth, 0, 0, face, shadeC, outline, FChart3D);
            // A tip that points left turns the base at xR towards the side where the depth shows,
            // so the base is painted as a slanted face of its own.
            if (!outline && (dir == THDirection::dLeft || xL == xR)) {
                const Brush b = c.brush;
                c.brush.color = shadeC;
                const std::array<Point, 4> q{{{xR, top}, {xR, y}, {xR + FBDepth, y - FBDepth}, {xR + FBDepth, top - FBDepth}}};
                c.polygon(q);
                c.brush = b;
            }
            break;
        case TBarStyle::bsCone:
            HCone(c, xL, top, xR, y, dir, FBDepth, 0, 0, face, outline, shade, FChart3D);
            if (!outline && (dir == THDirection::dLeft || xL == xR)) {
                const Brush b = c.brush;
                c.brush.color = shadeC;
                c.ellipse({xR, top - Round(FBDepth / 2.0), xR + FBDepth, y - Round(FBDepth / 2.0)});
                c.brush = b;
            }
            break;
        }
        return std::make_pair(s, pt);
    };
    if (mode == TCMode::cmDraw) {
        for (int k = 1; k <= N; ++k) one(k, mode, nullptr);
        return false;
    }
    if (mode == TCMode::cmDrawSArea) {
        const int s = area.Series;
        const TColor was = c.pen.color;
        c.pen.color = clBlack;
        // The box comes from an earlier search, so r and p play no part here, and it fits only the
        // layout it was found in.
        const Rect& R = area.R;
        const bool right = sdGetDraw(s, area.Point) > F0;
        const THDirection dir = right ? THDirection::dRight : THDirection::dLeft;
        c.brush.style = BrushStyle::Clear;
        switch (GetBarStyle(s)) {
        case TBarStyle::bsBar: HBar(c, R.left, R.top, R.right, R.bottom, FBDepth, clBlack, clBlack, true, true, FChart3D); break;
        case TBarStyle::bsCylinder: HCyl(c, R.left, R.top, R.right, R.bottom, FBDepth, clBlack, true, true, false, FChart3D); break;
        case TBarStyle::bsPyramid: HPyr(c, R.left, R.top, R.right, R.bottom, dir, FBDepth, 0, 0, clBlack, clBlack, true, FChart3D); break;
        case TBarStyle::bsCone: HCone(c, R.left, R.top, R.right, R.bottom, dir, FBDepth, 0, 0, clBlack, true, false, FChart3D); break;
        }
        c.pen.color = was;
        return false;
    }
    // Slot N is the topmost. A point below the bar may be in a lower slot, so the walk goes on; a
    // point above its top lies in a gap, and no lower bar can hold it.
    for (int k = N; k >= 1; --k) {
        const int y = GetYPos(k, r), top = y - FBWidth;
        if (p.y > y) continue;
        if (p.y < top) return false;
        Rect box;
        auto [s, pt] = one(k, mode, &box);
        if (FMB_IsBlack(p.x, p.y)) {
            area.Series = s;
            area.Point = pt;
            area.R = box;
            return true;
        }
    }
    return false;
}

// Runs as two passes, chosen by drawText: walls and bars, or captions and labels. Within a slot
// the lanes are painted from the bottom up, so a bar's front covers the depth of the one below.
void TBarChart::DrawChart(Canvas& c, bool drawText) {
    if (!drawText) {
        DrawBackground(c, false);
        c.pen.color = FForeColor;
        TSArea none;
        for (int r = 0; r < FNRow; ++r) DrawHBar(c, r, none, {}, TCMode::cmDraw);
        c.pen.color = FForeColor;
        Line2D(c, F0, FRPlot.top, F0, FRPlot.bottom);
        return;
    }
    c.brush.style = BrushStyle::Clear;
    const int h = c.fontHeight(), g = h / 2;
    if (!FYCaption.cpLabel.empty()) {
        const int x = FRPlot.left + FPlotWidth / 2 - c.textWidth(FYCaption.cpLabel) / 2;
        FYCaption.cpX = x;
        SimTextOut(c, x, FYCaption.cpY, FYCaption.cpLabel);
    }
    if (!FXCaption.cpLabel.empty()) {
        // The turned text runs upwards, so it starts half its length below the middle: a plot from
        // 40 to 240 and a text of 60 give 140 + 30 = 170.
        const int y = FRPlot.top + FRPlot.height() / 2 + c.textWidth(FXCaption.cpLabel) / 2;
        FXCaption.cpY = y;
        TextOutAngle(c, FXCaption.cpX, y, 900, FXCaption.cpLabel);
    }
    if ((FYAxis & aoVisible) && (FYAxis & aoLabel)) {
        const int n = TickCount(FCScale, FDiv);
        for (int i = 0; i <= n; ++i) {
            const std::string text = ValueLabelF(tickValue(i));
            const int x = tickX(i), w = c.textWidth(text);
            if (FOptions & coRotateYLabel) TextOutAngle(c, x - g, FRPlot.bottom + g + w, 900, text);
            else SimTextOut(c, x - w / 2, FRPlot.bottom + g + ((FOptions & coStaggerYLabel) && i % 2 == 0 ? h : 0), text);
        }
    }
    if ((FXAxis & aoVisible) && (FXAxis & aoLabel)) DrawXLabel(c);
}

// Searches the lanes in reverse of the drawing order, so the lane painted last is tried first.
bool TBarChart::CalcSArea(Canvas& c, Point p, TSArea& area) {
    for (int r = FNRow - 1; r >= 0; --r)
        if (DrawHBar(c, r, area, p, TCMode::cmCalcSArea)) return true;
    return false;
}

// Series label, point label and value each get a line of their own, as far as HintOptions asks for
// them. An empty label adds no line, and with none of the three bits set the text ends up empty.
void TBarChart::DefaultHint(const TSArea& a, std::string& text) {
    text.clear();
    if (HintOptions & barhint::hoSeries) {
        const std::string l = sdGetLabel(a.Series);
        if (!l.empty()) text += l + "<br>";
    }
    if (HintOptions & barhint::hoPoint) {
        const std::string l = GetPointLabel(a.Point);
        if (!l.empty()) text += l + "<br>";
    }
    if (HintOptions & barhint::hoValue) text += ValueLabelF(sdGetValue(a.Series, a.Point));
    // The break goes on whatever came before, and the last four characters go: without the
    // value the labels keep one break.
    text += "<br>";
    text.erase(text.size() - 4);
}

// The pen inverts what lies under it, so drawing the same focus again takes it away. An area
// without a series or a point gets the legend's focus only.
void TBarChart::DrawFocus(Canvas& c, const TSArea& area, bool) {
    if (!(HintOptions & barhint::hoFocus)) return;
    DrawLegendFocus(c, area);
    if (area.Series >= 1 && area.Point >= 1) {
        c.pen.mode = PenMode::Not;
        TSArea a = area;
        DrawHBar(c, 0, a, {}, TCMode::cmDrawSArea);
        c.pen.mode = PenMode::Copy;
    }
}

// The list is built at the first call and shared by all charts of this class, so the accessors
// take the chart as an argument and capture no object. In the enumerations a name's position is
// its number, so the names must stay in the order of the enum.
const ChartPropertyList& TBarChart::properties() const {
    static const ChartPropertyList list = [] {
        ChartPropertyList l;
        using C = TBarChart;
        auto I = [](std::int64_t v) { return PropValue{v}; };
        (void)I;
        const std::vector<std::string> axis{"aoVisible", "aoLabel", "aoLine", "aoTick", "aoGrid"};
        l.add(makeProp<C>("XCaption", core::PropKind::Text, [](C& c) { return PropValue{c.XCaption()}; },
                          [](C& c, const PropValue& v) { c.setXCaption(propText(v)); }));
        l.add(makeProp<C>("YCaption", core::PropKind::Text, [](C& c) { return PropValue{c.YCaption()}; },
                          [](C& c, const PropValue& v) { c.setYCaption(propText(v)); }));
        l.add(makeProp<C>("XAxis", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.XAxis()}}; },
                          [](C& c, const PropValue& v) { c.setXAxis(static_cast<unsigned>(propInt(v))); }, axis, true));
        l.add(makeProp<C>("YAxis", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.YAxis()}}; },
                          [](C& c, const PropValue& v) { c.setYAxis(static_cast<unsigned>(propInt(v))); }, axis, true));
        l.add(makeProp<C>("Options", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.Options()}}; },
                          [](C& c, const PropValue& v) { c.setOptions(static_cast<unsigned>(propInt(v))); },
                          {"coRotateYLabel", "coStaggerYLabel", "coHideWall", "coBarShade"}, true));
        l.add(makeProp<C>("WallColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.WallColor()}}; },
                          [](C& c, const PropValue& v) { c.setWallColor(static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("XGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.XGridColor()}}; },
                          [](C& c, const PropValue& v) { c.setXGridColor(static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("YGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.YGridColor()}}; },
                          [](C& c, const PropValue& v) { c.setYGridColor(static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("Percent3D", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.Percent3D()}}; },
                          [](C& c, const PropValue& v) { c.setPercent3D(static_cast<int>(propInt(v))); }));
        // The object entry itself only gives its name and ignores writes; the dotted entries below
        // reach its parts.
        l.add(makeProp<C>("YInitValue", core::PropKind::Object, [](C&) { return PropValue{std::string("YInitValue")}; },
                          [](C&, const PropValue&) {}));
        l.add(makeProp<C>("YInitValue.Min", core::PropKind::Floating, [](C& c) { return PropValue{double{c.YInitValue().Min()}}; },
                          [](C& c, const PropValue& v) { c.YInitValue().setMin(static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("YInitValue.Max", core::PropKind::Floating, [](C& c) { return PropValue{double{c.YInitValue().Max()}}; },
                          [](C& c, const PropValue& v) { c.YInitValue().setMax(static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("YInitValue.Enabled", core::PropKind::Boolean, [](C& c) { return PropValue{std::int64_t{c.YInitValue().Enabled()}}; },
                          [](C& c, const PropValue& v) { c.YInitValue().setEnabled(propInt(v) != 0); }));
        l.add(makeProp<C>("XLabelPos", core::PropKind::Enumeration, [](C& c) { return PropValue{std::int64_t{static_cast<int>(c.XLabelPos())}}; },
                          [](C& c, const PropValue& v) {
                              const auto n = propInt(v);
                              // Other numbers are ignored, as DrawXLabel has a case for these
                              // three positions only.
                              if (n >= 0 && n <= 2) c.setXLabelPos(static_cast<TXLabelPos>(n));
                          },
                          {"xlLeft", "xlTop", "xlMiddle"}));
        l.add(makeProp<C>("HintOptions", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.HintOptions}}; },
                          [](C& c, const PropValue& v) { c.HintOptions = static_cast<unsigned>(propInt(v)); },
                          {"hoSeries", "hoPoint", "hoValue", "hoPercent", "hoStackedValue", "hoStackedPercent", "hoFocus"}, true));
        l.add(makeProp<C>("SaveToBitmapBool", core::PropKind::Boolean, [](C&) { return PropValue{std::int64_t{0}}; },
                          [](C& c, const PropValue& v) { c.setSaveToBitmapBool(propInt(v) != 0); }));
        addBitmapProperties(l);
        addFamilies(l, true);
        // Publishes one property for each possible series, whether or not the chart has it now. n
        // is captured by value, so each pair of functions keeps its own number.
        for (int n = 1; n <= kMaxSeries; ++n) {
            ChartProperty d;
            d.name = "BarStyle" + std::to_string(n);
            d.kind = core::PropKind::Enumeration;
            d.members = {"bsBar", "bsCylinder", "bsPyramid", "bsCone"};
            d.get = [n](TSCMain& c) { return PropValue{std::int64_t{static_cast<int>(static_cast<C&>(c).barStyleProperty(n))}}; };
            d.set = [n](TSCMain& c, const PropValue& v) {
                const auto s = propInt(v);
                if (s >= 0 && s <= 3) static_cast<C&>(c).setBarStyleProperty(n, static_cast<TBarStyle>(s));
            };
            l.add(std::move(d));
        }
        addCountProperties(l);
        addLookProperties(l);
        addValueFormatProperty(l);
        addEventProperties(l);
        return l;
    }();
    return list;
}

}  // namespace qv::ui::charts
