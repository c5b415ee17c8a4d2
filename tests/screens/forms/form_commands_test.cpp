// The form commands and the modal form, from compiled Windows-style programs run by
// qv7runtime offscreen (a modal dialog answered through the events file).
#include "platform/files/whole_file.h"
#include "tests/screens/forms/forms_fixture.h"
#include "tests/support/run_time_process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

class FormCommands : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(QV_DEMO_APP_DIR, app(), fs::copy_options::recursive);
        form("CMDFORM", R"(object CmdForm: TQELForm
  Caption = 'Commands'
  ClientHeight = 120
  ClientWidth = 300
  WindowState = wsNormal
  object Note: TLabel
    Left = 8
    Top = 8
    Width = 200
    Height = 14
    Caption = 'Designed'
  end
  object B1: TButton
    Left = 8
    Top = 30
    Width = 60
    Height = 24
    Caption = 'One'
  end
  object B2: TButton
    Left = 76
    Top = 30
    Width = 60
    Height = 24
    Caption = 'Two'
  end
  object B3: TButton
    Left = 144
    Top = 30
    Width = 60
    Height = 24
    Caption = 'Three'
  end
  object Pick: TQELComboBox
    Left = 8
    Top = 64
    Width = 120
    Height = 22
  end
end
)");
        form("SECOND", R"(object SecondForm: TQELForm
  Caption = 'Second'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  OnStart = 'SECONDSTART'
  object Other: TLabel
    Left = 8
    Top = 8
    Width = 100
    Height = 14
    Caption = 'Second form'
  end
end
)");
    }
    fs::path app() const { return dir.path() / "app"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(app() / name, std::ios::binary) << text; }
    void form(const std::string& name, const std::string& text) {
        write(name + ".txt", text);
        ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-binary", name + ".txt", name + ".DFM"}, app()), 0);
    }
    int compile(const std::string& source) { return test::runTool({QVCOMPILE_EXE, "--dict", "DICT", source}, app()); }
    test::ProcessRun run(const std::string& program, const std::map<std::string, std::string>& env = {}) {
        return test::runProcess({QV7RUNTIME_EXE, "--batch", app().string(), "/runprg:" + program}, app(), env);
    }
    test::TempDir dir;
};

// Properties by command, controls disabled but for a list and enabled again, a combo list
// filled and cleared, a second form loaded, a property set on the first through its
// reference, forms activated and released, a missing inherited label, a posted routine
// running after the start routine.
TEST_F(FormCommands, CommandsWorkOnTheProgramsForms) {
    write("CMDS.SRC", R"(#WINFORM CMDFORM
DEFINE T TYPE A SIZE 60
DEFINE N, F TYPE R
DEFINE OK TYPE L
START:
TRACE START "CMDS.LOG"
SET_OBJECT "NOTE" PROPERTY "CAPTION" VALUE "Set by command"
T = GET_OBJ_PROP("NOTE", "Caption")
TRACE WRITE T
DISABLE_ALL EXCEPT "B1", "b2"
OK = GET_OBJ_PROP("B1", "Enabled")
IF OK
  TRACE WRITE "B1 kept"
ENDIF
OK = GET_OBJ_PROP("B3", "Enabled")
IF .NOT. OK
  TRACE WRITE "B3 disabled"
ENDIF
ENABLE_ALL
OK = GET_OBJ_PROP("B3", "Enabled")
IF OK
  TRACE WRITE "B3 enabled again"
ENDIF
COMBO_ITEM NAME "PICK" ADD "alpha"
COMBO_ITEM NAME "PICK" ADD "beta"
N = STRINGS("PICK", "Items", 101)
T = "items " + N
TRACE WRITE T
COMBO_ITEM NAME "PICK" CLR
N = STRINGS("PICK", "Items", 101)
T = "cleared " + N
TRACE WRITE T
F = FORM_PTR()
LOAD_FORM "SECOND"
T = GET_FORM_NAME()
TRACE WRITE T
SET_OBJECT "NOTE" PROPERTY "CAPTION" VALUE "Through the reference" USE_FORM F
ACTIVATE_FORM "CmdForm"
T = GET_FORM_NAME()
TRACE WRITE T
T = GET_OBJ_PROP("NOTE", "Caption")
TRACE WRITE T
RELEASE_FORM "SecondForm" ACTIVATE "CMDFORM"
ACTIVATE_FORM "SecondForm"
T = GET_FORM_NAME()
T = "after release " + T
TRACE WRITE T
INHERITED "NOPE"
POSTMSG "LATER"
TRACE WRITE "start done"
RET
LATER:
TRACE WRITE "later ran"
QUIT
RET
SECONDSTART:
TRACE WRITE "second started"
RET
)");
    ASSERT_EQ(compile("CMDS.SRC"), 0);
    const auto r = run("CMDS.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {
        "Set by command", "B1 kept",    "B3 disabled",           "B3 enabled again",
        "items 2",        "cleared 0",  "second started",        "SecondForm",
        "CmdForm",        "Through the reference", "after release CmdForm", "start done", "later ran"};
    std::vector<std::string> lines = test::traceLines(app() / "CMDS.LOG");
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        line = out;
    }
    EXPECT_EQ(lines, expected) << r.err;
    EXPECT_NE(r.err.find("The inherited label: NOPE was not found and the routine will not be called"), std::string::npos)
        << r.err;
}

