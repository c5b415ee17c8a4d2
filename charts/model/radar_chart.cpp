/*
 * Lays out, draws and hit-tests a chart whose points are spokes around a centre. CalcPlotArea must
 * come first: it sets the value range, the percentages, the centre and the radius. CalcChartData
 * turns values into pixel distances with these, and drawing, hit testing and focus turn the
 * distances into positions through CalcPoint. Changes of kind, axis or fixed range call CUpdate
 * for a full recalculation, whereas wall and grid colours only ask for a redraw.
 */
#include "charts/model/radar_chart.h"

#include "charts/model/rich_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::ui::charts {


TRadarChart::TRadarChart(ChartBackend& backend) : TSCMain(backend) {
    setBackColor(clMenu);
    // The callback holds this, so FYInit's writes reach the chart that owns it. It is set before
    // the first series is added.
    FYInit.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
    AddRadar("Series 1", clBlue, TMarkerStyle::msSquare, 3, 1, PenStyle::Solid, false);
    setNPoint(6);
    for (int s = 1; s <= FNSeries; ++s)
        for (int p = 1; p <= FNPoint; ++p) SetDataValues(s, p, static_cast<float>(randomSampleValue()));
}

void TRadarChart::AddRadar(std::string label, TColor color, TMarkerStyle ms, int size, int penWidth, PenStyle ps, bool filled) {
    // Five integer slots are requested per series: marker style, marker size, pen width, pen style
    // and filled. Drawing and hit testing read them by these numbers, so the order must not
    // change.
    sdNewSeries(1, 5, true, FKind == TRKind::ckS100Radar);
    // Read after sdNewSeries, so that it is the number of the series just added.
    const int n = FNSeries;
    sdSetLabel(n, std::move(label));
    sdSetColor(n, color);
    sdSetAData(n, 1, static_cast<int>(ms));
    sdSetAData(n, 2, size);
    sdSetAData(n, 3, penWidth);
    sdSetAData(n, 4, static_cast<int>(ps));
    sdSetAData(n, 5, filled ? 1 : 0);
    CUpdate(TCStatus::csCalcAll);
}

void TRadarChart::setKind(TRKind k) {
    if (k == FKind) return;
    const bool percent = k == TRKind::ckS100Radar;
    // Storage is reallocated only when the chart enters or leaves the percentage kind; switching
    // between the other two kinds leaves it alone. FKind must still hold the old kind here, hence
    // its assignment after the loop.
    if (percent != (FKind == TRKind::ckS100Radar))
        for (int s = 1; s <= FNSeries; ++s) sdReAllocData(s, 1, 5, true, percent);
    FKind = k;
    CUpdate(TCStatus::csCalcAll);
}

void TRadarChart::setAxis(TAxisOptions a) {
    if (a == FAxis) return;
    FAxis = a;
    CUpdate(TCStatus::csCalcAll);
}

// A radar chart's series come only from AddRadar: writing NSeries changes nothing.
void TRadarChart::NSeriesChanged(int) {}

void TRadarChart::NPointChanged(int) {
    // Fewer than three spokes can't enclose an area, so the count is raised to 3 and the rest is
    // skipped for the smaller count.
    if (FNPoint < 3) {
        setNPoint(3);
        return;
    }
    // In design state, a new point count replaces the values in the series with random samples and
    // the point labels with their numbers. Labels are indexed from 0, points from 1.
    if (DesignState) {
        for (int s = 1; s <= FNSeries; ++s)
            for (int p = 1; p <= FNPoint; ++p) sdSetValue(s, p, static_cast<float>(randomSampleValue()));
        for (int p = 1; p <= FNPoint; ++p) FPLabel[static_cast<std::size_t>(p - 1)] = std::to_string(p);
    }
    CUpdate(TCStatus::csCalcAll);
}

Point TRadarChart::CalcPoint(int p, int r) const {
    // The quarter turn taken off puts spoke 1 straight up, because y grows downward. With 6
    // points, spoke 2 lies at -30 degrees: for r = 100 it is 87 pixels right of the centre and 50
    // above it. The max call prevents a division by zero when there are no points.
    const double angle = static_cast<double>(p - 1) / std::max(1, FNPoint) * 2 * std::numbers::pi - std::numbers::pi / 2;
    return {Round(std::cos(angle) * r) + FCenter.x, Round(r * std::sin(angle)) + FCenter.y};
}

