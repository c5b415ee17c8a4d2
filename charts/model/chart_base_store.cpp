/*
 * Holds the chart's data: one record per series in FSeries, with values stored by row and then by
 * point, plus the point labels in FPLabel. Series, points, rows and extra data slots are numbered
 * from 1 by callers and shifted to 0-based indexes here. Out-of-range writes are ignored and
 * out-of-range reads return 0 or an empty string. Most sd methods only touch storage, while the
 * editing methods built on them also call CUpdate so that the chart is recalculated. FNSeries
 * mirrors the size of FSeries and must be refreshed whenever a record is added or removed.
 */
#include "charts/model/chart_base.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qv::ui::charts {

// Appends a series whose rows are FNPoint wide and zero-filled. Draw rows, percents and extra data
// are allocated only on request, so the accessors must cope with their absence.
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

// Changes the row count of one series. Rows that remain keep their values, and added rows start at
// zero.
void TSCMain::sdReAllocData(int s, int NData, int NAData, bool Draw, bool Percent) {
    if (!InSeriesRange(s)) return;
    TSeriesData& d = FSeries[static_cast<std::size_t>(s - 1)];
    const auto np = static_cast<std::size_t>(FNPoint);
    NData = std::max(0, NData);
    if (NData > d.sdNData) {
        d.sdValue.resize(static_cast<std::size_t>(NData), std::vector<float>(np, 0.0f));
        // Growing rebuilds the draw rows from zero, unlike the values above, which are kept.
        if (Draw) d.sdDraw.assign(static_cast<std::size_t>(NData), std::vector<int>(np, 0));
        else d.sdDraw.clear();
    } else if (NData < d.sdNData) {
        d.sdValue.resize(static_cast<std::size_t>(NData));
        if (Draw) d.sdDraw.resize(static_cast<std::size_t>(NData));
    }
    d.sdNData = NData;
    d.sdAData.resize(static_cast<std::size_t>(std::max(0, NAData)), 0);
    // Percents already present are kept; they are zeroed only when the series had none.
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
    // Checked against the draw rows themselves, not sdNData, because a series made without Draw
    // has none.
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
    // Unlike the other sd setters, this one asks for a recalculation itself.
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
    // Later series move down by one: after deleting series 2, the former series 3 answers to
    // number 2.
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
    // The limit is kMaxSeries, not the current count, so n may name a series that does not exist
    // yet.
    if (InRange(1, kMaxSeries, n)) setSeriesColorProperty(n, c);
}

void TSCMain::SetDataValues(int s, int p, float v) {
    sdSetValue(s, p, v, 1);
    CUpdate(TCStatus::csCalcAll);
}

// Fits every row to FNPoint and ignores its argument, so FNPoint must already hold the new count.
// Added points read 0, and points past a smaller count are dropped.
void TSCMain::sdReAllocPoint(int) {
    const auto np = static_cast<std::size_t>(FNPoint);
    for (auto& d : FSeries) {
        for (auto& row : d.sdValue) row.resize(np, 0.0f);
        for (auto& row : d.sdDraw) row.resize(np, 0);
        if (d.hasPercent) d.sdPercent.resize(np, 0.0f);
    }
}

// Moves the values in place, to the right for a positive shift and to the left for a negative one,
// and fills the vacated points with 0.
void TSCMain::sdShiftValue(int shift) {
    const int n = FNPoint;
    for (auto& d : FSeries)
        for (auto& row : d.sdValue) {
            if (shift > 0) {
                // Runs from the right end so that each source is read before it is overwritten.
                // With 5 points and shift 2, the row 1 2 3 4 5 becomes 0 0 1 2 3.
                for (int j = n - 1; j >= 0; --j) row[static_cast<std::size_t>(j)] = j - shift >= 0 ? row[static_cast<std::size_t>(j - shift)] : 0.0f;
            } else {
                const int k = -shift;
                // Runs from the left for the same reason: shift -2 turns 1 2 3 4 5 into 3 4 5 0 0.
                for (int j = 0; j < n; ++j) row[static_cast<std::size_t>(j)] = j + k < n ? row[static_cast<std::size_t>(j + k)] : 0.0f;
            }
        }
}

void TSCMain::SwapSeries(int s1, int s2) {
    if (!InSeriesRange(s1) || !InSeriesRange(s2)) return;
    // The whole record moves, so label, colour and extra data travel with the values. No update is
    // requested here.
    std::swap(FSeries[static_cast<std::size_t>(s1 - 1)], FSeries[static_cast<std::size_t>(s2 - 1)]);
}

void TSCMain::SHLPoint(int n) {
    if (!InPointRange(n)) return;
    sdShiftValue(-n);
    // Labels follow their values: with 6 points and n = 2, labels 3 to 6 move to 1 to 4.
    for (int j = 0; j + n < FNPoint; ++j) FPLabel[static_cast<std::size_t>(j)] = FPLabel[static_cast<std::size_t>(j + n)];
    CUpdate(TCStatus::csCalcData);
}

void TSCMain::SHRPoint(int n) {
    if (!InPointRange(n)) return;
    sdShiftValue(n);
    // Goes downwards, since an upward pass would copy the first labels over those still to be
    // read.
    for (int j = FNPoint - 1; j - n >= 0; --j) FPLabel[static_cast<std::size_t>(j)] = FPLabel[static_cast<std::size_t>(j - n)];
    CUpdate(TCStatus::csCalcData);
}

// Empties the chosen content but keeps the series, rows and points allocated. It does not call
// CUpdate.
void TSCMain::ClearData(TClear what) {
    for (auto& d : FSeries) {
        if (what == TClear::clAll || what == TClear::clDataValue)
            for (auto& row : d.sdValue) std::fill(row.begin(), row.end(), 0.0f);
        if (what == TClear::clAll || what == TClear::clSeriesLabel) d.sdLabel.clear();
    }
    if (what == TClear::clAll || what == TClear::clPointLabel)
        for (auto& l : FPLabel) l.clear();
}

}  // namespace qv::ui::charts
