/*
 * Fills in the hooks of TSCMain for a round chart: layout, drawing, hit testing, hint text and
 * focus. Kind, options and exploded state are private and change through setters, while
 * HintOptions is a plain public field. The plot rectangle and the label size are kept in members
 * and handed out as copies. Series are numbered from 1, while the vector of exploded flags is
 * indexed from 0.
 */
#pragma once
// TPieChart: each series is a slice (share of a point's total of absolute values); the
// pie kind shows point 1, the doughnut one ring per point (point 1 innermost).

#include "charts/model/chart_base.h"

namespace qv::ui::charts {

enum class TPieKind { ckPie = 0, ckDoughnut };
// One bit per flag, so they combine with a bitwise or: label plus percent is 1 | 4 = 5.
enum : unsigned { coShowLabel = 1u << 0, coShowValue = 1u << 1, coShowPercent = 1u << 2 };
namespace piehint {
enum : unsigned { hoSeries = 1u << 0, hoPoint = 1u << 1, hoValue = 1u << 2, hoPercent = 1u << 3, hoFocus = 1u << 4 };
}

double GetAngle(int X, int Y);
double AngleToPercent(double a);
int GetPercentRegion(double p);

class TPieChart : public TSCMain {
public:
    explicit TPieChart(ChartBackend& backend);
    const char* className() const override { return "TPieChart"; }
    const ChartPropertyList& properties() const override;

    TPieKind ChartKind() const { return FKind; }
    void setChartKind(TPieKind k);
    unsigned Options() const { return FPieOptions; }
    void setOptions(unsigned v);
    bool Exploded() const { return FExploded; }
    void setExploded(bool v);
    int PercentExplode() const { return FPercentExplode; }
    void setPercentExplode(int v);
    // Assigning this field runs no code in the chart. The default sets the five bits of piehint, 1
    // + 2 + 4 + 8 + 16 = 31.
    unsigned HintOptions = piehint::hoSeries | piehint::hoPoint | piehint::hoValue | piehint::hoPercent | piehint::hoFocus;

    std::string GetPieLabel(int s, int p) const;
    // Series s uses entry s - 1. A number below 1 or past the end of the vector gives false, so
    // the vector may be shorter than the series count.
    bool explodes(int s) const { return s >= 1 && s <= static_cast<int>(FExplodes.size()) && FExplodes[static_cast<std::size_t>(s - 1)]; }
    Point PercentToPt(int r, double percent) const;
    void DInflateRect(Rect& r, int aPoint) const;
    Point CalcPieSize(int W, int H) const;
    Rect plotRect() const { return FRPlot; }
    Point labelSize() const { return FLabelSize; }
    // The label box of series s at point p (pie: point 1).
    Rect labelBox(Canvas& c, int s, int p) const;

protected:
    void NSeriesChanged(int newSeries) override;
    void NPointChanged(int oldPoint) override;
    void LegendLabel(int index, std::string& text) override { text = sdGetLabel(index); }
    void CalcPlotArea(Canvas& c, Rect r) override;
    void CalcChartData() override {}
    void DrawChart(Canvas& c, bool drawText) override;
    bool CalcSArea(Canvas& c, Point p, TSArea& area) override;
    void DefaultHint(const TSArea& area, std::string& text) override;
    void DrawFocus(Canvas& c, const TSArea& area, bool show) override;

private:
    void RandomFill(int s);
    double percentStart(int s, int p) const;
    std::vector<Point> sliceShape(Rect box, double ps, double pe, int dy) const;
    Rect sliceBox(int s, Rect box) const;
    void drawSlice(Canvas& c, int s, int p, Rect box, bool walls, bool top, bool black);
    // Halves are whole pixels: left 10 and width 25 give x = 10 + 12 = 22.
    Point centreOf(Rect box) const { return {box.left + box.width() / 2, box.top + box.height() / 2}; }

    TPieKind FKind = TPieKind::ckPie;
    unsigned FPieOptions = 0;
    std::vector<bool> FExplodes;
    bool FExploded = false;
    int FPercentExplode = 30;
    Rect FRPlot;
    Point FLabelSize;
};

}  // namespace qv::ui::charts
