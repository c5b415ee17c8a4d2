/*
 * Keeps a table of form settings by class name, each with a value kind and a default, and copies
 * the rows of one class into a component table as stored properties without a change handler. The
 * menu and platform controls call addKeptProperties while they build their own static tables, so
 * the lookup runs once for each such table and not for each component. Several classes are built
 * from common row lists that are copied and then extended; a row added to a common list therefore
 * reaches each class made from it. A class that is not listed simply gets no rows.
 */
#include "screens/forms/kept_properties.h"

#include "core/services/property_registry.h"

#include <vector>

namespace qv::ui {

using core::StreamValue;

namespace {

// One setting that is stored and never acted on. The kind and the default have to agree: an Ident
// row takes ofIdent, a Color row also takes an identifier such as clRed, and a Reference row takes
// nil. The rows of kind Any start from the integer 0.
struct Kept {
    // Points at a string literal, so it stays valid for the whole run and nobody frees it. A
    // dotted name such as Glyph.Data is one flat row; there is no separate row for Glyph.
    const char* name;
    StoredKind kind;
    // Handed to storedProperty as the value the setting has before a form gives one, so a wrong
    // default here changes what a form that leaves the setting out appears to contain.
    StreamValue dflt;
};

// The rows of one class. The class name is matched with core::sameName, and the rows are added to
// the component table in the order they have here.
struct ClassKept {
    const char* className;
    std::vector<Kept> rows;
};

// Published settings of the platform classes and of the bases under the system's control
// classes that a form designer writes and the controls here do not act on: kept with the component and written
// back by SAVE_FORM, so a designer's form loads whole.
const std::vector<ClassKept>& keptByClass() {
    // Built by the lambda on the first call and shared from then on. The language makes this first
    // build happen once even with several threads, and the returned reference stays good until the
    // program ends.
    static const std::vector<ClassKept> all = [] {
        // Common start of the number and date edits below. Both copy these eight rows and then
        // append their own, so num ends with 13 rows and date with 16.
        const std::vector<Kept> button = {
            {"GlyphKind", StoredKind::Ident, StreamValue::ofIdent("gkDefault")},
            {"Glyph.Data", StoredKind::Binary, StreamValue::ofBinary("")},
            {"ButtonHint", StoredKind::Text, StreamValue::ofString("")},
            {"ButtonWidth", StoredKind::Int, StreamValue::ofInteger(21)},
            {"DirectInput", StoredKind::Bool, StreamValue::ofBool(true)},
            {"NumGlyphs", StoredKind::Int, StreamValue::ofInteger(1)},
            {"PopupAlign", StoredKind::Ident, StreamValue::ofIdent("epaRight")},
            {"CheckOnExit", StoredKind::Bool, StreamValue::ofBool(false)},
        };
        std::vector<Kept> num = button;
        num.push_back({"MinValue", StoredKind::Any, StreamValue::ofInteger(0)});
        num.push_back({"MaxValue", StoredKind::Any, StreamValue::ofInteger(0)});
        num.push_back({"ZeroEmpty", StoredKind::Bool, StreamValue::ofBool(true)});
        num.push_back({"BeepOnError", StoredKind::Bool, StreamValue::ofBool(true)});
        num.push_back({"Alignment", StoredKind::Ident, StreamValue::ofIdent("taRightJustify")});
        // Starts again from button and not from num, so a row added to num does not reach the date
        // edit. That is why BeepOnError is listed for both.
        std::vector<Kept> date = button;
        date.push_back({"DialogTitle", StoredKind::Text, StreamValue::ofString("")});
        date.push_back({"DefaultToday", StoredKind::Bool, StreamValue::ofBool(false)});
        date.push_back({"BlanksChar", StoredKind::Text, StreamValue::ofString(" ")});
        date.push_back({"CalendarHints.Strings", StoredKind::Strings, stringsValue({})});
        date.push_back({"CalendarStyle", StoredKind::Ident, StreamValue::ofIdent("csPopup")});
        date.push_back({"Weekends", StoredKind::Set, StreamValue::ofSet({"Sun"})});
        date.push_back({"WeekendColor", StoredKind::Color, StreamValue::ofIdent("clRed")});
        date.push_back({"BeepOnError", StoredKind::Bool, StreamValue::ofBool(true)});
        // The windowed platform controls' 3-D look.
        const std::vector<Kept> windowed = {
            {"Ctl3D", StoredKind::Bool, StreamValue::ofBool(true)},
            {"ParentCtl3D", StoredKind::Bool, StreamValue::ofBool(true)},
        };
        // Joins two row lists. The first is taken by value, so the copy grows and the common list
        // it came from stays as it was for the next class. The rows of b follow those of a:
        // TBitBtn gets the two windowed rows first and then the seven of glyphButton, nine in all.
        auto with = [](std::vector<Kept> a, const std::vector<Kept>& b) {
            // Since a is a copy, b can never be the same vector, and its iterators stay valid when
            // a has to reallocate.
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        const std::vector<Kept> glyphButton = {
            {"Glyph.Data", StoredKind::Binary, StreamValue::ofBinary("")},
            {"Kind", StoredKind::Ident, StreamValue::ofIdent("bkCustom")},
            {"Layout", StoredKind::Ident, StreamValue::ofIdent("blGlyphLeft")},
            {"Margin", StoredKind::Int, StreamValue::ofInteger(-1)},
            {"NumGlyphs", StoredKind::Int, StreamValue::ofInteger(1)},
            {"Spacing", StoredKind::Int, StreamValue::ofInteger(4)},
            {"Style", StoredKind::Ident, StreamValue::ofIdent("bsAutoDetect")},
        };
        // Shared by both menu classes: TMainMenu has just these three rows, and TPopupMenu adds
        // three of its own to make six.
        const std::vector<Kept> menu = {
            {"BiDiMode", StoredKind::Ident, StreamValue::ofIdent("bdLeftToRight")},
            {"ParentBiDiMode", StoredKind::Bool, StreamValue::ofBool(true)},
            {"OwnerDraw", StoredKind::Bool, StreamValue::ofBool(false)},
        };
        // The entries copy the lists they are given, so the local vectors above may go when the
        // lambda returns. To keep another setting, add a row to its class; to support another
        // class, add an entry and have that class's table() call addKeptProperties with the same
        // name.
        return std::vector<ClassKept>{
            {"TStaticText", with(windowed, {{"BorderStyle", StoredKind::Ident, StreamValue::ofIdent("sbsNone")}})},
            {"TButton", windowed},
            {"TBitBtn", with(windowed, glyphButton)},
            {"TPanel", windowed},
            {"TGroupBox", windowed},
            {"TScrollBox", windowed},
            {"TListBox", windowed},
            {"TMemo", with(windowed, {{"HideSelection", StoredKind::Bool, StreamValue::ofBool(true)},
                                      {"OEMConvert", StoredKind::Bool, StreamValue::ofBool(false)}})},
            {"TSpinEdit", with(windowed, {{"AutoSelect", StoredKind::Bool, StreamValue::ofBool(true)},
                                          {"AutoSize", StoredKind::Bool, StreamValue::ofBool(true)}})},
            {"TTrackBar", with(windowed, {{"ThumbLength", StoredKind::Int, StreamValue::ofInteger(20)},
                                          {"SliderVisible", StoredKind::Bool, StreamValue::ofBool(true)}})},
            {"TProgressBar", windowed},
            {"TStatusBar", with(windowed, {{"UseSystemFont", StoredKind::Bool, StreamValue::ofBool(true)},
                                           {"AutoHint", StoredKind::Bool, StreamValue::ofBool(false)}})},
            {"TToolBar", with(windowed, {{"EdgeInner", StoredKind::Ident, StreamValue::ofIdent("esRaised")},
                                         {"EdgeOuter", StoredKind::Ident, StreamValue::ofIdent("esLowered")},
                                         {"List", StoredKind::Bool, StreamValue::ofBool(false)},
                                         {"Transparent", StoredKind::Bool, StreamValue::ofBool(false)}})},
            {"TToolButton", {{"AllowAllUp", StoredKind::Bool, StreamValue::ofBool(false)},
                             {"Indeterminate", StoredKind::Bool, StreamValue::ofBool(false)},
                             {"Marked", StoredKind::Bool, StreamValue::ofBool(false)},
                             {"AutoSize", StoredKind::Bool, StreamValue::ofBool(false)}}},
            {"TMainMenu", menu},
            {"TPopupMenu", with(menu, {{"HelpContext", StoredKind::Int, StreamValue::ofInteger(0)},
                                       {"TrackButton", StoredKind::Ident, StreamValue::ofIdent("tbRightButton")},
                                       {"MenuAnimation", StoredKind::Set, StreamValue::ofSet({})}})},
            {"TQELComboEnter", {{"Items.Strings", StoredKind::Strings, stringsValue({})},
                                {"Sorted", StoredKind::Bool, StreamValue::ofBool(false)}}},
            {"TQELTimeEnter", {{"CharCase", StoredKind::Ident, StreamValue::ofIdent("ecNormal")},
                               {"PasswordChar", StoredKind::Text, StreamValue::ofString(std::string(1, '\0'))},
                               {"ReadOnly", StoredKind::Bool, StreamValue::ofBool(false)}}},
            // A memo wraps its lines unless told not to.
            {"TQELMemo", {{"WordWrap", StoredKind::Bool, StreamValue::ofBool(true)}}},
            {"TQELComboBox", {{"MaxLength", StoredKind::Int, StreamValue::ofInteger(0)}}},
            // Pages, grids and buttons take the focus by Tab unless told not to.
            {"TClrButton", {{"TabStop", StoredKind::Bool, StreamValue::ofBool(true)}}},
            {"TQELDataGrid", {{"TabStop", StoredKind::Bool, StreamValue::ofBool(true)},
                              {"FixedColor", StoredKind::Color, StreamValue::ofIdent("clBtnFace")},
                              {"DefaultColWidth", StoredKind::Int, StreamValue::ofInteger(64)},
                              {"GridLineWidth", StoredKind::Int, StreamValue::ofInteger(1)}}},
            {"TQELNumEnter", num},
            {"TQELDateEdit", date},
            {"TQELTimeEdit",
             {
                 {"Kind", StoredKind::Ident, StreamValue::ofIdent("dtkTime")},
                 {"Date", StoredKind::Any, StreamValue::ofInteger(0)},
                 {"DateFormat", StoredKind::Ident, StreamValue::ofIdent("dfShort")},
                 {"DateMode", StoredKind::Ident, StreamValue::ofIdent("dmComboBox")},
                 {"CalAlignment", StoredKind::Ident, StreamValue::ofIdent("dtaLeft")},
                 {"Checked", StoredKind::Bool, StreamValue::ofBool(true)},
                 {"ShowCheckbox", StoredKind::Bool, StreamValue::ofBool(false)},
                 {"ParseInput", StoredKind::Bool, StreamValue::ofBool(false)},
                 {"MinDate", StoredKind::Any, StreamValue::ofInteger(0)},
                 {"MaxDate", StoredKind::Any, StreamValue::ofInteger(0)},
                 {"Format", StoredKind::Text, StreamValue::ofString("")},
             }},
            {"TQELCheckBox",
             {
                 {"Alignment", StoredKind::Ident, StreamValue::ofIdent("taRightJustify")},
             }},
            {"TQELRadioButton", {{"Alignment", StoredKind::Ident, StreamValue::ofIdent("taRightJustify")}}},
            {"TQELPageControl",
             {
                 {"TabStop", StoredKind::Bool, StreamValue::ofBool(true)},
                 {"HotTrack", StoredKind::Bool, StreamValue::ofBool(false)},
                 {"Images", StoredKind::Reference, StreamValue::nil()},
                 {"OwnerDraw", StoredKind::Bool, StreamValue::ofBool(false)},
                 {"RaggedRight", StoredKind::Bool, StreamValue::ofBool(false)},
                 {"ScrollOpposite", StoredKind::Bool, StreamValue::ofBool(false)},
                 {"Style", StoredKind::Ident, StreamValue::ofIdent("tsTabs")},
             }},
        };
    }();
    return all;
}

}  // namespace

// Walks the whole list without stopping at the first match, so rows under a class name that
// appeared twice would both be added. An unknown name adds nothing and reports nothing. A table
// that serves several classes calls this once for each of them.
void addKeptProperties(std::string_view className, ComponentTable& table) {
    for (const ClassKept& c : keptByClass()) {
        if (!core::sameName(c.className, className)) continue;
        // The name goes in twice, as the key in the table and as the property's own name, and the
        // two have to stay equal. No handler is passed, so setting the property changes the stored
        // value and leaves the widget alone.
        for (const Kept& k : c.rows) table.add(k.name, storedProperty(k.name, k.kind, k.dflt));
    }
}

}  // namespace qv::ui
