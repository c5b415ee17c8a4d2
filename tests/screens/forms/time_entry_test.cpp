// The time entry on a form in qv7runtime: Space in a 12-hour entry bound to a field switches
// the half of the day, and the field keeps it after the form's refresh.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

class TimeEntry : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

TEST_F(TimeEntry, SpaceSwitchesTheHalfOfTheDayOfTheBoundField) {
    form("TIMES", R"(object Times: TQELForm
  Caption = 'Times'
  ClientHeight = 80
  ClientWidth = 200
  WindowState = wsNormal
  OnStart = 'START'
  object ET: TQELTimeEnter
    Left = 8
    Top = 8
    Width = 100
    Height = 22
    TabOrder = 0
    FieldName = 'FT'
  end
  object B1: TButton
    Left = 8
    Top = 40
    Width = 60
    Height = 24
    TabOrder = 1
    Caption = 'Done'
  end
end
)");
    write("TIMES.SRC", R"(#WINFORM TIMES
DEFINE T TYPE A SIZE 40
DEFINE FT TYPE T SIZE 7
START:
TRACE START "TIMES.LOG"
FT = "09:30"
REFRESHFORM
RET
B1.CLICK:
T = GET_OBJ_PROP("ET", "Text")
TRACE WRITE T
T = "FT " + FT
TRACE WRITE T
QUIT
RET
)");
    // Space twice comes back to the morning; once more stays in the afternoon.
    write("TIMES.EVENTS", "key ET Space\nkey ET Space\nkey ET Space\nkey ET Tab\nclick B1\n");
    ASSERT_EQ(compile("TIMES.SRC"), 0);
    const auto r = run("TIMES.RWN", {{"QV7_FORM_EVENTS", (app() / "TIMES.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::traceLines(app() / "TIMES.LOG"), (std::vector<std::string>{"09:30 PM", "FT 09:30 PM"})) << r.err;
}

}  // namespace
}  // namespace qv::ui
