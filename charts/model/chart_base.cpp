#include "charts/model/chart_base.h"

#include "charts/model/rich_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv::ui::charts {

const std::array<TColor, 12> SColor = {clBlue, clRed,  clLime,   clAqua,  clYellow, clFuchsia,
                                       clNavy, clMaroon, clGreen, clTeal, clOlive,  clPurple};

std::mt19937& chartRandom() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}
void seedChartRandom(unsigned seed) { chartRandom().seed(seed); }
int randomSampleValue() { return std::uniform_int_distribution<int>(1, 9)(chartRandom()); }

TSCMain::TSCMain(ChartBackend& backend) : FBackend(backend) {
    FBitmap = FBackend.createSurface(1, 1, false);
    FLegend.OnChange = [this] { CUpdate(TCStatus::csCalcAll); };
}

TSCMain::~TSCMain() {
    FBitmap.reset();
    FMB.reset();
    while (!FSeries.empty()) FSeries.pop_back();
}

void TSCMain::invalidate() {
    if (OnInvalidate) OnInvalidate();
}

void TSCMain::setBounds(int width, int height) {
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    invalidate();
}

void TSCMain::setFont(const FontSpec& font) {
    FFont = font;
    CUpdate(TCStatus::csCalcAll);
}

// ---- change protocol

void TSCMain::Changed() {
    if (OnChange) OnChange(*this);
}

void TSCMain::CUpdate(TCStatus status) {
    Changed();
    if (!FUpdated) return;
    if (FCStatus < status) FCStatus = status;
    if (ShowHint) {
        FTempHintOff = true;
        ClearSArea(FSArea);
    }
    invalidate();
}

void TSCMain::BeginUpdate() { FUpdated = false; }

void TSCMain::EndUpdate() {
    FUpdated = true;
    CUpdate(TCStatus::csCalcAll);
}

// ---- base properties

void TSCMain::setNSeries(int n) {
    if (!InRange(1, kMaxSeries, n)) return;
    NSeriesChanged(n);
}

void TSCMain::setNPoint(int n) {
    if (!InRange(1, kMaxPoints, n)) return;
    FPLabel.resize(static_cast<std::size_t>(n));
    const int old = FNPoint;
    FNPoint = n;
    sdReAllocPoint(old);
    NPointChanged(old);
    // The geometry of the old count must not outlive it, whatever the chart type asks for.
    CUpdate(TCStatus::csCalcAll);
}

void TSCMain::setBorderWidth(int v) {
    if (v < 0) return;
    FBorderWidth = v;
    CUpdate(TCStatus::csCalcAll);
}

void TSCMain::setTopCaption(std::string v) {
    FTopCaption.cpLabel = std::move(v);
    CUpdate(TCStatus::csCalcAll);
}
void TSCMain::setBottomCaption(std::string v) {
    FBottomCaption.cpLabel = std::move(v);
    CUpdate(TCStatus::csCalcAll);
}
void TSCMain::setForeColor(TColor c) {
    FForeColor = c;
    CUpdate(TCStatus::csRedraw);
}
void TSCMain::setBackColor(TColor c) {
    FBackColor = c;
    CUpdate(TCStatus::csRedraw);
}
void TSCMain::setAntiAlias(TAntiAlias a) {
    FAntiAlias = a;
    CUpdate(TCStatus::csRedraw);
}
void TSCMain::setChart3D(bool v) {
    FChart3D = v;
    CUpdate(TCStatus::csCalcAll);
}
void TSCMain::setValueFormat(TValueFormat v) {
    FValueFormat = v;
    CUpdate(TCStatus::csCalcAll);
}

// ---- families

void TSCMain::setDataValueProperty(int s, int p, long double v) {
    if (!InRange(1, kMaxSeries, s) || !InRange(1, kMaxPoints, p)) return;
    FDataValue[static_cast<std::size_t>((p - 1) * kMaxSeries + (s - 1))] = v;
    if (p == 1 && s <= 6) {
        BeginUpdate();
        SetDataValues(s, p, static_cast<float>(v));
        CUpdate(TCStatus::csCalcAll);
        CUpdate(TCStatus::csRedraw);
        EndUpdate();
    } else if (p == 1 && s <= 14) {
        SetDataValues(s, p, static_cast<float>(v));
        CUpdate(TCStatus::csCalcAll);
        CUpdate(TCStatus::csRedraw);
    } else {
        SetDataValues(s, p, static_cast<float>(v));
    }
}