// Finds the largest value first, because the scale depends on it, then shrinks the rectangle by
// the label sizes and cuts it to a centred square.
void TRadarChart::CalcPlotArea(Canvas& c, Rect r) {
    const int fs = FFontScale;
    FMin = 0;
    // An enabled fixed maximum is a starting value for the plain kind: larger data still raises
    // it. Otherwise the start is so low that the first value replaces it.
    FMax = FYInit.Enabled() ? FYInit.Max() : -MaxDataValue;
    if (FKind == TRKind::ckRadar) {
        for (int s = 1; s <= FNSeries; ++s)
            for (int p = 1; p <= FNPoint; ++p) FMax = std::max(FMax, std::fabs(sdGetValue(s, p)));
    } else if (FKind == TRKind::ckSRadar) {
        // The stacked kind starts afresh and scales to the largest sum of magnitudes at one point.
        FMax = -MaxDataValue;
        for (int p = 1; p <= FNPoint; ++p) {
            float sum = 0;
            for (int s = 1; s <= FNSeries; ++s) sum += std::fabs(sdGetValue(s, p));
            FMax = std::max(FMax, sum);
        }
    } else {
        // MinMax rounds 99 up to 100 with a step of 20, so the percentage axis runs from 0 to 100.
        FMax = 99;
        for (int p = 1; p <= FNPoint; ++p) {
            float sum = 0;
            for (int s = 1; s <= FNSeries; ++s) sum += std::fabs(sdGetValue(s, p));
            // A point whose values are all zero gets 0 percent instead of a division by zero.
            // Otherwise values 1 and 3 give 25 and 75 percent.
            if (sum == 0) sum = 1;
            for (int s = 1; s <= FNSeries; ++s) sdSetPercent(s, p, std::fabs(sdGetValue(s, p)) * 100 / sum);
        }
    }
    // Without series or points FMax is still hugely negative; zero makes MinMax fall back to 0 to
    // 1.
    if (FMax < 0) FMax = 0;
    const float top = FMax;
    // With a largest value of 47 this sets FMax to 50 and FDiv to 10.
    FDiv = MinMax(FMin, FMax, 0, top);
    FCScale = FMax - FMin;
    // FCScale is a divisor in CalcChartData and DrawChart, so it must not be zero.
    if (FCScale == 0) FCScale = 1;
    FRPlot = r;
    const int gap = (c.textWidth("Wg") / 2) * fs;
    int x = 0, y = 0;
    for (int p = 1; p <= FNPoint; ++p) {
        const Rect m = MeasureHText(c, GetPointLabel(p));
        x = std::max(x, m.width() * fs);
        y = std::max(y, m.height() * fs);
    }
    // The widest and the tallest label are reserved on both sides, since a label can stand on
    // either side of the circle.
    FRPlot = inflated(FRPlot, -(x + gap), -y);
    if ((FAxis & aoVisible) && (FAxis & aoLabel)) FRPlot = inflated(FRPlot, 0, -gap);
    // Labels larger than the chart would make the size negative; zero collapses the circle
    // instead.
    const int side = std::max(0, std::min(FRPlot.width(), FRPlot.height()));
    // The square is centred in what is left: in an area of 300 by 200 the side is 200 and the
    // square starts 50 pixels further right.
    FRPlot = {FRPlot.left + (FRPlot.width() - side) / 2, FRPlot.top + (FRPlot.height() - side) / 2, 0, 0};
    FRPlot.right = FRPlot.left + side;
    FRPlot.bottom = FRPlot.top + side;
    FRadius = side / 2;
    FCenter = {FRPlot.left + FRadius, FRPlot.top + FRadius};
}

