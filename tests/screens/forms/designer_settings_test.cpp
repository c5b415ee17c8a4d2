// Forms as a form designer writes them: each class with settings away from their defaults
// loads in qv7runtime, is saved by SAVE_FORM, and the saved form loads again with the
// settings kept; the page control acts on the page it names.
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::ui {
namespace {

struct DesignedClass {
    const char* cls;
    // The object's settings as the designer writes them, one per line.
    std::vector<std::string> settings;
    // Objects inside it.
    const char* children = "";
};

const DesignedClass kClasses[] = {
    {"TQELNumEnter",
     {"GlyphKind = gkEllipsis", "ButtonWidth = 30", "DirectInput = False", "MinValue = 1.5", "MaxValue = 99",
      "ZeroEmpty = False", "ButtonHint = 'Calculator'", "CheckOnExit = True", "ClickKey = 114", "BeepOnError = False",
      "NumGlyphs = 2", "PopupAlign = epaLeft", "Alignment = taCenter", "DecimalPlaces = 3", "DisplayFormat = ',0.000'",
      "FastSearchType = fsInt", "AutoSelect = False"}},
    {"TQELDateEdit",
     {"DialogTitle = 'Pick a day'", "DefaultToday = True", "BlanksChar = '_'", "CalendarStyle = csDialog",
      "Weekends = [Sat, Sun]", "WeekendColor = clBlue", "GlyphKind = gkCustom", "ButtonWidth = 25", "DirectInput = False",
      "YearDigits = dyFour", "StartOfWeek = Sun", "AutoSelect = False"}},
    {"TQELTimeEdit",
     {"Kind = dtkDate", "DateMode = dmUpDown", "DateFormat = dfLong", "ShowCheckbox = True", "Checked = False",
      "ParseInput = True", "CalAlignment = dtaRight", "Format = 'HH:mm'"}},
    {"TQELCheckBox", {"AllowGrayed = True", "State = cbGrayed", "Alignment = taLeftJustify", "Caption = 'Maybe'"}},
    {"TQELPageControl",
     {"ActivePage = Second", "TabPosition = tpBottom", "HotTrack = True", "Style = tsButtons", "RaggedRight = True",
      "ScrollOpposite = True", "OwnerDraw = True"},
     "    object First: TTabSheet\n      Caption = 'One'\n    end\n"
     "    object Second: TTabSheet\n      Caption = 'Two'\n      ImageIndex = 1\n    end\n"},
    {"TScrollBox", {"AutoScroll = False", "BorderStyle = bsNone"}},
};

std::string formText(const DesignedClass& c) {
    std::string text = "object DesForm: TQELForm\n  Caption = 'Designed'\n  ClientHeight = 200\n  ClientWidth = 300\n"
                       "  WindowState = wsNormal\n  object Thing: " +
                       std::string(c.cls) + "\n    Left = 8\n    Top = 8\n    Width = 200\n    Height = 120\n";
    for (const auto& s : c.settings) text += "    " + s + "\n";
    return text + c.children + "  end\nend\n";
}

// "Name = Value" as the saved text holds it: references and words may come back quoted.
bool kept(const std::string& saved, const std::string& setting) {
    const auto eq = setting.find(" = ");
    const std::string name = setting.substr(0, eq), value = setting.substr(eq + 3);
    for (std::size_t at = saved.find("    " + name + " = "); at != std::string::npos; at = saved.find("    " + name + " = ", at + 1)) {
        const auto start = at + 4 + name.size() + 3;
        std::string got = saved.substr(start, saved.find_first_of("\r\n", start) - start);
        if (got == value || got == "'" + value + "'") return true;
    }
    return false;
}

class DesignerSettings : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

TEST_F(DesignerSettings, EachClassLoadsSavesAndReloadsItsSettings) {
    write("SAVER.SRC", R"(#WINFORM DESFORM
START:
SAVE_FORM "DesForm" TO "SAVED"
QUIT
RET
)");
    write("RELOAD.SRC", R"(#WINFORM SAVED
START:
TRACE START "RELOAD.LOG"
TRACE WRITE "reloaded"
QUIT
RET
)");
    // The compiler reads each form: both are there while the programs compile, the one a
    // program saves is made by the run afterwards.
    form("DESFORM", formText(kClasses[0]));
    form("SAVED", formText(kClasses[0]));
    ASSERT_EQ(compile("SAVER.SRC"), 0);
    ASSERT_EQ(compile("RELOAD.SRC"), 0);
    std::filesystem::remove(app() / "SAVED.DFM");
    for (const auto& c : kClasses) {
        SCOPED_TRACE(c.cls);
        std::filesystem::remove(app() / "SAVED.dfm");
        std::filesystem::remove(app() / "RELOAD.LOG");
        form("DESFORM", formText(c));
        const auto saving = run("SAVER.RWN");
        EXPECT_EQ(saving.status, 0) << saving.err;
        EXPECT_EQ(saving.err.find("Unable to load form"), std::string::npos) << saving.err;
        ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-text", "SAVED.dfm", "SAVED.out"}, app()), 0) << saving.err;
        const std::string saved = file("SAVED.out");
        for (const auto& s : c.settings) EXPECT_TRUE(kept(saved, s)) << s << "\n" << saved;
        const auto again = run("RELOAD.RWN");
        EXPECT_EQ(again.err.find("Unable to load form"), std::string::npos) << again.err;
        EXPECT_EQ(test::traceLines(app() / "RELOAD.LOG"), std::vector<std::string>{"reloaded"}) << again.err;
    }
}

// The page a designer leaves active is the one shown, its tab sheets are pages with their
// captions on the tabs, and the tabs sit where TabPosition puts them.
TEST_F(DesignerSettings, PageControlShowsTheActivePageItNames) {
    form("DESFORM", formText(kClasses[4]));
    write("PAGES.SRC", R"(#WINFORM DESFORM
DEFINE T TYPE A SIZE 20
DEFINE N TYPE R
START:
TRACE START "PAGES.LOG"
T = GET_OBJ_PROP("THING", "PAGENAME")
TRACE WRITE T
N = GET_OBJ_PROP("THING", "PAGEINDEX")
IF N = 1
  TRACE WRITE "second index"
ENDIF
T = GET_OBJ_PROP("THING", "TABPOSITION")
TRACE WRITE T
QUIT
RET
)");
    ASSERT_EQ(compile("PAGES.SRC"), 0);
    const auto r = run("PAGES.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    auto lines = test::traceLines(app() / "PAGES.LOG");
    for (auto& l : lines) l.erase(0, l.find_first_not_of(' '));
    EXPECT_EQ(lines, (std::vector<std::string>{"Second", "second index", "tpBottom"})) << r.err;
}

}  // namespace
}  // namespace qv::ui