long double TSCMain::dataValueProperty(int s, int p) const {
    if (!InRange(1, kMaxSeries, s) || !InRange(1, kMaxPoints, p)) return 0;
    return FDataValue[static_cast<std::size_t>((p - 1) * kMaxSeries + (s - 1))];
}

void TSCMain::setSeriesLabelProperty(int n, std::string v) {
    if (!InRange(1, kMaxSeries, n)) return;
    FSeriesLabelP[n - 1] = v;
    sdSetLabel(n, std::move(v));
    CUpdate(TCStatus::csCalcAll);
}
const std::string& TSCMain::seriesLabelProperty(int n) const {
    static const std::string empty;
    return InRange(1, kMaxSeries, n) ? FSeriesLabelP[n - 1] : empty;
}

void TSCMain::setSeriesColorProperty(int n, TColor c) {
    if (!InRange(1, kMaxSeries, n)) return;
    FSeriesColorP[n - 1] = c;
    if (InSeriesRange(n)) sdSetColor(n, c);
}
TColor TSCMain::seriesColorProperty(int n) const { return InRange(1, kMaxSeries, n) ? FSeriesColorP[n - 1] : 0; }

void TSCMain::setPointLabelProperty(int n, std::string v) {
    if (!InRange(1, kMaxPoints, n)) return;
    FPointLabelP[n - 1] = v;
    if (n <= FNPoint) {
        FPLabel[n - 1] = std::move(v);
        CUpdate(TCStatus::csCalcAll);
    }
}
const std::string& TSCMain::pointLabelProperty(int n) const {
    static const std::string empty;
    return InRange(1, kMaxPoints, n) ? FPointLabelP[n - 1] : empty;
}

// ---- the store

void TSCMain::sdNewSeries(int NData, int NAData, bool Draw, bool Percent) {
    TSeriesData d;
    d.sdNData = std::max(0, NData);
    d.sdValue.assign(static_cast<std::size_t>(d.sdNData), std::vector<float>(static_cast<std::size_t>(FNPoint), 0.0f));
    if (Draw) d.sdDraw.assign(static_cast<std::size_t>(d.sdNData), std::vector<int>(static_cast<std::size_t>(FNPoint), 0));
    if (Percent) {
        d.hasPercent = true;
        d.sdPercent.assign(static_cast<std::size_t>(FNPoint), 0.0f);
    }
    if (NAData > 0) d.sdAData.assign(static_cast<std::size_t>(NAData), 0);
    FSeries.push_back(std::move(d));
    FNSeries = static_cast<int>(FSeries.size());
}

void TSCMain::sdReAllocData(int s, int NData, int NAData, bool Draw, bool Percent) {
    if (!InSeriesRange(s)) return;
    TSeriesData& d = FSeries[static_cast<std::size_t>(s - 1)];
    const auto np = static_cast<std::size_t>(FNPoint);
    NData = std::max(0, NData);
    if (NData > d.sdNData) {
        d.sdValue.resize(static_cast<std::size_t>(NData), std::vector<float>(np, 0.0f));
        if (Draw) d.sdDraw.assign(static_cast<std::size_t>(NData), std::vector<int>(np, 0));
        else d.sdDraw.clear();
    } else if (NData < d.sdNData) {
        d.sdValue.resize(static_cast<std::size_t>(NData));
        if (Draw) d.sdDraw.resize(static_cast<std::size_t>(NData));
    }
    d.sdNData = NData;
    d.sdAData.resize(static_cast<std::size_t>(std::max(0, NAData)), 0);
    if (Percent && !d.hasPercent) {
        d.hasPercent = true;
        d.sdPercent.assign(np, 0.0f);
    } else if (!Percent) {
        d.hasPercent = false;
        d.sdPercent.clear();
    }
}

void TSCMain::sdSetValue(int s, int p, float v, int row) {
    if (!InDataRange(s, p)) return;
    auto& d = FSeries[static_cast<std::size_t>(s - 1)];
    if (!InRange(1, d.sdNData, row)) return;
    d.sdValue[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(p - 1)] = v;
}