void TRadarChart::CalcChartData() {
    // Pixels per unit: a radius of 100 over a range of 50 gives 2, so the value 47 lies 94 pixels
    // from the centre.
    const double scale = FRadius / FCScale;
    for (int p = 1; p <= FNPoint; ++p) {
        double sum = 0;
        for (int s = 1; s <= FNSeries; ++s) {
            const float v = sdGetValue(s, p);
            // The distance is a magnitude: a negative value stays on its own spoke.
            if (FKind == TRKind::ckRadar) sdSetDraw(s, p, Round(scale * (std::fabs(v) - FMin)));
            else {
                // The running sum puts a series outside those before it: at 2 pixels per unit,
                // values 10 and 20 lie at 20 and 60 pixels. It restarts for the next point.
                sum += FKind == TRKind::ckSRadar ? std::fabs(v) : sdGetPercent(s, p);
                sdSetDraw(s, p, Round(sum * scale));
            }
        }
    }
}

// Works in two passes chosen by drawText: one writes point labels and axis values and returns, the
// other draws the shapes. Both use the distances and sizes already calculated.
void TRadarChart::DrawChart(Canvas& c, bool drawText) {
    const int fs = FFontScale;
    const int gap = (c.textWidth("Wg") / 2) * fs;
    const int n = Round(FCScale / FDiv);
    if (drawText) {
        c.brush.style = BrushStyle::Clear;
        for (int p = 1; p <= FNPoint; ++p) {
            const std::string text = "<center>" + GetPointLabel(p);
            const Rect m = MeasureHText(c, text);
            // Half the label's diagonal is added to the radius, so the box clears the circle at
            // whatever angle it stands. A box of 60 by 16 adds sqrt(900 + 64), about 31 pixels,
            // plus the gap.
            const int d = Round(std::sqrt(static_cast<double>((m.width() / 2) * (m.width() / 2) + (m.height() / 2) * (m.height() / 2)))) + FRadius + gap;
            const Point at = CalcPoint(p, d);
            Rect box{at.x - m.width() / 2, at.y - m.height() / 2, at.x - m.width() / 2 + m.width(), at.y - m.height() / 2 + m.height()};
            DrawHText(c, text, box, true);
        }
        for (int i = 0; i <= n; ++i) {
            const float v = FMin + static_cast<float>(i) * FDiv;
            // Axis values stand beside spoke 1, moved right and up by the gap.
            SimTextOut(c, FCenter.x + gap, FCenter.y - Round((v - FMin) / FCScale * FRadius) - gap, ValueLabelF(v));
        }
        return;
    }
    c.brush.style = BrushStyle::Solid;
    c.brush.color = WallColor;
    c.pen.color = FForeColor;
    c.ellipse(FRPlot);
    // Drawn from last to first so that in the stacked kinds the outer areas come first and the
    // inner ones stay visible on top.
    for (int s = FNSeries; s >= 1; --s) {
        const TColor col = sdGetColor(s);
        c.pen.color = col;
        c.brush.color = col;
        std::vector<Point> pts;
        for (int p = 1; p <= FNPoint; ++p) pts.push_back(CalcPoint(p, sdGetDraw(s, p)));
        if (sdGetAData(s, 5) != 0) {
            c.polygon(pts);
            // Filled series have no outline or markers of their own.
            continue;
        }
        c.pen.width = std::max(1, sdGetAData(s, 3)) * fs;
        // Repeating the first point closes the line; the marker loop below still reads just the
        // first FNPoint entries.
        pts.push_back(pts.front());
        c.polyline(pts);
        // Reset before the markers, so that their outlines aren't thickened by the series' line
        // width.
        c.pen.width = 1;
        for (int p = 1; p <= FNPoint; ++p)
            DrawMarker(c, pts[static_cast<std::size_t>(p - 1)], static_cast<TMarkerStyle>(sdGetAData(s, 1)), sdGetAData(s, 2) * fs, true);
    }
    c.brush.style = BrushStyle::Clear;
    c.pen.color = FForeColor;
    // Spokes come after the series, otherwise filled areas would cover them.
    for (int p = 1; p <= FNPoint; ++p) {
        const Point rim = CalcPoint(p, FRadius);
        Line2D(c, rim.x, rim.y, FCenter.x, FCenter.y);
    }
    const int tick = (c.textWidth("Wg") / 4) * fs;
    for (int i = 0; i <= n; ++i) {
        const float v = FMin + static_cast<float>(i) * FDiv;
        const int r = Round((v - FMin) / FCScale * FRadius);
        // Ring 0 would be a dot and ring n is the outer circle already drawn, so both are left
        // out.
        if ((FAxis & aoGrid) && i > 0 && i < n) {
            c.pen.color = GridColor;
            c.ellipse({FCenter.x - r, FCenter.y - r, FCenter.x + r, FCenter.y + r});
        }
        if (FAxis & aoTick) {
            c.pen.color = FForeColor;
            Line2D(c, FCenter.x - tick, FCenter.y - r, FCenter.x + tick, FCenter.y - r);
        }
    }
    c.brush.style = BrushStyle::Solid;
}

