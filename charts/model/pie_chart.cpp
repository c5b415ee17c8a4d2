/*
 * Lays out, draws and hit-tests a pie or doughnut in which each series is a slice and each point
 * of a doughnut is a ring. Property changes ask for a new calculation through CUpdate.
 * CalcPlotArea then stores the percentages, the label size and FRPlot, and DrawChart, CalcSArea
 * and DrawFocus read them, so it has to run before these. Positions on the rim are percentages
 * that start at twelve o'clock and run clockwise. In 3D, FRPlot holds only the top ellipse, and
 * the wall hangs a tenth of its width below.
 */
#include "charts/model/pie_chart.h"

#include "charts/model/rich_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::ui::charts {

constexpr double kPi = std::numbers::pi;

// The result runs clockwise on screen, as Y grows downwards, from -pi/2 at the top to just under 3
// pi/2. AngleToPercent needs this range to stay within 0 to 100: straight up gives 0, right 25,
// down 50 and left 75. The axes are handled first, so X is not zero in the division.
double GetAngle(int X, int Y) {
    if (X == 0) return Y < 0 ? -kPi / 2 : kPi / 2;
    if (Y == 0) return X < 0 ? kPi : 0;
    const double a = std::atan(std::fabs(static_cast<double>(Y) / X));
    if (X > 0 && Y > 0) return a;
    if (X < 0 && Y > 0) return kPi - a;
    if (X < 0 && Y < 0) return kPi + a;
    return -a;
}

double AngleToPercent(double a) { return (a + kPi / 2) / (2 * kPi) * 100; }

int GetPercentRegion(double p) { return p < 25 ? 1 : p < 50 ? 2 : p < 75 ? 3 : 4; }

TPieChart::TPieChart(ChartBackend& backend) : TSCMain(backend) {
    setBackColor(clMenu);
    setNPoint(1);
    if (DesignState) NSeriesChanged(6);
}

// The result is an offset from the centre, not a position. At radius 100, 25 percent gives (100,
// 0), and 50 percent gives (0, 100), or (0, 50) in 3D where the ellipse is half as high.
Point TPieChart::PercentToPt(int r, double percent) const {
    const double angle = percent * 0.01 * 2 * kPi - kPi / 2;
    const int vr = FChart3D ? r / 2 : r;
    return {Round(std::cos(angle) * r), Round(std::sin(angle) * vr)};
}

// Shrinks the box to the outer edge of ring aPoint: the last point keeps the full size and 0 gives
// the hole. With 2 points and a half height of 200, the insets are 0 for point 2, 65 for point 1
// and 130 for the hole. The doubled side inset in 3D keeps the ellipse twice as wide as high.
void TPieChart::DInflateRect(Rect& r, int aPoint) const {
    const int N = std::max(1, FNPoint);
    const double a = static_cast<double>(N - aPoint) / N;
    const int h = (r.bottom - r.top) / 2;
    const int b = N == 1 ? Round(a * 0.5 * h) : Round(h * a * 0.65);
    r.top += b;
    r.bottom -= b;
    const int bx = FChart3D ? 2 * b : b;
    r.left += bx;
    r.right -= bx;
}

// In 3D the height is half the width for the ellipse plus a tenth for the wall. If that is too
// high, the width is derived from the height less a fifth: 200 by 100 would need 120, so it
// becomes 160 by 96.
Point TPieChart::CalcPieSize(int W, int H) const {
    if (!FChart3D) {
        const int s = std::min(W, H);
        return {s, s};
    }
    int width = W, height = W / 10 + W / 2;
    if (height > H) {
        H -= H * 2 / 10;
        width = 2 * H;
        height = width / 10 + width / 2;
    }
    return {width, height};
}

void TPieChart::setChartKind(TPieKind k) {
    if (k == FKind) return;
    FKind = k;
    // FExplodes has one flag per slice for a pie and is empty for a doughnut, so a change back to
    // a pie refills it from FExploded.
    if (k == TPieKind::ckDoughnut) FExplodes.clear();
    else FExplodes.assign(static_cast<std::size_t>(FNSeries), FExploded);
    CUpdate(TCStatus::csCalcAll);
}

void TPieChart::setOptions(unsigned v) {
    FPieOptions = v;
    CUpdate(TCStatus::csCalcAll);
}

