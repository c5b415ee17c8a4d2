// Forms as a form designer writes them: each class with settings away from their defaults
// loads in qv7runtime, is saved by SAVE_FORM, and the saved form loads again with the
// settings kept; the page control acts on the page it names.
#include "core/streams/text_stream.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/qel_form.h"
#include "screens/forms/widget_component.h"
#include "tests/screens/forms/form_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace qv::ui {
namespace {

// One row of the table the tests run on. formText writes the row out as an object named Thing,
// loadError and the run time load it, and kept looks for each of its settings in the saved text. A
// setting therefore has to be spelled the way a saved form spells it.
struct DesignedClass {
    // Also the name of the test case, so it may hold letters, digits and underscores only, and a
    // class can have just one row: googletest refuses repeated parameter names.
    const char* cls;
    // The object's settings as the designer writes them, one per line.
    std::vector<std::string> settings;
    // Objects inside it.
    const char* children = "";
    // A component without a window: the designer writes its place only.
    bool visual = true;
    // The class it must sit in, when not the form.
    const char* parent = nullptr;
};

using Settings = std::vector<std::string>;

// Takes its left side by value, so a chain such as kControl + kLooks + Settings{...} grows a copy
// and the shared lists stay as they are.
Settings operator+(Settings a, const Settings& b) {
    // The left list's settings come first and nothing is merged: a name present in both lists
    // would be written twice into the object.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What every control publishes, what a windowed control adds, and its font and colour.
const Settings kControl = {"Hint = 'Tip'", "ShowHint = True", "ParentShowHint = False", "Tag = 7", "Cursor = crHandPoint",
                           "HelpContext = 12", "Anchors = [akLeft, akTop, akRight]", "Constraints.MaxWidth = 400",
                           "Constraints.MinHeight = 10", "DragMode = dmAutomatic", "DragCursor = crMultiDrag"};
// Pop is the pop-up menu that formText adds to each form; without it this reference would name
// nothing.
const Settings kLooks = {"Color = clInfoBk", "ParentColor = False", "Font.Charset = ANSI_CHARSET", "Font.Color = clMaroon",
                         "Font.Height = -13", "Font.Name = 'Arial'", "Font.Style = [fsBold]", "ParentFont = False",
                         "PopupMenu = Pop", "Enabled = False"};
// Built at start-up from the two lists above. Objects in one source file are initialised from top
// to bottom, so this has to stay below kControl and kLooks, and above the rows that use it.
const Settings kWindowed = kControl + kLooks + Settings{"TabOrder = 0", "Ctl3D = False", "ParentCtl3D = False"};
// Joined to kWindowed in the rows of the single-line entries, so it repeats none of the names
// found there.
const Settings kEdit = {"AutoSelect = False", "AutoSize = False", "BorderStyle = bsNone", "CharCase = ecUpperCase",
                        "HideSelection = False", "MaxLength = 20", "OEMConvert = True", "PasswordChar = '*'", "ReadOnly = True",
                        "TabStop = False"};
// The list is written on one line here but may be saved with one item a line; kept joins such
// lines with single blanks before comparing. An item must not hold a closing bracket, which would
// end the list early, nor several blanks in a row, which would shrink to one.
const Settings kCombo = {"Items.Strings = ('one' 'two')", "Sorted = True", "DropDownCount = 12", "ItemHeight = 18",
                         "MaxLength = 20", "TabStop = False"};
// Shared by both memo classes; the TMemo row adds OEMConvert to it.
const Settings kMemo = {"Lines.Strings = ('one' 'two')", "ScrollBars = ssBoth", "WordWrap = False", "ReadOnly = True",
                        "MaxLength = 100", "WantTabs = True", "WantReturns = False", "Alignment = taCenter",
                        "HideSelection = False", "BorderStyle = bsNone", "TabStop = False"};
// A child object for the two menu rows. Its settings have to load with the menu, but the test goes
// through the row's own settings only, so these are not looked up one by one in the saved text.
const char* kMenuItem = "    object Item1: TMenuItem\n      Caption = 'Open'\n      Checked = True\n      ShortCut = 16463\n"
                        "      GroupIndex = 1\n      RadioItem = True\n      Hint = 'Opens'\n      Break = mbBreak\n"
                        "      Default = True\n    end\n";

// The row's position is the test parameter, so a new row becomes a new case by itself. The first
// row has a second use: its form stands in for DESFORM and SAVED while the two helper programs are
// compiled, so it has to be one the compiler accepts.
const DesignedClass kClasses[] = {
    {"TQELNumEnter",
     kWindowed + Settings{"GlyphKind = gkEllipsis", "ButtonWidth = 30", "DirectInput = False", "MinValue = 1.5", "MaxValue = 99",
      "ZeroEmpty = False", "ButtonHint = 'Calculator'", "CheckOnExit = True", "ClickKey = 114", "BeepOnError = False",
      "NumGlyphs = 2", "PopupAlign = epaLeft", "Alignment = taCenter", "DecimalPlaces = 3", "DisplayFormat = ',0.000'",
      "FastSearchType = fsInt", "AutoSelect = False"}},
    {"TQELDateEdit",
     kWindowed + Settings{"DialogTitle = 'Pick a day'", "DefaultToday = True", "BlanksChar = '_'", "CalendarStyle = csDialog",
      "Weekends = [Sat, Sun]", "WeekendColor = clBlue", "GlyphKind = gkCustom", "ButtonWidth = 25", "DirectInput = False",
      "YearDigits = dyFour", "StartOfWeek = Sun", "AutoSelect = False"}},
    {"TQELTimeEdit",
     kWindowed + Settings{"Kind = dtkDate", "DateMode = dmUpDown", "DateFormat = dfLong", "ShowCheckbox = True", "Checked = False",
      "ParseInput = True", "CalAlignment = dtaRight", "Format = 'HH:mm'"}},
    {"TQELCheckBox", kWindowed + Settings{"AllowGrayed = True", "State = cbGrayed", "Alignment = taLeftJustify", "Caption = 'Maybe'"}},
    {"TQELPageControl",
     kWindowed + Settings{"ActivePage = Second", "TabPosition = tpBottom", "HotTrack = True", "Style = tsButtons", "RaggedRight = True",
      "ScrollOpposite = True", "OwnerDraw = True", "MultiLine = True", "TabStop = False", "TabHeight = 20", "TabWidth = 60"},
     "    object First: TTabSheet\n      Caption = 'One'\n    end\n"
     "    object Second: TTabSheet\n      Caption = 'Two'\n      ImageIndex = 1\n    end\n"},
    {"TScrollBox", kWindowed + Settings{"AutoScroll = False", "BorderStyle = bsNone", "TabStop = True", "HorzScrollBar.Range = 400",
                                        "VertScrollBar.Increment = 16"}},
    {"TQELENTER", kWindowed + kEdit},
    {"TQELComboEnter", kWindowed + kCombo + Settings{"CharCase = ecUpperCase"}},
    {"TQELMemo", kWindowed + kMemo},
    {"TQELTimeEnter", kWindowed + kEdit},
    {"TQELRadioButton", kWindowed + Settings{"Caption = 'Either'", "Checked = True", "Alignment = taLeftJustify"}},
    {"TQELComboBox", kWindowed + kCombo + Settings{"Style = csDropDownList"}},
    {"TQELStrList", {"Tag = 7", "Lines.Strings = ('one' 'two')"}, "", false},
    {"TQELNavigator", kWindowed + Settings{"VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast]", "Flat = True", "TabStop = True",
                                           "ConfirmDelete = False", "Hints.Strings = ('First' 'Back')"}},
    {"TClrButton", kWindowed + Settings{"Caption = 'Colour'", "TabStop = False"}},
    {"TQELDataGrid", kWindowed + Settings{"DefaultRowHeight = 20", "FixedColor = clAqua", "ScrollBars = ssVertical",
                                          "BorderStyle = bsNone", "DefaultColWidth = 80", "GridLineWidth = 2", "TabStop = False"}},
    {"TLabel", kControl + kLooks + Settings{"Caption = 'Name'", "Alignment = taCenter", "AutoSize = False", "WordWrap = True",
                                            "Transparent = True", "Layout = tlCenter", "ShowAccelChar = False", "FocusControl = Other"}},
    {"TStaticText", kWindowed + Settings{"Caption = 'Name'", "Alignment = taCenter", "AutoSize = False", "BorderStyle = sbsSunken",
                                         "ShowAccelChar = False", "TabStop = True"}},
    {"TButton", kWindowed + Settings{"Caption = 'Go'", "Default = True", "Cancel = True", "ModalResult = 1", "TabStop = False"}},
    {"TBitBtn", kWindowed + Settings{"Caption = 'Go'", "Default = True", "ModalResult = 1", "Layout = blGlyphRight", "Margin = 4",
                                     "Spacing = 6", "NumGlyphs = 2", "Style = bsNew", "TabStop = False"}},
    {"TSpeedButton", kControl + kLooks + Settings{"Caption = 'Go'", "Flat = True", "GroupIndex = 1", "AllowAllUp = True",
                                                  "Down = True", "Layout = blGlyphTop", "Margin = 2", "Spacing = 3", "NumGlyphs = 2",
                                                  "Transparent = False"}},
    {"TPanel", kWindowed + Settings{"Caption = 'Box'", "Alignment = taLeftJustify", "BevelInner = bvLowered", "BevelOuter = bvNone",
                                    "BevelWidth = 2", "BorderWidth = 3", "BorderStyle = bsSingle", "FullRepaint = False",
                                    "Locked = True", "TabStop = True"}},
    {"TGroupBox", kWindowed + Settings{"Caption = 'Group'", "TabStop = True"}},
    {"TBevel", kControl + Settings{"Shape = bsFrame", "Style = bsRaised"}},
    {"TShape", kControl + Settings{"Shape = stCircle", "Brush.Color = clRed", "Brush.Style = bsDiagCross", "Pen.Color = clBlue",
                                   "Pen.Width = 2", "Pen.Style = psDash", "Enabled = False"}},
    {"TImage", kControl + Settings{"Center = True", "Stretch = True", "Transparent = True", "AutoSize = True",
                                   "IncrementalDisplay = True", "PopupMenu = Pop"}},
    {"TImageList", {"Tag = 7", "Height = 24", "Width = 24", "Masked = False", "AllocBy = 8", "BkColor = clRed",
                    "BlendColor = clBlue", "DrawingStyle = dsTransparent", "ImageType = itMask", "ShareImages = True"},
     "", false},
    {"TListBox", kWindowed + Settings{"Items.Strings = ('one' 'two')", "Sorted = True", "MultiSelect = True",
                                      "ExtendedSelect = False", "Columns = 2", "IntegralHeight = True", "ItemHeight = 18",
                                      "Style = lbOwnerDrawFixed", "BorderStyle = bsNone", "TabWidth = 8", "TabStop = False"}},
    {"TMemo", kWindowed + kMemo + Settings{"OEMConvert = True"}},
    {"TSpinEdit", kWindowed + Settings{"MinValue = 1", "MaxValue = 50", "Increment = 2", "Value = 5", "EditorEnabled = False",
                                       "MaxLength = 3", "AutoSelect = False", "AutoSize = False", "TabStop = False"}},
    {"TTrackBar", kWindowed + Settings{"Min = 1", "Max = 20", "Position = 5", "Frequency = 2", "Orientation = trVertical",
                                       "TickMarks = tmBoth", "TickStyle = tsManual", "LineSize = 2", "PageSize = 4",
                                       "SelStart = 2", "SelEnd = 6", "ThumbLength = 15", "SliderVisible = False",
                                       "TabStop = False"}},
    {"TProgressBar", kWindowed + Settings{"Min = 1", "Max = 50", "Position = 10", "Step = 5", "Smooth = True",
                                          "Orientation = pbVertical", "TabStop = True"}},
    {"TGauge", kControl + kLooks + Settings{"MinValue = 1", "MaxValue = 50", "Progress = 30", "Kind = gkPie",
                                            "ForeColor = clRed", "BackColor = clBlue", "ShowText = False", "BorderStyle = bsNone"}},
    {"TStatusBar", kWindowed + Settings{"SimplePanel = True", "SimpleText = 'Ready'", "SizeGrip = False", "UseSystemFont = False",
                                        "AutoHint = True", "TabStop = True"}},
    {"TToolBar", kWindowed + Settings{"ButtonHeight = 30", "ButtonWidth = 30", "Flat = True", "ShowCaptions = True",
                                      "EdgeBorders = [ebLeft, ebTop]", "EdgeInner = esNone", "Indent = 4", "List = True",
                                      "Wrapable = False", "Transparent = True", "AutoSize = True", "TabStop = True"},
     "    object Tool1: TToolButton\n      Left = 0\n      Top = 0\n      Caption = 'Cut'\n      ImageIndex = 2\n"
     "      Style = tbsCheck\n      Grouped = True\n      Down = True\n      Wrap = True\n      Hint = 'Cuts'\n    end\n"},
    {"TToolButton", kControl + Settings{"Caption = 'Cut'", "ImageIndex = 2", "Style = tbsCheck", "Grouped = True", "Down = True",
                                        "AllowAllUp = True", "Indeterminate = True", "Marked = True", "Wrap = True",
                                        "AutoSize = True", "Enabled = False"},
     "", true, "TToolBar"},
    {"TTabSheet", kControl + kLooks + Settings{"Caption = 'Page'", "ImageIndex = 2", "TabVisible = True", "Highlighted = True",
                                               "BorderWidth = 2"},
     "", true, "TQELPageControl"},
    {"TTimer", {"Tag = 7", "Enabled = False", "Interval = 500"}, "", false},
    {"TRtnTimer", {"Tag = 7", "Enabled = False", "Interval = 500"}, "", false},
    {"TMainMenu", {"Tag = 7", "AutoMerge = True", "AutoHotkeys = maManual", "BiDiMode = bdRightToLeft"}, kMenuItem, false},
    {"TPopupMenu", {"Tag = 7", "AutoPopup = False", "Alignment = paRight", "AutoHotkeys = maManual", "HelpContext = 12"},
     kMenuItem, false},
    {"TMenuItem", {"Caption = 'Open'", "Checked = True", "ShortCut = 16463", "GroupIndex = 1", "RadioItem = True",
                   "Hint = 'Opens'", "Break = mbBreak", "Default = True", "Enabled = False", "Visible = False",
                   "HelpContext = 12", "Tag = 7", "AutoCheck = True", "ImageIndex = 3"},
     "", false, "TMainMenu"},
    {"TDualListDialog", {"Tag = 7", "Title = 'Choose'", "Label1Caption = 'Left'", "Label2Caption = 'Right'",
                         "List1.Strings = ('one' 'two')", "ShowHelp = True", "Sorted = True", "HelpContext = 12"},
     "", false},
    {"TZipMaster", {"Tag = 7", "ZipFileName = 'A.ZIP'", "Password = 'pw'", "AddCompLevel = 3", "Verbose = True",
                    "Trace = True", "Unattended = True", "AddOptions = [AddRecurseDirs]", "ExtrOptions = [ExtrOverWrite]"},
     "", false},
    {"TQELDGColTemplate", {"FieldName = 'CUSTNO'", "Header = 'No.'", "Width = 70", "Alignment = taRightJustify",
                           "Editor = edNumeric", "ReadOnly = True", "ValidMsg = 'Wrong'"},
     "", false},
    {"TBarChart", kControl + Settings{"NSeries = 2", "NPoint = 5", "Chart3D = False", "TopCaption = 'Sales'",
                                      "HintOptions = [hoSeries, hoValue]", "BackColor = clAqua"}},
    {"TLineChart", kControl + Settings{"NSeries = 2", "NPoint = 5", "Chart3D = False", "TopCaption = 'Sales'",
                                       "BottomCaption = 'Months'"}},
    {"TPieChart", kControl + Settings{"NPoint = 5", "Exploded = True", "PercentExplode = 20", "TopCaption = 'Shares'"}},
    {"TRadarChart", kControl + Settings{"NPoint = 5", "TopCaption = 'Spread'", "WallColor = clYellow"}},
    {"TGlyphBtn", kWindowed + Settings{"Caption = 'Go'", "GlyphStyle = 2", "TabStop = True"}},
    {"TQelBrowser", kWindowed + Settings{"URL = 'about:blank'", "OffLine = True", "Silent = True", "TabStop = True"}},
    {"TAlarmClock", {"Tag = 7", "DotsColor = clRed", "Enabled = False"}, "", false},
    {"TDreamDesigner", {"Tag = 7", "Active = False"}, "", false},
    {"TShellExe", {"Tag = 7", "Command = 'ls'", "Wait = True"}, "", false},
    {"TRxLabel", kControl + kLooks + Settings{"Caption = 'Shade'", "ShadowColor = clGray", "ShadowSize = 2"}},
    {"TGradientLabel", kControl + kLooks + Settings{"Caption = 'Fade'", "BeginColor = clRed", "EndColor = clBlue"}},
    {"TGradient", kControl + Settings{"BeginColor = clRed", "EndColor = clBlue", "Direction = gdVertical"}},
    {"TAnimate", kWindowed + Settings{"CommonAVI = aviCopyFile", "Active = False", "Repetitions = 2", "TabStop = True"}},
    {"TDCSplitPanel", kWindowed + Settings{"SplitterPosition = 40", "TabStop = True"}},
    {"TDCFormFill", kWindowed + Settings{"FillStyle = 1", "TabStop = True"}},
    {"TControlBar", kWindowed + Settings{"AutoDrag = False", "RowSize = 30", "RowSnap = False", "TabStop = True"}},
    {"TSigPad", kWindowed + Settings{"DisplayPenWidth = 2", "TabletComPort = 2", "SigCompressionMode = 1", "TabStop = True"}},
};

// Finds a row by the exact spelling of its class. The reference stays valid for the whole run
// because the table is static.
const DesignedClass& designed(const char* cls) {
    for (const auto& c : kClasses)
        if (std::string(c.cls) == cls) return c;
    // A missing row throws rather than returning something empty; googletest reports the exception
    // as a failure of the test that asked.
    throw std::runtime_error(std::string("no designed class ") + cls);
}

// The object sits in a parent of its own class where it needs one; the form also holds the
// pop-up menu and the control the settings name.
std::string formText(const DesignedClass& c) {
    // The fixed name lets a program address the object whatever its class is: PAGES.SRC asks for
    // "THING".
    std::string object = "object Thing: " + std::string(c.cls) + "\n";
    // A component without a window gets a place but no size, as the visual flag says.
    object += c.visual ? "  Left = 8\n  Top = 8\n  Width = 200\n  Height = 120\n" : "  Left = 8\n  Top = 8\n";
    for (const auto& s : c.settings) object += "  " + s + "\n";
    std::string inner;
    // Goes through the children line by line to indent them two further blanks. An empty text
    // skips the loop, which is why the field defaults to "" and must not be null: a string_view
    // cannot be made from a null pointer.
    for (std::string_view line = c.children; !line.empty();) {
        const auto nl = line.find('\n');
        inner += "  " + std::string(line.substr(0, nl)) + "\n";
        // Drops the line together with its newline, or the rest when there is none. For "ab\ncd"
        // the first pass takes "ab" and drops three characters, the second takes "cd" and drops
        // two. A text that ends in a newline leaves nothing over, so no blank line is added.
        line.remove_prefix(nl == std::string_view::npos ? line.size() : nl + 1);
    }
    object += inner + "end\n";
    // The holder is wrapped around the finished object, children included, so a tool button ends
    // up in a tool bar and a tab sheet in a page control.
    if (c.parent) {
        // A menu as holder has no window, so it gets no width or height; it is told by "Menu" in
        // its class name, as in TMainMenu.
        const bool menu = std::string_view(c.parent).find("Menu") != std::string_view::npos;
        object = "object Holder: " + std::string(c.parent) + "\n  Left = 4\n  Top = 4\n" +
                 (menu ? "" : "  Width = 260\n  Height = 160\n") + object + "end\n";
    }
    // The name DesForm is the one SAVER.SRC hands to SAVE_FORM, so the two have to change
    // together.
    std::string text = "object DesForm: TQELForm\n  Caption = 'Designed'\n  ClientHeight = 200\n  ClientWidth = 300\n"
                       "  WindowState = wsNormal\n";
    // Moves the whole object one level deeper, under the form. The line splitting is the same as
    // for the children above.
    for (std::string_view line = object; !line.empty();) {
        const auto nl = line.find('\n');
        text += "  " + std::string(line.substr(0, nl)) + "\n";
        line.remove_prefix(nl == std::string_view::npos ? line.size() : nl + 1);
    }
    // Pop and Other come after the object whose settings name them, so loading also has to cope
    // with references to objects further down. Other sits at 170, clear of Thing, which ends at 8
    // + 120 = 128, and of a holder, which ends at 4 + 160 = 164.
    return text + "  object Pop: TPopupMenu\n  end\n  object Other: TQELENTER\n    Left = 8\n    Top = 170\n  end\nend\n";
}

// The number a colour name stands for, as a class that keeps its colours as numbers saves them.
std::string colourNumber(const std::string& name) {
    // The word is wrapped as an identifier because that is how a colour name stands in a form
    // file.
    const auto n = colorNumberOf(core::StreamValue::ofIdent(name));
    // The cast to a signed number makes a colour with its top bit set print as negative. A word
    // that is no colour gives "-", which equals no saved number, so kept can pass any value
    // through here without asking first whether it is a colour.
    return n ? std::to_string(static_cast<std::int32_t>(*n)) : std::string("-");
}

// "Name = Value" as the saved text holds it: references and words may come back quoted.
bool kept(const std::string& saved, const std::string& setting) {
    // Splits at the first " = ", so "Tag = 7" gives the name Tag and the value 7. A setting
    // written without blanks around the equals sign would not split properly.
    const auto eq = setting.find(" = ");
    const std::string name = setting.substr(0, eq), value = setting.substr(eq + 3);
    // Four blanks are the indent of an object directly on the form. The form's own properties
    // stand at two and are passed over, while those of an object in a holder stand at six and
    // match by their last four. After a differing value the search goes on, because several
    // objects can have a property of the same name.
    for (std::size_t at = saved.find("    " + name + " = "); at != std::string::npos; at = saved.find("    " + name + " = ", at + 1)) {
        // Steps over the indent, the name and " = ". For "    Tag = 7" found at 0 that is 4 + 3 +
        // 3 = 10, the position of the 7.
        const auto start = at + 4 + name.size() + 3;
        // Stops at whichever line-end character comes first, so the text may end its lines with or
        // without a carriage return. On a last line without an end, the rest of the text is taken.
        std::string got = saved.substr(start, saved.find_first_of("\r\n", start) - start);
        if (got == "(") {
            // A list runs over lines: one item a line up to the closing bracket.
            std::string joined = "(";
            // Takes the text from behind the opening bracket up to and including the closing one.
            // Lines holding 'one' and 'two') are put together as ('one' 'two'), the spelling used
            // in the table.
            std::istringstream in(saved.substr(start + 1, saved.find(')', start) + 1 - start - 1));
            for (std::string item; in >> item;) joined += (joined.size() > 1 ? " " : "") + item;
            got = joined;
        }
        // Accepts the value as written, the same value in quotes, or the number of the colour it
        // names. Nothing else is evened out: a set such as [akLeft, akTop, akRight] must come back
        // in the same order and with the same blanks.
        if (got == value || got == "'" + value + "'" || got == colourNumber(value)) return true;
    }
    // Reached when the name is absent as well as when its value differs, so a setting that the
    // save leaves out counts as lost.
    return false;
}

// The form loaded here as the run time loads it: the loader's own reasons, one setting at a
// time, name each setting a refused form stumbles on.
std::string loadError(const std::string& text) {
    // An empty result means that the form loaded. Otherwise it is the message of the text reader
    // or, when the text could be read, that of the loader.
    test::formsApplication();
    auto tree = core::readTextStream(text);
    if (!tree.ok()) return tree.error();
    TQELForm form;
    std::string error;
    return loadFormTree(form, *tree, error) ? std::string() : error;
}

// Returns the messages of the loads that failed, not the settings themselves. Each trial is a
// complete form with the row's children and holder but a single setting, so one bad setting does
// not hide the next.
std::vector<std::string> refusedSettings(const DesignedClass& c) {
    std::vector<std::string> refused;
    for (const auto& s : c.settings) {
        DesignedClass one = c;
        one.settings = {s};
        if (std::string e = loadError(formText(one)); !e.empty()) refused.push_back(e);
    }
    // The full row is tried only when each setting loads alone, which brings out settings that
    // fail together. After a single refusal it would most likely just repeat a message already in
    // the list.
    if (refused.empty())
        if (std::string e = loadError(formText(c)); !e.empty()) refused.push_back(e);
    return refused;
}

class DesignerSettings : public test::FormApp {
protected:
    void SetUp() override { copyExample(); }
};

// One case a class, so that the test program's shards share the classes out between them.
class DesignerSettingsOf : public DesignerSettings, public ::testing::WithParamInterface<std::size_t> {
protected:
    // The two programs read nothing of the form's objects: they are compiled in the first
    // case's directory and their run files copied into the others'.
    void SetUp() override {
        // The example has to be copied before the programs and forms below are written next to it.
        DesignerSettings::SetUp();
        // Static, so the run files outlive the case that compiled them. Each test process compiles
        // once for itself, whichever of its cases comes first.
        static std::string saver, reload;
        if (saver.empty()) {
            // Saves the loaded form under a second name, which RELOAD.SRC then uses as its own
            // form.
            write("SAVER.SRC", R"(#WINFORM DESFORM
START:
SAVE_FORM "DesForm" TO "SAVED"
QUIT
RET
)");
            // The traced line shows that START was reached, and so that the form SAVED did not
            // keep the program from running.
            write("RELOAD.SRC", R"(#WINFORM SAVED
START:
TRACE START "RELOAD.LOG"
TRACE WRITE "reloaded"
QUIT
RET
)");
            // The compiler reads each form: both are there while the programs compile, the one
            // a program saves is made by the run afterwards.
            form("DESFORM", formText(kClasses[0]));
            form("SAVED", formText(kClasses[0]));
            ASSERT_EQ(compile("SAVER.SRC"), 0);
            ASSERT_EQ(compile("RELOAD.SRC"), 0);
            std::filesystem::remove(app() / "SAVED.DFM");
            // Filled only after both compilations succeeded. A failed assertion above leaves it
            // empty, so the next case tries to compile again.
            saver = file("SAVER.RWN");
            reload = file("RELOAD.RWN");
            // A fatal failure in SetUp makes googletest skip the test body, so no case runs with
            // an empty program.
            ASSERT_FALSE(saver.empty());
            ASSERT_FALSE(reload.empty());
        } else {
            write("SAVER.RWN", saver);
            write("RELOAD.RWN", reload);
        }
    }
};

TEST_P(DesignerSettingsOf, LoadsSavesAndReloadsItsSettings) {
    const DesignedClass& c = kClasses[GetParam()];
    // The grid's classes join the registry when the run time starts its programs.
    if (componentRegistry().has(c.cls)) {
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the loader's messages.
        EXPECT_EQ(refusedSettings(c), std::vector<std::string>{});
    }
    // Replaces the form the programs were compiled with by the one of this row; the run reads it
    // when it starts.
    form("DESFORM", formText(c));
    const auto saving = run("SAVER.RWN");
    EXPECT_EQ(saving.status, 0) << saving.err;
    // A refused form is looked for in the error output too, so that the test does not depend on
    // the exit status alone.
    EXPECT_EQ(saving.err.find("Unable to load form"), std::string::npos) << saving.err;
    // Turns the saved form into text for kept to search. This is an assertion because the checks
    // below need that text; when there is no saved form the conversion fails, and the saver's own
    // errors are shown.
    ASSERT_EQ(test::runTool({QVFORMCONV_EXE, "--to-text", "SAVED.dfm", "SAVED.out"}, app()), 0) << "nothing saved\n" << saving.err;
    const std::string saved = file("SAVED.out");
    // Each setting is checked on its own, so one run names all those that were lost.
    for (const auto& s : c.settings) EXPECT_TRUE(kept(saved, s)) << s;
    // A second process starts from the file alone, with nothing left in memory from the run that
    // saved it.
    const auto again = run("RELOAD.RWN");
    EXPECT_EQ(again.err.find("Unable to load form"), std::string::npos) << again.err;
    EXPECT_EQ(test::traceLines(app() / "RELOAD.LOG"), std::vector<std::string>{"reloaded"}) << again.err;
}

// Goes over the table's positions and names each case after its class, so a failing row can be
// picked out with a test filter.
INSTANTIATE_TEST_SUITE_P(EachClass, DesignerSettingsOf, ::testing::Range<std::size_t>(0, std::size(kClasses)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return std::string(kClasses[info.param].cls); });

// A class the run time registers and the table leaves out would go untried.
TEST(DesignedClasses, TheTableHoldsEveryRegisteredClass) {
    // Checked in one direction only. A row whose class is not in the registry here is no failure,
    // since the grid's classes are added later, when the run time starts its programs.
    for (const std::string& cls : componentRegistry().classNames()) {
        // Uses the program's own name comparison rather than ==, as the two spellings come from
        // different places.
        const bool listed = std::any_of(std::begin(kClasses), std::end(kClasses), [&](const DesignedClass& c) { return core::sameName(c.cls, cls); });
        EXPECT_TRUE(listed) << cls;
    }
}

// The page a designer leaves active is the one shown, its tab sheets are pages with their
// captions on the tabs, and the tabs sit where TabPosition puts them.
TEST_F(DesignerSettings, PageControlShowsTheActivePageItNames) {
    // The row has the sheets First and Second and sets ActivePage to Second, so its page is not
    // the one that merely comes first.
    form("DESFORM", formText(designed("TQELPageControl")));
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
    // Takes off leading blanks so that padding does not matter. A line of blanks alone becomes
    // empty, because erasing up to npos removes everything.
    for (auto& l : lines) l.erase(0, l.find_first_not_of(' '));
    // Page positions count from 0, so Second, behind First, has index 1; tpBottom is the row's own
    // TabPosition, read back by its name.
    EXPECT_EQ(lines, (std::vector<std::string>{"Second", "second index", "tpBottom"})) << r.err;
}

}  // namespace
}  // namespace qv::ui