// A modal dialog opened from a button's label: its OK button (ModalResult mrOk) closes it
// and gives 1; the program's form is current again afterwards; a form that cannot be loaded
// gives -1.
TEST_F(FormCommands, ModalFormGivesItsButtonsResult) {
    form("DIALOG", R"(object DialogForm: TQELForm
  Caption = 'Dialog'
  ClientHeight = 60
  ClientWidth = 200
  WindowState = wsNormal
  OnStart = 'DIALOGSTART'
  object OkBtn: TButton
    Left = 8
    Top = 8
    Width = 60
    Height = 24
    Caption = 'OK'
    ModalResult = 1
  end
end
)");
    write("MODAL.SRC", R"(#WINFORM CMDFORM
DEFINE T TYPE A SIZE 60
DEFINE N TYPE R
START:
TRACE START "MODAL.LOG"
RET
B1.CLICK:
N = LOAD_MODAL_FORM("DIALOG")
T = "modal result " + N
TRACE WRITE T
T = GET_FORM_NAME()
TRACE WRITE T
N = LOAD_MODAL_FORM("NOSUCH")
T = "missing form " + N
TRACE WRITE T
QUIT
RET
DIALOGSTART:
T = GET_FORM_NAME()
TRACE WRITE T
RET
)");
    write("MODAL.EVENTS", "click B1\nclick OkBtn\n");
    ASSERT_EQ(compile("MODAL.SRC"), 0);
    const auto r = run("MODAL.RWN", {{"QV7_FORM_EVENTS", (app() / "MODAL.EVENTS").string()}});
    std::vector<std::string> lines = test::traceLines(app() / "MODAL.LOG");
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        line = out;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"DialogForm", "modal result 1", "CmdForm", "missing form -1"})) << r.err;
}

}  // namespace
}  // namespace qv::ui

namespace qv::ui {
namespace {

// The form functions of a program's form: a popup menu added (the only class that can be),
// status-bar panels read and replaced, a text's width on the form, the active object, the
// text helpers, and the directory chooser cancelled in a run without a user.
TEST_F(FormCommands, FormFunctionsReachTheCurrentForm) {
    form("FUNCS", R"(object FuncsForm: TQELForm
  Caption = 'Functions'
  ClientHeight = 120
  ClientWidth = 300
  WindowState = wsNormal
  object Bar: TStatusBar
    Left = 0
    Top = 101
    Width = 300
    Height = 19
    Panels = <
      item
        Text = 'first'
        Width = 80
      end
      item
        Text = 'second'
        Width = 80
      end>
  end
end
)");
    write("FUNCS.SRC", R"(#WINFORM FUNCS
DEFINE T TYPE A SIZE 60
DEFINE N, M TYPE R
DEFINE I TYPE I
DEFINE CS TYPE L
START:
TRACE START "FUNCS.LOG"
T = ADD_OBJECT("MENU2", "tpopupmenu")
TRACE WRITE T
T = ADD_OBJECT("MENU2", "TPOPUPMENU")
T = "again [" + T + "]"
TRACE WRITE T
T = ADD_OBJECT("B9", "TBUTTON")
T = "button [" + T + "]"
TRACE WRITE T
T = STATUS_BAR("BAR", 0)
TRACE WRITE T
T = STATUS_BAR("BAR", 2, "changed")
TRACE WRITE T
T = STATUS_BAR("BAR", 2)
TRACE WRITE T
T = STATUS_BAR("NOBAR", 1)
TRACE WRITE T
N = TEXT_WIDTH("", 5, "")
M = TEXT_WIDTH("FFFFF", 0, "")
IF N = M
  IF N > 0
    TRACE WRITE "width of FFFFF"
  ENDIF
ENDIF
CS = .F.
T = REPLACE("a-b-c", "-", " + ", CS)
TRACE WRITE T
CS = .T.
T = REPLACE("aAa", "a", "x", CS)
TRACE WRITE T
I = WIDGET(41)
T = "widget " + I
TRACE WRITE T
T = LAST_OBJ()
TRACE WRITE T
T = GET_PATH("", "")
T = "path [" + T + "]"
TRACE WRITE T
QUIT
RET
)");
    ASSERT_EQ(compile("FUNCS.SRC"), 0);
    const auto r = run("FUNCS.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = test::traceLines(app() / "FUNCS.LOG");
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        line = out;
    }
    const std::vector<std::string> expected = {"MENU2",   "again []", "button []", "first",  "second", "changed",
                                               "Object Not Found", "width of FFFFF", "a + b + c", "xAx", "widget 42",
                                               "No Active Object", "path []"};
    EXPECT_EQ(lines, expected) << r.err;
}

}  // namespace
}  // namespace qv::ui
