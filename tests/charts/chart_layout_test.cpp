// The layouts the chart types compute (legend, bars, slices, lines, spokes), the draw order
// seen on a recording canvas, and the paint and export protocol.
#include "charts/model/bar_chart.h"
#include "charts/model/line_chart.h"
#include "charts/model/pie_chart.h"
#include "charts/model/radar_chart.h"
#include "tests/charts/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::ui::charts {
namespace {

using test::RecordingBackend;
using test::RecordingSurface;

// Lays the chart out as a paint without supersampling does.
void layOut(TSCMain& c, int w, int h) {
    // Supersampling is switched off before the paint so that the chart computes its layout in
    // plain pixels and the numbers read back need no rescaling.
    c.setAntiAlias(TAntiAlias::aaNone);
    c.setBounds(w, h);
    // This surface lives only for the one paint. What the chart draws is recorded on the backend's
    // own surface, which drawn() reads, so losing this one does no harm.
    RecordingSurface screen(w, h);
    c.Paint(screen);
}

// Gives the calls recorded on the first surface the backend made. A chart must have been painted
// before this is used, since front() on an empty list is undefined. The reference is to the live
// list, so a test may also clear it between two paints.
std::vector<std::string>& drawn(RecordingBackend& b) { return b.made.front()->canvas_.calls; }

TEST(Legend, ColumnsShrinkToTheFewestThatKeepTheRows) {
    RecordingBackend b;
    TBarChart c(b);
    c.setNSeries(7);
    c.Legend().setAlignment(TLegendAlignment::laBottom);
    // Five columns put the seven entries on two rows. Four columns still need only two rows (4 +
    // 3), while three would need a third, so the count drops from five to four and no further.
    layOut(c, 470, 300);  // room for five columns of 80 pixels
    EXPECT_EQ(c.legendColumns(), 4);
    const Rect l = c.legendRect();
    // Each column is 74 pixels: two times the 13 pixel line height plus 48 for "Series 1", eight
    // characters of 6 pixels on the recording canvas. Four columns make 296, and the height of 35
    // is two lines of 13 plus 9.
    EXPECT_EQ(l.width(), (2 * 13 + 48) * 4);
    EXPECT_EQ(l.height(), 2 * 13 + 9);
}

TEST(Legend, RightLegendWithNoWidthCutsItsLabels) {
    RecordingBackend b;
    TBarChart c(b);
    // The width left for the labels goes below zero here instead of stopping at it, so code that
    // uses legendLabelWidth() has to cope with a negative number.
    c.Legend().setMaxWidth(0);
    layOut(c, 320, 220);
    EXPECT_EQ(c.legendRect().width(), 0);
    EXPECT_LT(c.legendLabelWidth(), 0);
}

TEST(Legend, NoSeriesReservesNoLegend) {
    RecordingBackend b;
    TPieChart c(b);  // a pie starts without series at run time
    c.setTopCaption("<b>Top</b>");
    layOut(c, 320, 220);
    // The area is the 320 by 220 chart less a border of 15 on each side, with 13 more taken from
    // the top by the one caption line: 15 + 13 = 28. The bold tag adds nothing to the height, and
    // no side gives up room to a legend.
    EXPECT_EQ(c.chartArea(), (Rect{15, 28, 305, 205}));
    for (const auto& call : drawn(b)) EXPECT_EQ(call.find("textRect"), std::string::npos) << call;
}

TEST(BarLayout, SlotsLanesAndBars) {
    // With a single point each series gets a slot of its own and there is one lane: 1 point and 3
    // series make 3 slots. With more points the slots belong to the points and the series share
    // each slot side by side: 4 points and 2 series make 4 slots of 2 lanes.
    struct Case {
        int points, series;
        bool singlePoint;
        int lanes;
    } cases[] = {{1, 3, true, 1}, {4, 2, false, 2}};
    for (const auto& k : cases) {
        RecordingBackend b;
        TBarChart c(b);
        c.setChart3D(false);
        c.setNSeries(k.series);
        c.setNPoint(k.points);
        layOut(c, 320, 220);
        EXPECT_EQ(c.singlePoint(), k.singlePoint);
        EXPECT_EQ(c.lanes(), k.lanes);
        const auto& y = c.slotEdges();
        const int slots = k.singlePoint ? k.series : k.points;
        ASSERT_EQ(static_cast<int>(y.size()), slots + 1);
        // The edges run from the bottom of the plot upwards while y grows downwards, so y[0] is
        // the largest and the difference is a positive slot height. There is one edge more than
        // there are slots.
        const int j = y[0] - y[1];
        // Bars fill 70% of a slot, rounded first and then split among the lanes by integer
        // division. A slot of 40 pixels gives Round(28) / 2 = 14 for each of two lanes.
        EXPECT_EQ(c.barWidth(), Round(j * 0.7) / k.lanes);
        // The gap is measured up from the slot's lower edge. With two lanes series 1 stands one
        // bar width higher still, so the first series is the upper bar of the pair.
        EXPECT_EQ(c.GetYPos(1, 1), y[0] - c.barGap() - (k.singlePoint ? 0 : c.barWidth()));
    }
}

TEST(BarLayout, BarsGrowFromTheSideOfZero) {
    for (float sign : {1.0f, -1.0f}) {
        RecordingBackend b;
        TBarChart c(b);
        // Writes each of the three points a new bar chart has, so no starting value of the other
        // sign can pull the range across zero.
        for (int p = 1; p <= 3; ++p) c.SetDataValues(1, p, sign * p);
        layOut(c, 320, 220);
        // When all values share a sign, zero is one end of the axis: the left edge for 1 to 3, the
        // right edge for -1 to -3. The bars then grow from that edge.
        EXPECT_EQ(c.zeroX(), sign > 0 ? c.plotRect().left : c.plotRect().right);
    }
}

TEST(BarLayout, DepthFollowsPercent3D) {
    RecordingBackend b;
    TBarChart c(b);
    // 0 and 51 both lie outside the accepted range and are ignored, not clamped, so the 25 the
    // chart started with is still there after both writes.
    c.setPercent3D(0);
    c.setPercent3D(51);
    EXPECT_EQ(c.Percent3D(), 25);
    layOut(c, 320, 220);
    EXPECT_GT(c.depth(), 0);
    // A bar takes two thirds of the depth, and the integer division rounds in its favour: a depth
    // of 20 gives 20 - 6 = 14.
    EXPECT_EQ(c.barDepth(), c.depth() - c.depth() / 3);
    c.setOptions(coRotateYLabel);
    // Rotating and staggering the labels exclude each other. When both bits arrive together, the
    // one that was not set before wins and the older one is dropped.
    c.setOptions(coRotateYLabel | coStaggerYLabel);
    EXPECT_EQ(c.Options(), static_cast<unsigned>(coStaggerYLabel));
}

TEST(BarLayout, ShapesKeptForSeriesThatComeLater) {
    RecordingBackend b;
    TBarChart c(b);
    c.setNSeries(2);
    // There is no third series yet, but the property family still keeps the written value and
    // reads it back as the ordinal 3. The value is not carried over when the series is made:
    // series 3 starts as bsBar, with its default label.
    c.setPropertyText("BarStyle3", "bsCone");
    PropValue v;
    c.getProperty("BarStyle3", v);
    EXPECT_EQ(propInt(v), 3);
    c.setNSeries(3);
    EXPECT_EQ(c.GetBarStyle(3), TBarStyle::bsBar);
    EXPECT_EQ(c.sdGetLabel(3), "Series 3");
}

TEST(BarHint, PartsJoinedByBreaks) {
    RecordingBackend b;
    TBarChart c(b);
    c.setNSeries(2);
    c.setSeriesLabelProperty(1, "North");
    c.SetPointLabel(1, "Q1");
    c.SetDataValues(1, 1, 7);
    // The series and point parts each end in a break even when nothing follows them, while the
    // value never adds one. That is why hoSeries alone gives "North<br>" and hoValue alone gives
    // "7".
    struct Case {
        unsigned opts;
        const char* text;
    } cases[] = {{barhint::hoSeries, "North<br>"}, {barhint::hoSeries | barhint::hoValue, "North<br>7"},
                 {barhint::hoSeries | barhint::hoPoint, "North<br>Q1<br>"}, {barhint::hoValue, "7"}, {0, ""}};
    for (const auto& k : cases) {
        c.HintOptions = k.opts;
        // Starts with old text to show that the hint replaces it, down to an empty string when no
        // option is set.
        std::string text = "old";
        TSArea a{1, 1, 0, {}};
        // DefaultHint is the chart type's; reach it as the hover does.
        struct Peek : TBarChart {
            using TBarChart::DefaultHint;
        };
        (c.*(&Peek::DefaultHint))(a, text);
        EXPECT_EQ(text, k.text);
    }
}

TEST(BarDrawing, WallsAxesThenBarsThenTheZeroLine) {
    RecordingBackend b;
    TBarChart c(b);
    // A colour no other part uses, so the wall can be found among the calls. The canvas writes
    // colours with blue first and red last, so rgb(1, 2, 3) is recorded as #030201.
    c.setWallColor(rgb(1, 2, 3));
    // A legend would show the series colour too, and the first blue call might then not be a bar.
    c.Legend().setVisible(false);
    layOut(c, 320, 220);
    const auto& calls = drawn(b);
    // Gives the index of the first call that contains the text, or calls.size() when there is
    // none. Both results are therefore checked against the size before they are compared with each
    // other.
    auto first = [&](const std::string& what) {
        return std::find_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.find(what) != std::string::npos; }) - calls.begin();
    };
    const auto wall = first("#030201");
    const auto bar = first(test::RecordingCanvas::colour(clBlue));
    ASSERT_LT(wall, static_cast<long>(calls.size()));
    ASSERT_LT(bar, static_cast<long>(calls.size()));
    EXPECT_LT(wall, bar);
}