void TPieChart::setExploded(bool v) {
    if (FKind == TPieKind::ckDoughnut || v == FExploded) return;
    FExploded = v;
    // The flags follow the property, so an exploded pie really moves its slices out.
    std::fill(FExplodes.begin(), FExplodes.end(), v);
    CUpdate(TCStatus::csCalcAll);
}

void TPieChart::setPercentExplode(int v) {
    // A value outside 0 to 50 is ignored, not clamped. A doughnut stores the new value without
    // recalculating, as its layout does not use it.
    if (v < 0 || v > 50 || v == FPercentExplode) return;
    FPercentExplode = v;
    if (FKind == TPieKind::ckPie) CUpdate(TCStatus::csCalcAll);
}

void TPieChart::RandomFill(int s) {
    for (int p = 1; p <= FNPoint; ++p) sdSetValue(s, p, static_cast<float>(randomSampleValue()));
}

void TPieChart::NSeriesChanged(int newSeries) {
    while (FNSeries < newSeries) {
        sdNewSeries(1, 0, false, true);
        // Read after the insertion, so s is the new slice. Colours repeat after twelve: slice 13
        // gets the colour of slice 1.
        const int s = FNSeries;
        sdSetColor(s, SColor[static_cast<std::size_t>((s - 1) % 12)]);
        RandomFill(s);
        SetSeriesLabel(s, "Slice " + std::to_string(s));
    }
    while (newSeries < FNSeries) sdDeleteSeries(FNSeries);
    if (FKind == TPieKind::ckPie) FExplodes.resize(static_cast<std::size_t>(FNSeries), FExploded);
    CUpdate(TCStatus::csCalcAll);
}

void TPieChart::NPointChanged(int oldPoint) {
    // RandomFill writes points 1 to FNPoint, so in design state the existing points get new sample
    // values too.
    if (DesignState && FNPoint > oldPoint)
        for (int s = 1; s <= FNSeries; ++s) RandomFill(s);
    CUpdate(TCStatus::csCalcAll);
}

// Each part ends in "<br>", and the last four characters are cut off at the end. When label and
// value are both shown, the percentage drops the break after the value and joins its line;
// otherwise it has a line of its own.
std::string TPieChart::GetPieLabel(int s, int p) const {
    std::string t;
    const bool label = FPieOptions & coShowLabel, value = FPieOptions & coShowValue, percent = FPieOptions & coShowPercent;
    if (label) t += sdGetLabel(s) + "<br>";
    if (value) t += ValueLabelF(sdGetValue(s, p)) + "<br>";
    if (percent) {
        if (label && value) {
            t.erase(t.size() - 4);
            t += " " + PercentLabelF(true, sdGetPercent(s, p)) + "<br>";
        } else {
            t += PercentLabelF(false, sdGetPercent(s, p)) + "<br>";
        }
    }
    if (t.size() >= 4) t.erase(t.size() - 4);
    return t;
}

void TPieChart::CalcPlotArea(Canvas& c, Rect r) {
    const int fs = FFontScale;
    for (int p = 1; p <= FNPoint; ++p) {
        double total = 0;
        for (int s = 1; s <= FNSeries; ++s) total += std::fabs(sdGetValue(s, p));
        // With all values zero, the divisor 1 makes each share 0 instead of dividing by zero.
        // Otherwise the sizes count without sign, so 30 and -10 become 75 and 25 percent.
        if (total == 0) total = 1;
        for (int s = 1; s <= FNSeries; ++s) sdSetPercent(s, p, static_cast<float>(std::fabs(sdGetValue(s, p)) * 100 / total));
    }
    FRPlot = r;
    const int gap = (c.fontHeight() / 2) * fs;
    FLabelSize = {0, 0};
    if (FPieOptions != 0) {
        const int lastPoint = FKind == TPieKind::ckPie ? 1 : FNPoint;
        int w = 0, h = 0;
        for (int p = 1; p <= lastPoint; ++p)
            for (int s = 1; s <= FNSeries; ++s) {
                const Rect m = MeasureHText(c, GetPieLabel(s, p));
                w = std::max(w, m.width() * fs);
                h = std::max(h, m.height() * fs);
            }
        // All labels share one size, taken from the widest and the highest, and labelBox uses it
        // for each slice.
        FLabelSize = {w + gap, h + gap};
    }
    if (FKind == TPieKind::ckDoughnut) {
        FRPlot = inflated(FRPlot, -FLabelSize.x / 4, -FLabelSize.y / 4);
    } else {
        FRPlot = inflated(FRPlot, -FLabelSize.x, -FLabelSize.y);
        if (FExploded) {
            const int a = CalcPieSize(FRPlot.width(), FRPlot.height()).x;
            // Makes room for slices that move outwards. For a width of 200 and 20 percent, k goes
            // from 20 to 36 and then 18: the radius shrinks from 100 to 82, and a slice moved out
            // by 16 reaches 98.
            int k = Round(a * 0.5 * FPercentExplode * 0.01);
            k = k + Round((a * 0.5 - k) * FPercentExplode * 0.01);
            k = k / 2;
            FRPlot = inflated(FRPlot, -k, FChart3D ? -(k / 2) : -k);
        }
    }
    Point size = CalcPieSize(std::max(0, FRPlot.width()), std::max(0, FRPlot.height()));
    // An even width lets the centre fall on a whole pixel.
    if (size.x % 2 != 0) --size.x;
    const int left = FRPlot.left + (FRPlot.width() - size.x) / 2;
    const int top = FRPlot.top + (FRPlot.height() - size.y) / 2;
    FRPlot = {left, top, left + size.x, top + size.y};
    // Takes the wall off again, so that FRPlot bounds the top ellipse alone; the other methods
    // take its centre and radii from it.
    if (FChart3D) FRPlot.bottom -= size.x / 10;
}

