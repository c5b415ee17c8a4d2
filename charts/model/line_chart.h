/*
 * Turns per-series values into screen shapes: settings and the visible window feed cached ranges,
 * scales and pixel positions, and the private lane methods paint from that cache. Drawing, hit
 * testing and focus outlines run through the same DrawLine, DrawArea and DrawBar, told apart by a
 * TCMode. FXPos is shared working state: CalcXPos sets it for one lane, so a method that reads
 * xPos needs the right lane loaded beforehand. Series and points are numbered from 1, and 0 stands
 * for none.
 */
#pragma once
// TLineChart: series as lines, stair lines, areas or bars over a category axis of points,
// against a left or a right value axis (each linear or logarithmic), with a scrollable
// window of visible points and, with depth, one lane per series.

#include "charts/model/chart_base.h"
#include "charts/model/solids.h"

namespace qv::ui::charts {

// The numbers are stored as the series kind and exchanged as integers by the ChartKind properties,
// so the order has to stay in step with the member names listed there.
enum class TNewChartKind { ncLine = 0, ncStair, ncArea, ncBar };
enum class TYAxis { yaLeft = 0, yaRight };
enum : unsigned { coRotateXLabel = 1u << 0, coStaggerXLabel = 1u << 1 };  // coHideWall and coBarShade as the bar chart's
namespace linehint {
enum : unsigned { hoSeries = 1u << 0, hoPoint = 1u << 1, hoValue = 1u << 2, hoOpenClose = 1u << 3, hoPercent = 1u << 4,
                  hoStackedValue = 1u << 5, hoStackedPercent = 1u << 6, hoFocus = 1u << 7 };
}
// Keys of the extra integers kept per series and read back through sdGetAData; reader and writer
// have to use the same key.
inline constexpr int adYAxis = 1, adBarStyle = 2, adMarkerStyle = 3, adMarkerSize = 4, adPenWidth = 5, adPenStyle = 6;

// The omitted point (the line passes over it) and the null point (the line breaks).
float OValue();
// DrawLine tests for both values with ==, so each must compare equal to itself; a NaN would never
// match.
float NValue();
bool isMissing(float v);

class TLineChart : public TSCMain {
public:
    explicit TLineChart(ChartBackend& backend);
    const char* className() const override { return "TLineChart"; }
    const ChartPropertyList& properties() const override;

    void NewSeries(TNewChartKind kind, TYAxis axis, TColor color, std::string label);
    void AddSeries(TNewChartKind kind, TYAxis axis, TColor color, std::string label);
    void AddLineSeries(TYAxis axis, TColor color, std::string label, TMarkerStyle ms, int size, int penWidth, PenStyle ps);
    TNewChartKind GetKind(int s) const { return static_cast<TNewChartKind>(sdGetKind(s)); }
    void SetKind(int s, TNewChartKind k);
    TYAxis GetYAxis(int s) const { return static_cast<TYAxis>(sdGetAData(s, adYAxis)); }
    TMarkerStyle GetMarkerStyle(int s) const { return static_cast<TMarkerStyle>(sdGetAData(s, adMarkerStyle)); }
    int GetMarkerSize(int s) const { return sdGetAData(s, adMarkerSize); }
    TBarStyle GetBarStyle(int s) const;
    void SetBarStyle(int s, TBarStyle style);
    float GetYLog(int index) const { return index == 0 || index == 1 ? FYLog[static_cast<std::size_t>(index)] : 0; }
    void SetYLog(int index, float base);
    std::string ValueLabelF(TYAxis axis, float value) const;

    void setBarStyleProperty(int n, TBarStyle s);
    void setChartKindProperty(int n, TNewChartKind k);
    // n counts from 1 while the array counts from 0, so BarStyle1 lives in element 0; an n outside
    // 1 to kMaxSeries gives bsBar.
    TBarStyle barStyleProperty(int n) const { return InRange(1, kMaxSeries, n) ? FBarStyleP[n - 1] : TBarStyle::bsBar; }
    TNewChartKind chartKindProperty(int n) const { return InRange(1, kMaxSeries, n) ? FChartKindP[n - 1] : TNewChartKind::ncLine; }