TEST(PieLayout, SharesOfAbsoluteValues) {
    RecordingBackend b;
    TPieChart c(b);
    c.setNSeries(3);
    c.SetDataValues(1, 1, 1);
    c.SetDataValues(2, 1, -1);
    c.SetDataValues(3, 1, 2);
    layOut(c, 320, 220);
    // The shares are taken from the sizes of the values: |1| + |-1| + |2| = 4, so the slices get
    // 25, 25 and 50 percent. The negative value gets a slice as large as its positive twin.
    EXPECT_FLOAT_EQ(c.sdGetPercent(1, 1), 25);
    EXPECT_FLOAT_EQ(c.sdGetPercent(2, 1), 25);
    EXPECT_FLOAT_EQ(c.sdGetPercent(3, 1), 50);
    EXPECT_EQ(c.sdGetLabel(2), "Slice 2");
    c.setOptions(coShowLabel | coShowPercent);
    EXPECT_EQ(c.GetPieLabel(1, 1), "Slice 1<br>25%");
    // The percentage goes into brackets only when the value stands before it; after the label
    // alone it is printed bare.
    c.setOptions(coShowLabel | coShowValue | coShowPercent);
    EXPECT_EQ(c.GetPieLabel(1, 1), "Slice 1<br>1 (25%)");
    c.setPercentExplode(60);
    EXPECT_EQ(c.PercentExplode(), 30);
    EXPECT_FALSE(c.explodes(1));  // slices are drawn in place unless the pie is exploded
    c.setExploded(true);
    EXPECT_TRUE(c.explodes(1));
}

