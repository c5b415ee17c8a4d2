// Charts on a form run by qv7runtime: the hint a bar shows under the mouse, pies drawn with
// their slices in place, and a series count written by a program.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace qv::ui {
namespace {

const char* kChartsForm = R"(object ChartsForm: TQELForm
  Caption = 'Charts'
  ClientHeight = 300
  ClientWidth = 640
  OnStart = 'START'
  object Bars: TBarChart
    Left = 0
    Top = 0
    Width = 200
    Height = 200
    NSeries = 1
    NPoint = 1
    ShowHint = True
    HintOptions = [hoSeries]
    Legend.Visible = False
  end
  object Pie: TPieChart
    Left = 210
    Top = 0
    Width = 200
    Height = 200
    NSeries = 1
    NPoint = 4
    Chart3D = False
    Legend.Visible = False
  end
  object Radar: TRadarChart
    Left = 420
    Top = 0
    Width = 200
    Height = 200
  end
  object DoneBtn: TButton
    Left = 8
    Top = 250
    Width = 60
    Height = 24
    Caption = 'Done'
  end
end
)";

const char* kChartsSource = R"(#WINFORM CHARTS
DEFINE OK TYPE L
DEFINE R TYPE R
DEFINE T TYPE A SIZE 40
START:
TRACE START "CHARTS.LOG"
OK = SET_CHARTDATA("BARS", 1, 1, 10)
OK = SET_CHARTSERIESLABEL("BARS", 1, "North")
OK = SET_CHARTDATA("PIE", 1, 1, 1)
OK = SET_CHARTDATA("PIE", 1, 2, 1)
OK = SET_CHARTDATA("PIE", 1, 3, 1)
OK = SET_CHARTDATA("PIE", 1, 4, 1)
T = GET_OBJ_PROP("PIE", "Exploded")
TRACE WRITE "exploded"
TRACE WRITE T
R = SET_OBJ_PROP("RADAR", "NSERIES", 3)
T = GET_OBJ_PROP("RADAR", "NSeries")
T = TRIM(T, "L")
TRACE WRITE "radar"
TRACE WRITE T
R = SET_OBJ_PROP("BARS", "NSERIES", 3)
T = GET_OBJ_PROP("BARS", "NSeries")
T = TRIM(T, "L")
TRACE WRITE "bars"
TRACE WRITE T
R = SET_OBJ_PROP("BARS", "NSERIES", 1)
RET
DONEBTN.CLICK:
T = GET_OBJ_PROP("BARS", "Hint")
* The hint ends where the field's blanks begin.
TRACE WRITE "hint " + T + "|"
QUIT
RET
)";

class ChartForms : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

TEST_F(ChartForms, HintsSlicesAndSeriesCountsAsTheProgramSeesThem) {
    form("CHARTS", kChartsForm);
    write("CHARTS.SRC", kChartsSource);
    ASSERT_EQ(compile("CHARTS.SRC"), 0);
    // The mouse comes to rest on the one bar, which fills the middle of its chart; the chart
    // takes the first move after its first paint as the end of a paint, as it does on screen.
    write("CHARTS.EVENTS", "grab Pie PIE.PNG\nmove Bars 100,100\nmove Bars 100,110\nclick DoneBtn\n");
    const auto r = runWithEvents("CHARTS.RWN", "CHARTS.EVENTS");
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = test::traceLines(app() / "CHARTS.LOG");
    for (auto& l : lines) l.erase(0, l.find_first_not_of(' '));
    ASSERT_GE(lines.size(), 6u) << r.err;
    lines.resize(6);
    // Pies draw in place by default; writing the count adds no radar series, a bar chart takes it.
    EXPECT_EQ(lines, (std::vector<std::string>{"exploded", ".F.", "radar", "1", "bars", "3"}));
    // The series name keeps the break that ends it (a carriage return on screen).
    const std::string log = file("CHARTS.LOG");
    EXPECT_NE(log.find("hint North\r "), std::string::npos) << log;
    // Four equal slices in place meet at the centre: the pixels around it are slices, not
    // the background that exploded slices leave between them.
    const QImage pie(QString::fromStdString((app() / "PIE.PNG").string()));
    ASSERT_FALSE(pie.isNull()) << r.err;
    const QColor background = pie.pixelColor(2, 2);
    const QPoint centre = pie.rect().center();
    for (const QPoint d : {QPoint(3, 3), QPoint(-3, 3), QPoint(3, -3), QPoint(-3, -3)})
        EXPECT_NE(pie.pixelColor(centre + d), background) << d.x() << "," << d.y();
}

}  // namespace
}  // namespace qv::ui
