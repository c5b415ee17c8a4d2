// Charts drawn offscreen on the QPainter canvas with the bundled font: pixel probes, hit
// tests on the mask, hints and clicks through the mouse protocol, focus marks, the shrink
// filters, and golden pictures of each chart type flat and with depth.
#include "charts/model/bar_chart.h"
#include "charts/model/line_chart.h"
#include "charts/model/pie_chart.h"
#include "charts/model/radar_chart.h"
#include "charts/qt/chart_view.h"
#include "charts/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>

namespace qv::ui::charts {
namespace {

// One application for the whole run, ended before exit so that the font libraries let go.
class GuiEnvironment : public ::testing::Environment {
public:
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
// Registered during static initialisation, since an environment has to be added before the tests
// are run. GoogleTest owns the object and deletes it, so this pointer is only for reaching app and
// must not be freed.
GuiEnvironment* const gui = static_cast<GuiEnvironment*>(::testing::AddGlobalTestEnvironment(new GuiEnvironment));

void ensureApp() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // are static and outlast this call.
    static int argc = 1;
    static char name[] = "test_charts";
    static char* argv[] = {name, nullptr};
    if (!gui->app) gui->app = std::make_unique<QApplication>(argc, argv);
    // A failed assertion here returns from ensureApp only; the caller carries on with its next
    // statement.
    ASSERT_TRUE(loadChartFonts());
}

// The chart under test is a local of each test body while the surface belongs to the fixture, so
// the surface outlives the chart that holds a bare pointer to it. The fixed seed makes whatever
// the charts take from the random source the same in each run.
class Rendered : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        seedChartRandom(7);
    }
    // Paints as the control does and keeps the shown picture.
    void paint(TSCMain& c, int w, int h) {
        c.setBounds(w, h);
        screen = chartBackend().createSurface(w, h, false);
        // The chart also draws on this surface after Paint, as when a hover mark comes or goes,
        // which is why at() sees those changes. A second paint() has already freed the previous
        // surface by now, so the new pointer must be in place before the chart draws again.
        c.setControlSurface(screen.get());
        c.Paint(*screen);
    }
    std::uint32_t at(int x, int y) const { return screen->pixel(x, y); }
    std::unique_ptr<Surface> screen;
};

TEST_F(Rendered, BackgroundAndBarsHaveTheirColours) {
    TBarChart c(chartBackend());
    c.setChart3D(false);
    // With depth and smoothing off, a probed pixel has one exact colour and no blend with its
    // neighbours.
    c.setAntiAlias(TAntiAlias::aaNone);
    c.Legend().setVisible(false);
    for (int p = 1; p <= 3; ++p) c.SetDataValues(1, p, 10.0f * p);
    paint(c, 320, 220);
    EXPECT_EQ(at(2, 2), 0xF0F0F0u);  // clMenu around the chart
    // The bars lie on their side: GetYPos gives one long edge, and the bar reaches barWidth()
    // upwards from it. Half of that, and halfway from zeroX() to the value's end, is the middle of
    // the bar for point 2.
    const int y = c.GetYPos(2, 0) - c.barWidth() / 2;
    const int x = (c.zeroX() + c.sdGetDraw(1, 2)) / 2;
    EXPECT_EQ(at(x, y), 0x0000FFu);  // the series' blue, as 0x00RRGGBB
}

