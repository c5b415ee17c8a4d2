/*
 * Draws the series lane by lane and answers hit tests with the same code. drawLane picks the
 * method by the kind of the lane's first series. In a hit test the shape is painted black and
 * FMB_IsBlack reads the pixel under p, so a hit follows the painted shape. The three shape methods
 * load their lane's x positions with CalcXPos before anything else reads them, and take the lane's
 * offset o from each y.
 */
#include "charts/model/line_chart.h"

#include "charts/model/bar_chart.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv::ui::charts {

bool TLineChart::DrawLine(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    int s1, s2;
    GetSeriesOnRow(r, s1, s2);
    // Focus drawing takes the series from area, because the r it is called with is not a real
    // lane.
    const int s = mode == TCMode::cmDrawSArea ? area.Series : s1;
    if (!InSeriesRange(s)) return false;
    // With depth every series has its own lane, so the series number serves as the lane number. A
    // flat chart loads lane 1 and uses offset 0; the comma discards the result of CalcXPos.
    const int o = FChart3D ? CalcXPos(mode == TCMode::cmDrawSArea ? s : r) : (CalcXPos(1), 0);
    const bool stair = GetKind(s) == TNewChartKind::ncStair;
    const TMarkerStyle ms = GetMarkerStyle(s);
    const int msize = GetMarkerSize(s) * FFontScale;
    const bool marker = !stair && ms != TMarkerStyle::msNone;
    const TColor col = mode == TCMode::cmDraw ? sdGetColor(s) : clBlack;
    // Joins the visible points from left to right. In a flat chart 3, omitted, 5 gives one line
    // from 3 to 5. After a null value the pen moves on without drawing, so 3, null, 5, 4 leaves a
    // gap and draws only 5 to 4.
    auto polyline = [&] {
        int p0 = 0;
        for (int q = FLeftVP; q <= FRightVP; ++q)
            if (!isMissing(sdGetValue(s, q))) {
                p0 = q;
                break;
            }
        // Points count from 1, so 0 still means that the window holds no value to draw.
        if (p0 == 0) return;
        const Pen pen = c.pen;
        if (!FChart3D) {
            c.pen.style = static_cast<PenStyle>(std::clamp(sdGetAData(s, adPenStyle), 0, 6));
            c.pen.width = std::max(1, sdGetAData(s, adPenWidth));
            c.pen.color = col;
        }
        const TColor shade = GetShadowColor(col);
        c.moveTo(xPos(p0), y(s, p0) - o);
        int cur = y(s, p0) - o;
        bool broken = false;
        for (int q = p0 + 1; q <= FRightVP; ++q) {
            const float v = sdGetValue(s, q);
            if (v == OValue()) continue;
            if (v == NValue()) {
                broken = true;
                continue;
            }
            const int yy = y(s, q) - o;
            if (broken) {
                c.moveTo(xPos(q), yy);
                cur = yy;
                broken = false;
                continue;
            }
            if (!FChart3D) {
                // A stair runs level to the new x and changes height there.
                if (stair) c.lineTo(xPos(q), cur);
                c.lineTo(xPos(q), yy);
            } else {
                if (stair) {
                    Line3D(c, xPos(q - 1), cur, xPos(q), cur, FBDepth, col, shade, false);
                    Line3D(c, xPos(q), cur, xPos(q), yy, FBDepth, col, shade, false);
                } else {
                    Line3D(c, xPos(q - 1), cur, xPos(q), yy, FBDepth, col, shade, false);
                }
            }
            cur = yy;
        }
        c.pen = pen;
        if (!FChart3D && marker) {
            // A fresh pen keeps the line's dashes and width out of the marker outlines. Markers
            // come after the line so that they cover it.
            c.pen = Pen{};
            c.pen.color = mode == TCMode::cmDraw ? FForeColor : clBlack;
            c.brush.style = BrushStyle::Solid;
            c.brush.color = col;
            for (int q = FLeftVP; q <= FRightVP; ++q)
                if (!isMissing(sdGetValue(s, q))) DrawMarker(c, {xPos(q), y(s, q) - o}, ms, msize, true);
            c.pen = pen;
        }
    };
    if (mode == TCMode::cmDraw) {
        polyline();
        return false;
    }
    if (mode == TCMode::cmDrawSArea) {
        // Point 0 means the line itself was hit, and that gets no outline.
        if (area.Point == 0) return false;
        c.brush.style = BrushStyle::Clear;
        if (FChart3D || stair || !marker) Bar(c, area.R.left, area.R.top, area.R.right, area.R.bottom, clBlack, true);
        else DrawMarker(c, {xPos(area.Point), y(s, area.Point) - o}, ms, msize, false);
        return false;
    }
    const int q = GetPOnPoint(p);
    if (q == 0) return false;
    Rect R;
    bool hit = false;
    if (!isMissing(sdGetValue(s, q))) {
        // With no marker to aim at, a box reaching 4 pixels each way is used: a point at 100,60
        // gets the box 96,56 to 104,64.
        if (FChart3D || stair || !marker) {
            const int yy = y(s, q) - o;
            R = {xPos(q) - 4, yy - 4, xPos(q) + 4, yy + 4};
            hit = R.contains(p);
        } else {
            c.brush.color = clBlack;
            DrawMarker(c, {xPos(q), y(s, q) - o}, ms, msize, true);
            hit = FMB_IsBlack(p.x, p.y);
        }
    }
    int point = q;
    // The point had priority. Now the whole line is painted black, and a hit on it is reported as
    // point 0 with area.R left as it was.
    if (!hit) {
        polyline();
        hit = FMB_IsBlack(p.x, p.y);
        point = 0;
    }
    if (!hit) return false;
    area.Series = s;
    area.Point = point;
    if (point != 0) area.R = R;
    return true;
}