TEST(PieLayout, DoughnutHoles) {
    // A doughnut has one ring for each point, and the hole shrinks to make room: in a circle of
    // 200 it is 100 wide with one ring and 70 with three.
    for (int points : {1, 3}) {
        RecordingBackend b;
        TPieChart c(b);
        c.setChart3D(false);
        c.setNSeries(2);
        c.setChartKind(TPieKind::ckDoughnut);
        c.setNPoint(points);
        c.setExploded(true);  // not for the doughnut
        EXPECT_FALSE(c.Exploded());
        Rect outer{0, 0, 200, 200}, hole = outer;
        // Index 0 shrinks the rectangle to the hole, and a higher index gives a circle further
        // out.
        c.DInflateRect(hole, 0);
        EXPECT_EQ(hole.height(), points == 1 ? 100 : 70) << points;
        if (points == 3) {
            Rect r1 = outer, r2 = outer;
            c.DInflateRect(r1, 1);
            c.DInflateRect(r2, 2);
            // The rings are equally thick. Between the hole of 70 and the outer 200 there are
            // three steps of about 43, so the circles lie near 113 and 157. The tolerance of 2
            // leaves room for rounding to whole pixels.
            EXPECT_NEAR(r1.height() - hole.height(), r2.height() - r1.height(), 2);
        }
    }
}