TEST_F(Rendered, HoverGivesTheHintAndMarksTheBarOnce) {
    TBarChart c(chartBackend());
    c.setChart3D(false);
    c.setAntiAlias(TAntiAlias::aaNone);
    c.ShowHint = true;
    c.setSeriesLabelProperty(1, "North");
    c.SetPointLabel(2, "Q2");
    for (int p = 1; p <= 3; ++p) c.SetDataValues(1, p, 10.0f * p);
    paint(c, 320, 220);
    const int y = c.GetYPos(2, 0) - c.barWidth() / 2;
    const int x = (c.zeroX() + c.sdGetDraw(1, 2)) / 2;
    // A pixel on the bar's upper edge, read before any mouse move so that the mark can be told
    // from the plain outline.
    const std::uint32_t edge = at(c.zeroX() + 1, c.GetYPos(2, 0) - c.barWidth());
    c.MouseMove(x, y);  // the first move after a change is ignored
    c.MouseMove(x, y);
    EXPECT_EQ(c.hoverArea().Series, 1);
    EXPECT_EQ(c.hoverArea().Point, 2);
    // Series label, point label and value, parted by carriage returns; the value is 10 * 2 = 20.
    EXPECT_EQ(c.Hint, "North\rQ2\r20");
    const std::uint32_t marked = at(c.zeroX() + 1, c.GetYPos(2, 0) - c.barWidth());
    EXPECT_NE(marked, edge);  // the inverted outline
    c.MouseMove(x + 1, y);   // same bar: nothing redrawn
    EXPECT_EQ(at(c.zeroX() + 1, c.GetYPos(2, 0) - c.barWidth()), marked);
    c.MouseMove(2, 2);  // off the chart: the mark goes, the hint stays
    // The pixel must return to exactly its earlier colour, so taking the mark away leaves nothing
    // behind.
    EXPECT_EQ(at(c.zeroX() + 1, c.GetYPos(2, 0) - c.barWidth()), edge);
    EXPECT_EQ(c.Hint, "North\rQ2\r20");
}

TEST_F(Rendered, ClickNeedsPressAndReleaseOnTheSameElement) {
    TBarChart c(chartBackend());
    c.setChart3D(false);
    c.setAntiAlias(TAntiAlias::aaNone);
    for (int p = 1; p <= 3; ++p) c.SetDataValues(1, p, 10.0f * p);
    paint(c, 320, 220);
    std::vector<std::string> clicks;
    // Each click is kept as series/point/legend entry, with 0 for the parts that do not apply:
    // "1/3/0" is a bar, "0/0/1" the first legend entry.
    c.OnClickOnChart = [&](TSCMain&, TShiftState, int s, int p, int l) {
        clicks.push_back(std::to_string(s) + "/" + std::to_string(p) + "/" + std::to_string(l));
    };
    // Uses the layout of the last paint, so it may be called only after paint(); the same goes for
    // legendRect() in the cases.
    auto centre = [&](int p) { return Point{(c.zeroX() + c.sdGetDraw(1, p)) / 2, c.GetYPos(p, 0) - c.barWidth() / 2}; };
    struct Case {
        Point down, up;
        const char* click;
    } cases[] = {
        {centre(3), centre(3), "1/3/0"},
        {centre(1), centre(3), nullptr},
        {centre(2), {2, 2}, nullptr},
        {{c.legendRect().left + 3, c.legendRect().top + 3}, {c.legendRect().left + 4, c.legendRect().top + 4}, "0/0/1"},
    };
    // The list is emptied for each case, and a null click means that the press and release must
    // report nothing. The legend case lets go one pixel away from the press and still counts,
    // because the element is compared and not the position.
    for (const auto& k : cases) {
        clicks.clear();
        c.MouseDown(true, k.down.x, k.down.y);
        c.MouseUp(0, k.up.x, k.up.y);
        if (k.click) EXPECT_EQ(clicks, std::vector<std::string>{k.click});
        else EXPECT_TRUE(clicks.empty());
    }
}

// The values 1, 1 and 2 of a total of 4 give a quarter, a quarter and a half of the circle. Series
// 1 is then the upper right, series 2 the lower right and series 3 the whole left side, which is
// why two probes expect 3.
TEST_F(Rendered, PieSlicesAreHitClockwiseFromTwelve) {
    TPieChart c(chartBackend());
    c.setChart3D(false);
    c.setExploded(false);
    c.setAntiAlias(TAntiAlias::aaNone);
    c.setNSeries(3);
    c.SetDataValues(1, 1, 1);
    c.SetDataValues(2, 1, 1);
    c.SetDataValues(3, 1, 2);
    paint(c, 320, 220);
    const Rect R = c.plotRect();
    // A probe d across and d down lies about 0.35 of the plot's width from the centre, well inside
    // a radius of half the width and away from the slice borders.
    const int cx = R.left + R.width() / 2, cy = R.top + R.height() / 2, d = R.width() / 4;
    struct Case {
        Point p;
        int series;
    } cases[] = {{{cx + d, cy - d}, 1}, {{cx + d, cy + d}, 2}, {{cx - d, cy + d}, 3}, {{cx - d, cy - d}, 3}, {{2, 2}, 0}};
    for (const auto& k : cases) {
        TSArea a;
        c.PtInChart(k.p.x, k.p.y, a);
        EXPECT_EQ(a.Series, k.series) << k.p.x << "," << k.p.y;
    }
}