double TPieChart::percentStart(int s, int p) const {
    double sum = 0;
    for (int i = 1; i < s; ++i) sum += sdGetPercent(i, p);
    return sum;
}

// The slice as a polygon: the centre, then the rim from ps to pe percent.
std::vector<Point> TPieChart::sliceShape(Rect box, double ps, double pe, int dy) const {
    const Point c = centreOf(box);
    const double rx = box.width() / 2.0, ry = box.height() / 2.0;
    std::vector<Point> pts;
    // A full circle leaves out the centre, or a line would run from it to the rim. The limit lies
    // just under 100 because shares are stored as floats and may not add up exactly.
    const bool whole = pe - ps >= 99.999;
    if (!whole) pts.push_back({c.x, c.y + dy});
    const int steps = std::max(2, static_cast<int>(std::ceil((pe - ps) * 2)));
    for (int i = 0; i <= steps; ++i) {
        double pc = ps + (pe - ps) * i / steps;
        const double angle = pc * 0.01 * 2 * kPi - kPi / 2;
        pts.push_back({c.x + Round(std::cos(angle) * rx), c.y + dy + Round(std::sin(angle) * ry)});
    }
    return pts;
}

// Moves the box along the middle of the slice, so a slice from 0 to 50 percent goes straight
// right. Drawing and focus both use this box and therefore agree.
Rect TPieChart::sliceBox(int s, Rect box) const {
    if (FKind != TPieKind::ckPie || !explodes(s)) return box;
    const int rX = FRPlot.width() / 2;
    const int dist = Round(rX * FPercentExplode * 0.01);
    const double mid = percentStart(s, 1) + sdGetPercent(s, 1) / 2;
    const Point o = PercentToPt(dist, mid);
    return {box.left + o.x, box.top + o.y, box.right + o.x, box.bottom + o.y};
}