    // Index 0 XCaption, 1 YLeftCaption, 2 YRightCaption, 3 ValueFormatLeft, 4 ValueFormatRight.
    void SetCaption(int index, std::string text);
    std::string caption(int index) const;
    TAxisOptions XAxis = aoVisible | aoLabel | aoLine | aoTick;
    TAxisOptions YLeftAxis = aoVisible | aoLabel | aoLine | aoTick | aoGrid;
    TAxisOptions YRightAxis = aoVisible | aoLabel | aoLine | aoTick | aoGrid;
    void setAxis(int which, TAxisOptions v);  // 0 X, 1 left, 2 right
    unsigned Options() const { return FOptions; }
    void setOptions(unsigned v);
    TColor WallColor = clBtnFace, XGridColor = clBtnShadow, YLeftGridColor = clBtnShadow, YRightGridColor = clBtnShadow;
    void setColorProp(TColor& field, TColor v) {
        field = v;
        CUpdate(TCStatus::csRedraw);
    }
    int Percent3D() const { return FPercent3D; }
    void setPercent3D(int v);
    // Hands out the live object, so a caller's change writes straight into the chart.
    TYInitValue& YLeftInitValue() { return FInit1; }
    TYInitValue& YRightInitValue() { return FInit2; }
    int NVisiblePoint() const { return FNVP; }
    int LeftVisiblePoint() const { return FLeftVP; }
    void setNVisiblePoint(int v);
    void setLeftVisiblePoint(int v);
    unsigned HintOptions = linehint::hoSeries | linehint::hoPoint | linehint::hoValue | linehint::hoPercent | linehint::hoFocus;

    // Loads FXPos for lane r and returns the lane's height offset, which the drawing code
    // subtracts from y. The positions stay loaded until the next call.
    int CalcXPos(int r);
    int GetPOnPoint(Point p) const;
    Rect plotRect() const { return FRPlot; }
    // A point without a stored position gives 0, so a call before the layout exists reads nothing
    // out of bounds.
    int xPos(int p) const { return p >= 0 && p < static_cast<int>(FXPos.size()) ? FXPos[static_cast<std::size_t>(p)] : 0; }
    int slotWidth() const { return FBWidth; }
    int depth() const { return FDepth; }
    int laneDepth() const { return FBDepth; }
    int baseline() const { return F0; }
    int lanes() const { return FNRow; }
    bool usesLeft() const { return FY1; }
    bool usesRight() const { return FY2; }
    void axisRange(int axis, float& mn, float& mx, float& div) const {
        mn = axis == 0 ? FMin1 : FMin2;
        mx = axis == 0 ? FMax1 : FMax2;
        div = axis == 0 ? FDiv1 : FDiv2;
    }
    int rightVisiblePoint() const { return FRightVP; }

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
    // False for a flat ncLine alone: a flat stair, or a line drawn with depth, gives true.
    bool countsMissing(int s) const { return !(GetKind(s) == TNewChartKind::ncLine && !FChart3D); }
    float tickValue(int axis, int i) const;
    int tickY(int axis, int i) const;
    std::string tickText(int axis, int i) const;
    void GetSeriesOnRow(int r, int& s1, int& s2) const;
    void DrawBackground(Canvas& c, bool drawText);
    void DoDrawChart(Canvas& c, int sRow);
    // The three Draw methods share one contract. cmDraw paints lane r and returns false;
    // cmCalcSArea looks for p in lane r and, on a hit, fills area and returns true; cmDrawSArea
    // outlines the given area, ignores p and returns false.
    bool DrawLine(Canvas& c, int r, TSArea& area, Point p, TCMode mode);
    bool DrawArea(Canvas& c, int r, TSArea& area, Point p, TCMode mode);
    bool DrawBar(Canvas& c, int r, TSArea& area, Point p, TCMode mode);
    bool drawLane(Canvas& c, int r, TSArea& area, Point p, TCMode mode);
    // Screen y before the lane offset is taken off. It grows downward, so a value below the
    // baseline has a y greater than F0.
    int y(int s, int p) const { return sdGetDraw(s, p); }

    TCaption FY1Caption, FY2Caption, FXCaption;
    unsigned FOptions = 0;
    std::string FVL1, FVL2;
    TYInitValue FInit1, FInit2;
    std::array<float, 2> FYLog{0, 0};
    int FNRow = 0, FDepth = 0, FBDepth = 0, F0 = 0, FPercent3D = 25, FBWidth = 0;
    std::vector<int> FRow, FGroup, FXPos;
    int FCRow = 0, FNGroup = 0;
    float FMin1 = 0, FMax1 = 1, FDiv1 = 0.25f, FScale1 = 1, FMin2 = 0, FMax2 = 1, FDiv2 = 0.25f, FScale2 = 1;
    bool FY1 = false, FY2 = false, F1PointHBar = false;
    Rect FRPlot;
    int FPlotHeight = 0;
    // The window includes both ends: 6 points starting at 1 end at 1 + 6 - 1 = 6.
    int FNVP = 6, FLeftVP = 1, FRightVP = 6;
    std::array<TBarStyle, kMaxSeries> FBarStyleP{};
    std::array<TNewChartKind, kMaxSeries> FChartKindP{};
};

}  // namespace qv::ui::charts