TEST_F(Rendered, LineAndRadarPointsAreHit) {
    TLineChart l(chartBackend());
    l.setChart3D(false);
    l.setAntiAlias(TAntiAlias::aaNone);
    paint(l, 400, 260);
    TSArea a;
    // In the line chart sdGetDraw gives the y of a value, while in the bar chart it gives the x.
    l.PtInChart(l.xPos(3), l.sdGetDraw(1, 3), a);
    EXPECT_EQ(a.Series, 1);
    EXPECT_EQ(a.Point, 3);
    TRadarChart r(chartBackend());
    r.setAntiAlias(TAntiAlias::aaNone);
    paint(r, 320, 220);
    const Point p4 = r.CalcPoint(4, r.distance(1, 4));
    TSArea b;
    r.PtInChart(p4.x, p4.y, b);
    EXPECT_EQ(b.Series, 1);
    EXPECT_EQ(b.Point, 4);
}

TEST_F(Rendered, HitTestsFollowAResize) {
    TBarChart c(chartBackend());
    c.setChart3D(false);
    c.setAntiAlias(TAntiAlias::aaNone);
    paint(c, 200, 150);
    TSArea a;
    // Asks once at the small size, so that anything kept for hit testing already exists before the
    // size changes.
    c.PtInChart(10, 10, a);
    paint(c, 500, 400);
    const Point p{(c.zeroX() + c.sdGetDraw(1, 3)) / 2, c.GetYPos(3, 0) - c.barWidth() / 2};
    // Makes sure the probe lies beyond the old width of 200, where an area left over from the
    // first size could not give the right answer.
    EXPECT_GT(p.x, 200);
    EXPECT_TRUE(c.PtInChart(p.x, p.y, a));
    EXPECT_EQ(a.Point, 3);
}

TEST_F(Rendered, AViewShowsTheChartAndHandsItTheMouse) {
    std::unique_ptr<ChartView> view(ChartView::create("TBarChart"));
    ASSERT_TRUE(view);
    EXPECT_EQ(ChartView::create("TNoChart"), nullptr);
    view->resize(320, 220);
    view->chart().setAntiAlias(TAntiAlias::aaNone);
    view->chart().setChart3D(false);
    view->chart().Legend().setVisible(false);
    // Grabbing makes the view paint itself, so the bar positions read further down belong to the
    // 320 by 220 layout.
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(320, 220));
    // QImage::pixel carries alpha in its top byte, which the mask removes before comparing.
    EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, 0xF0F0F0u);
    int clicks = 0;
    // Adds the point number instead of counting: one click on point 2 gives 2, and the same click
    // reported twice would give 4.
    view->chart().OnClickOnChart = [&](TSCMain&, TShiftState, int, int p, int) { clicks += p; };
    auto& c = static_cast<TBarChart&>(view->chart());
    const QPoint bar((c.zeroX() + c.sdGetDraw(1, 2)) / 2, c.GetYPos(2, 0) - c.barWidth() / 2);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, bar);
    EXPECT_EQ(clicks, 2);
}

