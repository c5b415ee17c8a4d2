/*
 * Paints what surrounds the series in two passes that drawText selects: one for the walls, axis
 * lines, grid and ticks, the other for the captions and labels. Both work from the plot rectangle
 * and the visible window. The front plane uses plot coordinates as they are, and the back plane is
 * the same rectangle moved D right and D up, which is where the right axis stands.
 */
#include "charts/model/line_chart.h"

#include "charts/model/bar_chart.h"
#include "charts/model/rich_text.h"

#include <string>

namespace qv::ui::charts {

void TLineChart::DrawBackground(Canvas& c, bool drawText) {
    const Rect& P = FRPlot;
    const int D = FDepth;
    const int h = c.fontHeight(), g = h / 2, t = h / 4;
    // Ticks, grid lines and labels read xPos, so the positions of lane 1 must be loaded first.
    CalcXPos(1);
    if (!drawText) {
        if (!(FOptions & coHideWall)) {
            c.brush.style = BrushStyle::Solid;
            c.pen.color = FForeColor;
            if (FChart3D) {
                // With the plot at 50,20 to 350,220 and D = 15, the back wall covers 65,5 to
                // 365,205.
                Bar(c, P.left + D, P.top - D, P.right + D, P.bottom - D, WallColor, false);
                Line3D(c, P.left, P.top, P.left, P.bottom, D, WallColor, WallColor, false);
                Line3D(c, P.left, P.bottom, P.right, P.bottom, D, WallColor, WallColor, false);
                Line3D(c, P.left, F0, P.right, F0, D, WallColor, WallColor, true);
            } else {
                Bar(c, P.left, P.top, P.right, P.bottom, WallColor, false);
            }
        }
        c.brush.style = BrushStyle::Clear;
        if (XAxis & aoVisible) {
            if (XAxis & aoLine) {
                c.pen.color = FForeColor;
                Line2D(c, P.left, P.bottom, P.right, P.bottom);
            }
            for (int p = FLeftVP; p <= FRightVP; ++p) {
                const int x = xPos(p);
                if (XAxis & aoGrid) {
                    c.pen.color = XGridColor;
                    c.moveTo(x + D, P.top - D);
                    c.lineTo(x + D, P.bottom - D);
                    if (FChart3D) c.lineTo(x, P.bottom);
                }
                if (XAxis & aoTick) {
                    c.pen.color = FForeColor;
                    Line2D(c, x, P.bottom - t, x, P.bottom + t);
                }
            }
        }
        for (int a = 0; a < 2; ++a) {
            const bool used = a == 0 ? FY1 : FY2;
            const TAxisOptions ax = a == 0 ? YLeftAxis : YRightAxis;
            if (!used || !(ax & aoVisible)) continue;
            c.pen.color = FForeColor;
            if (ax & aoLine) {
                if (a == 0) Line2D(c, P.left, P.top, P.left, P.bottom);
                else Line2D(c, P.right + D, P.top - D, P.right + D, P.bottom - D);
            }
            const int n = TickCount(a == 0 ? FScale1 : FScale2, a == 0 ? FDiv1 : FDiv2);
            for (int i = 0; i <= n; ++i) {
                const int yy = tickY(a, i);
                // The first and last lines would fall on the plot's edges, so n = 4 gives five
                // ticks but three grid lines.
                if ((ax & aoGrid) && !(FOptions & coHideWall) && i > 0 && i < n) {
                    c.pen.color = a == 0 ? YLeftGridColor : YRightGridColor;
                    c.moveTo(P.right + D, yy - D);
                    c.lineTo(P.left + D, yy - D);
                    if (FChart3D) c.lineTo(P.left, yy);
                }
                if (ax & aoTick) {
                    c.pen.color = FForeColor;
                    if (a == 0) Line2D(c, P.left - t, yy, P.left + t, yy);
                    else Line2D(c, P.right + D - t, yy - D, P.right + D + t, yy - D);
                }
            }
        }
        return;
    }
    c.brush.style = BrushStyle::Clear;
    const int m = P.top + FPlotHeight / 2;
    if (FY1 && !FY1Caption.cpLabel.empty()) {
        // The text runs upward from its start, so it begins half its width below the middle:
        // middle 200 and width 80 start at 240 and end at 160.
        const int yy = m + c.textWidth(FY1Caption.cpLabel) / 2;
        FY1Caption.cpY = yy;
        TextOutAngle(c, FY1Caption.cpX, yy, 900, FY1Caption.cpLabel);
    }
    if (FY2 && !FY2Caption.cpLabel.empty()) {
        // The right axis stands on the back plane, D higher, and its caption moves up with it.
        const int yy = m + c.textWidth(FY2Caption.cpLabel) / 2 - D;
        FY2Caption.cpY = yy;
        TextOutAngle(c, FY2Caption.cpX, yy, 900, FY2Caption.cpLabel);
    }
    if (!FXCaption.cpLabel.empty()) {
        const int x = P.left + (P.right - P.left) / 2 - c.textWidth(FXCaption.cpLabel) / 2;
        FXCaption.cpX = x;
        SimTextOut(c, x, FXCaption.cpY, FXCaption.cpLabel);
    }
    if ((XAxis & aoVisible) && (XAxis & aoLabel))
        for (int p = FLeftVP; p <= FRightVP; ++p) {
            const int x = xPos(p);
            const std::string label = GetPointLabel(p);
            // Rotation takes precedence over staggering. Starting a full text width lower makes
            // the upward label end g below the axis.
            if (FOptions & coRotateXLabel) {
                TextOutAngle(c, x - g, P.bottom + g + c.textWidth(label), 900, label);
            } else {
                const std::string text = "<center>" + label;
                const Rect mr = MeasureHText(c, text);
                // Staggering goes by point number, not by place in the window, so a label keeps
                // its row while scrolling.
                const int top = P.bottom + g + ((FOptions & coStaggerXLabel) && p % 2 == 0 ? h : 0);
                // Centred on the tick: x = 100 and a measured width of 41 give 80 to 121.
                Rect box{x - mr.width() / 2, top, x - mr.width() / 2 + mr.width(), top + mr.height()};
                DrawHText(c, text, box, true);
            }
        }
    for (int a = 0; a < 2; ++a) {
        const bool used = a == 0 ? FY1 : FY2;
        const TAxisOptions ax = a == 0 ? YLeftAxis : YRightAxis;
        if (!used || !(ax & aoVisible) || !(ax & aoLabel)) continue;
        const int n = TickCount(a == 0 ? FScale1 : FScale2, a == 0 ? FDiv1 : FDiv2);
        for (int i = 0; i <= n; ++i) {
            const std::string text = tickText(a, i);
            const int yy = tickY(a, i);
            // Subtracting the text width right-aligns the left labels, with a gap of g before the
            // axis.
            if (a == 0) SimTextOut(c, P.left - g - c.textWidth(text), yy - g, text);
            else SimTextOut(c, P.right + g + D, yy - g - D, text);
        }
    }
}

}  // namespace qv::ui::charts