float TSCMain::sdGetValue(int s, int p, int row) const {
    if (!InDataRange(s, p)) return 0;
    const auto& d = FSeries[static_cast<std::size_t>(s - 1)];
    if (!InRange(1, d.sdNData, row)) return 0;
    return d.sdValue[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(p - 1)];
}

void TSCMain::sdSetDraw(int s, int p, int v, int row) {
    if (!InDataRange(s, p)) return;
    auto& d = FSeries[static_cast<std::size_t>(s - 1)];
    if (!InRange(1, static_cast<int>(d.sdDraw.size()), row)) return;
    d.sdDraw[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(p - 1)] = v;
}

int TSCMain::sdGetDraw(int s, int p, int row) const {
    if (!InDataRange(s, p)) return 0;
    const auto& d = FSeries[static_cast<std::size_t>(s - 1)];
    if (!InRange(1, static_cast<int>(d.sdDraw.size()), row)) return 0;
    return d.sdDraw[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(p - 1)];
}

void TSCMain::sdSetPercent(int s, int p, float v) {
    if (!InDataRange(s, p)) return;
    auto& d = FSeries[static_cast<std::size_t>(s - 1)];
    if (d.hasPercent) d.sdPercent[static_cast<std::size_t>(p - 1)] = v;
}

float TSCMain::sdGetPercent(int s, int p) const {
    if (!InDataRange(s, p)) return 0;
    const auto& d = FSeries[static_cast<std::size_t>(s - 1)];
    return d.hasPercent ? d.sdPercent[static_cast<std::size_t>(p - 1)] : 0;
}

void TSCMain::sdSetKind(int s, int k) {
    if (InSeriesRange(s)) FSeries[static_cast<std::size_t>(s - 1)].sdKind = k;
}
int TSCMain::sdGetKind(int s) const { return InSeriesRange(s) ? FSeries[static_cast<std::size_t>(s - 1)].sdKind : 0; }
void TSCMain::sdSetLabel(int s, std::string label) {
    if (InSeriesRange(s)) FSeries[static_cast<std::size_t>(s - 1)].sdLabel = std::move(label);
}
std::string TSCMain::sdGetLabel(int s) const { return InSeriesRange(s) ? FSeries[static_cast<std::size_t>(s - 1)].sdLabel : std::string(); }
void TSCMain::sdSetColor(int s, TColor c) {
    if (!InSeriesRange(s)) return;
    FSeries[static_cast<std::size_t>(s - 1)].sdColor = c;
    CUpdate(TCStatus::csCalcAll);
}
TColor TSCMain::sdGetColor(int s) const { return InSeriesRange(s) ? FSeries[static_cast<std::size_t>(s - 1)].sdColor : 0; }

void TSCMain::sdSetAData(int s, int k, int v) {
    if (!InSeriesRange(s)) return;
    auto& a = FSeries[static_cast<std::size_t>(s - 1)].sdAData;
    if (InRange(1, static_cast<int>(a.size()), k)) a[static_cast<std::size_t>(k - 1)] = v;
}
int TSCMain::sdGetAData(int s, int k) const {
    if (!InSeriesRange(s)) return 0;
    const auto& a = FSeries[static_cast<std::size_t>(s - 1)].sdAData;
    return InRange(1, static_cast<int>(a.size()), k) ? a[static_cast<std::size_t>(k - 1)] : 0;
}

void TSCMain::sdDeleteSeries(int s) {
    if (!InSeriesRange(s)) return;
    FSeries.erase(FSeries.begin() + (s - 1));
    FNSeries = static_cast<int>(FSeries.size());
}

void TSCMain::DeleteSeries(int s) {
    sdDeleteSeries(s);
    CUpdate(TCStatus::csCalcAll);
}

void TSCMain::SetSeriesLabel(int s, std::string text) {
    sdSetLabel(s, std::move(text));
    CUpdate(TCStatus::csCalcAll);
}

void TSCMain::SetPointLabel(int p, std::string text) {
    if (!InPointRange(p)) return;
    FPLabel[static_cast<std::size_t>(p - 1)] = std::move(text);
    CUpdate(TCStatus::csCalcAll);
}

std::string TSCMain::GetPointLabel(int p) const { return InPointRange(p) ? FPLabel[static_cast<std::size_t>(p - 1)] : std::string(); }

