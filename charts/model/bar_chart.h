/*
 * Extends TSCMain with horizontal bars by overriding its hooks for count changes, plot area, data
 * geometry, drawing, hit tests, hints and focus. Settings come in through setters, while
 * measurements are cached in private fields such as FYPos, FMin and FBWidth. The geometry getters
 * return those fields without computing anything, so they mean something only once a recalculation
 * has run. F1PointHBar is the shared switch that decides whether slots stand for points or for
 * series.
 */
#pragma once
// TBarChart: horizontal bars. Categories run up the left edge (one slot per point, or one
// per series with a single point), values along the bottom; each series has its own lane
// in the slot and its own solid (box, cylinder, pyramid, cone).

#include "charts/model/chart_base.h"
#include "charts/model/solids.h"

namespace qv::ui::charts {

// Each option is its own bit, so they combine with | in FOptions, which starts at 0 with none set.
enum : unsigned { coRotateYLabel = 1u << 0, coStaggerYLabel = 1u << 1, coHideWall = 1u << 2, coBarShade = 1u << 3 };
enum class TXLabelPos { xlLeft = 0, xlTop, xlMiddle };
namespace barhint {
enum : unsigned { hoSeries = 1u << 0, hoPoint = 1u << 1, hoValue = 1u << 2, hoPercent = 1u << 3, hoStackedValue = 1u << 4,
                  hoStackedPercent = 1u << 5, hoFocus = 1u << 6 };
}

class TBarChart : public TSCMain {
public:
    explicit TBarChart(ChartBackend& backend);
    const char* className() const override { return "TBarChart"; }
    const ChartPropertyList& properties() const override;

    const std::string& XCaption() const { return FXCaption.cpLabel; }
    const std::string& YCaption() const { return FYCaption.cpLabel; }
    void setXCaption(std::string v);
    void setYCaption(std::string v);
    TAxisOptions XAxis() const { return FXAxis; }
    TAxisOptions YAxis() const { return FYAxis; }
    void setXAxis(TAxisOptions v);
    void setYAxis(TAxisOptions v);
    unsigned Options() const { return FOptions; }
    void setOptions(unsigned v);
    TColor WallColor() const { return FWallColor; }
    TColor XGridColor() const { return FXGridColor; }
    TColor YGridColor() const { return FYGridColor; }
    void setWallColor(TColor c);
    void setXGridColor(TColor c);
    void setYGridColor(TColor c);
    int Percent3D() const { return FPercent3D; }
    void setPercent3D(int v);
    TYInitValue& YInitValue() { return FYInit; }
    TXLabelPos XLabelPos() const { return FXLabelPos; }
    void setXLabelPos(TXLabelPos v);
    // Starts at 79 (1 + 2 + 4 + 8 + 64), leaving out the two stacked bits. It is a plain public
    // field, so writing it runs no setter and starts no update.
    unsigned HintOptions = barhint::hoSeries | barhint::hoPoint | barhint::hoValue | barhint::hoPercent | barhint::hoFocus;
    void setSaveToBitmapBool(bool v);
    // Where SaveToBitmapBool writes its picture.
    std::string SaveToBitmapBoolPath = "QVCHART.BMP";
    std::function<void(const std::string&)> OnShowMessage;

    void setBarStyleProperty(int n, TBarStyle s);
    // n counts from 1, so n = 3 reads element 2; a number outside 1 to kMaxSeries gives bsBar
    // instead of reading past the array.
    TBarStyle barStyleProperty(int n) const { return InRange(1, kMaxSeries, n) ? FBarStyleP[n - 1] : TBarStyle::bsBar; }

    void AddSeries(int kind, TBarStyle style, TColor color, std::string label);
    // The style is held as a number in the series data at index 1; barStyleProperty reads
    // FBarStyleP instead, which is a separate store.
    TBarStyle GetBarStyle(int s) const { return static_cast<TBarStyle>(sdGetAData(s, 1)); }
    void SetBarStyle(int s, TBarStyle style);
    int GetKind(int s) const { return sdGetKind(s); }

    // Geometry of the last recalculation.
    Rect plotRect() const { return FRPlot; }
    int depth() const { return FDepth; }
    int barDepth() const { return FBDepth; }
    int zeroX() const { return F0; }
    // A reference to the live FYPos, so take a copy if the edges must outlast the next
    // recalculation.
    const std::vector<int>& slotEdges() const { return FYPos; }
    int barWidth() const { return FBWidth; }
    int barGap() const { return FBGap; }
    int lanes() const { return FNRow; }
    bool singlePoint() const { return F1PointHBar; }
    float axisMin() const { return FMin; }
    float axisMax() const { return FMax; }
    float axisStep() const { return FDiv; }
    int GetYPos(int slot, int lane) const;

protected:
    void NSeriesChanged(int newSeries) override;
    void NPointChanged(int oldPoint) override;
    void LegendLabel(int index, std::string& text) override { text = sdGetLabel(index); }
    void CalcPlotArea(Canvas& c, Rect r) override;
    void CalcChartData() override;
    void DrawChart(Canvas& c, bool drawText) override;
    bool CalcSArea(Canvas& c, Point p, TSArea& area) override;
    void DefaultHint(const TSArea& area, std::string& text) override;
    void DrawFocus(Canvas& c, const TSArea& area, bool show) override;

private:
    void CalcRow();
    void CalcMinMax();
    // With 4 series of 3 points there are 3 slots; with 4 series of one point, and F1PointHBar
    // set, there are 4.
    int slots() const { return F1PointHBar ? FNSeries : FNPoint; }
    float tickValue(int i) const;
    int tickX(int i) const;
    // Must test the same flag as slots(), or labels would name points where the slots hold series.
    std::string categoryLabel(int k) const { return F1PointHBar ? sdGetLabel(k) : GetPointLabel(k); }
    void DrawBackground(Canvas& c, bool drawText);
    void DrawXLabel(Canvas& c);
    bool DrawHBar(Canvas& c, int r, TSArea& area, Point p, TCMode mode);

    TAxisOptions FYAxis = aoVisible | aoLabel | aoLine | aoTick | aoGrid;
    TAxisOptions FXAxis = aoVisible | aoLabel | aoLine | aoTick;
    unsigned FOptions = 0;
    TColor FXGridColor = clBtnShadow, FYGridColor = clBtnShadow, FWallColor = clBtnFace;
    TCaption FYCaption, FXCaption;
    TYInitValue FYInit;
    TXLabelPos FXLabelPos = TXLabelPos::xlLeft;
    int FDepth = 0, FBDepth = 0, F0 = 0, FPercent3D = 25;
    std::vector<int> FYPos;
    float FMin = 0, FMax = 0, FDiv = 0, FCScale = 1;
    Rect FRPlot;
    int FPlotWidth = 0;
    std::vector<int> FRow;
    int FNRow = 0, FBWidth = 0, FBGap = 0;
    bool F1PointHBar = false;
    // The braces value-initialise every entry to the TBarStyle whose value is 0.
    std::array<TBarStyle, kMaxSeries> FBarStyleP{};
};

}  // namespace qv::ui::charts
