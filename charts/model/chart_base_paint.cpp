/*
 * Brings the chart to the screen and draws its captions, legend and plot. Paint renders into an
 * off-screen image only when FCStatus or a new size demands it, and otherwise just copies that
 * image. RenderChart works in two passes, shapes first and text second, so that shapes can be
 * smoothed without blurring the text. DrawLegend also serves the hit test and the focus outline,
 * which keeps all three on the same geometry.
 */
#include "charts/model/chart_base.h"

#include "charts/model/rich_text.h"

#include <algorithm>

namespace qv::ui::charts {

void TSCMain::Paint(Surface& screen) {
    if (FWidth != FOldSize.x || FHeight != FOldSize.y) {
        FOldSize = {FWidth, FHeight};
        // A new size invalidates the whole layout, whatever smaller update was pending.
        FCStatus = TCStatus::csCalcAll;
    }
    if (FCStatus != TCStatus::csNone) {
        if (FAntiAlias != TAntiAlias::aaNone) {
            // This path recalculates everything even for a plain redraw, because the double-size
            // and normal layouts replace each other in the same fields. It leaves the status at
            // csNone.
            CopyToBitmap(*FBitmap, true, FWidth, FHeight, FBorderWidth);
        } else {
            FBitmap->resize(std::max(1, FWidth), std::max(1, FHeight));
            Canvas& c = FBitmap->canvas();
            const Rect client{0, 0, FWidth, FHeight};
            if (FCStatus != TCStatus::csRedraw) CalcChart(c, client, FBorderWidth);
            RenderChart(c, client, false, FBorderWidth);
            RenderChart(c, client, true, FBorderWidth);
            // Drawn now: the next paint is a copy until something changes.
            FCStatus = TCStatus::csNone;
        }
    }
    if (screen.width() != FBitmap->width() || screen.height() != FBitmap->height())
        screen.resize(FBitmap->width(), FBitmap->height());
    screen.copyFrom(*FBitmap);
    // Fires on each paint, also when the image was only copied.
    if (OnAfterDraw) OnAfterDraw(*this);
}

// Call with drawText false first: that pass fills the background and would wipe out text already
// drawn. CalcChart must have run with the same rectangle, border and font scale.
void TSCMain::RenderChart(Canvas& c, Rect area, bool drawText, int border) {
    const int b = border * FFontScale;
    Rect r{area.left + b, area.top + b, area.right - b, area.bottom - b};
    c.font = FFont;
    c.pen = Pen{};
    c.pen.color = FForeColor;
    if (drawText) {
        c.brush.style = BrushStyle::Clear;
        if (!FTopCaption.cpLabel.empty()) DrawHText(c, FTopCaption.cpLabel, r, true);
        if (!FBottomCaption.cpLabel.empty()) {
            Rect rb = r;
            rb.top = FBottomCaption.cpY;
            DrawHText(c, FBottomCaption.cpLabel, rb, true);
        }
    } else {
        c.brush.style = BrushStyle::Solid;
        c.brush.color = FBackColor;
        c.fillRect(area);
    }
    if (FNSeries > 0 && FLegend.Visible()) {
        // DrawLegend takes the area by reference to report hits, so drawing gets a copy.
        TSArea a = FSArea;
        DrawLegend(c, TCMode::cmDraw, drawText, a, {0, 0});
    }
    // The legend's text pass leaves the brush clear, so it is made solid again for the chart type.
    c.brush.style = BrushStyle::Solid;
    c.pen.color = FForeColor;
    DrawChart(c, drawText);
}

// Returns true only in cmCalcSArea mode, when the point lies on an entry; area then receives its
// 1-based number and outline.
bool TSCMain::DrawLegend(Canvas& c, TCMode mode, bool drawText, TSArea& area, Point p) {
    c.pen.color = FForeColor;
    if (mode == TCMode::cmDrawSArea) {
        const PenMode old = c.pen.mode;
        // This pen inverts what is there, so drawing the same outline a second time restores the
        // picture.
        c.pen.mode = PenMode::Not;
        const Rect& R = area.R;
        c.moveTo(R.left, R.top);
        c.lineTo(R.right, R.top);
        c.lineTo(R.right, R.bottom);
        c.lineTo(R.left, R.bottom);
        c.lineTo(R.left, R.top);
        c.pen.mode = old;
        return false;
    }
    const int fs = FFontScale;
    int fh = c.fontHeight();
    int gap = fh / 2;
    int vgap = fh / 4;
    int depth = (fh - fh / 4) / 3;
    fh *= fs;
    gap *= fs;
    vgap *= fs;
    depth *= fs;
    const int n = FNSeries;
    if (n == 0) return false;
    if (mode == TCMode::cmDraw && !drawText && FLegend.Frame()) {
        const Rect g = inflated(FRLegend, gap, gap);
        Bar(c, g.left, g.top, g.right, g.bottom, FLegend.Color(), false);
    }
    int widest = 0;
    for (int i = 1; i <= n; ++i) widest = std::max(widest, c.textWidth(legendLabel(i)));
    const int LWidth = widest * fs + fh + gap;
    const bool side = FLegend.Alignment() == TLegendAlignment::laLeft || FLegend.Alignment() == TLegendAlignment::laRight;
    const int lw = FRLegend.width(), lh = FRLegend.height();
    const int rows = side ? n : (n - 1) / std::max(1, FLCol) + 1;
    // Centres an entry in its share of the height. Three entries in 57 pixels get 19 each; with a
    // font height of 13 the offset is 3, so they start at 3, 22 and 41.
    const int dy = (lh / rows - fh) / 2;
    for (int i = 1; i <= n; ++i) {
        const int m = i - 1;
        int x, y;
        if (side) {
            x = FRLegend.left + (lw - LWidth) / 2;
            y = FRLegend.top + Round(static_cast<double>(m) / n * lh) + dy;
        } else {
            const int col = m % FLCol, row = m / FLCol;
            x = FRLegend.left + Round(static_cast<double>(col) / FLCol * lw);
            y = FRLegend.top + Round(static_cast<double>(row) / rows * lh) + dy;
        }
        if (mode == TCMode::cmCalcSArea) {
            const Rect e{x, y, x + LWidth, y + fh};
            if (e.contains(p)) {
                area.Legend = i;
                // Two pixels larger on each side, so the focus outline stays clear of the entry.
                area.R = inflated(e, 2, 2);
                return true;
            }
            continue;
        }
        if (drawText) {
            c.brush.style = BrushStyle::Clear;
            // FLWidth may have been cut by CalcArea to respect the maximum legend width; longer
            // labels end in an ellipsis.
            c.textRectEllipsis({x + fh + gap, y, x + fh + gap + FLWidth, y + fh}, legendLabel(i));
        } else {
            c.brush.style = BrushStyle::Solid;
            const TColor col = sdGetColor(i);
            // The front face is smaller by a quarter of the font height to leave room for the
            // depth: height 13 gives a face of 10 and a depth of 3.
            if (FChart3D) Bar3D(c, x, y + vgap, x + fh - vgap, y + fh, depth, col, GetShadowColor(col), true, true);
            else Bar(c, x, y, x + fh, y + fh, col, false);
        }
    }
    return false;
}

// Does nothing for an area outside the legend, so callers need not check first.
void TSCMain::DrawLegendFocus(Canvas& c, const TSArea& area) {
    if (area.Legend <= 0) return;
    TSArea a = area;
    DrawLegend(c, TCMode::cmDrawSArea, false, a, {0, 0});
}

}  // namespace qv::ui::charts