void TSCMain::SetColorTorvin(int n, TColor c) {
    if (InRange(1, kMaxSeries, n)) setSeriesColorProperty(n, c);
}

void TSCMain::SetDataValues(int s, int p, float v) {
    sdSetValue(s, p, v, 1);
    CUpdate(TCStatus::csCalcAll);
}

void TSCMain::sdReAllocPoint(int) {
    const auto np = static_cast<std::size_t>(FNPoint);
    for (auto& d : FSeries) {
        for (auto& row : d.sdValue) row.resize(np, 0.0f);
        for (auto& row : d.sdDraw) row.resize(np, 0);
        if (d.hasPercent) d.sdPercent.resize(np, 0.0f);
    }
}

void TSCMain::sdShiftValue(int shift) {
    const int n = FNPoint;
    for (auto& d : FSeries)
        for (auto& row : d.sdValue) {
            if (shift > 0) {
                for (int j = n - 1; j >= 0; --j) row[static_cast<std::size_t>(j)] = j - shift >= 0 ? row[static_cast<std::size_t>(j - shift)] : 0.0f;
            } else {
                const int k = -shift;
                for (int j = 0; j < n; ++j) row[static_cast<std::size_t>(j)] = j + k < n ? row[static_cast<std::size_t>(j + k)] : 0.0f;
            }
        }
}

void TSCMain::SwapSeries(int s1, int s2) {
    if (!InSeriesRange(s1) || !InSeriesRange(s2)) return;
    std::swap(FSeries[static_cast<std::size_t>(s1 - 1)], FSeries[static_cast<std::size_t>(s2 - 1)]);
}

void TSCMain::SHLPoint(int n) {
    if (!InPointRange(n)) return;
    sdShiftValue(-n);
    for (int j = 0; j + n < FNPoint; ++j) FPLabel[static_cast<std::size_t>(j)] = FPLabel[static_cast<std::size_t>(j + n)];
    CUpdate(TCStatus::csCalcData);
}

void TSCMain::SHRPoint(int n) {
    if (!InPointRange(n)) return;
    sdShiftValue(n);
    for (int j = FNPoint - 1; j - n >= 0; --j) FPLabel[static_cast<std::size_t>(j)] = FPLabel[static_cast<std::size_t>(j - n)];
    CUpdate(TCStatus::csCalcData);
}

void TSCMain::ClearData(TClear what) {
    for (auto& d : FSeries) {
        if (what == TClear::clAll || what == TClear::clDataValue)
            for (auto& row : d.sdValue) std::fill(row.begin(), row.end(), 0.0f);
        if (what == TClear::clAll || what == TClear::clSeriesLabel) d.sdLabel.clear();
    }
    if (what == TClear::clAll || what == TClear::clPointLabel)
        for (auto& l : FPLabel) l.clear();
}

// ---- painting

void TSCMain::Paint(Surface& screen) {
    if (FWidth != FOldSize.x || FHeight != FOldSize.y) {
        FOldSize = {FWidth, FHeight};
        FCStatus = TCStatus::csCalcAll;
    }
    if (FCStatus != TCStatus::csNone) {
        if (FAntiAlias != TAntiAlias::aaNone) {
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
    if (OnAfterDraw) OnAfterDraw(*this);
}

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
        FBottomCaption.cpY = r.bottom;
    }
    FRLegend = {};
    if (FNSeries == 0) return;
    int fh = c.fontHeight();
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
        TSArea a = FSArea;
        DrawLegend(c, TCMode::cmDraw, drawText, a, {0, 0});
    }
    c.brush.style = BrushStyle::Solid;
    c.pen.color = FForeColor;
    DrawChart(c, drawText);
}

bool TSCMain::DrawLegend(Canvas& c, TCMode mode, bool drawText, TSArea& area, Point p) {
    c.pen.color = FForeColor;
    if (mode == TCMode::cmDrawSArea) {
        const PenMode old = c.pen.mode;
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
                area.R = inflated(e, 2, 2);
                return true;
            }
            continue;
        }
        if (drawText) {
            c.brush.style = BrushStyle::Clear;
            c.textRectEllipsis({x + fh + gap, y, x + fh + gap + FLWidth, y + fh}, legendLabel(i));
        } else {
            c.brush.style = BrushStyle::Solid;
            const TColor col = sdGetColor(i);
            if (FChart3D) Bar3D(c, x, y + vgap, x + fh - vgap, y + fh, depth, col, GetShadowColor(col), true, true);
            else Bar(c, x, y, x + fh, y + fh, col, false);
        }
    }
    return false;
}