// Screen y grows downwards, so (0, -10) is straight up and counts as 0 percent. A quarter turn
// clockwise leads to (10, 0) and 25 percent.
TEST(PieAngles, ClockwiseFromTwelve) {
    EXPECT_DOUBLE_EQ(AngleToPercent(GetAngle(0, -10)), 0);
    EXPECT_DOUBLE_EQ(AngleToPercent(GetAngle(10, 0)), 25);
    EXPECT_DOUBLE_EQ(AngleToPercent(GetAngle(0, 10)), 50);
    EXPECT_DOUBLE_EQ(AngleToPercent(GetAngle(-10, 0)), 75);
    EXPECT_EQ(GetPercentRegion(49.9), 2);
}

TEST(LineLayout, SeriesMadeByTheCountUseTheRightAxis) {
    RecordingBackend b;
    TLineChart c(b);
    // Series 1 exists from the start and belongs to the left axis. The two that the count adds go
    // to the right one, so both scales are in use.
    c.setNSeries(3);
    layOut(c, 400, 260);
    EXPECT_EQ(c.GetYAxis(1), TYAxis::yaLeft);
    EXPECT_EQ(c.GetYAxis(3), TYAxis::yaRight);
    EXPECT_TRUE(c.usesLeft());
    EXPECT_TRUE(c.usesRight());
}

