/*
 * Turns the values of a line chart's series into axis ranges, tick marks and pixel positions.
 * CalcPlotArea does the layout: it sets rows and ranges, cuts captions, axis labels and 3D depth
 * off the given rectangle, then has CalcXPos place the points across. CalcChartData needs the
 * FRPlot, FPlotHeight and scales this leaves behind. Series, points and rows count from 1, but the
 * axis index is 0 for left and 1 for right. On a log axis, range and step hold exponents.
 */
#include "charts/model/line_chart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qv::ui::charts {

// Each series gets its own row, except that a single point shown only as bars puts all series in
// row 1. FRow[r - 1] is the first series of row r, which GetSeriesOnRow relies on.
void TLineChart::CalcRow() {
    FRow.assign(static_cast<std::size_t>(FNSeries), 0);
    FGroup.assign(static_cast<std::size_t>(FNSeries), 0);
    bool allBars = FNSeries > 0;
    for (int s = 1; s <= FNSeries; ++s) allBars = allBars && GetKind(s) == TNewChartKind::ncBar;
    F1PointHBar = FNPoint == 1 && allBars;
    if (F1PointHBar) {
        FRow[0] = FGroup[0] = 1;
        FNRow = FNGroup = 1;
        return;
    }
    FNRow = FNGroup = FNSeries;
    for (int i = 0; i < FNSeries; ++i) FRow[static_cast<std::size_t>(i)] = FGroup[static_cast<std::size_t>(i)] = i + 1;
}

// A row ends just before the next row's first series, and the last row ends at FNSeries. A row out
// of range gives 1 to 0, so a loop from s1 to s2 does nothing.
void TLineChart::GetSeriesOnRow(int r, int& s1, int& s2) const {
    if (r < 1 || r > FNRow) {
        s1 = 1;
        s2 = 0;
        return;
    }
    s1 = FRow[static_cast<std::size_t>(r - 1)];
    s2 = r < FNRow ? FRow[static_cast<std::size_t>(r)] - 1 : FNSeries;
}

void TLineChart::CalcMinMax() {
    FY1 = FY2 = false;
    float mn[2], mx[2];
    TYInitValue* init[2] = {&FInit1, &FInit2};
    for (int a = 0; a < 2; ++a) {
        // An enabled initial range is only a start, since values outside it still widen it.
        // Without one the bounds begin reversed, so the first counted value sets both.
        if (init[a]->Enabled()) {
            mn[a] = init[a]->Min();
            mx[a] = init[a]->Max();
        } else {
            mn[a] = MaxDataValue;
            mx[a] = -MaxDataValue;
        }
    }
    for (int s = 1; s <= FNSeries; ++s) {
        const int a = GetYAxis(s) == TYAxis::yaRight ? 1 : 0;
        const bool log = FYLog[static_cast<std::size_t>(a)] > 0;
        for (int p = 1; p <= FNPoint; ++p) {
            float v = sdGetValue(s, p);
            if (isMissing(v) && !countsMissing(s)) continue;
            if (log) v = std::fabs(v);
            mn[a] = std::min(mn[a], v);
            mx[a] = std::max(mx[a], v);
        }
        (a == 1 ? FY2 : FY1) = true;
    }
    float div[2] = {0.25f, 0.25f};
    const bool used[2] = {FY1, FY2};
    for (int a = 0; a < 2; ++a) {
        if (!used[a]) continue;
        if (mn[a] > mx[a]) mn[a] = mx[a] = 0;
        const float B = FYLog[static_cast<std::size_t>(a)];
        if (B > 0) {
            // No logarithm of 0 or below: such a bound counts as 1 (exponent 0).
            const float lo = mn[a] > 0 ? mn[a] : 1;
            const float hi = mx[a] > 0 ? mx[a] : 1;
            // Whole exponents enclose the data: in base 10, values from 3 to 250 give 0 to 3.
            // Equal exponents, as when all values are 1, are widened so the scale is not zero.
            mn[a] = std::floor(Log(lo, B));
            mx[a] = std::ceil(Log(hi, B));
            if (mx[a] <= mn[a]) mx[a] = mn[a] + 1;
            div[a] = 1;
        } else {
            div[a] = MinMax(mn[a], mx[a], mn[a], mx[a]);
        }
    }
    if (FY1 && FY2 && (FYLog[0] == 0 || FYLog[1] == 0)) SyncMinMax(mn[0], mx[0], div[0], mn[1], mx[1], div[1]);
    FMin1 = mn[0], FMax1 = mx[0], FDiv1 = div[0];
    FMin2 = mn[1], FMax2 = mx[1], FDiv2 = div[1];
    FScale1 = FY1 ? FMax1 - FMin1 : 1;
    FScale2 = FY2 ? FMax2 - FMin2 : 1;
    if (FScale1 == 0) FScale1 = 1;
    if (FScale2 == 0) FScale2 = 1;
}