void TSCMain::DrawLegendFocus(Canvas& c, const TSArea& area) {
    if (area.Legend <= 0) return;
    TSArea a = area;
    DrawLegend(c, TCMode::cmDrawSArea, false, a, {0, 0});
}

// ---- hit testing

void TSCMain::CreateFMB() {
    const int w = std::max(1, FWidth), h = std::max(1, FHeight);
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
    return ((px >> 16) & 0xFF) < 128;
}

bool TSCMain::PtInChart(int x, int y, TSArea& area) {
    ClearSArea(area);
    CreateFMB();
    Canvas& c = FMB->canvas();
    const Point p{x, y};
    if (FLegend.Visible() && FNSeries > 0 && FRLegend.contains(p)) return DrawLegend(c, TCMode::cmCalcSArea, false, area, p);
    if (FRCArea.contains(p)) return CalcSArea(c, p, area);
    return false;
}

// ---- hints and mouse

void TSCMain::CalcHint(Point p) {
    const TSArea old = FSArea;
    PtInChart(p.x, p.y, FSArea);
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
    if (!text.empty()) Hint = text;
    invalidate();
}

void TSCMain::MouseMove(int x, int y) {
    if (!ShowHint) return;
    if (FTempHintOff) {
        FTempHintOff = false;
        return;
    }
    if (!FMouseDown) CalcHint({x, y});
}

void TSCMain::MouseDown(bool leftButton, int x, int y) {
    if (!leftButton) return;
    FMouseDown = true;
    if (!ShowHint) PtInChart(x, y, FSArea);
}

void TSCMain::MouseUp(TShiftState shift, int x, int y) {
    if (!FMouseDown) return;
    FMouseDown = false;
    TSArea hit;
    const bool any = PtInChart(x, y, hit);
    if (any && CompareSArea(hit, FSArea)) {
        if (OnClickOnChart) OnClickOnChart(*this, shift, hit.Series, hit.Point, hit.Legend);
        if (FControl) DrawFocus(FControl->canvas(), FSArea, true);
        ClearSArea(FSArea);
        invalidate();
    }
}

void TSCMain::MouseLeave() {
    if (ShowHint && FControl) DrawFocus(FControl->canvas(), FSArea, false);
    ClearSArea(FSArea);
    invalidate();
}

// ---- value texts

namespace {

std::string grouped(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
    std::string s(buf);
    auto dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot);
    std::string out;
    for (std::size_t i = 0; i < ip.size(); ++i) {
        if (i > 0 && (ip.size() - i) % 3 == 0) out += ',';
        out += ip[i];
    }
    return out + fp;
}

}  // namespace

std::string TSCMain::ValueLabelF(float value) const {
    char buf[64];
    switch (FValueFormat) {
    case TValueFormat::Exponent: std::snprintf(buf, sizeof buf, "%E", static_cast<double>(value)); return buf;
    case TValueFormat::Fixed: std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value)); return buf;
    case TValueFormat::General: std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value)); return buf;
    case TValueFormat::Number: return (value < 0 ? "-" : "") + grouped(value, 2);
    case TValueFormat::Currency: return value < 0 ? "($" + grouped(value, 2) + ")" : "$" + grouped(value, 2);
    case TValueFormat::None: break;
    }
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? p : buf);
}

std::string TSCMain::PercentLabelF(bool parenthesis, float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(value));
    std::string s(buf);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    s += "%";
    return parenthesis ? "(" + s + ")" : s;
}

// ---- bitmaps