// Paints from back to front: bottom face, the two cut faces, the front of the rim, the edges and
// finally the top. Callers choose walls and top separately so that all walls can be drawn before
// any top. With black set, the whole shape is one black area, which CalcSArea uses for its test.
// Pen and brush are restored, and an empty slice draws nothing.
void TPieChart::drawSlice(Canvas& c, int s, int p, Rect box, bool walls, bool top, bool black) {
    const double ps = percentStart(s, p), pe = ps + sdGetPercent(s, p);
    if (ps == pe) return;
    box = sliceBox(s, box);
    const int w = FRPlot.width() / 10;
    const TColor colour = black ? clBlack : sdGetColor(s);
    const Pen pen = c.pen;
    const Brush brush = c.brush;
    c.brush.style = BrushStyle::Solid;
    if (walls && FChart3D) {
        const TColor shade = black ? clBlack : GetShadowColor(colour);
        c.brush.color = shade;
        c.pen.color = shade;
        c.polygon(sliceShape(box, ps, pe, w));
        const Point ctr = centreOf(box);
        const double rx = box.width() / 2.0, ry = box.height() / 2.0;
        auto rim = [&](double pc) {
            const double angle = pc * 0.01 * 2 * kPi - kPi / 2;
            return Point{ctr.x + Round(std::cos(angle) * rx), ctr.y + Round(std::sin(angle) * ry)};
        };
        auto cut = [&](double pc) {
            const Point r = rim(pc);
            const std::vector<Point> q{ctr, r, {r.x, r.y + w}, {ctr.x, ctr.y + w}};
            c.polygon(q);
        };
        cut(ps);
        cut(pe);
        // The front of the rim: the part between three and nine o'clock.
        const double fs = std::max(ps, 25.0), fe = std::min(pe, 75.0);
        // A slice from 10 to 40 percent gets a band from 25 to 40, while one from 80 to 95 lies at
        // the back and gets none. The points run along the upper edge and return along the lower
        // one.
        if (fs < fe) {
            std::vector<Point> band;
            const int steps = std::max(2, static_cast<int>(std::ceil((fe - fs) * 2)));
            for (int i = 0; i <= steps; ++i) band.push_back(rim(fs + (fe - fs) * i / steps));
            for (int i = steps; i >= 0; --i) {
                const Point r = rim(fs + (fe - fs) * i / steps);
                band.push_back({r.x, r.y + w});
            }
            c.polygon(band);
        }
        c.pen.color = black ? clBlack : FForeColor;
        c.moveTo(ctr.x, ctr.y);
        c.lineTo(ctr.x, ctr.y + w);
        if (ps >= 25 && ps <= 75) {
            const Point r = rim(ps);
            c.moveTo(r.x, r.y);
            c.lineTo(r.x, r.y + w);
        }
        if (pe >= 25 && pe <= 75) {
            const Point r = rim(pe);
            c.moveTo(r.x, r.y);
            c.lineTo(r.x, r.y + w);
        }
    }
    if (top) {
        c.brush.color = colour;
        c.pen.color = black ? clBlack : FForeColor;
        c.polygon(sliceShape(box, ps, pe, 0));
    }
    c.pen = pen;
    c.brush = brush;
}

Rect TPieChart::labelBox(Canvas& c, int s, int p) const {
    const int fh = c.fontHeight();
    const int diameter = FRPlot.width();
    const int rX = diameter / 2;
    const int rY = FChart3D ? rX / 2 : rX;
    const double ps = percentStart(s, p), mid = ps + sdGetPercent(s, p) / 2;
    const int lw = FLabelSize.x, lh = FLabelSize.y;
    Point centre;
    const Point ctr = centreOf(FRPlot);
    if (FKind == TPieKind::ckPie) {
        // Half the label's diagonal is added to the radius, so in a flat pie the box clears the
        // rim in each direction: a label of 60 by 80 adds 50.
        int r = fh / 2 + diameter / 2 + Round(std::sqrt(static_cast<double>((lw / 2) * (lw / 2) + (lh / 2) * (lh / 2))));
        if (FExploded) r += Round(rX * FPercentExplode * 0.01);
        const Point o = PercentToPt(r, mid);
        centre = {ctr.x + o.x, ctr.y + o.y};
        if (FChart3D && mid >= 25 && mid < 75) centre.y += fh / 2 + diameter / 10;
    } else {
        Rect ring = FRPlot;
        DInflateRect(ring, p);
        // Half the thickness of a ring, using the same 0.5 and 0.65 as DInflateRect, so the label
        // sits in the middle of its ring. Both places must change together.
        const int hh = FNPoint == 1 ? Round(rY * 0.25) : Round(1.0 / FNPoint * rY * 0.65 * 0.5);
        ring = inflated(ring, FChart3D ? -2 * hh : -hh, -hh);
        const double angle = mid * 0.01 * 2 * kPi - kPi / 2;
        centre = {ctr.x + Round(std::cos(angle) * ring.width() / 2.0), ctr.y + Round(std::sin(angle) * ring.height() / 2.0)};
    }
    return {centre.x - lw / 2, centre.y - lh / 2, centre.x - lw / 2 + lw, centre.y - lh / 2 + lh};
}