// A positive step counts down from the maximum; a negative one counts up from the minimum, as
// subtracting it adds. Maximum 10 with step 2 gives 10, 8, 6; minimum -10 with step -2 gives -10,
// -8, -6.
float TLineChart::tickValue(int axis, int i) const {
    const float mx = axis == 0 ? FMax1 : FMax2, mn = axis == 0 ? FMin1 : FMin2, d = axis == 0 ? FDiv1 : FDiv2;
    return d > 0 ? mx - static_cast<float>(i) * d : mn - static_cast<float>(i) * d;
}

int TLineChart::tickY(int axis, int i) const {
    const float mn = axis == 0 ? FMin1 : FMin2, sc = axis == 0 ? FScale1 : FScale2;
    return FRPlot.bottom - Round((tickValue(axis, i) - mn) / sc * FPlotHeight);
}

std::string TLineChart::tickText(int axis, int i) const {
    const float B = FYLog[static_cast<std::size_t>(axis)];
    const float v = tickValue(axis, i);
    return ValueLabelF(axis == 0 ? TYAxis::yaLeft : TYAxis::yaRight, B > 0 ? static_cast<float>(std::pow(B, v)) : v);
}

std::string TLineChart::ValueLabelF(TYAxis axis, float value) const {
    const std::string& pattern = axis == TYAxis::yaRight ? FVL2 : FVL1;
    if (pattern.empty()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(value));
        // The value is single precision: its shortest form reads as the program wrote it.
        char sh[40];
        std::snprintf(sh, sizeof sh, "%.7g", static_cast<double>(value));
        return std::strtod(sh, nullptr) == static_cast<double>(value) ? sh : buf;
    }
    // One floating conversion only; anything else gives no text.
    int conversions = 0;
    char conv = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        // Only digits, '.' and '-' may precede the letter, so "%8.2f" passes. A '*' is itself
        // taken as the letter and rejected below; snprintf would want another argument for it.
        std::size_t j = i + 1;
        while (j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])) || pattern[j] == '.' || pattern[j] == '-')) ++j;
        if (j >= pattern.size()) return {};
        conv = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[j])));
        ++conversions;
        i = j;
    }
    if (conversions != 1 || std::string_view("fegnm").find(conv) == std::string_view::npos) return {};
    std::string p = pattern;
    for (auto& ch : p)
        if (ch == 'n' || ch == 'm' || ch == 'N' || ch == 'M') ch = 'f';
    char buf[128];
    std::snprintf(buf, sizeof buf, p.c_str(), static_cast<double>(value));
    return buf;
}

// Returns the depth offset of row r, such as 20 for row 3 of 4 at depth 40, and fills FXPos for
// the visible points. FCRow names the row FXPos was computed for, so a new layout must reset it.
int TLineChart::CalcXPos(int r) {
    const int o = FNRow > 0 ? Round(static_cast<double>(r - 1) / FNRow * FDepth) : 0;
    if (r == FCRow) return o;
    if (static_cast<int>(FXPos.size()) < FNPoint + 1) FXPos.assign(static_cast<std::size_t>(FNPoint + 1), 0);
    const int w = FRPlot.right - FRPlot.left;
    const int nvp = std::max(1, FNVP);
    const int a = w / (2 * nvp);
    for (int i = 0; i < nvp && FLeftVP + i <= FNPoint; ++i) {
        // Half a slot stays free at both ends: 4 points across 400 pixels lie at 50, 150, 250 and
        // 350. A single point goes to the middle, as nvp - 1 would be a zero divisor.
        int x = nvp == 1 ? FRPlot.left + w / 2 : FRPlot.left + a + Round(static_cast<double>(i) / (nvp - 1) * (w - 2 * a));
        if (FChart3D) x += o;
        FXPos[static_cast<std::size_t>(FLeftVP + i)] = x;
    }
    FCRow = r;
    FBWidth = nvp >= 2 && FLeftVP + 1 <= FNPoint ? FXPos[static_cast<std::size_t>(FLeftVP + 1)] - FXPos[static_cast<std::size_t>(FLeftVP)] : w;
    return o;
}