void TSCMain::ShrinkBitmap1(const Surface& src, Surface& dest) {
    for (int y = 0; y < dest.height(); ++y)
        for (int x = 0; x < dest.width(); ++x) {
            const std::uint32_t a = src.pixel(2 * x, 2 * y), b = src.pixel(2 * x + 1, 2 * y);
            const std::uint32_t c = src.pixel(2 * x, 2 * y + 1), d = src.pixel(2 * x + 1, 2 * y + 1);
            std::uint32_t out = 0;
            for (int sh = 0; sh <= 16; sh += 8) {
                const std::uint32_t sum = ((a >> sh) & 0xFF) + ((b >> sh) & 0xFF) + ((c >> sh) & 0xFF) + ((d >> sh) & 0xFF);
                out |= (sum / 4) << sh;
            }
            dest.setPixel(x, y, out);
        }
}

namespace {

struct Contributor {
    int index;
    float weight;
};

std::vector<std::vector<Contributor>> contributors(int destSize, int srcSize) {
    std::vector<std::vector<Contributor>> all(static_cast<std::size_t>(destSize));
    const float scale = static_cast<float>(destSize - 1) / static_cast<float>(srcSize - 1);
    for (int i = 0; i < destSize; ++i) {
        const float centre = static_cast<float>(i) / scale;
        const int lo = static_cast<int>(std::floor(centre - 1 / scale)) - 1;
        const int hi = static_cast<int>(std::ceil(centre + 1 / scale)) + 1;
        for (int j = lo; j <= hi; ++j) {
            const float dist = std::fabs(centre - static_cast<float>(j)) * scale;
            if (dist >= 1) continue;
            const float w = (1 - dist) * scale;
            if (w == 0) continue;
            int k = j;
            if (k < 0) k = -k;
            if (k >= srcSize) k = 2 * srcSize - 1 - k;
            all[static_cast<std::size_t>(i)].push_back({std::clamp(k, 0, srcSize - 1), w});
        }
    }
    return all;
}

std::uint32_t weighted(const std::vector<Contributor>& cs, const std::function<std::uint32_t(int)>& at) {
    float ch[3] = {0, 0, 0};
    for (const auto& c : cs) {
        const std::uint32_t px = at(c.index);
        for (int k = 0; k < 3; ++k) ch[k] += static_cast<float>((px >> (8 * k)) & 0xFF) * c.weight;
    }
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(std::clamp(Round(ch[k]), 0, 255)) << (8 * k);
    return out;
}

}  // namespace

void TSCMain::ShrinkBitmap2(const Surface& src, Surface& dest) {
    // The triangle filter scales by (size - 1): a one-pixel target has no scale, so it takes
    // the box filter.
    if (dest.width() < 2 || dest.height() < 2 || src.width() < 2 || src.height() < 2) {
        ShrinkBitmap1(src, dest);
        return;
    }
    const int dw = dest.width(), sh = src.height();
    std::vector<std::uint32_t> mid(static_cast<std::size_t>(dw * sh));
    const auto cols = contributors(dw, src.width());
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < dw; ++x)
            mid[static_cast<std::size_t>(y * dw + x)] = weighted(cols[static_cast<std::size_t>(x)], [&](int j) { return src.pixel(j, y); });
    const auto rows = contributors(dest.height(), sh);
    for (int y = 0; y < dest.height(); ++y)
        for (int x = 0; x < dw; ++x)
            dest.setPixel(x, y, weighted(rows[static_cast<std::size_t>(y)], [&](int j) { return mid[static_cast<std::size_t>(j * dw + x)]; }));
}

void TSCMain::CopyToBitmap(Surface& bitmap, bool antiAlias, int width, int height, int border) {
    const int w = std::max(1, width > 0 ? width : FWidth);
    const int h = std::max(1, height > 0 ? height : FHeight);
    bitmap.resize(w, h);
    const Rect r{0, 0, w, h};
    const int b = border > 0 ? border : FBorderWidth;
    if (antiAlias) {
        auto big = FBackend.createSurface(2 * w, 2 * h, false);
        FFontScale = 2;
        FCStatus = TCStatus::csCalcAll;
        CalcChart(big->canvas(), {0, 0, 2 * w, 2 * h}, b);
        RenderChart(big->canvas(), {0, 0, 2 * w, 2 * h}, false, b);
        FFontScale = 1;
        if (FAntiAlias == TAntiAlias::aaLo) ShrinkBitmap1(*big, bitmap);
        else ShrinkBitmap2(*big, bitmap);
    }
    FCStatus = TCStatus::csCalcAll;
    CalcChart(bitmap.canvas(), r, b);
    if (!antiAlias) RenderChart(bitmap.canvas(), r, false, b);
    RenderChart(bitmap.canvas(), r, true, b);
    if (w != FWidth || h != FHeight || b != FBorderWidth) {
        FCStatus = TCStatus::csCalcAll;
        FBitmap->resize(std::max(1, FWidth), std::max(1, FHeight));
        CalcChart(FBitmap->canvas(), {0, 0, FWidth, FHeight}, FBorderWidth);
    }
}