bool TLineChart::DrawArea(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    int s1, s2;
    GetSeriesOnRow(r, s1, s2);
    const int s = mode == TCMode::cmDrawSArea ? area.Series : s1;
    if (!InSeriesRange(s)) return false;
    const int o = FChart3D ? CalcXPos(mode == TCMode::cmDrawSArea ? s : r) : (CalcXPos(1), 0);
    const int yb = F0 - o;
    // Runs along the values from left to right and back along the baseline, which closes the
    // polygon. Missing values are not skipped here, so y has to be set for each visible point.
    std::vector<Point> outline;
    for (int q = FLeftVP; q <= FRightVP; ++q) outline.push_back({xPos(q), y(s, q) - o});
    for (int q = FRightVP; q >= FLeftVP; --q) outline.push_back({xPos(q), yb});
    const bool black = mode != TCMode::cmDraw;
    const TColor face = black ? clBlack : sdGetColor(s), shade = black ? clBlack : GetShadowColor(face);
    auto strips = [&] {
        Line3D(c, xPos(FLeftVP), yb, xPos(FRightVP), yb, FBDepth, face, shade, false);
        for (int q = FLeftVP; q < FRightVP; ++q) {
            const int xa = xPos(q), ya = y(s, q) - o, xb = xPos(q + 1), yb2 = y(s, q + 1) - o;
            // y grows downward, so this is a fall through the baseline. The ribbon stops at the
            // crossing, because the rest lies behind the front face: from 100,70 to 140,110 with
            // yb = 100 it ends at 100 + 30/40 * 40 = 130.
            if (ya < yb && yb < yb2) {
                Line3D(c, xa, ya, xa + Round(static_cast<double>(yb - ya) / (yb2 - ya) * (xb - xa)), yb, FBDepth, face, shade, false);
            } else {
                Line3D(c, xa, ya, xb, yb2, FBDepth, face, shade, false);
                // On a rise through the baseline shallower than 45 degrees, the baseline strip is
                // laid over the ribbon up to the crossing, since it is the top of the part below
                // zero: from 100,120 to 160,80 with yb = 100 it ends at 100 + 20/40 * 60 = 130.
                if (ya > yb && yb > yb2 && ya - yb2 < xb - xa)
                    Line3D(c, xa, yb, xa + Round(static_cast<double>(ya - yb) / (ya - yb2) * (xb - xa)), yb, FBDepth, face, shade, false);
                // With both ends on or below the baseline the area hangs down, so its visible top
                // is the baseline strip.
                if (ya >= yb && yb2 >= yb) Line3D(c, xa, yb, xb, yb, FBDepth, face, shade, false);
            }
        }
    };
    auto whole = [&] {
        c.brush.style = BrushStyle::Solid;
        // The front polygon has to cover the strips, so they are painted before it.
        if (FChart3D) strips();
        c.brush.color = face;
        c.polygon(outline);
        if (FChart3D) Line3D(c, xPos(FRightVP), y(s, FRightVP) - o, xPos(FRightVP), yb, FBDepth, shade, shade, false);
    };
    if (mode == TCMode::cmDraw) {
        c.pen.color = FForeColor;
        whole();
        return false;
    }
    if (mode == TCMode::cmDrawSArea) {
        if (area.Point != 0) {
            c.brush.style = BrushStyle::Clear;
            Bar(c, area.R.left, area.R.top, area.R.right, area.R.bottom, clBlack, true);
        }
        return false;
    }
    const int q = GetPOnPoint(p);
    if (q >= 1) {
        const int yy = y(s, q) - o;
        const Rect R{xPos(q) - 4, yy - 4, xPos(q) + 4, yy + 4};
        if (R.contains(p)) {
            area.Series = s;
            area.Point = q;
            area.R = R;
            return true;
        }
    }
    whole();
    if (!FMB_IsBlack(p.x, p.y)) return false;
    area.Series = s;
    area.Point = 0;
    // For a hit on the area as a whole, left carries the lane number; this is not a rectangle to
    // draw.
    area.R = {r, 0, 0, 0};
    return true;
}

