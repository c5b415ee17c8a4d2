/*
 * Finds the series and point at a given position and presents them as hint text and a focus
 * outline, using the lane methods in their two modes other than painting.
 */
#include "charts/model/line_chart.h"

namespace qv::ui::charts {

int TLineChart::GetPOnPoint(Point p) const {
    for (int q = FLeftVP; q <= FRightVP && q <= FNPoint; ++q) {
        const int x = FXPos[static_cast<std::size_t>(q)];
        // Strict on both sides: x = 100 with a slot of 40 accepts 81 to 119, judged by the lane
        // that CalcXPos loaded last.
        if (x - FBWidth / 2 < p.x && p.x < x + FBWidth / 2) return q;
    }
    return 0;
}

bool TLineChart::CalcSArea(Canvas& c, Point p, TSArea& area) {
    bool hit = false;
    // Starts with the front lane, so the nearest series wins.
    for (int r = 1; r <= FNRow && !hit; ++r) hit = drawLane(c, r, area, p, TCMode::cmCalcSArea);
    CalcXPos(1);
    return hit;
}

void TLineChart::DefaultHint(const TSArea& a, std::string& text) {
    text.clear();
    if (HintOptions & linehint::hoSeries) {
        const std::string l = sdGetLabel(a.Series);
        text += l;
        if (!l.empty()) text += "<br>";
    }
    if (a.Point > 0) {
        if (HintOptions & linehint::hoPoint) {
            const std::string l = GetPointLabel(a.Point);
            if (!l.empty()) text += l + "<br>";
        }
        if (HintOptions & linehint::hoValue) text += ValueLabelF(GetYAxis(a.Series), sdGetValue(a.Series, a.Point));
        text += "<br>";
    }
    // Cuts off the four-character line break that follows the last piece.
    if (text.size() >= 4) text.erase(text.size() - 4);
}

void TLineChart::DrawFocus(Canvas& c, const TSArea& area, bool) {
    if (!(HintOptions & linehint::hoFocus)) return;
    DrawLegendFocus(c, area);
    if (area.Series >= 1 && area.Point >= 1) {
        // The pen inverts what is below it, so a second call with the same area erases the outline
        // and the show flag is not needed.
        c.pen.mode = PenMode::Not;
        TSArea a = area;
        drawLane(c, 0, a, {}, TCMode::cmDrawSArea);
        c.pen.mode = PenMode::Copy;
        CalcXPos(1);
    }
}

}  // namespace qv::ui::charts
