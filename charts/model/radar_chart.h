/*
 * Declares a spoke chart as a set of overrides for TSCMain plus the state they share. The range
 * members and the radius and centre are results of the layout step, which the later steps and the
 * public accessors read. Kind and axis options change through setters that trigger a
 * recalculation, and YInit reports its changes through its callback.
 */
#pragma once
// TRadarChart: every point is a spoke (spoke 1 straight up, the others clockwise), every
// series a closed line through its values, plain or stacked (values or percentages).

#include "charts/model/chart_base.h"

namespace qv::ui::charts {

// The numeric order matters: the Kind property accepts 0 to 2 and lists its names in this order.
enum class TRKind { ckRadar = 0, ckSRadar, ckS100Radar };
namespace radarhint {
// The bit order matches the name list of the HintOptions property, so a new flag has to be added
// in both places.
enum : unsigned { hoSeries = 1u << 0, hoPoint = 1u << 1, hoValue = 1u << 2, hoPercent = 1u << 3, hoStackedValue = 1u << 4,
                  hoStackedPercent = 1u << 5, hoFocus = 1u << 6 };
}

class TRadarChart : public TSCMain {
public:
    explicit TRadarChart(ChartBackend& backend);
    const char* className() const override { return "TRadarChart"; }
    const ChartPropertyList& properties() const override;

    TRKind Kind() const { return FKind; }
    void setKind(TRKind k);
    TAxisOptions Axis() const { return FAxis; }
    void setAxis(TAxisOptions a);
    TYInitValue& YInit() { return FYInit; }
    TColor WallColor = clBtnFace, GridColor = clBtnShadow;
    // The field must be one of this chart's colours. Colours don't affect the layout, so a redraw
    // without recalculation is enough.
    void setColorProp(TColor& field, TColor v) {
        field = v;
        CUpdate(TCStatus::csRedraw);
    }
    unsigned HintOptions = radarhint::hoSeries | radarhint::hoPoint | radarhint::hoValue | radarhint::hoPercent | radarhint::hoFocus;

    void AddRadar(std::string label, TColor color, TMarkerStyle ms, int size, int penWidth, PenStyle ps, bool filled);
    Point CalcPoint(int p, int r) const;
    int radius() const { return FRadius; }
    Point centre() const { return FCenter; }
    float axisMax() const { return FMax; }
    float axisStep() const { return FDiv; }
    // The distance from the centre in pixels, as last stored by CalcChartData; it doesn't follow a
    // value change until that runs again.
    int distance(int s, int p) const { return sdGetDraw(s, p); }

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
    float stacked(int s, int p, bool percent) const;

    TRKind FKind = TRKind::ckRadar;
    TAxisOptions FAxis = aoVisible | aoLabel | aoLine | aoTick | aoGrid;
    TYInitValue FYInit;
    // The starting values are usable before the first layout: FDiv and FCScale are divisors and
    // must stay different from zero.
    float FMin = 0, FMax = 1, FDiv = 0.25f, FCScale = 1;
    Rect FRPlot;
    int FRadius = 0;
    Point FCenter;
    std::vector<Point> FLabelSizes;
};

}  // namespace qv::ui::charts