void TLineChart::CalcPlotArea(Canvas& c, Rect r) {
    const int s = FFontScale;
    const int h = c.fontHeight(), g = h / 2;
    const int H = h * s, G = g * s;
    FRPlot = r;
    Rect& P = FRPlot;
    CalcRow();
    CalcMinMax();
    if (!FXCaption.cpLabel.empty()) {
        FXCaption.cpY = P.bottom - H;
        P.bottom -= H;
    }
    if (FY1 && !FY1Caption.cpLabel.empty()) {
        FY1Caption.cpX = P.left;
        P.left += H + G;
    }
    if (FY2 && !FY2Caption.cpLabel.empty()) {
        FY2Caption.cpX = P.right - H;
        P.right -= H + G;
    }
    if ((XAxis & aoVisible) && (XAxis & aoLabel)) {
        int k = 0;
        for (int p = 1; p <= FNPoint; ++p) k = std::max(k, c.textWidth(GetPointLabel(p)));
        k *= s;
        if (k > 0) {
            if (!(FOptions & coRotateXLabel)) k = H;
            if (FOptions & coStaggerXLabel) k += H;
            k += G;
        }
        P.bottom -= k;
    }
    for (int a = 0; a < 2; ++a) {
        const bool used = a == 0 ? FY1 : FY2;
        const TAxisOptions ax = a == 0 ? YLeftAxis : YRightAxis;
        if (!used || !(ax & aoVisible) || !(ax & aoLabel)) continue;
        int k = 0;
        const int n = TickCount(a == 0 ? FScale1 : FScale2, a == 0 ? FDiv1 : FDiv2);
        for (int i = 0; i <= n; ++i) k = std::max(k, c.textWidth(tickText(a, i)));
        k *= s;
        if (a == 0) P.left += G + k;
        else P.right -= G + k;
    }
    FDepth = FBDepth = 0;
    if (FChart3D && FNRow > 0) {
        const double Pc = FPercent3D * 0.01;
        int j = P.right - P.left;
        // Each row takes its share of the width the earlier rows left. With 500 pixels, 5 visible
        // points, 50 percent and 2 rows, the shares are 50 and 45, so T is 95, FBDepth 47 and
        // FDepth 94. FBDepth finally loses a third and becomes 32.
        for (int i = 0; i < FNRow; ++i) {
            const int b = Round(static_cast<double>(j) / std::max(1, FNVP) * Pc);
            j -= b;
        }
        const int T = (P.right - P.left) - j;
        FBDepth = T / FNRow;
        FDepth = FNRow * FBDepth;
        P.top += FDepth;
        P.right -= FDepth;
        FBDepth -= FBDepth / 3;
    }
    FPlotHeight = P.bottom - P.top;
    const bool left = FY1;
    const float mn = left ? FMin1 : FMin2, mx = left ? FMax1 : FMax2, d = left ? FDiv1 : FDiv2, sc = left ? FScale1 : FScale2;
    // F0 is the height of zero. If the range does not cross zero it is a plot edge chosen by the
    // step's sign; for -5 to 15 over 200 pixels it lies 50 above the bottom.
    if (mx <= 0 || mn >= 0) F0 = d > 0 ? P.bottom : P.top;
    else F0 = P.bottom - Round(-mn / sc * FPlotHeight);
    // Rows start at 1, so 0 matches none and CalcXPos cannot keep the positions of the former
    // layout.
    FCRow = 0;
    CalcXPos(1);
}

void TLineChart::CalcChartData() {
    for (int s = 1; s <= FNSeries; ++s) {
        const int a = GetYAxis(s) == TYAxis::yaRight ? 1 : 0;
        const float mn = a ? FMin2 : FMin1, sc = a ? FScale2 : FScale1, B = FYLog[static_cast<std::size_t>(a)];
        const double f = FPlotHeight / sc;
        for (int p = 1; p <= FNPoint; ++p) {
            const float v = sdGetValue(s, p);
            if (isMissing(v) && !countsMissing(s)) continue;
            double vv = v;
            // Log axes use the size of the value, so -100 in base 10 is drawn at exponent 2. Zero
            // has no logarithm and goes to the lower end of the range.
            if (B > 0) vv = std::fabs(v) > 0 ? Log(std::fabs(v), B) : mn;
            sdSetDraw(s, p, FRPlot.bottom - Round((vv - mn) * f));
        }
    }
}

}  // namespace qv::ui::charts