bool TLineChart::DrawBar(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    int s1, s2;
    GetSeriesOnRow(r, s1, s2);
    // Leaves one series, so n is 1 and the slot arithmetic below no longer sees the lane's other
    // bars.
    if (mode == TCMode::cmDrawSArea) s1 = s2 = area.Series;
    if (!InSeriesRange(s1)) return false;
    const int o = FChart3D ? CalcXPos(mode == TCMode::cmDrawSArea ? area.Series : r) : (CalcXPos(1), 0);
    const int n = s2 - s1 + 1;
    const int bw = Round(FBWidth * 0.6);
    const int y0 = F0 - o;
    const bool black = mode != TCMode::cmDraw;
    const bool shade = !black && (FOptions & coBarShade);
    // One lane of several series (a single point, every series a bar) shares the bar width.
    auto one = [&](int s, int q, TCMode m, bool& hit) {
        // A slot of 50 gives bw = 30; three series then get 10 each, starting at x - 15, x - 5 and
        // x + 5.
        const int part = bw / std::max(1, n);
        const int left = xPos(q) - bw / 2 + (s - s1) * part;
        const int right = left + (n > 1 ? part : bw);
        const int ye = y(s, q) - o;
        const bool negative = y(s, q) > F0;
        const TColor col = black ? clBlack : sdGetColor(s);
        const TColor sh = black ? clBlack : GetShadowColor(col);
        const TBarStyle style = GetBarStyle(s);
        // Ordered so that top is never below bottom: a negative bar hangs from y0 down to ye.
        Rect R = negative ? Rect{left, y0, right, ye} : Rect{left, ye, right, y0};
        hit = false;
        c.brush.style = BrushStyle::Solid;
        if (m == TCMode::cmDrawSArea) {
            // The rectangle saved by the hit test replaces the one above, which was worked out for
            // a lone bar and would be wrong in a shared lane.
            R = area.R;
            c.brush.style = BrushStyle::Clear;
            if (style == TBarStyle::bsCylinder) Cyl(c, R.left, R.top, R.right, R.bottom, FBDepth, clBlack, true, true, false, FChart3D);
            else if (style == TBarStyle::bsBar) Bar(c, R.left, R.top, R.right, R.bottom, clBlack, true);
            else if (!negative) (style == TBarStyle::bsPyramid ? Pyr(c, R.left, R.top, R.right, y0, TDDirection::dUp, FBDepth, 0, 0, clBlack, clBlack, true, FChart3D)
                                                            : Cone(c, R.left, R.top, R.right, y0, TDDirection::dUp, FBDepth, 0, 0, clBlack, true, false, FChart3D));
            else (style == TBarStyle::bsPyramid ? Pyr(c, R.left, y0, R.right, R.bottom, TDDirection::dDown, FBDepth, 0, 0, clBlack, clBlack, true, FChart3D)
                                               : Cone(c, R.left, y0, R.right, R.bottom, TDDirection::dDown, FBDepth, 0, 0, clBlack, true, false, FChart3D));
            return R;
        }
        const bool calc = m == TCMode::cmCalcSArea;
        auto test = [&] { return calc && FMB_IsBlack(p.x, p.y); };
        if (style == TBarStyle::bsBar || style == TBarStyle::bsCylinder) {
            const int top = R.top, bottom = R.bottom, cap = top;
            if (style == TBarStyle::bsBar) {
                if (FChart3D) {
                    Bar3D(c, left, top, right, bottom, FBDepth, col, sh, false, true);
                    hit = test();
                    if (!hit) {
                        // The top face is a second bar of no height. While painting, hit stays
                        // false and so the face is drawn; a hit test needs it only when the body
                        // was missed.
                        Bar3D(c, left, cap, right, cap, FBDepth, col, clBlack, true, false);
                        hit = test();
                    }
                } else {
                    Bar(c, left, top, right, bottom, col, false);
                    hit = test();
                }
            } else {
                Cyl(c, left, top, right, bottom, FBDepth, col, false, false, shade, FChart3D);
                hit = test();
                if (FChart3D && !hit) {
                    Cyl(c, left, cap, right, cap, FBDepth, col, true, false, shade, true);
                    hit = test();
                } else if (!FChart3D && !calc) {
                    Line2D(c, left, cap, right, cap);
                }
            }
            return R;
        }
        if (ye < y0) {
            if (style == TBarStyle::bsPyramid) Pyr(c, left, ye, right, y0, TDDirection::dUp, FBDepth, 0, 0, col, sh, false, FChart3D);
            else Cone(c, left, ye, right, y0, TDDirection::dUp, FBDepth, 0, 0, col, false, shade, FChart3D);
        } else if (ye > y0) {
            if (style == TBarStyle::bsPyramid) Pyr(c, left, y0, right, ye, TDDirection::dDown, FBDepth, 0, 0, col, sh, false, FChart3D);
            else Cone(c, left, y0, right, ye, TDDirection::dDown, FBDepth, 0, 0, col, false, shade, FChart3D);
        }
        hit = test();
        // The shape hangs from the baseline or has no height, so its base faces up and is added
        // afterwards. For a pyramid with left 100, right 130, y0 200 and depth 10 the corners are
        // 100,200, 130,200, 140,190 and 110,190.
        if (FChart3D && ye >= y0 && !hit) {
            const Brush b = c.brush;
            c.brush.color = col;
            if (style == TBarStyle::bsPyramid) {
                const std::array<Point, 4> q4{{{left, y0}, {right, y0}, {right + FBDepth, y0 - FBDepth}, {left + FBDepth, y0 - FBDepth}}};
                c.polygon(q4);
            } else {
                c.ellipse({left + FBDepth / 2, y0 - FBDepth, right + FBDepth / 2, y0});
            }
            c.brush = b;
            hit = test();
        }
        return R;
    };
    if (mode == TCMode::cmDraw) {
        bool h;
        for (int q = FLeftVP; q <= FRightVP; ++q)
            for (int s = s1; s <= s2; ++s) one(s, q, mode, h);
        return false;
    }
    if (mode == TCMode::cmDrawSArea) {
        bool h;
        one(area.Series, area.Point, mode, h);
        return false;
    }
    // Runs opposite to the painting order, so where bars overlap the one painted last is found
    // first.
    for (int q = FRightVP; q >= FLeftVP; --q) {
        const int x = xPos(q);
        // Depth extends a bar to the right: x = 100, a slot of 40 and a depth of 10 accept p.x
        // from 81 to 129.
        if (!(x - FBWidth / 2 < p.x && p.x < x + FBWidth / 2 + FBDepth)) continue;
        for (int s = s2; s >= s1; --s) {
            bool hit = false;
            const Rect R = one(s, q, mode, hit);
            if (hit) {
                area.Series = s;
                area.Point = q;
                area.R = R;
                return true;
            }
        }
    }
    return false;
}

