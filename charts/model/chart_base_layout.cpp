/*
 * Divides the control's rectangle among border, captions, legend and plot. CalcChart runs the
 * steps FCStatus asks for, and CalcArea cuts captions and legend off the rectangle before the
 * chart type lays out its plot in the rest. The results stay in fields that drawing and hit tests
 * read later.
 */
#include "charts/model/chart_base.h"

#include "charts/model/rich_text.h"

#include <algorithm>

namespace qv::ui::charts {

// The status falls from csCalcAll through csCalcData to csNone, so a full request also runs the
// data step. With csRedraw nothing is calculated and the status stays.
void TSCMain::CalcChart(Canvas& c, Rect r, int border) {
    if (FCStatus == TCStatus::csCalcAll) {
        const int b = border * FFontScale;
        r = {r.left + b, r.top + b, r.right - b, r.bottom - b};
        c.font = FFont;
        CalcArea(c, r);
        FRCArea = r;
        CalcPlotArea(c, r);
        FCStatus = TCStatus::csCalcData;
    }
    if (FCStatus == TCStatus::csCalcData) {
        CalcChartData();
        FCStatus = TCStatus::csNone;
    }
}

void TSCMain::CalcArea(Canvas& c, Rect& r) {
    const int fs = FFontScale;
    if (!FTopCaption.cpLabel.empty()) r.top += MeasureHText(c, FTopCaption.cpLabel).height() * fs;
    if (!FBottomCaption.cpLabel.empty()) {
        r.bottom -= MeasureHText(c, FBottomCaption.cpLabel).height() * fs;
        // RenderChart starts the bottom caption at this height.
        FBottomCaption.cpY = r.bottom;
    }
    // Cleared before the early returns, so a hidden legend leaves no old rectangle behind.
    FRLegend = {};
    if (FNSeries == 0) return;
    int fh = c.fontHeight();
    // Halving comes before scaling so that the double-size layout is exactly twice the normal one:
    // height 13 gives gap 6 and then 12, not 13.
    int gap = fh / 2;
    int vgap = gap + gap / 2;
    fh *= fs;
    gap *= fs;
    vgap *= fs;
    if (!FLegend.Visible()) return;
    int widest = 0;
    for (int i = 1; i <= FNSeries; ++i) widest = std::max(widest, c.textWidth(legendLabel(i)));
    FLWidth = widest * fs;
    const int n = FNSeries;
    switch (FLegend.Alignment()) {
    case TLegendAlignment::laLeft:
    case TLegendAlignment::laRight: {
        const int w = Round(r.width() * FLegend.MaxWidth() * 0.01);
        int need = FLWidth + fh + gap;
        // With width 100, a limit of 50 percent, height 13 and gap 6, a 60 pixel label needs 79
        // but gets 50, so FLWidth drops to 31 and DrawLegend shortens the text.
        if (w < need) {
            need = w;
            FLWidth = w - fh - gap;
        }
        if (FLegend.Alignment() == TLegendAlignment::laRight) {
            FRLegend.right = r.right - gap;
            FRLegend.left = FRLegend.right - need;
            r.right = FRLegend.left - fh - gap;
        } else {
            FRLegend.left = r.left + gap;
            FRLegend.right = FRLegend.left + need;
            r.left = FRLegend.right + fh + gap;
        }
        const int H = n * fh + (n - 1) * vgap;
        FRLegend.top = r.top + (r.bottom - r.top) / 2 - H / 2;
        FRLegend.bottom = FRLegend.top + H;
        break;
    }
    case TLegendAlignment::laTop:
    case TLegendAlignment::laBottom: {
        const int cell = 2 * fh + FLWidth + gap;
        FLCol = cell > 0 ? r.width() / cell : n;
        // Drops columns that save no row. Four entries with room for three columns take two rows,
        // and two columns also do, so the legend becomes 2 by 2.
        FLCol = std::clamp(FLCol, 1, n);
        const int rows = (n - 1) / FLCol + 1;
        while (FLCol > 1 && (n - 1) / (FLCol - 1) + 1 == rows) --FLCol;
        const int H = rows * fh + (rows - 1) * vgap;
        if (FLegend.Alignment() == TLegendAlignment::laTop) {
            FRLegend.top = r.top + gap;
            FRLegend.bottom = FRLegend.top + H;
            r.top = FRLegend.bottom + gap + fh;
        } else {
            FRLegend.bottom = r.bottom - gap;
            FRLegend.top = FRLegend.bottom - H;
            r.bottom = FRLegend.top - gap - fh;
        }
        const int W = (2 * fh + FLWidth) * FLCol;
        FRLegend.left = r.left + (r.width() - W) / 2;
        FRLegend.right = FRLegend.left + W;
        break;
    }
    }
}

}  // namespace qv::ui::charts
