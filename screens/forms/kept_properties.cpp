#include "screens/forms/kept_properties.h"

#include "core/services/property_registry.h"

#include <vector>

namespace qv::ui {

using core::StreamValue;

namespace {

struct Kept {
    const char* name;
    StoredKind kind;
    StreamValue dflt;
};

struct ClassKept {
    const char* className;
    std::vector<Kept> rows;
};

// Published settings of the platform bases under the system's control classes that a form
// designer writes and the controls here do not act on: kept with the component and written
// back by SAVE_FORM, so a designer's form loads whole.
const std::vector<ClassKept>& keptByClass() {
    static const std::vector<ClassKept> all = [] {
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
        num.push_back({"ClickKey", StoredKind::Int, StreamValue::ofInteger(32808)});
        num.push_back({"MinValue", StoredKind::Any, StreamValue::ofInteger(0)});
        num.push_back({"MaxValue", StoredKind::Any, StreamValue::ofInteger(0)});
        num.push_back({"ZeroEmpty", StoredKind::Bool, StreamValue::ofBool(true)});
        num.push_back({"BeepOnError", StoredKind::Bool, StreamValue::ofBool(true)});
        num.push_back({"Alignment", StoredKind::Ident, StreamValue::ofIdent("taRightJustify")});
        std::vector<Kept> date = button;
        date.push_back({"DialogTitle", StoredKind::Text, StreamValue::ofString("")});
        date.push_back({"DefaultToday", StoredKind::Bool, StreamValue::ofBool(false)});
        date.push_back({"BlanksChar", StoredKind::Text, StreamValue::ofString(" ")});
        date.push_back({"CalendarHints.Strings", StoredKind::Strings, stringsValue({})});
        date.push_back({"CalendarStyle", StoredKind::Ident, StreamValue::ofIdent("csPopup")});
        date.push_back({"Weekends", StoredKind::Set, StreamValue::ofSet({"Sun"})});
        date.push_back({"WeekendColor", StoredKind::Color, StreamValue::ofIdent("clRed")});
        date.push_back({"BeepOnError", StoredKind::Bool, StreamValue::ofBool(true)});
        return std::vector<ClassKept>{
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

void addKeptProperties(std::string_view className, ComponentTable& table) {
    for (const ClassKept& c : keptByClass()) {
        if (!core::sameName(c.className, className)) continue;
        for (const Kept& k : c.rows) table.add(k.name, storedProperty(k.name, k.kind, k.dflt));
    }
}

}  // namespace qv::ui