void TSCMain::SetBitmapString(std::string_view) {
    FExportError.clear();
    if (!BitmapImagename.empty()) {
        auto image = FBackend.createSurface(1, 1, false);
        CopyToBitmap(*image, true, BitmapImageW, BitmapImageH, BitmapImageB);
        std::string error;
        if (!FBackend.saveImage(*image, BitmapImagename, error)) {
            // The writer keeps going; the settings stay for another try.
            FExportError = error.empty() ? "The picture " + BitmapImagename + " could not be saved." : error;
            if (OnExportError) OnExportError(*this, FExportError);
            return;
        }
    }
    BitmapImagename.clear();
    BitmapImageW = BitmapImageH = BitmapImageB = 0;
}

// ---- properties by name

bool TSCMain::setProperty(std::string_view name, const PropValue& value) {
    const ChartProperty* p = properties().find(name);
    if (!p) return false;
    if (p->set) p->set(*this, value);
    return true;
}

bool TSCMain::getProperty(std::string_view name, PropValue& value) {
    const ChartProperty* p = properties().find(name);
    if (!p) return false;
    if (p->get) value = p->get(*this);
    return true;
}

bool TSCMain::setPropertyText(std::string_view name, std::string_view text) {
    const ChartProperty* p = properties().find(name);
    if (!p || !p->set) return false;
    auto memberIndex = [&](std::string_view m) -> int {
        for (std::size_t i = 0; i < p->members.size(); ++i)
            if (core::sameName(p->members[i], m)) return static_cast<int>(i);
        return -1;
    };
    if (p->isSet) {
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
        std::int64_t bits = 0;
        std::string_view inner = text.substr(1, text.size() - 2);
        while (!inner.empty()) {
            auto comma = inner.find(',');
            std::string_view m = inner.substr(0, comma);
            while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
            while (!m.empty() && m.back() == ' ') m.remove_suffix(1);
            if (!m.empty()) {
                const int i = memberIndex(m);
                if (i < 0) return false;
                bits |= std::int64_t{1} << i;
            }
            if (comma == std::string_view::npos) break;
            inner.remove_prefix(comma + 1);
        }
        p->set(*this, PropValue{bits});
        return true;
    }
    switch (p->kind) {
    case core::PropKind::Enumeration: {
        const int i = memberIndex(text);
        if (i >= 0) {
            p->set(*this, PropValue{std::int64_t{i}});
            return true;
        }
        [[fallthrough]];
    }
    case core::PropKind::Integer:
    case core::PropKind::Boolean: {
        if (p->kind == core::PropKind::Boolean && (core::sameName(text, "True") || core::sameName(text, "False"))) {
            p->set(*this, PropValue{std::int64_t{core::sameName(text, "True") ? 1 : 0}});
            return true;
        }
        std::int64_t n = 0;
        auto [e, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || e != text.data() + text.size()) return false;
        p->set(*this, PropValue{n});
        return true;
    }
    case core::PropKind::Floating: {
        char* end = nullptr;
        const std::string t(text);
        const double d = std::strtod(t.c_str(), &end);
        if (end == t.c_str() || *end != 0) return false;
        p->set(*this, PropValue{d});
        return true;
    }
    default: p->set(*this, PropValue{std::string(text)}); return true;
    }
}

void TSCMain::publishTo(core::PropertyTable& table, std::string_view objectName) {
    for (const ChartProperty& p : properties().ordered()) {
        core::PropertyTable::Property def;
        def.kind = p.kind;
        const ChartProperty* pp = &p;
        if (p.get) def.get = [this, pp] { return pp->get(*this); };
        if (p.set) def.set = [this, pp](const PropValue& v) { pp->set(*this, v); };
        table.publish(objectName, p.name, std::move(def));
    }
}

}  // namespace qv::ui::charts
