// Each kind of field control on a form bound to its program field and labels, driven by posted
// keys and clicks through qv7runtime offscreen: which labels run in which order on entering,
// changing and leaving, key traps, validity expressions, array elements and "NONE".
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::ui {
namespace {

namespace fs = std::filesystem;

class BindingKinds : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

// "a   b" -> "a b", for numbers the language right-aligns.
std::vector<std::string> squeezed(std::vector<std::string> lines) {
    for (auto& l : lines) {
        std::string out;
        for (char c : l)
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        l = out;
    }
    return lines;
}

struct Kind {
    std::string name, cls, field, extra;
};

// The controls in tab order, each with its Pre, Post and Change labels.
const std::vector<Kind> kKinds = {
    {"EA", "TQELENTER", "FA",
     "    MaxLength = 0\n    KeyTraps = 'F2|EA_F2|NOSUCH|EA_F2|F3|NOLABEL'\n    ValidExpr = 'FA <> \"BAD\"'\n"
     "    ValidCheckOnExit = True\n    ValidMsg = 'Not BAD here'\n"},
    {"EB", "TQELENTER", "FARR[3]", "    MaxLength = 2\n"},
    {"EC", "TQELENTER", "FARR[IX]", ""},
    {"EN", "TQELENTER", "NONE", ""},
    {"NN", "TQELNumEnter", "FN", "    DecimalPlaces = 2\n    ValidExpr = 'FN < 100'\n    ValidCheckOnExit = True\n"},
    {"DD", "TQELDateEdit", "FD", ""},
    {"TE", "TQELTimeEnter", "FT", ""},
    {"CB", "TQELCheckBox", "FL", "    Caption = 'Yes'\n"},
    {"RB", "TQELRadioButton", "FR", "    Caption = 'One'\n"},
    {"CO", "TQELComboBox", "FC", "    Style = csDropDownList\n    Items.Strings = (\n      'ABC'\n      'XYZ')\n"},
    {"CE", "TQELComboEnter", "FE", ""},
    {"ME", "TQELMemo", "FM", ""},
};

TEST_F(BindingKinds, EachControlKindRunsItsLabelsTrapsAndChecks) {
    std::string controls, labels;
    int top = 4, order = 0;
    for (const Kind& k : kKinds) {
        controls += "  object " + k.name + ": " + k.cls + "\n    Left = 8\n    Top = " + std::to_string(top) +
                    "\n    Width = 160\n    Height = 22\n    TabOrder = " + std::to_string(order++) + "\n    FieldName = '" +
                    k.field + "'\n" + k.extra + "  end\n";
        top += 26;
        for (const char* event : {"PRE", "POST", "CHANGE"})
            labels += k.name + "." + event + ":\nT = \"" + k.name + " " + event + " \"" +
                      (k.field == "NONE" ? std::string() : " + " + k.field) + "\nTRACE WRITE T\nRET\n";
    }
    form("KINDS", "object KindsForm: TQELForm\n  Caption = 'Kinds'\n  ClientHeight = 360\n  ClientWidth = 300\n"
                  "  WindowState = wsNormal\n" +
                      controls +
                      "  object B1: TButton\n    Left = 200\n    Top = 4\n    Width = 60\n    Height = 24\n"
                      "    Caption = 'Done'\n    TabStop = False\n  end\nend\n");
    write("KINDS.SRC", R"(#WINFORM KINDS
DEFINE T TYPE A SIZE 60
DEFINE FA TYPE A SIZE 6
DEFINE FARR TYPE A SIZE 4 ARRAY 5
DEFINE IX TYPE R
DEFINE FN TYPE N SIZE 6 DEC 2
DEFINE FD TYPE D SIZE 8
DEFINE FT TYPE T SIZE 5
DEFINE FL, FR TYPE L
DEFINE FC TYPE A SIZE 3
DEFINE FE TYPE A SIZE 6
DEFINE FM TYPE A SIZE 20
START:
TRACE START "KINDS.LOG"
IX = 2
FC = "XYZ"
REFRESHFORM
T = GET_OBJ_PROP("CO", "Text")
TRACE WRITE "CO shows " + T
T = GET_OBJ_PROP("EA", "MaxLength")
TRACE WRITE "EA max " + T
T = GET_OBJ_PROP("EB", "MaxLength")
TRACE WRITE "EB max " + T
RET
EA_F2:
TRACE WRITE "EA F2 trap"
RET
CB.CLICK:
TRACE WRITE "CB CLICK"
RET
B1.CLICK:
T = "FA " + FA
TRACE WRITE T
T = "FARR " + FARR[2] - "|" - FARR[3]
TRACE WRITE T
T = "FN " + FN
TRACE WRITE T
T = "FD " + FD
TRACE WRITE T
T = "FT " + FT
TRACE WRITE T
T = "FL " + FL - " FR " + FR
TRACE WRITE T
T = "FC " + FC - " FE " + FE
TRACE WRITE T
TRACE WRITE FM
QUIT
RET
)" + labels);
    write("KINDS.EVENTS", R"(type EA BAD
key EA F2
key EA Tab
type EA ok
key EA Tab
type EB xyz
key EB Tab
type EC pq
key EC Tab
type EN zz
key EN Tab
type NN 250
key NN Tab
type NN 12.5
key NN Tab
type DD 070499
key DD Tab
type TE 0945
key TE Tab
key CB Space
key CB Tab
key RB Tab
key CO Home
key CO Tab
type CE ce
key CE Tab
type ME memo
key ME Tab
click B1
)");
    ASSERT_EQ(compile("KINDS.SRC"), 0);
    const auto r = runWithEvents("KINDS.RWN", "KINDS.EVENTS");
    EXPECT_EQ(r.status, 0) << r.err;
    // Each label shows its field as the label sees it. A Change label runs for each key that
    // changes the text (a date edit and a memo have none: their value moves when left); a
    // refused exit keeps the control entered, so the next control is neither entered nor left
    // and the refused one is not entered again; entering a radio button sets its field.
    const std::vector<std::string> expected = {
        "CO shows XYZ", "EA max 6", "EB max 2",
        "EA PRE", "EA CHANGE B", "EA CHANGE BA", "EA CHANGE BAD", "EA F2 trap",
        "EA CHANGE o", "EA CHANGE ok", "EA POST ok",
        "EB PRE", "EB CHANGE x", "EB CHANGE xy", "EB POST xy",
        "EC PRE", "EC CHANGE p", "EC CHANGE pq", "EC POST pq",
        "EN PRE", "EN CHANGE", "EN CHANGE", "EN POST",
        "NN PRE 0.00", "NN CHANGE 2.00", "NN CHANGE 25.00", "NN CHANGE 250.00",
        "NN CHANGE 1.00", "NN CHANGE 12.00", "NN CHANGE 12.00", "NN CHANGE 12.50", "NN POST 12.50",
        "DD PRE 00/00/00", "DD POST 07/04/99",
        "TE PRE 00:00", "TE CHANGE 09:00", "TE CHANGE 09:40", "TE CHANGE 09:45", "TE POST 09:45",
        "CB PRE .F.", "CB CLICK", "CB POST .T.",
        "RB PRE .T.", "RB POST .T.",
        "CO PRE XYZ", "CO CHANGE ABC", "CO POST ABC",
        "CE PRE", "CE CHANGE c", "CE CHANGE ce", "CE POST ce",
        "ME PRE", "ME POST memo",
        "FA ok", "FARR pq|xy", "FN 12.50", "FD 07/04/99", "FT 09:45", "FL .T. FR .T.", "FC ABC FE ce", "memo"};
    EXPECT_EQ(squeezed(test::traceLines(app() / "KINDS.LOG")), expected) << r.err;
    // The bad trap pairs are named once, at binding; each refusal shows its message once.
    for (const char* shown : {"The trap name: NOSUCH in the object: EAis not available.  The trap will be ignored.",
                              "The trap label: NOLABEL in the object: EAis not available.  The trap will be ignored.",
                              "[Valid Error Message] Not BAD here",
                              "[Valid Error Message] The valid check for this field returned false, please re-enter."}) {
        const auto at = r.err.find(shown);
        EXPECT_NE(at, std::string::npos) << shown << "\n" << r.err;
        if (at != std::string::npos) {
            EXPECT_EQ(r.err.find(shown, at + 1), std::string::npos) << shown << "\n" << r.err;
        }
    }
}

// Properties by name from a compiled program: the form addressed by the first letters of its
// name, one level of sub-object (the font), a name with two points not found, an unknown
// component, an integer property set from a text, PrePrgLoc as the label's position, and an
// enumeration set by its ordinal (function and command) and read by its identifier.
TEST_F(BindingKinds, PropertiesByNameReachTheFormSubObjectsAndLabels) {
    form("PROPS", R"(object PropsForm: TQELForm
  Caption = 'Props'
  ClientHeight = 100
  ClientWidth = 300
  WindowState = wsNormal
  object Name1: TQELENTER
    Left = 8
    Top = 8
    Width = 100
    Height = 22
    Font.Name = 'Arial'
    Font.Size = 9
    FieldName = 'NONE'
  end
  object Cap: TLabel
    Left = 8
    Top = 40
    Width = 100
    Height = 14
    Caption = 'Label'
  end
end
)");
    write("PROPS.SRC", R"(#WINFORM PROPS
DEFINE T TYPE A SIZE 40
DEFINE R, P TYPE R
DEFINE N TYPE A SIZE 4
START:
TRACE START "PROPS.LOG"
T = GET_OBJ_PROP("PROPSF", "Caption")
TRACE WRITE "form " + T
R = SET_OBJ_PROP("propsf", "Caption", "Renamed")
T = GET_OBJ_PROP("PROPSFORM", "CAPTION")
TRACE WRITE "form " + T - " " + R
R = SET_OBJ_PROP("NAME1", "FONT.SIZE", 14)
P = GET_OBJ_PROP("NAME1", "Font.Size")
T = "size " + P - " " + R
TRACE WRITE T
T = GET_OBJ_PROP("NAME1", "FONT.NAME")
TRACE WRITE "font " + T
R = SET_OBJ_PROP("NAME1", "FONT.NAME.X", "Courier")
T = "two points " + R
TRACE WRITE T
R = SET_OBJ_PROP("NOSUCH", "CAPTION", "x")
T = "no component " + R
TRACE WRITE T
R = SET_OBJ_PROP("CAP", "NOSUCH", "x")
T = "no property " + R
TRACE WRITE T
N = "120"
R = SET_OBJ_PROP("NAME1", "WIDTH", N)
P = GET_OBJ_PROP("NAME1", "WIDTH")
T = "width " + P
TRACE WRITE T
P = GET_OBJ_PROP("NAME1", "PREPRGLOC")
IF P >= 0
  TRACE WRITE "pre label found"
ENDIF
R = SET_OBJ_PROP("NAME1", "CHARCASE", 1)
T = GET_OBJ_PROP("NAME1", "CHARCASE")
TRACE WRITE "case " + T
SET_OBJECT "NAME1" PROPERTY "CHARCASE" VALUE 2
T = GET_OBJ_PROP("NAME1", "CHARCASE")
TRACE WRITE "case " + T
QUIT
RET
NAME1.PRE:
RET
)");
    ASSERT_EQ(compile("PROPS.SRC"), 0);
    const auto r = run("PROPS.RWN");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = {"form Props",     "form Renamed 0",  "size 14 0",  "font Arial",
                                               "two points 1",   "no component 2",  "no property 1", "width 120",
                                               "pre label found", "case ecUpperCase", "case ecLowerCase"};
    EXPECT_EQ(squeezed(test::traceLines(app() / "PROPS.LOG")), expected) << r.err;
}

}  // namespace
}  // namespace qv::ui
