/*
 * Finds what lies under the mouse and turns it into focus marks, hint texts and clicks. PtInChart
 * tests the legend by rectangles and leaves the plot to the chart type's CalcSArea, which gets a
 * freshly cleared mask canvas. FSArea remembers the current area between mouse events, so the
 * layout must be calculated before these tests mean anything.
 */
#include "charts/model/chart_base.h"

#include <algorithm>
#include <string>

namespace qv::ui::charts {

void TSCMain::CreateFMB() {
    const int w = std::max(1, FWidth), h = std::max(1, FHeight);
    // The mask is kept between tests and made anew only when the control's size changes.
    if (!FMB || FMB->width() != w || FMB->height() != h) FMB = FBackend.createSurface(w, h, true);
    Canvas& c = FMB->canvas();
    c.pen = Pen{};
    c.pen.color = clBlack;
    c.setClip(nullptr);
    c.brush.style = BrushStyle::Solid;
    c.brush.color = clWhite;
    c.fillRect({0, 0, w, h});
    c.brush.color = clBlack;
    c.font = FFont;
}

bool TSCMain::FMB_IsBlack(int x, int y) const {
    if (!FMB || x < 0 || y < 0 || x >= FMB->width() || y >= FMB->height()) return false;
    const std::uint32_t px = FMB->pixel(x, y);
    // One channel is enough on a grayscale mask; values below 128 count as black.
    return ((px >> 16) & 0xFF) < 128;
}

bool TSCMain::PtInChart(int x, int y, TSArea& area) {
    ClearSArea(area);
    CreateFMB();
    Canvas& c = FMB->canvas();
    const Point p{x, y};
    // The legend answers alone for its rectangle: a point between two entries is a miss and is not
    // passed on to the plot.
    if (FLegend.Visible() && FNSeries > 0 && FRLegend.contains(p)) return DrawLegend(c, TCMode::cmCalcSArea, false, area, p);
    if (FRCArea.contains(p)) return CalcSArea(c, p, area);
    return false;
}

// ---- hints and mouse

void TSCMain::CalcHint(Point p) {
    const TSArea old = FSArea;
    PtInChart(p.x, p.y, FSArea);
    // Moving within one area ends here, which avoids redrawing focus and hint on every mouse move.
    if (CompareSArea(old, FSArea)) return;
    if (FControl) DrawFocus(FControl->canvas(), old, false);
    if (FSArea.Series == 0 && FSArea.Point == 0 && FSArea.Legend == 0) {
        invalidate();
        return;
    }
    if (FControl) DrawFocus(FControl->canvas(), FSArea, true);
    std::string text;
    if (FSArea.Legend > 0) text = legendLabel(FSArea.Legend);
    else DefaultHint(FSArea, text);
    if (OnGetHint) OnGetHint(*this, FSArea.Series, FSArea.Point, FSArea.Legend, text);
    for (std::size_t at; (at = text.find("<br>")) != std::string::npos;) text.replace(at, 4, "\r");
    // An empty text leaves the previous hint in place.
    if (!text.empty()) Hint = text;
    invalidate();
}

void TSCMain::MouseMove(int x, int y) {
    if (!ShowHint) return;
    if (FTempHintOff) {
        // The flag starts as true, so the first move is swallowed.
        FTempHintOff = false;
        return;
    }
    if (!FMouseDown) CalcHint({x, y});
}

void TSCMain::MouseDown(bool leftButton, int x, int y) {
    if (!leftButton) return;
    FMouseDown = true;
    // With hints on, mouse moves already keep FSArea up to date.
    if (!ShowHint) PtInChart(x, y, FSArea);
}

void TSCMain::MouseUp(TShiftState shift, int x, int y) {
    if (!FMouseDown) return;
    FMouseDown = false;
    TSArea hit;
    const bool any = PtInChart(x, y, hit);
    // A click counts only when the button is released over the area held in FSArea.
    if (any && CompareSArea(hit, FSArea)) {
        if (OnClickOnChart) OnClickOnChart(*this, shift, hit.Series, hit.Point, hit.Legend);
        if (FControl) DrawFocus(FControl->canvas(), FSArea, true);
        ClearSArea(FSArea);
        invalidate();
    }
}

void TSCMain::MouseLeave() {
    // CalcHint draws focus only when hints are on, so only then is there a mark to remove.
    if (ShowHint && FControl) DrawFocus(FControl->canvas(), FSArea, false);
    ClearSArea(FSArea);
    invalidate();
}

}  // namespace qv::ui::charts