// Draws either the shapes or the labels in one call, as chosen by drawText. A pie uses point 1
// only.
void TPieChart::DrawChart(Canvas& c, bool drawText) {
    if (FNSeries == 0) return;
    const int drawPoint = FKind == TPieKind::ckPie ? 1 : FNPoint;
    if (drawText) {
        if (FPieOptions == 0) return;
        c.brush.style = BrushStyle::Clear;
        const int last = FKind == TPieKind::ckPie ? 1 : FNPoint;
        for (int p = 1; p <= last; ++p)
            for (int s = 1; s <= FNSeries; ++s) {
                if (sdGetPercent(s, p) == 0) continue;
                Rect box = labelBox(c, s, p);
                DrawHText(c, "<center>" + GetPieLabel(s, p), box, true);
            }
        return;
    }
    c.pen.color = FForeColor;
    if (FChart3D) {
        Rect outer = FRPlot;
        if (FKind == TPieKind::ckDoughnut) DInflateRect(outer = FRPlot, FNPoint);
        // Walls are painted from the top of the circle down both sides, so the slice that passes
        // six o'clock comes last and covers its neighbours. With 30, 30 and 40 percent, slice 1
        // comes first, then 3, then 2. If no slice passes 50, the second loop has nothing to do.
        int crossing = FNSeries + 1;
        for (int s = 1; s <= FNSeries; ++s) {
            const double pe = percentStart(s, drawPoint) + sdGetPercent(s, drawPoint);
            if (pe <= 50) drawSlice(c, s, drawPoint, FKind == TPieKind::ckPie ? FRPlot : outer, true, false, false);
            else {
                crossing = s;
                break;
            }
        }
        for (int s = FNSeries; s >= crossing; --s) drawSlice(c, s, drawPoint, FKind == TPieKind::ckPie ? FRPlot : outer, true, false, false);
    }
    if (FKind == TPieKind::ckPie) {
        for (int s = 1; s <= FNSeries; ++s) drawSlice(c, s, 1, FRPlot, false, true, false);
        return;
    }
    // Each ring is drawn as full sectors, so the order must go from outside to inside: each
    // smaller ring covers the middle of the one before.
    for (int p = FNPoint; p >= 1; --p) {
        Rect ring = FRPlot;
        DInflateRect(ring, p);
        for (int s = 1; s <= FNSeries; ++s) drawSlice(c, s, p, ring, false, true, false);
    }
    Rect hole = FRPlot;
    DInflateRect(hole, 0);
    c.brush.style = BrushStyle::Solid;
    if (!FChart3D) {
        c.brush.color = FBackColor;
        c.ellipse(hole);
        return;
    }
    const int w = FRPlot.width() / 10;
    // Shows the inner wall through the hole. Strips in the shadow colours of the innermost ring
    // run from the centre to the right for slices up to 50 percent, then to the left for the rest,
    // and the clip trims them to the hole. A slice ending at 10 percent with rx 50 gives a strip
    // of 29 pixels.
    ClipRegion clip;
    clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Ellipse, hole);
    c.setClip(&clip);
    const Point ctr = centreOf(hole);
    const double rx = hole.width() / 2.0;
    auto endX = [&](double pc) { return ctr.x + Round(std::cos(pc * 0.01 * 2 * kPi - kPi / 2) * rx); };
    int x = ctr.x;
    for (int s = 1; s <= FNSeries && x < hole.right; ++s) {
        const double pe = percentStart(s, 1) + sdGetPercent(s, 1);
        const int to = pe >= 50 ? hole.right : std::max(x, endX(pe));
        c.brush.color = GetShadowColor(sdGetColor(s));
        c.fillRect({x, hole.top, to, hole.bottom + w});
        x = to;
        if (pe >= 50) break;
    }
    x = ctr.x;
    for (int s = FNSeries; s >= 1 && x > hole.left; --s) {
        const double ps = percentStart(s, 1);
        const int to = ps <= 50 ? hole.left : std::min(x, endX(ps));
        c.brush.color = GetShadowColor(sdGetColor(s));
        c.fillRect({to, hole.top, x, hole.bottom + w});
        x = to;
        if (ps <= 50) break;
    }
    // The background ellipse, moved down by almost the wall's height, leaves only a crescent of
    // the strips at the back. The clear pen keeps it from getting an outline.
    c.brush.color = FBackColor;
    c.pen.style = PenStyle::Clear;
    c.ellipse({hole.left, hole.top + w - 1, hole.right, hole.bottom + w - 1});
    c.pen.style = PenStyle::Solid;
    // The clip must go before the outline of the hole is drawn, and before the local it points to
    // ends.
    c.setClip(nullptr);
    c.brush.style = BrushStyle::Clear;
    c.ellipse(hole);
    c.brush.style = BrushStyle::Solid;
}