// Draws the shapes one at a time and checks after each whether the pixel under p has become black;
// the first that blackens it is the hit. The check must follow each drawing directly, or the hit
// couldn't be tied to one shape. Series go upward from 1, the reverse of DrawChart, so the one
// drawn on top wins.
bool TRadarChart::CalcSArea(Canvas& c, Point p, TSArea& area) {
    for (int s = 1; s <= FNSeries; ++s) {
        for (int q = 1; q <= FNPoint; ++q) {
            DrawMarker(c, CalcPoint(q, sdGetDraw(s, q)), static_cast<TMarkerStyle>(sdGetAData(s, 1)), sdGetAData(s, 2) * FFontScale, true);
            if (FMB_IsBlack(p.x, p.y)) {
                area.Series = s;
                area.Point = q;
                return true;
            }
        }
        if (sdGetAData(s, 5) != 0) {
            std::vector<Point> pts;
            for (int q = 1; q <= FNPoint; ++q) pts.push_back(CalcPoint(q, sdGetDraw(s, q)));
            c.polygon(pts);
            if (FMB_IsBlack(p.x, p.y)) {
                area.Series = s;
                // Point 0 means the filled area rather than a marker; DefaultHint then leaves out
                // the point's lines.
                area.Point = 0;
                return true;
            }
        }
    }
    return false;
}

float TRadarChart::stacked(int s, int p, bool percent) const {
    // Sums series 1 to s whose value at p has the same sign as that of s, with zero counted as
    // positive. For values 5, -3 and 4, series 3 gives 9 and series 2 gives -3.
    const bool positive = sdGetValue(s, p) >= 0;
    float sum = 0;
    for (int i = 1; i <= s; ++i) {
        const float v = sdGetValue(i, p);
        if ((v >= 0) == positive) sum += percent ? sdGetPercent(i, p) : v;
    }
    return sum;
}

void TRadarChart::DefaultHint(const TSArea& a, std::string& text) {
    text.clear();
    if (HintOptions & radarhint::hoSeries) {
        const std::string l = sdGetLabel(a.Series);
        if (!l.empty()) text += l + "<br>";
    }
    if (a.Point > 0) {
        if (HintOptions & radarhint::hoPoint) {
            const std::string l = GetPointLabel(a.Point);
            if (!l.empty()) text += l + "<br>";
        }
        std::string line;
        if (HintOptions & radarhint::hoValue) line = ValueLabelF(sdGetValue(a.Series, a.Point));
        // The stacked value follows in brackets, with a space only if a plain value precedes it,
        // as in 20 (30).
        if (FKind != TRKind::ckRadar && (HintOptions & radarhint::hoStackedValue))
            line += (line.empty() ? "" : " ") + std::string("(") + ValueLabelF(stacked(a.Series, a.Point, false)) + ")";
        text += line + "<br>";
        if (FKind == TRKind::ckS100Radar) {
            std::string pl;
            if (HintOptions & radarhint::hoPercent) pl = PercentLabelF(false, sdGetPercent(a.Series, a.Point));
            if (HintOptions & radarhint::hoStackedPercent)
                pl += (pl.empty() ? "" : " ") + PercentLabelF(true, stacked(a.Series, a.Point, true));
            text += pl + "<br>";
        }
    }
    // The parts above end in a line break, so the last one is removed to avoid an empty line at
    // the end of the hint.
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, "<br>") == 0) text.erase(text.size() - 4);
}

