/*
 * Sets up line charts and handles changes to their series, axes, options and visible points. Each
 * series keeps its axis, bar, marker and pen settings as integers in the extra data slots of its
 * record. The visible points form a window from FLeftVP to FRightVP, FNVP points wide, and the
 * methods that change one of the three adjust the others. Setters reject bad values first, then
 * store and call CUpdate.
 */
#include "charts/model/line_chart.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qv::ui::charts {

float OValue() { return std::bit_cast<float>(std::uint32_t{0x00000001}); }
float NValue() { return std::bit_cast<float>(std::uint32_t{0x7F7FC99E}); }
// Both markers are exact finite bit patterns, so == recognises them; a NaN marker would not equal
// even itself.
bool isMissing(float v) { return v == OValue() || v == NValue(); }

TLineChart::TLineChart(ChartBackend& backend) : TSCMain(backend) {
    setBackColor(clMenu);
    // The callback captures this, so the chart must stay at its address while the callback can
    // run.
    FInit1.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
    FInit2.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
    AddLineSeries(TYAxis::yaLeft, 0xFF0000, "Series 1", TMarkerStyle::msSquare, 3, 1, PenStyle::Solid);
    // The series and the point count must exist before the fill below, because values outside the
    // data range are ignored.
    setNPoint(6);
    FNVP = 6;
    FLeftVP = 1;
    FRightVP = 6;
    for (int p = 1; p <= FNPoint; ++p) SetDataValues(1, p, static_cast<float>(randomSampleValue()));
}

void TLineChart::NewSeries(TNewChartKind kind, TYAxis axis, TColor color, std::string label) {
    // One row of values with draw data, no percents, and six extra slots for the six settings
    // below. A further setting needs a larger count, since sdSetAData ignores slots beyond it.
    sdNewSeries(1, 6, true, false);
    const int n = FNSeries;
    sdSetKind(n, static_cast<int>(kind));
    sdSetAData(n, adYAxis, static_cast<int>(axis));
    sdSetAData(n, adBarStyle, static_cast<int>(TBarStyle::bsBar));
    sdSetAData(n, adMarkerStyle, static_cast<int>(TMarkerStyle::msSquare));
    sdSetAData(n, adMarkerSize, 3);
    sdSetAData(n, adPenWidth, 1);
    sdSetAData(n, adPenStyle, static_cast<int>(PenStyle::Solid));
    sdSetColor(n, color);
    // The palette repeats after 12 entries: series 13 gives (13 - 1) % 12 = 0, the first colour
    // again.
    SetColorTorvin(n, SColor[static_cast<std::size_t>((n - 1) % 12)]);
    sdSetLabel(n, std::move(label));
}

