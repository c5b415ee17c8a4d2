// The form commands and the modal form, from compiled Windows-style programs run by
// qv7runtime offscreen (a modal dialog answered through the events file).
#include "platform/files/whole_file.h"
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

class FormCommands : public test::FormApp {
protected:
    void SetUp() override {
        copyExample();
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
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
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
* + keeps all of T (sixty blanks), which pushes "]" past its end; - joins trimmed texts
T = "again [" - T - "]"
TRACE WRITE T
T = ADD_OBJECT("B9", "TBUTTON")
T = "button [" - T - "]"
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
T = "path [" - T - "]"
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

namespace qv::ui {
namespace {

std::vector<std::string> squeezed(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        std::string out;
        for (char c : line)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        line = out;
    }
    return lines;
}

// A routine posted from an event routine waits until that routine has returned, though the
// interpreter lets window messages through between its commands; one posted from the posted
// routine waits for that one in turn.
TEST_F(FormCommands, PostedRoutinesRunAfterTheirPosterReturns) {
    write("POSTS.SRC", R"(#WINFORM CMDFORM
DEFINE I TYPE R
START:
TRACE START "POSTS.LOG"
RET
B1.CLICK:
POSTMSG "FIRST"
I = 0
WHILE I < 200
  I = I + 1
ENDW
TRACE WRITE "click done"
RET
FIRST:
POSTMSG "SECOND"
I = 0
WHILE I < 200
  I = I + 1
ENDW
TRACE WRITE "first ran"
RET
SECOND:
TRACE WRITE "second ran"
QUIT
RET
)");
    write("POSTS.EVENTS", "click B1\n");
    ASSERT_EQ(compile("POSTS.SRC"), 0);
    const auto r = run("POSTS.RWN", {{"QV7_FORM_EVENTS", (app() / "POSTS.EVENTS").string()}});
    EXPECT_EQ(squeezed(test::traceLines(app() / "POSTS.LOG")),
              (std::vector<std::string>{"click done", "first ran", "second ran"}))
        << r.err;
}

// SYSOPS 9 makes a pop-up menu, 7 puts items into it and under a main-menu item (their
// clicks run "<Name>.Click"), 8 makes it a tool button's drop-down menu; wrong kinds, missing
// parents and a name already taken give false.
TEST_F(FormCommands, SysopsBuildsMenusOnTheForm) {
    form("MENUFORM", R"(object MenuForm: TQELForm
  Caption = 'Menus'
  ClientHeight = 120
  ClientWidth = 300
  Menu = MainMenu1
  WindowState = wsNormal
  object MainMenu1: TMainMenu
    object FileMenu: TMenuItem
      Caption = '&File'
    end
  end
  object Tools: TToolBar
    Left = 0
    Top = 0
    Width = 300
    Height = 29
    object TB1: TToolButton
      Left = 0
      Top = 2
      Caption = 'Go'
    end
  end
  object B1: TButton
    Left = 8
    Top = 40
    Width = 60
    Height = 24
    Caption = 'One'
  end
end
)");
    write("MENUS.SRC", R"(#WINFORM MENUFORM
DEFINE T TYPE A SIZE 60
DEFINE L TYPE L
DEFINE N TYPE R
START:
TRACE START "MENUS.LOG"
L = SYSOPS(9, "POP1")
T = "popup " + L
TRACE WRITE T
L = SYSOPS(9, "POP1")
T = "popup again " + L
TRACE WRITE T
L = SYSOPS(7, "POP1", "SAVEITEM", "Save it", "Ctrl+S")
T = "popup item " + L
TRACE WRITE T
L = SYSOPS(7, "FILEMENU", "NEWITEM", "New", "")
T = "main item " + L
TRACE WRITE T
L = SYSOPS(7, "NOSUCH", "X1", "X", "")
T = "missing parent " + L
TRACE WRITE T
L = SYSOPS(7, "B1", "X2", "X", "")
T = "button parent " + L
TRACE WRITE T
L = SYSOPS(7, "POP1", "SAVEITEM", "Again", "")
T = "name taken " + L
TRACE WRITE T
L = SYSOPS(8, "TB1", "POP1")
T = "drop-down " + L
TRACE WRITE T
L = SYSOPS(8, "B1", "POP1")
T = "not a tool button " + L
TRACE WRITE T
L = SYSOPS(8, "TB1", "NOPOP")
T = "no popup " + L
TRACE WRITE T
T = GET_OBJ_PROP("SAVEITEM", "Caption")
TRACE WRITE T
N = GET_OBJ_PROP("SAVEITEM", "ShortCut")
T = "shortcut " + N
TRACE WRITE T
RET
SAVEITEM.CLICK:
TRACE WRITE "save item clicked"
RET
NEWITEM.CLICK:
TRACE WRITE "new item clicked"
QUIT
RET
)");
    write("MENUS.EVENTS", "menu SAVEITEM\nmenu NEWITEM\n");
    ASSERT_EQ(compile("MENUS.SRC"), 0);
    const auto r = run("MENUS.RWN", {{"QV7_FORM_EVENTS", (app() / "MENUS.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {
        "popup .T.",         "popup again .F.",   "popup item .T.",       "main item .T.",
        "missing parent .F.", "button parent .F.", "name taken .F.",       "drop-down .T.",
        "not a tool button .F.", "no popup .F.",  "Save it",              "shortcut 16467",
        "save item clicked", "new item clicked"};
    EXPECT_EQ(squeezed(test::traceLines(app() / "MENUS.LOG")), expected) << r.err;
    EXPECT_NE(r.err.find("Error while creating menu item"), std::string::npos) << r.err;
}

// SAVE_FORM writes the form as it stands (a caption set by the program, a pop-up menu
// added); without TO or for a form the program lacks it warns and writes nothing; an
// existing file is overwritten once the user agrees; the saved form loads again.
TEST_F(FormCommands, SaveFormWritesTheLiveForm) {
    write("SAVER.SRC", R"(#WINFORM CMDFORM
DEFINE T TYPE A SIZE 60
START:
SAVE_FORM "CmdForm"
SAVE_FORM "NoForm" TO "LOST"
SET_OBJECT "NOTE" PROPERTY "CAPTION" VALUE "First save"
T = ADD_OBJECT("POPX", "TPOPUPMENU")
SAVE_FORM "CmdForm" TO "SAVED.TXT"
SET_OBJECT "NOTE" PROPERTY "CAPTION" VALUE "Second save"
SAVE_FORM "CMDFORM" TO "SAVED"
QUIT
RET
)");
    ASSERT_EQ(compile("SAVER.SRC"), 0);
    const auto r = run("SAVER.RWN");
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    EXPECT_NE(r.err.find("You didn't include a save to file name.  The form will not be saved."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The form name: NoForm was not found in the list of active forms and will not be saved."),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The file SAVED.dfm already exists.  Do you want to overwrite?"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(app() / "LOST.dfm"));
    EXPECT_FALSE(fs::exists(app() / "SAVED.TXT"));
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-text", "SAVED.dfm", "SAVED.out"}, app()), 0);
    const std::string text = platform::readWholeFile(app() / "SAVED.out").value_or("");
    for (const char* part : {"object CmdForm: TQELForm", "Caption = 'Second save'", "object POPX: TPopupMenu",
                             "object B3: TButton", "Caption = 'Three'", "object Pick: TQELComboBox"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("Designed"), std::string::npos) << text;

    write("RELOAD.SRC", R"(#WINFORM SAVED
DEFINE T TYPE A SIZE 60
START:
TRACE START "RELOAD.LOG"
T = GET_OBJ_PROP("NOTE", "Caption")
TRACE WRITE T
T = GET_OBJ_PROP("B2", "Caption")
TRACE WRITE T
QUIT
RET
)");
    ASSERT_EQ(compile("RELOAD.SRC"), 0);
    const auto again = run("RELOAD.RWN");
    EXPECT_EQ(squeezed(test::traceLines(app() / "RELOAD.LOG")), (std::vector<std::string>{"Second save", "Two"})) << again.err;
}

// The dual-list dialog: OK gives true with both lists as the user left them; Cancel gives
// false and leaves them; a name that is no such dialog stores nothing.
TEST_F(FormCommands, DualListDialogGivesItsListsOnOk) {
    form("DUALFORM", R"(object DualForm: TQELForm
  Caption = 'Dual'
  ClientHeight = 80
  ClientWidth = 200
  WindowState = wsNormal
  object B1: TButton
    Left = 8
    Top = 8
    Width = 60
    Height = 24
    Caption = 'Pick'
  end
  object Chooser: TDualListDialog
    Title = 'Choose fields'
    Label1Caption = '&Available Fields'
    Label2Caption = '&Chosen Fields'
    List1.Strings = (
      'alpha'
      'beta'
      'gamma')
  end
end
)");
    write("DUAL.SRC", R"(#WINFORM DUALFORM
DEFINE T TYPE A SIZE 60
DEFINE L TYPE L
DEFINE N, M TYPE I
START:
TRACE START "DUAL.LOG"
L = .T.
L = DUAL_LIST_EXEC("B1")
T = "not a dialog " + L
TRACE WRITE T
RET
B1.CLICK:
L = DUAL_LIST_EXEC("CHOOSER")
T = "result " + L
TRACE WRITE T
N = STRINGS("CHOOSER", "List1", 101)
M = STRINGS("CHOOSER", "List2", 101)
T = "counts " + N + M
TRACE WRITE T
T = STRINGS("CHOOSER", "List1", 102, "", 1)
TRACE WRITE T
T = STRINGS("CHOOSER", "List2", 102, "", 2)
TRACE WRITE T
IF .NOT. L
  QUIT
ENDIF
RET
)");
    write("DUAL.EVENTS",
          "click B1\nselect List1 beta\nselect List1 gamma\nclick IncludeBtn\nclick OkBtn\n"
          "click B1\nclick ExAllBtn\nclick CancelBtn\n");
    ASSERT_EQ(compile("DUAL.SRC"), 0);
    const auto r = run("DUAL.RWN", {{"QV7_FORM_EVENTS", (app() / "DUAL.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {"not a dialog .T.", "result .T.", "counts 1 2", "alpha", "gamma",
                                               "result .F.", "counts 1 2", "alpha", "gamma"};
    EXPECT_EQ(squeezed(test::traceLines(app() / "DUAL.LOG")), expected) << r.err;
}


// COMBO_ITEM with GRID fills the combo list of the grid's column by that name: ADD appends
// (in order when the column sorts its list), TEXT replaces the list by the text's lines, CLR
// empties it; a column or grid that is not there is left alone. The lists are read back from
// the form as SAVE_FORM writes it.
TEST_F(FormCommands, ComboItemFillsAGridColumnsList) {
    form("GRIDFORM", R"(object GridForm: TQELForm
  Caption = 'Grid'
  ClientHeight = 160
  ClientWidth = 320
  WindowState = wsNormal
  object Lines: TQELDataGrid
    Left = 8
    Top = 8
    Width = 300
    Height = 120
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
    Columns = <
      item
        Header = 'Item'
        Name = 'ITEMCOL'
        ComboItemsSort = True
      end
      item
        Header = 'Qty'
        Name = 'QTYCOL'
        ComboItems.Strings = (
          'old')
      end
      item
        Header = 'Note'
        Name = 'NOTECOL'
        ComboItems.Strings = (
          'kept')
      end>
  end
end
)");
    write("GRIDCOMBO.SRC", R"(#WINFORM GRIDFORM
DEFINE T TYPE A SIZE 60
START:
COMBO_ITEM NAME "itemcol" GRID "LINES" ADD "pear"
COMBO_ITEM NAME "ITEMCOL" GRID "lines" ADD "apple"
T = "one" + CRLF() + "two"
COMBO_ITEM NAME "QTYCOL" GRID "LINES" TEXT T
COMBO_ITEM NAME "NOTECOL" GRID "NOGRID" CLR
COMBO_ITEM NAME "NOCOL" GRID "LINES" CLR
SAVE_FORM "GridForm" TO "GRIDONE"
COMBO_ITEM NAME "QTYCOL" GRID "LINES" CLR
SAVE_FORM "GridForm" TO "GRIDTWO"
QUIT
RET
)");
    ASSERT_EQ(compile("GRIDCOMBO.SRC"), 0);
    const auto r = run("GRIDCOMBO.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    auto columns = [&](const std::string& name) {
        EXPECT_EQ(test::runTool({QVFORMCONV_EXE, "--to-text", name + ".dfm", name + ".out"}, app()), 0);
        std::string text = platform::readWholeFile(app() / (name + ".out")).value_or("");
        std::string squeezedText;
        for (char c : text)
            if (c != ' ' && c != '\r' && c != '\n') squeezedText += c;
        return squeezedText;
    };
    const std::string one = columns("GRIDONE");
    EXPECT_NE(one.find("Name='ITEMCOL'"), std::string::npos) << one;
    EXPECT_NE(one.find("ComboItems.Strings=('apple''pear')"), std::string::npos) << one;
    EXPECT_NE(one.find("ComboItems.Strings=('one''two')"), std::string::npos) << one;
    EXPECT_NE(one.find("ComboItems.Strings=('kept')"), std::string::npos) << one;
    EXPECT_EQ(one.find("'old'"), std::string::npos) << one;
    const std::string two = columns("GRIDTWO");
    EXPECT_EQ(two.find("'one'"), std::string::npos) << two;
    EXPECT_NE(two.find("ComboItems.Strings=('apple''pear')"), std::string::npos) << two;
}


// Values between controls and fields by type: a text cut to its field, an integer that drops
// what stops it, the 12-hour clock times with their AM/PM text, elapsed times as seconds both
// ways, a check box into a logical.
TEST_F(FormCommands, ValuesMoveBetweenControlsAndFieldsByType) {
    form("VALUES", R"(object ValueForm: TQELForm
  Caption = 'Values'
  ClientHeight = 200
  ClientWidth = 300
  WindowState = wsNormal
  object EA: TQELENTER
    Left = 8
    Top = 8
    Width = 100
    Height = 22
    TabOrder = 0
    FieldName = 'FA'
  end
  object EI: TQELENTER
    Left = 8
    Top = 34
    Width = 100
    Height = 22
    TabOrder = 1
    FieldName = 'FI'
  end
  object EE: TQELTimeEnter
    Left = 8
    Top = 60
    Width = 100
    Height = 22
    TabOrder = 2
    FieldName = 'FE'
    ElapsedTime = True
    TimeFieldType = tf10
  end
  object ET: TQELTimeEnter
    Left = 8
    Top = 86
    Width = 100
    Height = 22
    TabOrder = 3
    FieldName = 'FT'
  end
  object CB: TQELCheckBox
    Left = 8
    Top = 112
    Width = 40
    Height = 22
    TabOrder = 4
    FieldName = 'FL'
    Caption = 'Yes'
  end
  object B1: TButton
    Left = 8
    Top = 140
    Width = 60
    Height = 24
    Caption = 'Done'
  end
end
)");
    write("VALUES.SRC", R"(#WINFORM VALUES
DEFINE T TYPE A SIZE 60
DEFINE FA TYPE A SIZE 5
DEFINE FI TYPE I
DEFINE FE TYPE N SIZE 10 DEC 2
DEFINE FT TYPE T SIZE 7
DEFINE FL TYPE L
START:
TRACE START "VALUES.LOG"
FA = "abc"
FE = 45015
FT = "13:05"
FL = .F.
REFRESHFORM
T = GET_OBJ_PROP("EA", "Text")
TRACE WRITE T
T = GET_OBJ_PROP("EE", "Text")
TRACE WRITE T
T = GET_OBJ_PROP("ET", "Text")
TRACE WRITE T
FT = "00:30"
REFRESHFORM
T = GET_OBJ_PROP("ET", "Text")
TRACE WRITE T
FT = "00:00"
REFRESHFORM
T = GET_OBJ_PROP("ET", "Text")
TRACE WRITE T
RET
B1.CLICK:
T = "FA [" - FA - "]"
TRACE WRITE T
T = "FI " + FI
TRACE WRITE T
T = "FE " + FE
TRACE WRITE T
T = "FL " + FL
TRACE WRITE T
QUIT
RET
)");
    write("VALUES.EVENTS",
          "type EA abcdefg\nkey EA Tab\ntype EI 1x2\nkey EI Tab\ntype EE 00010203\nkey EE Tab\nkey CB Space\nclick B1\n");
    ASSERT_EQ(compile("VALUES.SRC"), 0);
    const auto r = run("VALUES.RWN", {{"QV7_FORM_EVENTS", (app() / "VALUES.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {"abc",    "0012:30:15", "01:05 PM", "12:30 AM", "00:00 AM",
                                               "FA [abcde]", "FI 12",   "FE 3723.00", "FL .T."};
    EXPECT_EQ(squeezed(test::traceLines(app() / "VALUES.LOG")), expected) << r.err;
}


// MEMO_ROW and MEMO_COL give the caret's line and column from 1 in a memo the user typed into,
// counting a wrapped line as the lines it shows; an edit box, a missing name and a reference to
// no form give 0; a form reference looks on that form and leaves the current form as it was.
TEST_F(FormCommands, MemoCaretFunctionsReadTheNamedMemo) {
    form("MEMOFORM", R"(object MemoForm: TQELForm
  Caption = 'Memos'
  ClientHeight = 200
  ClientWidth = 300
  WindowState = wsNormal
  object M1: TMemo
    Left = 8
    Top = 8
    Width = 200
    Height = 60
  end
  object M3: TMemo
    Left = 8
    Top = 72
    Width = 40
    Height = 60
  end
  object E1: TQELENTER
    Left = 8
    Top = 140
    Width = 100
    Height = 22
    FieldName = 'FA'
  end
  object B1: TButton
    Left = 120
    Top = 140
    Width = 60
    Height = 24
    Caption = 'Read'
  end
end
)");
    form("MEMO2", R"(object Memo2Form: TQELForm
  Caption = 'Second'
  ClientHeight = 100
  ClientWidth = 200
  WindowState = wsNormal
  object M2: TMemo
    Left = 8
    Top = 8
    Width = 150
    Height = 60
    Lines.Strings = (
      'one'
      'two')
  end
end
)");
    write("MEMO.SRC", R"(#WINFORM MEMOFORM
DEFINE T TYPE A SIZE 60
DEFINE FA TYPE A SIZE 10
DEFINE R, C TYPE I
DEFINE F TYPE R
START:
TRACE START "MEMO.LOG"
RET
B1.CLICK:
R = MEMO_ROW("M1")
C = MEMO_COL("m1")
T = "typed " + R + " " + C
TRACE WRITE T
R = MEMO_ROW("E1")
C = MEMO_COL("E1")
T = "edit box " + R + " " + C
TRACE WRITE T
R = MEMO_ROW("NOPE")
C = MEMO_COL("M1", 12345)
T = "missing " + R + " " + C
TRACE WRITE T
R = MEMO_ROW("M3")
IF R > 1
  TRACE WRITE "wrapped"
ENDIF
F = FORM_PTR()
LOAD_FORM "MEMO2"
R = MEMO_ROW("M1", F)
C = MEMO_ROW("M1")
T = "by reference " + R + " " + C
TRACE WRITE T
R = MEMO_ROW("M2", 0)
C = MEMO_COL("M2")
T = "designed " + R + " " + C
TRACE WRITE T
T = GET_FORM_NAME()
TRACE WRITE T
QUIT
RET
)");
    write("MEMO.EVENTS", "type M1 ab\nkey M1 Return\nappend M1 xyz\ntype M3 wide words wrap here\nclick B1\n");
    ASSERT_EQ(compile("MEMO.SRC"), 0);
    const auto r = run("MEMO.RWN", {{"QV7_FORM_EVENTS", (app() / "MEMO.EVENTS").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {"typed 2 4", "edit box 0 0", "missing 0 0", "wrapped",
                                               "by reference 2 0", "designed 1 1", "Memo2Form"};
    EXPECT_EQ(squeezed(test::traceLines(app() / "MEMO.LOG")), expected) << r.err;
}

// LOAD_PICTURE puts a picture file into an image of the form; a component that is no image,
// an empty file name and a file that holds no picture are refused with their warnings and
// leave the image as it was.
TEST_F(FormCommands, LoadPicturePutsAFileIntoAnImage) {
    form("PICFORM", R"(object PicForm: TQELForm
  Caption = 'Pictures'
  ClientHeight = 100
  ClientWidth = 200
  WindowState = wsNormal
  object Pic: TImage
    Left = 8
    Top = 8
    Width = 40
    Height = 30
  end
  object Done: TButton
    Left = 100
    Top = 8
    Width = 60
    Height = 24
    Caption = 'Done'
  end
  object Finish: TButton
    Left = 100
    Top = 40
    Width = 60
    Height = 24
    Caption = 'Finish'
  end
end
)");
    QImage red(16, 12, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString((app() / "RED.BMP").string()), "BMP"));
    write("NOTPIC.BMP", "no picture here");
    write("PIC.SRC", R"(#WINFORM PICFORM
START:
LOAD_PICTURE "DONE" FILE "RED.BMP"
LOAD_PICTURE "PIC" FILE ""
LOAD_PICTURE "PIC" FILE "NOTPIC.BMP"
LOAD_PICTURE "PIC" FILE "NOSUCH.BMP"
RET
DONE.CLICK:
LOAD_PICTURE "PIC" FILE "red.bmp"
RET
FINISH.CLICK:
QUIT
RET
)");
    write("PIC.EVENTS", "grab Pic BEFORE.PNG\nclick Done\ngrab Pic AFTER.PNG\nclick Finish\n");
    ASSERT_EQ(compile("PIC.SRC"), 0);
    const auto r = runWithEvents("PIC.RWN", "PIC.EVENTS");
    EXPECT_EQ(r.status, 3) << r.err;  // the warnings it shows are part of the test
    EXPECT_NE(r.err.find("You must supply a TImage object for the LOAD_PICTURE command."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("You must supply a file name for the LOAD_PICTURE command."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The picture file NOTPIC.BMP cannot be loaded."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The picture file NOSUCH.BMP cannot be loaded."), std::string::npos) << r.err;
    const QImage before(QString::fromStdString((app() / "BEFORE.PNG").string()));
    const QImage after(QString::fromStdString((app() / "AFTER.PNG").string()));
    ASSERT_FALSE(before.isNull()) << r.err;
    ASSERT_FALSE(after.isNull()) << r.err;
    EXPECT_NE(before.pixelColor(4, 4), QColor(255, 0, 0));
    // The picture sits at the image's top left, at its own size.
    EXPECT_EQ(after.pixelColor(4, 4), QColor(255, 0, 0));
    EXPECT_EQ(after.pixelColor(15, 11), QColor(255, 0, 0));
    EXPECT_NE(after.pixelColor(30, 20), QColor(255, 0, 0));
}

}  // namespace
}  // namespace qv::ui
