#include "charts/model/line_chart.h"

#include "charts/model/bar_chart.h"
#include "charts/model/rich_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace qv::ui::charts {


float OValue() { return std::bit_cast<float>(std::uint32_t{0x00000001}); }
float NValue() { return std::bit_cast<float>(std::uint32_t{0x7F7FC99E}); }
bool isMissing(float v) { return v == OValue() || v == NValue(); }

TLineChart::TLineChart(ChartBackend& backend) : TSCMain(backend) {
    setBackColor(clMenu);
    FInit1.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
    FInit2.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
    AddLineSeries(TYAxis::yaLeft, 0xFF0000, "Series 1", TMarkerStyle::msSquare, 3, 1, PenStyle::Solid);
    setNPoint(6);
    FNVP = 6;
    FLeftVP = 1;
    FRightVP = 6;
    for (int p = 1; p <= FNPoint; ++p) SetDataValues(1, p, static_cast<float>(randomSampleValue()));
}

void TLineChart::NewSeries(TNewChartKind kind, TYAxis axis, TColor color, std::string label) {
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
    return v >= 0 && v <= 3 ? static_cast<TBarStyle>(v) : TBarStyle::bsBar;
}

void TLineChart::SetBarStyle(int s, TBarStyle style) {
    sdSetAData(s, adBarStyle, static_cast<int>(style));
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::SetYLog(int index, float base) {
    if (index != 0 && index != 1) return;
    base = std::fabs(base);
    if (base != 0 && !(base > 1)) return;
    FYLog[static_cast<std::size_t>(index)] = base;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setBarStyleProperty(int n, TBarStyle s) {
    if (!InRange(1, kMaxSeries, n)) return;
    FBarStyleP[n - 1] = s;
    if (InSeriesRange(n)) SetBarStyle(n, s);
}

void TLineChart::setChartKindProperty(int n, TNewChartKind k) {
    if (!InRange(1, kMaxSeries, n)) return;
    FChartKindP[n - 1] = k;
    SetKind(n, k);
}

void TLineChart::SetCaption(int index, std::string text) {
    switch (index) {
    case 0: FXCaption.cpLabel = std::move(text); break;
    case 1: FY1Caption.cpLabel = std::move(text); break;
    case 2: FY2Caption.cpLabel = std::move(text); break;
    case 3: FVL1 = std::move(text); break;
    case 4: FVL2 = std::move(text); break;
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
    FLeftVP = std::min(FLeftVP, FNPoint - FNVP + 1);
    FRightVP = FLeftVP + FNVP - 1;
    CUpdate(TCStatus::csCalcAll);
}

void TLineChart::setLeftVisiblePoint(int v) {
    if (v <= 0 || v == FLeftVP) return;
    v = std::min(v, FNPoint - FNVP + 1);
    FLeftVP = v;
    FRightVP = v + FNVP - 1;
    FCRow = 0;
    CalcXPos(1);
    CUpdate(TCStatus::csRedraw);
}

void TLineChart::NSeriesChanged(int newSeries) {
    while (FNSeries < newSeries) {
        const int n = FNSeries + 1;
        AddSeries(TNewChartKind::ncLine, TYAxis::yaRight, 0xFF0000, "Series " + std::to_string(n));
        for (int p = 1; p <= FNPoint; ++p) sdSetValue(n, p, static_cast<float>(randomSampleValue()));
    }
    while (newSeries < FNSeries) DeleteSeries(FNSeries);
}

void TLineChart::NPointChanged(int) {
    FXPos.assign(static_cast<std::size_t>(FNPoint + 1), 0);
    FNVP = std::min(FNVP, FNPoint);
    FLeftVP = std::max(1, std::min(FLeftVP, FNPoint - FNVP + 1));
    FRightVP = FLeftVP + FNVP - 1;
    if (DesignState)
        for (int s = 1; s <= FNSeries; ++s)
            for (int p = 1; p <= FNPoint; ++p) sdSetValue(s, p, static_cast<float>(randomSampleValue()));
    CUpdate(TCStatus::csCalcAll);
    if (FNVP < FNPoint) setNVisiblePoint(FNPoint);
}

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

int TLineChart::CalcXPos(int r) {
    const int o = FNRow > 0 ? Round(static_cast<double>(r - 1) / FNRow * FDepth) : 0;
    if (r == FCRow) return o;
    if (static_cast<int>(FXPos.size()) < FNPoint + 1) FXPos.assign(static_cast<std::size_t>(FNPoint + 1), 0);
    const int w = FRPlot.right - FRPlot.left;
    const int nvp = std::max(1, FNVP);
    const int a = w / (2 * nvp);
    for (int i = 0; i < nvp && FLeftVP + i <= FNPoint; ++i) {
        int x = nvp == 1 ? FRPlot.left + w / 2 : FRPlot.left + a + Round(static_cast<double>(i) / (nvp - 1) * (w - 2 * a));
        if (FChart3D) x += o;
        FXPos[static_cast<std::size_t>(FLeftVP + i)] = x;
    }
    FCRow = r;
    FBWidth = nvp >= 2 && FLeftVP + 1 <= FNPoint ? FXPos[static_cast<std::size_t>(FLeftVP + 1)] - FXPos[static_cast<std::size_t>(FLeftVP)] : w;
    return o;
}

int TLineChart::GetPOnPoint(Point p) const {
    for (int q = FLeftVP; q <= FRightVP && q <= FNPoint; ++q) {
        const int x = FXPos[static_cast<std::size_t>(q)];
        if (x - FBWidth / 2 < p.x && p.x < x + FBWidth / 2) return q;
    }
    return 0;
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
    if (mx <= 0 || mn >= 0) F0 = d > 0 ? P.bottom : P.top;
    else F0 = P.bottom - Round(-mn / sc * FPlotHeight);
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
            if (B > 0) vv = std::fabs(v) > 0 ? Log(std::fabs(v), B) : mn;
            sdSetDraw(s, p, FRPlot.bottom - Round((vv - mn) * f));
        }
    }
}

void TLineChart::DrawBackground(Canvas& c, bool drawText) {
    const Rect& P = FRPlot;
    const int D = FDepth;
    const int h = c.fontHeight(), g = h / 2, t = h / 4;
    CalcXPos(1);
    if (!drawText) {
        if (!(FOptions & coHideWall)) {
            c.brush.style = BrushStyle::Solid;
            c.pen.color = FForeColor;
            if (FChart3D) {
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
        const int yy = m + c.textWidth(FY1Caption.cpLabel) / 2;
        FY1Caption.cpY = yy;
        TextOutAngle(c, FY1Caption.cpX, yy, 900, FY1Caption.cpLabel);
    }
    if (FY2 && !FY2Caption.cpLabel.empty()) {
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
            if (FOptions & coRotateXLabel) {
                TextOutAngle(c, x - g, P.bottom + g + c.textWidth(label), 900, label);
            } else {
                const std::string text = "<center>" + label;
                const Rect mr = MeasureHText(c, text);
                const int top = P.bottom + g + ((FOptions & coStaggerXLabel) && p % 2 == 0 ? h : 0);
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
            if (a == 0) SimTextOut(c, P.left - g - c.textWidth(text), yy - g, text);
            else SimTextOut(c, P.right + g + D, yy - g - D, text);
        }
    }
}

bool TLineChart::DrawLine(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    int s1, s2;
    GetSeriesOnRow(r, s1, s2);
    const int s = mode == TCMode::cmDrawSArea ? area.Series : s1;
    if (!InSeriesRange(s)) return false;
    const int o = FChart3D ? CalcXPos(mode == TCMode::cmDrawSArea ? s : r) : (CalcXPos(1), 0);
    const bool stair = GetKind(s) == TNewChartKind::ncStair;
    const TMarkerStyle ms = GetMarkerStyle(s);
    const int msize = GetMarkerSize(s) * FFontScale;
    const bool marker = !stair && ms != TMarkerStyle::msNone;
    const TColor col = mode == TCMode::cmDraw ? sdGetColor(s) : clBlack;
    auto polyline = [&] {
        int p0 = 0;
        for (int q = FLeftVP; q <= FRightVP; ++q)
            if (!isMissing(sdGetValue(s, q))) {
                p0 = q;
                break;
            }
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
    std::vector<Point> outline;
    for (int q = FLeftVP; q <= FRightVP; ++q) outline.push_back({xPos(q), y(s, q) - o});
    for (int q = FRightVP; q >= FLeftVP; --q) outline.push_back({xPos(q), yb});
    const bool black = mode != TCMode::cmDraw;
    const TColor face = black ? clBlack : sdGetColor(s), shade = black ? clBlack : GetShadowColor(face);
    auto strips = [&] {
        Line3D(c, xPos(FLeftVP), yb, xPos(FRightVP), yb, FBDepth, face, shade, false);
        for (int q = FLeftVP; q < FRightVP; ++q) {
            const int xa = xPos(q), ya = y(s, q) - o, xb = xPos(q + 1), yb2 = y(s, q + 1) - o;
            if (ya < yb && yb < yb2) {
                Line3D(c, xa, ya, xa + Round(static_cast<double>(yb - ya) / (yb2 - ya) * (xb - xa)), yb, FBDepth, face, shade, false);
            } else {
                Line3D(c, xa, ya, xb, yb2, FBDepth, face, shade, false);
                if (ya > yb && yb > yb2 && ya - yb2 < xb - xa)
                    Line3D(c, xa, yb, xa + Round(static_cast<double>(ya - yb) / (ya - yb2) * (xb - xa)), yb, FBDepth, face, shade, false);
                if (ya >= yb && yb2 >= yb) Line3D(c, xa, yb, xb, yb, FBDepth, face, shade, false);
            }
        }
    };
    auto whole = [&] {
        c.brush.style = BrushStyle::Solid;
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
    area.R = {r, 0, 0, 0};
    return true;
}

bool TLineChart::DrawBar(Canvas& c, int r, TSArea& area, Point p, TCMode mode) {
    int s1, s2;
    GetSeriesOnRow(r, s1, s2);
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
        const int part = bw / std::max(1, n);
        const int left = xPos(q) - bw / 2 + (s - s1) * part;
        const int right = left + (n > 1 ? part : bw);
        const int ye = y(s, q) - o;
        const bool negative = y(s, q) > F0;
        const TColor col = black ? clBlack : sdGetColor(s);
        const TColor sh = black ? clBlack : GetShadowColor(col);
        const TBarStyle style = GetBarStyle(s);
        Rect R = negative ? Rect{left, y0, right, ye} : Rect{left, ye, right, y0};
        hit = false;
        c.brush.style = BrushStyle::Solid;
        if (m == TCMode::cmDrawSArea) {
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
    for (int q = FRightVP; q >= FLeftVP; --q) {
        const int x = xPos(q);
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
    for (int r = sRow; r >= 1; --r) {
        c.brush.style = BrushStyle::Solid;
        c.pen.color = FForeColor;
        drawLane(c, r, none, {}, TCMode::cmDraw);
    }
    c.pen.color = FForeColor;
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
    if (!drawText) DoDrawChart(c, FNRow);
}

bool TLineChart::CalcSArea(Canvas& c, Point p, TSArea& area) {
    bool hit = false;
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
    if (text.size() >= 4) text.erase(text.size() - 4);
}

void TLineChart::DrawFocus(Canvas& c, const TSArea& area, bool) {
    if (!(HintOptions & linehint::hoFocus)) return;
    DrawLegendFocus(c, area);
    if (area.Series >= 1 && area.Point >= 1) {
        c.pen.mode = PenMode::Not;
        TSArea a = area;
        drawLane(c, 0, a, {}, TCMode::cmDrawSArea);
        c.pen.mode = PenMode::Copy;
        CalcXPos(1);
    }
}

const ChartPropertyList& TLineChart::properties() const {
    static const ChartPropertyList list = [] {
        ChartPropertyList l;
        using C = TLineChart;
        const std::vector<std::string> axis{"aoVisible", "aoLabel", "aoLine", "aoTick", "aoGrid"};
        addCountProperties(l);
        addLookProperties(l);
        addBitmapProperties(l);
        addFamilies(l, true);
        for (int n = 1; n <= kMaxSeries; ++n) {
            ChartProperty d;
            d.name = "BarStyle" + std::to_string(n);
            d.kind = core::PropKind::Enumeration;
            d.members = {"bsBar", "bsCylinder", "bsPyramid", "bsCone"};
            d.get = [n](TSCMain& c) { return PropValue{std::int64_t{static_cast<int>(static_cast<C&>(c).barStyleProperty(n))}}; };
            d.set = [n](TSCMain& c, const PropValue& v) {
                const auto s = propInt(v);
                if (s >= 0 && s <= 3) static_cast<C&>(c).setBarStyleProperty(n, static_cast<TBarStyle>(s));
            };
            l.add(std::move(d));
        }
        for (int n = 1; n <= kMaxSeries; ++n) {
            ChartProperty d;
            d.name = "ChartKind" + std::to_string(n);
            d.kind = core::PropKind::Enumeration;
            d.members = {"ncLine", "ncStair", "ncArea", "ncBar"};
            d.get = [n](TSCMain& c) { return PropValue{std::int64_t{static_cast<int>(static_cast<C&>(c).chartKindProperty(n))}}; };
            d.set = [n](TSCMain& c, const PropValue& v) {
                const auto s = propInt(v);
                if (s >= 0 && s <= 3) static_cast<C&>(c).setChartKindProperty(n, static_cast<TNewChartKind>(s));
            };
            l.add(std::move(d));
        }
        const char* captions[] = {"XCaption", "YLeftCaption", "YRightCaption", "ValueFormatLeft", "ValueFormatRight"};
        for (int i = 0; i < 5; ++i) {
            ChartProperty d;
            d.name = captions[i];
            d.kind = core::PropKind::Text;
            d.get = [i](TSCMain& c) { return PropValue{static_cast<C&>(c).caption(i)}; };
            d.set = [i](TSCMain& c, const PropValue& v) { static_cast<C&>(c).SetCaption(i, propText(v)); };
            l.add(std::move(d));
        }
        const char* axes[] = {"XAxis", "YLeftAxis", "YRightAxis"};
        for (int i = 0; i < 3; ++i) {
            ChartProperty d;
            d.name = axes[i];
            d.kind = core::PropKind::Other;
            d.isSet = true;
            d.members = axis;
            d.get = [i](TSCMain& c) {
                auto& l = static_cast<C&>(c);
                return PropValue{std::int64_t{i == 0 ? l.XAxis : i == 1 ? l.YLeftAxis : l.YRightAxis}};
            };
            d.set = [i](TSCMain& c, const PropValue& v) { static_cast<C&>(c).setAxis(i, static_cast<TAxisOptions>(propInt(v))); };
            l.add(std::move(d));
        }
        l.add(makeProp<C>("Options", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.Options()}}; },
                          [](C& c, const PropValue& v) { c.setOptions(static_cast<unsigned>(propInt(v))); },
                          {"coRotateXLabel", "coStaggerXLabel", "coHideWall", "coBarShade"}, true));
        l.add(makeProp<C>("WallColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.WallColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.WallColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("XGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.XGridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.XGridColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("YLeftGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.YLeftGridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.YLeftGridColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("YRightGridColor", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.YRightGridColor}}; },
                          [](C& c, const PropValue& v) { c.setColorProp(c.YRightGridColor, static_cast<TColor>(propInt(v))); }));
        l.add(makeProp<C>("Percent3D", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.Percent3D()}}; },
                          [](C& c, const PropValue& v) { c.setPercent3D(static_cast<int>(propInt(v))); }));
        for (int a = 0; a < 2; ++a) {
            const std::string base = a == 0 ? "YLeftInitValue" : "YRightInitValue";
            auto initOf = [a](TSCMain& c) -> TYInitValue& {
                auto& l = static_cast<C&>(c);
                return a == 0 ? l.YLeftInitValue() : l.YRightInitValue();
            };
            ChartProperty o;
            o.name = base;
            o.kind = core::PropKind::Object;
            o.get = [base](TSCMain&) { return PropValue{base}; };
            l.add(std::move(o));
            ChartProperty mn{base + ".Min", core::PropKind::Floating, [initOf](TSCMain& c) { return PropValue{double{initOf(c).Min()}}; },
                             [initOf](TSCMain& c, const PropValue& v) { initOf(c).setMin(static_cast<float>(propFloat(v))); }, {}, false};
            ChartProperty mx{base + ".Max", core::PropKind::Floating, [initOf](TSCMain& c) { return PropValue{double{initOf(c).Max()}}; },
                             [initOf](TSCMain& c, const PropValue& v) { initOf(c).setMax(static_cast<float>(propFloat(v))); }, {}, false};
            ChartProperty en{base + ".Enabled", core::PropKind::Boolean, [initOf](TSCMain& c) { return PropValue{std::int64_t{initOf(c).Enabled()}}; },
                             [initOf](TSCMain& c, const PropValue& v) { initOf(c).setEnabled(propInt(v) != 0); }, {}, false};
            l.add(std::move(mn));
            l.add(std::move(mx));
            l.add(std::move(en));
        }
        l.add(makeProp<C>("NVisiblePoint", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.NVisiblePoint()}}; },
                          [](C& c, const PropValue& v) { c.setNVisiblePoint(static_cast<int>(propInt(v))); }));
        l.add(makeProp<C>("LeftVisiblePoint", core::PropKind::Integer, [](C& c) { return PropValue{std::int64_t{c.LeftVisiblePoint()}}; },
                          [](C& c, const PropValue& v) { c.setLeftVisiblePoint(static_cast<int>(propInt(v))); }));
        l.add(makeProp<C>("YLeftLogBase", core::PropKind::Floating, [](C& c) { return PropValue{double{c.GetYLog(0)}}; },
                          [](C& c, const PropValue& v) { c.SetYLog(0, static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("YRightLogBase", core::PropKind::Floating, [](C& c) { return PropValue{double{c.GetYLog(1)}}; },
                          [](C& c, const PropValue& v) { c.SetYLog(1, static_cast<float>(propFloat(v))); }));
        l.add(makeProp<C>("HintOptions", core::PropKind::Other, [](C& c) { return PropValue{std::int64_t{c.HintOptions}}; },
                          [](C& c, const PropValue& v) { c.HintOptions = static_cast<unsigned>(propInt(v)); },
                          {"hoSeries", "hoPoint", "hoValue", "hoOpenClose", "hoPercent", "hoStackedValue", "hoStackedPercent", "hoFocus"}, true));
        addEventProperties(l);
        return l;
    }();
    return list;
}

}  // namespace qv::ui::charts