void TLineChart::AddSeries(TNewChartKind kind, TYAxis axis, TColor color, std::string label) {
    NewSeries(kind, axis, color, std::move(label));
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::AddLineSeries(TYAxis axis, TColor color, std::string label, TMarkerStyle ms, int size, int penWidth, PenStyle ps) {
    NewSeries(TNewChartKind::ncLine, axis, color, std::move(label));
    const int n = FNSeries;
    // NewSeries has filled these slots with defaults, so the caller's settings must be written
    // after it.
    sdSetAData(n, adMarkerStyle, static_cast<int>(ms));
    sdSetAData(n, adMarkerSize, size);
    sdSetAData(n, adPenWidth, penWidth);
    sdSetAData(n, adPenStyle, static_cast<int>(ps));
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::SetKind(int s, TNewChartKind k) {
    if (!InSeriesRange(s) || k == GetKind(s)) return;
    sdSetKind(s, static_cast<int>(k));
    CUpdate(TCStatus::csCalcAll);
}

TBarStyle TLineChart::GetBarStyle(int s) const {
    const int v = sdGetAData(s, adBarStyle);
    // A stored number outside the known styles reads as a plain bar.
    return v >= 0 && v <= 3 ? static_cast<TBarStyle>(v) : TBarStyle::bsBar;
}

void TLineChart::SetBarStyle(int s, TBarStyle style) {
    sdSetAData(s, adBarStyle, static_cast<int>(style));
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::SetYLog(int index, float base) {
    if (index != 0 && index != 1) return;
    base = std::fabs(base);
    // The sign is already gone, so -10 is stored as 10. Zero is accepted, while 0.5, 1 and NaN are
    // refused; writing the test as !(base > 1) is what catches NaN.
    if (base != 0 && !(base > 1)) return;
    FYLog[static_cast<std::size_t>(index)] = base;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setBarStyleProperty(int n, TBarStyle s) {
    if (!InRange(1, kMaxSeries, n)) return;
    // The property is remembered even when series n does not exist yet; only an existing series is
    // changed at once.
    FBarStyleP[n - 1] = s;
    if (InSeriesRange(n)) SetBarStyle(n, s);
}

void TLineChart::setChartKindProperty(int n, TNewChartKind k) {
    if (!InRange(1, kMaxSeries, n)) return;
    FChartKindP[n - 1] = k;
    // SetKind does its own series check, so none is needed here.
    SetKind(n, k);
}

void TLineChart::SetCaption(int index, std::string text) {
    switch (index) {
    case 0: FXCaption.cpLabel = std::move(text); break;
    case 1: FY1Caption.cpLabel = std::move(text); break;
    case 2: FY2Caption.cpLabel = std::move(text); break;
    case 3: FVL1 = std::move(text); break;
    case 4: FVL2 = std::move(text); break;
    // An unknown index returns without asking for an update.
    default: return;
    }
    CUpdate(TCStatus::csCalcAll);
}

std::string TLineChart::caption(int index) const {
    switch (index) {
    case 0: return FXCaption.cpLabel;
    case 1: return FY1Caption.cpLabel;
    case 2: return FY2Caption.cpLabel;
    case 3: return FVL1;
    case 4: return FVL2;
    default: return {};
    }
}

void TLineChart::setAxis(int which, TAxisOptions v) {
    (which == 0 ? XAxis : which == 1 ? YLeftAxis : YRightAxis) = v;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setOptions(unsigned v) {
    if (v == FOptions) return;
    // Rotated and staggered labels compete, and the flag that was already on gives way. With
    // rotate on, asking for both leaves only stagger.
    if ((FOptions & coRotateXLabel) && (v & coStaggerXLabel)) v &= ~coRotateXLabel;
    else if ((FOptions & coStaggerXLabel) && (v & coRotateXLabel)) v &= ~coStaggerXLabel;
    FOptions = v;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setPercent3D(int v) {
    if (v < 1 || v > 100) return;
    FPercent3D = v;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setNVisiblePoint(int v) {
    if (v < 1 || v > FNPoint || v == FNVP) return;
    FNVP = v;
    // Pulls the window back inside the data: with 10 points, left 8 and v = 6, left becomes 5 and
    // right 10.
    FLeftVP = std::min(FLeftVP, FNPoint - FNVP + 1);
    FRightVP = FLeftVP + FNVP - 1;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setLeftVisiblePoint(int v) {
    if (v <= 0 || v == FLeftVP) return;
    // Stops the window at the last point: with 10 points and 6 visible, asking for 9 gives 5.
    v = std::min(v, FNPoint - FNVP + 1);
    FLeftVP = v;
    FRightVP = v + FNVP - 1;
    FCRow = 0;
    // The x positions are recomputed directly, so a redraw is requested rather than a full
    // calculation.
    CalcXPos(1);
    CUpdate(TCStatus::csRedraw);
}

// Adds or removes series at the end until the count matches, so the lower-numbered ones keep their
// data. New series start with sample values.
void TLineChart::NSeriesChanged(int newSeries) {
    while (FNSeries < newSeries) {
        const int n = FNSeries + 1;
        AddSeries(TNewChartKind::ncLine, TYAxis::yaRight, 0xFF0000, "Series " + std::to_string(n));
        for (int p = 1; p <= FNPoint; ++p) sdSetValue(n, p, static_cast<float>(randomSampleValue()));
    }
    while (newSeries < FNSeries) DeleteSeries(FNSeries);
}

// Expects FNPoint to hold the new count already. The width is limited first, because the left edge
// depends on it and the right edge on both.
void TLineChart::NPointChanged(int) {
    FXPos.assign(static_cast<std::size_t>(FNPoint + 1), 0);
    FNVP = std::min(FNVP, FNPoint);
    FLeftVP = std::max(1, std::min(FLeftVP, FNPoint - FNVP + 1));
    FRightVP = FLeftVP + FNVP - 1;
    // In design state the existing values are replaced by fresh samples.
    if (DesignState)
        for (int s = 1; s <= FNSeries; ++s)
            for (int p = 1; p <= FNPoint; ++p) sdSetValue(s, p, static_cast<float>(randomSampleValue()));
    CUpdate(TCStatus::csCalcAll);
    // Widens the window to all points after growth: going from 6 to 10 points, the window 1 to 6
    // becomes 1 to 10.
    if (FNVP < FNPoint) setNVisiblePoint(FNPoint);
}

}  // namespace qv::ui::charts