bool TLineChart::drawLane(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    int s1, s2;
    GetSeriesOnRow(r, s1, s2);
    const int s = mode == TCMode::cmDrawSArea ? area.Series : s1;
    // The first series decides for the whole lane, so series that share a lane must be of one
    // kind.
    switch (GetKind(s)) {
    case TNewChartKind::ncLine:
    case TNewChartKind::ncStair: return DrawLine(c, r, area, p, mode);
    case TNewChartKind::ncArea: return DrawArea(c, r, area, p, mode);
    case TNewChartKind::ncBar: return DrawBar(c, r, area, p, mode);
    }
    return false;
}

void TLineChart::DoDrawChart(Canvas& c, int sRow) {
    TSArea none;
    // The highest lane is painted first and lane 1 last, so nearer lanes cover farther ones. The
    // lane methods change pen and brush, hence the reset for each lane.
    for (int r = sRow; r >= 1; --r) {
        c.brush.style = BrushStyle::Solid;
        c.pen.color = FForeColor;
        drawLane(c, r, none, {}, TCMode::cmDraw);
    }
    c.pen.color = FForeColor;
    // Comes after the series so that the baseline stays visible across them.
    if (!(FOptions & coHideWall)) {
        c.moveTo(FRPlot.left, F0);
        c.lineTo(FRPlot.right, F0);
        if (FChart3D) c.lineTo(FRPlot.right + FDepth, F0 - FDepth);
    }
    CalcXPos(1);
}

void TLineChart::DrawChart(Canvas& c, bool drawText) {
    if (FNSeries == 0) return;
    DrawBackground(c, drawText);
    // The series carry no text, so the text pass ends with the background.
    if (!drawText) DoDrawChart(c, FNRow);
}

}  // namespace qv::ui::charts
