// The chart base's store, property families and change protocol, the axis scaling and the
// rich captions, on a canvas with fixed font metrics.
#include "charts/model/bar_chart.h"
#include "charts/model/chart_factory.h"
#include "charts/model/primitives.h"
#include "charts/model/rich_text.h"
#include "tests/charts/recording_canvas.h"

#include <gtest/gtest.h>

namespace qv::ui::charts {
namespace {

using test::RecordingBackend;
using test::RecordingCanvas;

TEST(MinMax, RoundsTheRangeAndGivesTheStep) {
    // The bounds are widened to round steps, as 0..347 becomes 0..400 by 100. A range without
    // extent is opened up (0..0 to 0..1, 5..5 to 4..5), so the step is never 0. The step comes out
    // negative when the range reaches below zero, as for -50..20.
    struct Case {
        float lo, hi, min, max, step;
    } cases[] = {
        {0, 347, 0, 400, 100}, {0, 99, 0, 100, 20}, {0, 0, 0, 1, 0.25f}, {-50, 20, -50, 20, -10}, {5, 5, 4, 5, 1},
        {0, 0.3f, 0, 0.3f, 0.05f}, {99.9f, 193.97f, 80, 200, 40},
    };
    for (const auto& c : cases) {
        float mn = 0, mx = 0;
        // The step is returned and the bounds are written through the first two arguments.
        const float step = MinMax(mn, mx, c.lo, c.hi);
        EXPECT_NEAR(mn, c.min, 1e-4) << c.lo << ".." << c.hi;
        EXPECT_NEAR(mx, c.max, 1e-4) << c.lo << ".." << c.hi;
        EXPECT_NEAR(step, c.step, 1e-5) << c.lo << ".." << c.hi;
    }
}

TEST(MinMax, TickCountsSurviveFloatError) {
    EXPECT_EQ(TickCount(0.3f, 0.1f), 3);  // 0.3f / 0.1f is 2.9999998
    EXPECT_EQ(TickCount(0.3f, 0.05f), 6);
    EXPECT_EQ(TickCount(400, 100), 4);
    // Only the size of the step counts, because MinMax gives a negative one for ranges that reach
    // below zero: -50..20 by -10 has 7 ticks. A step of 0 gives 0 ticks instead of a division by
    // zero.
    EXPECT_EQ(TickCount(70, -10), 7);
    EXPECT_EQ(TickCount(1, 0), 0);
}

TEST(SyncMinMax, GivesTheOtherAxisTheSameZero) {
    float min1 = -2, max1 = 8, min2 = 0, max2 = 40;
    // The first axis has 2 below zero for 8 above, a quarter. The second gets the same share, 40 /
    // 4 = 10 below, and zero then lies at the same height on both.
    SyncMinMax(min1, max1, 1, min2, max2, 10);
    EXPECT_FLOAT_EQ(min2, -10);
    EXPECT_FLOAT_EQ(max2, 40);
    float a = 0, b = 5, c = 0, d = 9;  // both positive: nothing changes
    SyncMinMax(a, b, 1, c, d, 1);
    EXPECT_EQ(std::vector<float>({a, b, c, d}), std::vector<float>({0, 5, 0, 9}));
}

TEST(Colours, ShadowAndPalerClampEachChannel) {
    // The shadow takes 32 off each channel and stops at 0: 255 becomes 223, and 10 becomes 0. The
    // paler colour adds its amount and stops at 255.
    EXPECT_EQ(GetShadowColor(clWhite), rgb(223, 223, 223));
    EXPECT_EQ(GetShadowColor(rgb(10, 200, 40)), rgb(0, 168, 8));
    EXPECT_EQ(GetPalerColor(rgb(250, 0, 128), 10), rgb(255, 10, 138));
    EXPECT_EQ(GetHTMLColor("#FF0000", clBlack), clRed);
    // Only a # followed by six hex digits is read as a colour. The short form and bad digits give
    // the default passed in.
    EXPECT_EQ(GetHTMLColor("#F00", clBlack), clBlack);
    EXPECT_EQ(GetHTMLColor("#GG0000", clBlue), clBlue);
}

TEST(RichText, MeasuresLinesWithTheirFontsAndAlignment) {
    RecordingCanvas c;
    // A character is 6 pixels wide, or 7 in bold, and a line is 13 high. "bold two" is therefore 8
    // * 7 = 56 wide and sets the width of its text. An empty text still has the height of one
    // line, the largest font on a line sets that line's height, and a tag that is never closed is
    // dropped along with the rest of the text.
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {
        {"", 0, 13},
        {"Sales", 30, 13},
        {"one<br><center><b>bold two", 56, 26},
        {"a<font size=16>b</font>c", 18, 26},
        {"x <unclosed tag", 12, 13},
    };
    for (const auto& k : cases) {
        const Rect r = MeasureHText(c, k.text);
        EXPECT_EQ(r.width(), k.width) << k.text;
        EXPECT_EQ(r.height(), k.height) << k.text;
    }
}

TEST(RichText, DrawsRunsOnTheBaselineInTheirColours) {
    RecordingCanvas c;
    c.font.color = clBlack;
    Rect r{10, 20, 110, 60};
    // Each run starts where the last one ended: two characters of 6 pixels lead from 80 to 92 and
    // on to 104. After the closing tag the canvas's own colour returns. Red is recorded as #0000FF
    // because blue comes first.
    DrawHText(c, "<right>ab<font color=\"#FF0000\">cd</font>e", r, true);
    // One right-aligned line of 30 pixels: starts at 80; baseline 20 + 13 - 3.
    const std::vector<std::string> expected = {"text 80,30 ab #000000", "text 92,30 cd #0000FF", "text 104,30 e #000000"};
    EXPECT_EQ(c.calls, expected);
    // The switch to drawing on the baseline must be undone, or the next text drawn on this canvas
    // would sit at the wrong height.
    EXPECT_FALSE(c.baselineText);
}

TEST(RichText, AttributeValues) {
    EXPECT_EQ(GetValueStr("font face=\"times new roman\" size=9", "face", "x"), "times new roman");
    // Without quotes a value ends at the first blank, so a font name of several words has to be
    // quoted. An attribute that is missing gives the default.
    EXPECT_EQ(GetValueStr("font face=times new roman", "face", "x"), "times");
    EXPECT_EQ(GetValueStr("font size=9", "face", "dflt"), "dflt");
}

class BaseTest : public ::testing::Test {
protected:
    // Declared before the chart, which is built on it and has to be destroyed before it.
    RecordingBackend backend;
    TBarChart chart{backend};
    int changes = 0;
    int repaints = 0;
    // The handlers are attached after the chart is built, so nothing it does while being
    // constructed is counted.
    void SetUp() override {
        chart.OnChange = [this](TSCMain&) { ++changes; };
        chart.OnInvalidate = [this] { ++repaints; };
    }
    // Fails the test when the property is unknown, but still returns an empty value so that the
    // caller can go on.
    PropValue get(const char* name) {
        PropValue v;
        EXPECT_TRUE(chart.getProperty(name, v)) << name;
        return v;
    }
};

TEST_F(BaseTest, FamiliesKeepWhatWasWrittenAndTheStoreTakesWhatExists) {
    ASSERT_EQ(chart.NSeries(), 1);
    chart.setNSeries(4);
    chart.setNPoint(8);
    // Series 5 does not exist, yet the write succeeds and reads back, because the family holds a
    // value for each possible member. The number of series does not grow, and names match in any
    // case.
    EXPECT_TRUE(chart.setProperty("datavalues5p7", PropValue{2.5}));
    EXPECT_DOUBLE_EQ(propFloat(get("DataValueS5P7")), 2.5);
    EXPECT_EQ(chart.NSeries(), 4);
    changes = 0;
    chart.setProperty("SeriesLabel3", PropValue{std::string("x")});
    chart.setProperty("SeriesLabel6", PropValue{std::string("y")});  // no series 6: still a recalculation
    EXPECT_EQ(changes, 2);
    chart.setNSeries(2);
    changes = 0;
    // Unlike a series label, a colour or a point label beyond the counts fires no change. The
    // colour is still kept and reads back.
    chart.setProperty("SeriesColor3", PropValue{std::int64_t{255}});
    chart.setProperty("PointLabel9", PropValue{std::string("z")});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(propInt(get("SeriesColor3")), 255);
    EXPECT_FALSE(chart.setProperty("NoSuchProperty", PropValue{std::int64_t{1}}));
}

TEST_F(BaseTest, DataValueMembersDifferInTheirNotifications) {
    // One write may fire several changes, depending on the member. At point 1 the number drops
    // after series 6 and again after series 14, and the cases sit on both sides of these borders.
    // A handler must not take the number of calls for the number of writes.
    struct Case {
        const char* name;
        int changes;
    } cases[] = {{"DataValueS1P1", 4}, {"DataValueS6P1", 4}, {"DataValueS7P1", 3}, {"DataValueS14P1", 3}, {"DataValueS15P1", 1}, {"DataValueS1P2", 1}};
    for (const auto& c : cases) {
        changes = 0;
        chart.setProperty(c.name, PropValue{1.0});
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

TEST_F(BaseTest, CountsOutsideTheirRangeAreIgnored) {
    // The counts go from 1 to 36, so 0 and 37 are just outside. They are ignored, not clamped: the
    // chart keeps its 1 series and 3 points.
    for (int n : {0, 37}) {
        chart.setNSeries(n);
        chart.setNPoint(n);
    }
    EXPECT_EQ(chart.NSeries(), 1);
    EXPECT_EQ(chart.NPoint(), 3);
    chart.setBorderWidth(-1);
    EXPECT_EQ(chart.BorderWidth(), 15);
    chart.Legend().setMaxWidth(51);
    EXPECT_EQ(chart.Legend().MaxWidth(), 50);
}

TEST_F(BaseTest, PointsShrinkAndGrowBackEmpty) {
    chart.setNPoint(10);
    for (int p = 1; p <= 10; ++p) {
        chart.SetDataValues(1, p, static_cast<float>(p));
        chart.SetPointLabel(p, "P" + std::to_string(p));
    }
    // Shrinking gives up the values and labels past the new end. Growing again brings the points
    // back as 0 and without a label, while point 4, which was never cut off, keeps its value.
    chart.setNPoint(4);
    chart.setNPoint(10);
    for (int p = 5; p <= 10; ++p) {
        EXPECT_EQ(chart.sdGetValue(1, p), 0) << p;
        EXPECT_EQ(chart.GetPointLabel(p), "") << p;
    }
    EXPECT_EQ(chart.sdGetValue(1, 4), 4);
}

TEST_F(BaseTest, ShiftsMoveValuesAndLabels) {
    chart.setNPoint(5);
    auto fill = [&] {
        for (int p = 1; p <= 5; ++p) chart.SetDataValues(1, p, static_cast<float>(p));
    };
    auto values = [&] {
        std::vector<float> v;
        for (int p = 1; p <= 5; ++p) v.push_back(chart.sdGetValue(1, p));
        return v;
    };
    fill();
    // A shift by 2 drops the two values at the front and fills the free end with 0. The right
    // shift does the same from the other end.
    chart.SHLPoint(2);
    EXPECT_EQ(values(), std::vector<float>({3, 4, 5, 0, 0}));
    fill();
    chart.SHRPoint(2);
    EXPECT_EQ(values(), std::vector<float>({0, 0, 1, 2, 3}));
    fill();
    // A shift by 0 or by more than the 5 points does nothing; in particular, 6 does not clear the
    // data.
    chart.SHLPoint(0);
    chart.SHLPoint(6);
    EXPECT_EQ(values(), std::vector<float>({1, 2, 3, 4, 5}));
    chart.SetPointLabel(1, "first");
    // Clearing one kind of data leaves the others alone, so the value at point 1 stays.
    chart.ClearData(TClear::clPointLabel);
    EXPECT_EQ(chart.GetPointLabel(1), "");
    EXPECT_EQ(chart.sdGetValue(1, 1), 1);
}

TEST_F(BaseTest, NewSeriesTakeThePaletteCyclically) {
    chart.setNSeries(36);
    // The palette has twelve colours, so series 13 is blue again like series 1, and series 36
    // takes the twelfth. The property family shows the same colours as the store.
    EXPECT_EQ(chart.sdGetColor(13), clBlue);
    EXPECT_EQ(chart.sdGetColor(14), clRed);
    EXPECT_EQ(chart.sdGetColor(36), clPurple);
    EXPECT_EQ(propInt(get("SeriesColor20")), clMaroon);
    // A new series comes with sample values from 1 to 9, so only the range can be checked.
    for (int p = 1; p <= 3; ++p) {
        EXPECT_GE(chart.sdGetValue(14, p), 1);
        EXPECT_LE(chart.sdGetValue(14, p), 9);
    }
}

TEST_F(BaseTest, AnUpdateBracketRepaintsOnceAndStillFiresEveryChange) {
    repaints = changes = 0;
    chart.BeginUpdate();
    // p + 1 picks points 2 to 4, since a write at point 1 fires several changes. The three writes
    // and the bracket itself make four changes, but the repaints are held back and end as one.
    for (int p = 1; p <= 3; ++p) chart.setProperty("DataValueS1P" + std::to_string(p + 1), PropValue{1.0});
    chart.EndUpdate();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(changes, 4);
}

TEST_F(BaseTest, EnumerationsAndSetsReadTheirMemberNames) {
    EXPECT_TRUE(chart.setPropertyText("Legend.Alignment", "laBottom"));
    EXPECT_EQ(chart.Legend().Alignment(), TLegendAlignment::laBottom);
    // A set is written as its member names in square brackets. One unknown name makes the whole
    // write fail, as does text that is no number for a numeric property.
    EXPECT_TRUE(chart.setPropertyText("YAxis", "[aoVisible, aoGrid]"));
    EXPECT_EQ(chart.YAxis(), aoVisible | aoGrid);
    EXPECT_FALSE(chart.setPropertyText("YAxis", "[aoNothing]"));
    EXPECT_TRUE(chart.setPropertyText("Chart3D", "False"));
    EXPECT_FALSE(chart.Chart3D());
    EXPECT_FALSE(chart.setPropertyText("NPoint", "many"));
}

TEST_F(BaseTest, PropertiesArePublishedInTheirOrder) {
    const auto& list = chart.properties().ordered();
    // The data values alone are 36 series by 36 points, 1296 properties, and the families of
    // labels, colours and bar styles come on top.
    ASSERT_GT(list.size(), 1400u);
    EXPECT_EQ(list.front().name, "XCaption");
    auto at = [&](const char* n) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].name == n) return i;
        return std::size_t{0};
    };
    EXPECT_LT(at("SaveToBitmapBool"), at("BitmapImagename"));
    // The series runs fastest: all 36 series of point 1 come before the first series of point 2.
    EXPECT_LT(at("DataValueS36P1"), at("DataValueS1P2"));
    EXPECT_LT(at("PointLabel36"), at("BarStyle1"));
    EXPECT_LT(at("BarStyle36"), at("NSeries"));
    core::PropertyTable table;
    chart.publishTo(table, "Chart1");
    // The table finds both the object and the property whatever their case, and the write goes
    // through to the chart's own store.
    EXPECT_EQ(table.setProperty("CHART1", "SERIESLABEL1", std::string_view("North")), core::PropOutcome::Found);
    EXPECT_EQ(chart.sdGetLabel(1), "North");
    // The class name is matched in any case too, and an unknown class gives null instead of an
    // exception. The radar publishes its own set of properties, without series colours or the
    // export.
    auto radar = createChart("tradarchart", backend);
    ASSERT_TRUE(radar);
    EXPECT_EQ(radar->properties().find("SeriesColor1"), nullptr);
    EXPECT_EQ(radar->properties().find("BitmapString"), nullptr);
    EXPECT_EQ(createChart("TGauge", backend), nullptr);
}

TEST(PercentLabel, AtMostTwoDecimals) {
    // Trailing zeros are dropped, so 40 has no decimals at all. The flag puts the percentage in
    // brackets.
    EXPECT_EQ(TSCMain::PercentLabelF(false, 12.5f), "12.5%");
    EXPECT_EQ(TSCMain::PercentLabelF(false, 33.333f), "33.33%");
    EXPECT_EQ(TSCMain::PercentLabelF(false, 40), "40%");
    EXPECT_EQ(TSCMain::PercentLabelF(true, 12.5f), "(12.5%)");
}

TEST_F(BaseTest, ValueFormats) {
    // Without a format a float is printed in its short form, so 0.1f gives "0.1" and not the
    // digits of its binary value. The other formats have two decimals; number and currency also
    // group the thousands.
    struct Case {
        TValueFormat f;
        float v;
        const char* text;
    } cases[] = {{TValueFormat::None, 2.5f, "2.5"},          {TValueFormat::Fixed, 2.5f, "2.50"},
                 {TValueFormat::Number, 1234.5f, "1,234.50"}, {TValueFormat::Currency, 1234.5f, "$1,234.50"},
                 {TValueFormat::None, 0.1f, "0.1"}};
    for (const auto& c : cases) {
        chart.setValueFormat(c.f);
        EXPECT_EQ(chart.ValueLabelF(c.v), c.text);
    }
}

}  // namespace
}  // namespace qv::ui::charts