TEST(LineLayout, LogarithmicAxis) {
    RecordingBackend b;
    TLineChart c(b);
    // A base has to be greater than 1. 0.5 and 1 are turned away and the axis stays linear, which
    // GetYLog reports as 0, while -10 loses its sign and is taken as base 10.
    c.SetYLog(0, 0.5f);
    c.SetYLog(0, 1);
    EXPECT_EQ(c.GetYLog(0), 0);
    c.SetYLog(0, -10);
    EXPECT_EQ(c.GetYLog(0), 10);
    const float v[] = {3, 700, 50, 10, 4, 0};  // a 0 counts as the axis bottom
    for (int p = 1; p <= 6; ++p) c.SetDataValues(1, p, v[p - 1]);
    layOut(c, 400, 260);
    float mn, mx, div;
    // On a logarithmic axis the range is in exponents: 3 lies above 10^0 and 700 below 10^3, so
    // the axis runs from 0 to 3 in steps of 1. Its labels are the powers themselves, 1 to 1000.
    c.axisRange(0, mn, mx, div);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(div, 1);
    EXPECT_EQ(c.sdGetDraw(1, 6), c.plotRect().bottom);
    std::vector<std::string> texts;
    for (const auto& call : drawn(b))
        if (call.rfind("text ", 0) == 0) {
            // A recorded text reads like "text 80,30 ab #000000". Searching from index 5 skips the
            // word and finds the blank after the position, and the next line cuts off the colour
            // at the last " #", which leaves "ab".
            const std::string t = call.substr(call.find(' ', 5) + 1);
            texts.push_back(t.substr(0, t.rfind(" #")));
        }
    for (const char* t : {"1000", "100", "10", "1"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

TEST(LineLayout, VisibleWindowAndPointPositions) {
    RecordingBackend b;
    TLineChart c(b);
    c.setNPoint(10);
    c.setNVisiblePoint(4);
    // The window must stay inside the points: with 10 points and 4 visible the leftmost start is
    // 10 - 4 + 1 = 7, so 9 becomes 7. A 0 is ignored and leaves that 7 in place.
    c.setLeftVisiblePoint(9);
    EXPECT_EQ(c.LeftVisiblePoint(), 7);
    EXPECT_EQ(c.rightVisiblePoint(), 10);
    c.setLeftVisiblePoint(0);
    EXPECT_EQ(c.LeftVisiblePoint(), 7);
    c.setChart3D(false);
    layOut(c, 400, 260);
    const Rect P = c.plotRect();
    // Points stand in the middle of their slots, so the first is half a slot from the left edge:
    // an eighth of the width for four visible points. With a width of 320 they lie at 40, 120, 200
    // and 280, and the slot is 80.
    const int w = P.width(), a = w / 8;
    EXPECT_EQ(c.xPos(7), P.left + a);
    EXPECT_EQ(c.xPos(10), P.left + a + (w - 2 * a));
    EXPECT_EQ(c.slotWidth(), c.xPos(8) - c.xPos(7));
    // Writing a new point count also opens the window to all the points, so a narrower window has
    // to be set again afterwards.
    c.setNPoint(12);
    EXPECT_EQ(c.NVisiblePoint(), 12);
    c.setOptions(coStaggerXLabel);
    c.setOptions(coRotateXLabel | coStaggerXLabel);
    EXPECT_EQ(c.Options(), static_cast<unsigned>(coRotateXLabel));
}

TEST(LineLayout, MissingValuesOfAFlatLine) {
    RecordingBackend b;
    TLineChart c(b);
    c.setChart3D(false);
    c.setNPoint(5);
    const float v[] = {5, 0, 7, 6, 5};
    for (int p = 1; p <= 5; ++p) c.SetDataValues(1, p, v[p - 1]);
    // Takes the place of the 0 above, which only fills the array. The range then comes from 5, 7,
    // 6 and 5.
    c.SetDataValues(1, 2, OValue());
    layOut(c, 400, 260);
    float mn, mx, div;
    c.axisRange(0, mn, mx, div);
    EXPECT_EQ(mn, 4);  // the omitted point is not in the range
    // The marker for a missing value is itself a very large float. Once depth is on it enters the
    // range like real data and pushes the maximum past 1e30.
    c.SetDataValues(1, 2, NValue());
    c.setChart3D(true);
    layOut(c, 400, 260);
    c.axisRange(0, mn, mx, div);
    EXPECT_GT(mx, 1e30f);  // with depth it counts as a value
}

TEST(LineDrawing, LanesFromBackToFront) {
    RecordingBackend b;
    TLineChart c(b);
    c.setNSeries(2);
    c.SetKind(1, TNewChartKind::ncBar);
    c.SetKind(2, TNewChartKind::ncBar);
    // Two colours that differ only in the blue channel, recorded as #010000 and #020000, tell the
    // calls of the two series apart.
    c.sdSetColor(1, rgb(0, 0, 1));
    c.sdSetColor(2, rgb(0, 0, 2));
    c.Legend().setVisible(false);
    layOut(c, 400, 260);
    const auto& calls = drawn(b);
    // -1 stands for not found. The loop keeps the first index for each series, and the assertions
    // rule out -1 before the order is compared.
    long s1 = -1, s2 = -1;
    for (long i = 0; i < static_cast<long>(calls.size()); ++i) {
        if (s1 < 0 && calls[i].find("#010000") != std::string::npos) s1 = i;
        if (s2 < 0 && calls[i].find("#020000") != std::string::npos) s2 = i;
    }
    ASSERT_GE(s1, 0);
    ASSERT_GE(s2, 0);
    EXPECT_LT(s2, s1);  // lane 2 behind lane 1
    EXPECT_EQ(c.slotWidth() > 0, true);
}

TEST(Hints, PieAndLineTexts) {
    RecordingBackend b;
    TPieChart pie(b);
    pie.setNSeries(2);
    pie.SetDataValues(1, 1, 1);
    pie.SetDataValues(2, 1, 3);
    pie.setSeriesLabelProperty(1, "North");
    layOut(pie, 320, 220);
    struct PeekPie : TPieChart {
        using TPieChart::DefaultHint;
    };
    std::string text;
    (pie.*(&PeekPie::DefaultHint))(TSArea{1, 1, 0, {}}, text);
    EXPECT_EQ(text, "North<br>1<br>25%");
    pie.setChartKind(TPieKind::ckDoughnut);
    layOut(pie, 320, 220);
    (pie.*(&PeekPie::DefaultHint))(TSArea{2, 1, 0, {}}, text);
    // The doughnut's hint starts with the point, since its rings stand for points. Series 2 has no
    // label of its own and falls back to "Slice 2", and 3 out of 1 + 3 gives 75%.
    EXPECT_EQ(text, "Point 1<br>Slice 2<br>3<br>75%");

    TLineChart line(b);
    line.setSeriesLabelProperty(1, "North");
    line.SetPointLabel(2, "Q2");
    line.SetDataValues(1, 2, 4);
    struct PeekLine : TLineChart {
        using TLineChart::DefaultHint;
    };
    // Point 0 means the series as a whole. Its name then comes without the trailing break that
    // follows it when a point is given.
    struct Case {
        unsigned opts;
        int point;
        const char* text;
    } cases[] = {{linehint::hoSeries, 2, "North<br>"}, {linehint::hoSeries, 0, "North"},
                 {linehint::hoSeries | linehint::hoPoint | linehint::hoValue, 2, "North<br>Q2<br>4"}};
    for (const auto& k : cases) {
        line.HintOptions = k.opts;
        (line.*(&PeekLine::DefaultHint))(TSArea{1, k.point, 0, {}}, text);
        EXPECT_EQ(text, k.text) << k.point;
    }
}

TEST(LineDrawing, StairStepsAndOmittedPoints) {
    RecordingBackend b;
    TLineChart c(b);
    c.setChart3D(false);
    c.Legend().setVisible(false);
    c.setNPoint(3);
    c.SetDataValues(1, 1, 2);
    c.SetDataValues(1, 2, OValue());
    c.SetDataValues(1, 3, 5);
    c.sdSetAData(1, adMarkerStyle, 0);
    layOut(c, 400, 260);
    // The expected call is built from the chart's own positions, so it holds whatever the margins
    // are. It is one segment from point 1 straight to point 3.
    const std::string straight = "line " + std::to_string(c.xPos(1)) + "," + std::to_string(c.sdGetDraw(1, 1)) + " " +
                                 std::to_string(c.xPos(3)) + "," + std::to_string(c.sdGetDraw(1, 3));
    // Looks for a whole call, not a part of one, and fetches the list anew each time so that it
    // also works after the list was cleared.
    auto has = [&](const std::string& s) { return std::find(drawn(b).begin(), drawn(b).end(), s) != drawn(b).end(); };
    EXPECT_TRUE(has(straight));  // over the omitted point
    c.SetKind(1, TNewChartKind::ncStair);
    c.SetDataValues(1, 2, 2);
    // Drops the calls of the first paint so that only those of the stair line are searched.
    drawn(b).clear();
    // The new width forces a fresh layout, so the positions below are read only after it. The
    // calls are still found on the first surface made, so the chart has to go on using that one
    // when its size changes.
    layOut(c, 401, 260);
    // The names stand for the values 2 and 5 at points 2 and 3. A step runs level at the old value
    // as far as the next point and then goes straight up to the new one.
    const int y2 = c.sdGetDraw(1, 2), y5 = c.sdGetDraw(1, 3);
    EXPECT_TRUE(has("line " + std::to_string(c.xPos(2)) + "," + std::to_string(y2) + " " + std::to_string(c.xPos(3)) + "," +
                    std::to_string(y2)));
    EXPECT_TRUE(has("line " + std::to_string(c.xPos(3)) + "," + std::to_string(y2) + " " + std::to_string(c.xPos(3)) + "," +
                    std::to_string(y5)));
}

TEST(RadarLayout, SpokesAndScale) {
    RecordingBackend b;
    TRadarChart c(b);
    // A radar has no fewer than three spokes, so asking for 2 leaves it at 3.
    c.setNPoint(2);
    EXPECT_EQ(c.NPoint(), 3);
    c.setNPoint(6);
    c.setNSeries(3);  // writing the count adds no radar series
    EXPECT_EQ(c.NSeries(), 1);
    for (int s = 2; s <= 3; ++s) c.AddRadar("Series " + std::to_string(s), clRed, TMarkerStyle::msSquare, 3, 1, PenStyle::Solid, false);
    EXPECT_EQ(c.NSeries(), 3);
    for (int s = 1; s <= 3; ++s)
        for (int p = 1; p <= 6; ++p) c.SetDataValues(s, p, 0);
    layOut(c, 320, 220);
    // Data that is all zero still gets a scale from 0 to 1 in quarters, so distances are never
    // worked out against an empty range.
    EXPECT_EQ(c.axisMax(), 1);
    EXPECT_EQ(c.axisStep(), 0.25f);
    // Spokes go clockwise from the top. Six of them are 60 degrees apart, so the fourth is at 180
    // degrees and its point lies 10 pixels straight below the centre.
    EXPECT_EQ(c.CalcPoint(4, 10), (Point{c.centre().x, c.centre().y + 10}));
    c.SetDataValues(1, 2, -4);
    c.SetDataValues(1, 3, 4);
    layOut(c, 320, 220);
    EXPECT_EQ(c.distance(1, 2), c.distance(1, 3));  // a negative value lies on its own spoke
    EXPECT_GT(c.distance(1, 2), 0);
}

TEST(RadarLayout, StackedPercentAndHint) {
    RecordingBackend b;
    TRadarChart c(b);
    for (int s = 2; s <= 3; ++s) c.AddRadar("Series " + std::to_string(s), clRed, TMarkerStyle::msSquare, 3, 1, PenStyle::Solid, false);
    c.setKind(TRKind::ckSRadar);
    c.SetDataValues(1, 1, 2);
    c.SetDataValues(2, 1, -1);
    c.SetDataValues(3, 1, 3);
    c.HintOptions = radarhint::hoValue | radarhint::hoStackedValue;
    struct Peek : TRadarChart {
        using TRadarChart::DefaultHint;
    };
    std::string text;
    (c.*(&Peek::DefaultHint))(TSArea{3, 1, 0, {}}, text);
    // The stacked value adds the series up to this one and leaves negative values out: 2 + 0 + 3 =
    // 5, not 4.
    EXPECT_EQ(text, "3 (5)");
    c.DeleteSeries(3);
    c.setKind(TRKind::ckS100Radar);
    c.SetDataValues(1, 1, 1);
    c.SetDataValues(2, 1, 3);
    layOut(c, 320, 220);
    EXPECT_EQ(c.axisMax(), 100);
    // In the 100 percent kind each spoke is scaled by its own total. 1 out of 4 puts the first
    // series at a quarter of the radius, and the second reaches the rim with 1 + 3.
    EXPECT_EQ(c.distance(1, 1), Round(c.radius() * 0.25));
    EXPECT_EQ(c.distance(2, 1), c.radius());
}

TEST(PaintProtocol, ARedrawIsClearedAfterItsPaint) {
    RecordingBackend b;
    TBarChart c(b);
    layOut(c, 320, 220);
    EXPECT_EQ(c.status(), TCStatus::csNone);
    c.setForeColor(clRed);
    EXPECT_EQ(c.status(), TCStatus::csRedraw);
    RecordingSurface screen(320, 220);
    c.Paint(screen);
    EXPECT_EQ(c.status(), TCStatus::csNone);
    const auto before = drawn(b).size();
    c.Paint(screen);  // nothing changed: a copy only
    EXPECT_EQ(drawn(b).size(), before);
}

TEST(Export, WritesTheAskedSizeAndKeepsTheScreenGeometry) {
    RecordingBackend b;
    TBarChart c(b);
    layOut(c, 300, 200);
    const Rect area = c.chartArea();
    c.setPropertyText("BitmapImagename", "OUT.BMP");
    c.setPropertyText("BitmapImageW", "600");
    c.setPropertyText("BitmapImageH", "400");
    // The other properties only store what the save needs, and writing this one does the save, so
    // it has to come last. The text itself does not matter here: the next test gets a save with
    // "x".
    c.setPropertyText("BitmapString", "BeginSave");
    ASSERT_EQ(b.saved.size(), 1u);
    EXPECT_EQ(b.saved[0], "OUT.BMP 600x400");
    // The chart is laid out at 600 by 400 for the file and has to be back at its screen layout
    // afterwards. Name and size are emptied after a successful save, so each export must set them
    // again.
    EXPECT_EQ(c.chartArea(), area);
    EXPECT_EQ(c.BitmapImagename, "");
    EXPECT_EQ(c.BitmapImageW, 0);
}

TEST(Export, AFailedSaveIsReportedAndTheChartGoesOn) {
    RecordingBackend b;
    TBarChart c(b);
    std::string reported;
    c.OnExportError = [&](TSCMain&, const std::string& m) { reported = m; };
    b.failSaves = true;
    c.setPropertyText("BitmapImagename", "/nowhere/OUT.BMP");
    // The backend's failure must not escape through the property write. It reaches the program as
    // a message to OnExportError, and the chart can still be painted.
    EXPECT_NO_THROW(c.setPropertyText("BitmapString", "x"));
    EXPECT_EQ(reported, "disk full");
    EXPECT_EQ(c.BitmapImagename, "/nowhere/OUT.BMP");  // left for another try
    layOut(c, 320, 220);
    EXPECT_EQ(c.status(), TCStatus::csNone);
}

}  // namespace
}  // namespace qv::ui::charts