bool TPieChart::CalcSArea(Canvas& c, Point p, TSArea& area) {
    if (FNSeries == 0) return false;
    const Point ctr = centreOf(FRPlot);
    if (FKind == TPieKind::ckPie) {
        int crossing = FNSeries;
        for (int s = 1; s <= FNSeries; ++s)
            if (percentStart(s, 1) + sdGetPercent(s, 1) > 50) {
                crossing = s;
                break;
            }
        // Paints the slice with its walls in black and asks whether the point is black now. The
        // search starts at the slice passing six o'clock, which is in front, and moves towards the
        // back on the point's side, so the front slice wins where two overlap.
        auto test = [&](int s) {
            drawSlice(c, s, 1, FRPlot, true, true, true);
            if (FMB_IsBlack(p.x, p.y)) {
                area.Series = s;
                area.Point = 1;
                return true;
            }
            return false;
        };
        if (p.x < ctr.x) {
            for (int s = crossing; s <= FNSeries; ++s)
                if (test(s)) return true;
        } else {
            for (int s = crossing; s >= 1; --s)
                if (test(s)) return true;
        }
        return false;
    }
    Rect outer = FRPlot;
    DInflateRect(outer, FNPoint);
    Rect hole = FRPlot;
    DInflateRect(hole, 0);
    auto inside = [](Rect e, Point q) {
        const double rx = e.width() / 2.0, ry = e.height() / 2.0;
        if (rx <= 0 || ry <= 0) return false;
        const double dx = (q.x - (e.left + rx)) / rx, dy = (q.y - (e.top + ry)) / ry;
        return dx * dx + dy * dy <= 1;
    };
    auto onDoughnut = [&](Point q) { return inside(outer, q) && !inside(hole, q); };
    Point q = p;
    // A point on the outer or inner wall is lifted by the full wall height, then by half of it, to
    // find the top face it belongs to.
    if (!onDoughnut(q) && FChart3D) {
        const int w = FRPlot.width() / 10;
        if (onDoughnut({p.x, p.y - w})) q = {p.x, p.y - w};
        else if (onDoughnut({p.x, p.y - w / 2})) q = {p.x, p.y - w / 2};
        else return false;
    } else if (!onDoughnut(q)) {
        return false;
    }
    int ring = 0;
    // Rings are tried from the inside, as each larger ellipse also contains the smaller ones.
    for (int pt = 1; pt <= FNPoint; ++pt) {
        Rect r = FRPlot;
        DInflateRect(r, pt);
        if (inside(r, q)) {
            ring = pt;
            break;
        }
    }
    if (ring == 0) return false;
    const int dx = q.x - ctr.x;
    // Doubling the vertical distance turns the flat ellipse back into a circle; otherwise the
    // angle would not match the percentages.
    const int dy = (q.y - ctr.y) * (FChart3D ? 2 : 1);
    const double at = AngleToPercent(GetAngle(dx, dy));
    // The first slice ending beyond the position is the hit. The strict comparison passes over
    // empty slices: with 30, 0 and 70 percent, position 30 belongs to slice 3.
    for (int s = 1; s <= FNSeries; ++s)
        if (percentStart(s, ring) + sdGetPercent(s, ring) > at) {
            area.Series = s;
            area.Point = ring;
            return true;
        }
    return false;
}

// Replaces the text with one line per chosen option. A point without a label becomes "Point 2" or
// the like, while a series without one gets no line.
void TPieChart::DefaultHint(const TSArea& a, std::string& text) {
    std::vector<std::string> lines;
    if (FKind == TPieKind::ckDoughnut && (HintOptions & piehint::hoPoint)) {
        const std::string l = GetPointLabel(a.Point);
        lines.push_back(l.empty() ? "Point " + std::to_string(a.Point) : l);
    }
    if (HintOptions & piehint::hoSeries) {
        const std::string l = sdGetLabel(a.Series);
        if (!l.empty()) lines.push_back(l);
    }
    if (HintOptions & piehint::hoValue) lines.push_back(ValueLabelF(sdGetValue(a.Series, a.Point)));
    if (HintOptions & piehint::hoPercent) lines.push_back(PercentLabelF(false, sdGetPercent(a.Series, a.Point)));
    text.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "<br>" : "") + lines[i];
}

