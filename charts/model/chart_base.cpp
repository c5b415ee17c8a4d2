/*
 * Keeps the settings common to the charts and turns each change into a pending amount of work.
 * Most setters store a value and call CUpdate, which reports the change, raises FCStatus and asks
 * the host to repaint; no drawing happens here. BeginUpdate and EndUpdate bracket a group of
 * changes so that one full recalculation covers them. The numbered properties also keep their
 * values in arrays sized for the maximum counts, so they can be set before the series or point
 * exists.
 */
#include "charts/model/chart_base.h"

#include <algorithm>
#include <random>

namespace qv::ui::charts {

const std::array<TColor, 12> SColor = {clBlue, clRed,  clLime,   clAqua,  clYellow, clFuchsia,
                                       clNavy, clMaroon, clGreen, clTeal, clOlive,  clPurple};

// Created and randomly seeded on first use, then shared by all callers, so seedChartRandom affects
// every later sample.
std::mt19937& chartRandom() {
    static std::mt19937 generator(std::random_device{}());
    return generator;
}
void seedChartRandom(unsigned seed) { chartRandom().seed(seed); }
int randomSampleValue() { return std::uniform_int_distribution<int>(1, 9)(chartRandom()); }

// FBackend is a reference, so the backend must outlive the chart. The legend callback captures
// this, which ties it to the object's address.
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

// OnChange fires even inside a BeginUpdate group; only the status and repaint are held back. A
// pending status is only ever raised here, so csRedraw after csCalcAll does not cancel the
// recalculation.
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
    // Must be set before CUpdate, which would otherwise return early. The group's own statuses
    // were not recorded, hence csCalcAll.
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
    // Saved before FNPoint is overwritten, because sdReAllocPoint and NPointChanged both need the
    // old count.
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
// Colours move nothing, so a redraw is enough; captions and border width change the layout and ask
// for csCalcAll.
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
    // Values are stored point by point: series 3 of point 2 lands at kMaxSeries + 2. This copy
    // keeps long double precision, while SetDataValues gets a float.
    FDataValue[static_cast<std::size_t>((p - 1) * kMaxSeries + (s - 1))] = v;
    // For s = 2, p = 1 the group holds back both CUpdate calls and EndUpdate does the one repaint
    // request. For s = 10, p = 1 each CUpdate makes its own.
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
    // Static, so the returned reference stays valid after the call.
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
    // With 3 points, a label for point 5 stays only in FPointLabelP, since FPLabel has just
    // FNPoint entries.
    if (n <= FNPoint) {
        FPLabel[n - 1] = std::move(v);
        CUpdate(TCStatus::csCalcAll);
    }
}
const std::string& TSCMain::pointLabelProperty(int n) const {
    static const std::string empty;
    return InRange(1, kMaxPoints, n) ? FPointLabelP[n - 1] : empty;
}

}  // namespace qv::ui::charts