TEST(ShrinkFilters, BoxAndTriangle) {
    // This test does not use the fixture, so it has to start the application itself.
    ensureApp();
    auto src = chartBackend().createSurface(4, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src->setPixel(x, y, x < 2 ? 0x000000 : 0xFFFFFF);
    auto box = chartBackend().createSurface(2, 2, false);
    TSCMain::ShrinkBitmap1(*src, *box);
    EXPECT_EQ(box->pixel(0, 0), 0x000000u);
    EXPECT_EQ(box->pixel(1, 1), 0xFFFFFFu);
    auto one = chartBackend().createSurface(1, 1, false);
    auto two = chartBackend().createSurface(2, 2, false);
    TSCMain::ShrinkBitmap1(*src, *two);
    TSCMain::ShrinkBitmap2(*two, *one);  // a one-pixel target takes the box filter
    // Two black and two white pixels average 510 / 4 = 127.5, cut to 127, or 0x7F.
    EXPECT_EQ(one->pixel(0, 0), 0x7F7F7Fu);
    auto tri = chartBackend().createSurface(2, 2, false);
    // The picture is black on the left and white on the right. Only the side of middle grey is
    // checked, since this filter may mix in pixels from across the border.
    TSCMain::ShrinkBitmap2(*src, *tri);
    EXPECT_LT(tri->pixel(0, 0) & 0xFF, 0x80u);
    EXPECT_GT(tri->pixel(1, 0) & 0xFF, 0x80u);
}

// Golden pictures we made ourselves and looked at; compared with a tolerance for the font
// rasteriser. QV_UPDATE_GOLDEN=1 writes them anew.
TEST_F(Rendered, GoldenPicturesOfEachChartType) {
    const std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / "tests/charts/golden";
    const bool update = std::getenv("QV_UPDATE_GOLDEN") != nullptr;
    for (const char* cls : {"bar", "line", "pie", "radar"})
        for (bool depth : {false, true}) {
            // Seeded again for each picture, so that none depends on how many were drawn before
            // it.
            seedChartRandom(11);
            std::unique_ptr<TSCMain> c;
            if (std::string(cls) == "bar") c = std::make_unique<TBarChart>(chartBackend());
            else if (std::string(cls) == "line") c = std::make_unique<TLineChart>(chartBackend());
            else if (std::string(cls) == "pie") {
                c = std::make_unique<TPieChart>(chartBackend());
                c->setNSeries(4);
            } else c = std::make_unique<TRadarChart>(chartBackend());
            c->setChart3D(depth);
            c->setTopCaption("<center><b>Golden</b>");
            c->setBounds(240, 160);
            auto image = chartBackend().createSurface(1, 1, false);
            c->CopyToBitmap(*image, true, 0, 0, 0);
            const auto file = dir / (std::string(cls) + (depth ? "-3d.png" : "-flat.png"));
            std::string error;
            if (update) {
                std::filesystem::create_directories(dir);
                ASSERT_TRUE(chartBackend().saveImage(*image, file.string(), error)) << error;
                // An updating run compares nothing, so it proves only that the pictures could be
                // written.
                continue;
            }
            const QImage golden(QString::fromStdString(file.string()));
            // A picture that is missing or unreadable loads as a null image and ends the whole
            // test, the remaining types included.
            ASSERT_FALSE(golden.isNull()) << file;
            ASSERT_EQ(golden.width(), image->width());
            ASSERT_EQ(golden.height(), image->height());
            int differing = 0;
            for (int y = 0; y < golden.height(); ++y)
                for (int x = 0; x < golden.width(); ++x) {
                    const QRgb g = golden.pixel(x, y);
                    const std::uint32_t p = image->pixel(x, y);
                    const int d = std::max({std::abs(qRed(g) - static_cast<int>((p >> 16) & 0xFF)),
                                            std::abs(qGreen(g) - static_cast<int>((p >> 8) & 0xFF)),
                                            std::abs(qBlue(g) - static_cast<int>(p & 0xFF))});
                    // The channel that is furthest off decides: a difference of 48 still passes
                    // and 49 counts.
                    if (d > 48) ++differing;
                }
            // Fewer than one pixel in fifty may differ; at 240 by 160 the limit is 38400 / 50 =
            // 768, so 767 still pass.
            EXPECT_LT(differing, golden.width() * golden.height() / 50) << file;
        }
}

}  // namespace
}  // namespace qv::ui::charts