void TRadarChart::DrawFocus(Canvas& c, const TSArea& area, bool) {
    if (!(HintOptions & radarhint::hoFocus)) return;
    // Comes before the test below, so the legend is handled even when the area names no point.
    DrawLegendFocus(c, area);
    if (area.Series < 1 || area.Point < 1) return;
    const Pen pen = c.pen;
    const Brush brush = c.brush;
    // Drawing twice in this mode restores the pixels, so showing and hiding are the same call and
    // the last parameter isn't needed. The saved pen and brush must be put back, or later drawing
    // would be inverted too.
    c.pen.mode = PenMode::NotXor;
    c.brush.style = BrushStyle::Clear;
    DrawMarker(c, CalcPoint(area.Point, sdGetDraw(area.Series, area.Point)), static_cast<TMarkerStyle>(sdGetAData(area.Series, 1)),
               sdGetAData(area.Series, 2), false);
    c.pen = pen;
    c.brush = brush;
}

const ChartPropertyList& TRadarChart::properties() const {
    // Built on the first call and shared by the radar charts; the accessors receive the chart as
    // an argument and so capture nothing.
    static const ChartPropertyList list = [] {
        ChartPropertyList l;
        using C = TRadarChart;
        l.add(makeProp<C>("Kind", core::PropKind::Enumeration, [](C& c) { return PropValue{std::int64_t{static_cast<int>(c.Kind())}}; },
                          [](C& c, const PropValue& v) {
                              const auto n = propInt(v);
                              // Numbers outside the three kinds are ignored, which keeps an
                              // invalid enumerator out of FKind.
                              if (n >= 0 && n <= 2) c.setKind(static_cast<TRKind>(n));
                          },
                          {"ckRadar", "ckSRadar", "ckS100Radar"}));
        l.add(makeProp<C>("Axis", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.Axis()}}; },
                          [](C& c, const PropValue& v) { c.setAxis(static_cast<TAxisOptions>(propInt(v))); },
                          {"aoVisible", "aoLabel", "aoLine", "aoTick", "aoGrid"}, true));
        // The object entry has an empty setter; its parts are set through the dotted names, whose
        // setters fire OnChange and so recalculate the chart.
        l.add(makeProp<C>("YInit", core::PropKind::Object, [](C&) { return PropValue{std::string("YInit")}; }, [](C&, const PropValue&) {}));
        l.add(makeProp<C>("YInit.Min", core::PropKind::Floating, [](C& c) { return PropValue{double{c.YInit().Min()}}; },
                          [](C& c, const PropValue& v) { c.YInit().setMin(static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("YInit.Max", core::PropKind::Floating, [](C& c) { return PropValue{double{c.YInit().Max()}}; },
                          [](C& c, const PropValue& v) { c.YInit().setMax(static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("YInit.Enabled", core::PropKind::Boolean, [](C& c) { return PropValue{std::int64_t{c.YInit().Enabled()}}; },
                          [](C& c, const PropValue& v) { c.YInit().setEnabled(propInt(v) != 0); }));
        // Written without CUpdate, because the options are read when a hint or focus is produced
        // and don't affect the drawn chart.
        l.add(makeProp<C>("HintOptions", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.HintOptions}}; },
                          [](C& c, const PropValue& v) { c.HintOptions = static_cast<unsigned>(propInt(v)); },
                          {"hoSeries", "hoPoint", "hoValue", "hoPercent", "hoStackedValue", "hoStackedPercent", "hoFocus"}, true));
        l.add(makeProp<C>("WallColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.WallColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.WallColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("GridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.GridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.GridColor, static_cast<TColor>(propInt(v))); }));
        addFamilies(l, false);
        addCountProperties(l);
        addLookProperties(l);
        addValueFormatProperty(l);
        addEventProperties(l);
        return l;
    }();
    return list;
}

}  // namespace qv::ui::charts