void TPieChart::DrawFocus(Canvas& c, const TSArea& area, bool) {
    if (!(HintOptions & piehint::hoFocus)) return;
    DrawLegendFocus(c, area);
    // The legend is marked even when the area names no slice; only the outline needs both numbers.
    if (area.Series < 1 || area.Point < 1) return;
    const Pen pen = c.pen;
    const Brush brush = c.brush;
    // Drawing the same outline again in this mode restores the pixels, so the focus can be removed
    // by a second call, provided the layout has not changed in between.
    c.pen.mode = PenMode::NotXor;
    c.pen.color = FForeColor;
    c.brush.style = BrushStyle::Clear;
    const double ps = percentStart(area.Series, area.Point), pe = ps + sdGetPercent(area.Series, area.Point);
    if (FKind == TPieKind::ckPie) {
        auto pts = sliceShape(sliceBox(area.Series, FRPlot), ps, pe, 0);
        pts.push_back(pts.front());
        c.polyline(pts);
    } else {
        Rect ring = FRPlot, inner = FRPlot;
        DInflateRect(ring, area.Point);
        DInflateRect(inner, area.Point - 1);
        // Cutting out the inner ellipse hides the lines that sliceShape draws to the centre. The
        // inner arc is then drawn without the clip and without its centre point. A full circle has
        // no centre point, so the limit 99.999 must match the one in sliceShape.
        ClipRegion clip;
        clip.add(ClipRegion::Op::Set, ClipRegion::Shape::Rect, inflated(ring, 2, 2));
        clip.add(ClipRegion::Op::Subtract, ClipRegion::Shape::Ellipse, inner);
        c.setClip(&clip);
        auto pts = sliceShape(ring, ps, pe, 0);
        pts.push_back(pts.front());
        c.polyline(pts);
        c.setClip(nullptr);
        auto arcPts = sliceShape(inner, ps, pe, 0);
        if (!arcPts.empty() && pe - ps < 99.999) arcPts.erase(arcPts.begin());
        c.polyline(arcPts);
    }
    c.pen = pen;
    c.brush = brush;
}

// The list is built on the first call and shared by all pie charts, so each accessor gets its
// chart as an argument and must not capture one.
const ChartPropertyList& TPieChart::properties() const {
    static const ChartPropertyList list = [] {
        ChartPropertyList l;
        using C = TPieChart;
        l.add(makeProp<C>("ChartKind", core::PropKind::Enumeration, [](C& c) { return PropValue{std::int64_t{static_cast<int>(c.ChartKind())}}; },
                          [](C& c, const PropValue& v) {
                              const auto n = propInt(v);
                              // Other numbers are ignored, so the cast cannot produce an unknown
                              // kind.
                              if (n == 0 || n == 1) c.setChartKind(static_cast<TPieKind>(n));
                          },
                          {"ckPie", "ckDoughnut"}));
        l.add(makeProp<C>("Options", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.Options()}}; },
                          [](C& c, const PropValue& v) { c.setOptions(static_cast<unsigned>(propInt(v))); },
                          {"coShowLabel", "coShowValue", "coShowPercent"}, true));
        l.add(makeProp<C>("Exploded", core::PropKind::Boolean, [](C& c) { return PropValue{std::int64_t{c.Exploded()}}; },
                          [](C& c, const PropValue& v) { c.setExploded(propInt(v) != 0); }));
        l.add(makeProp<C>("PercentExplode", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.PercentExplode()}}; },
                          [](C& c, const PropValue& v) { c.setPercentExplode(static_cast<int>(propInt(v))); }));
        // Written straight to the field without CUpdate, as hints and focus read it when needed
        // and the layout does not depend on it.
        l.add(makeProp<C>("HintOptions", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.HintOptions}}; },
                          [](C& c, const PropValue& v) { c.HintOptions = static_cast<unsigned>(propInt(v)); },
                          {"hoSeries", "hoPoint", "hoValue", "hoPercent", "hoFocus"}, true));
        addBitmapProperties(l);
        addFamilies(l, true);
        addCountProperties(l);
        addLookProperties(l);
        addValueFormatProperty(l);
        addEventProperties(l);
        return l;
    }();
    return list;
}

}  // namespace qv::ui::charts
