/*
 * Joins the data grid and its column templates to form streams and to running programs. Property
 * tables turn stream names into grid and column settings and back. bindTo then looks up the
 * program's labels and gives columns hooks, through which cell events run those labels and store
 * fields. The commands find their grid by name on the current form, bind it to the running program
 * and drive its GridController; the export function reads the shown cells without binding. The
 * grid must be bound before its labels can run, and a column added or updated later needs
 * SetupGridColumn again.
 */
#include "screens/gridbind/grid_forms.h"

#include "controls/editcore/field_core.h"
#include "controls/gridview/data_grid.h"
#include "controls/widgets/number_date_time.h"
#include "controls/widgets/qt_bridge.h"
#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/btrv.h"
#include "gridtools/workbook/grid_export.h"
#include "language/functions/frame/function_frame.h"
#include "language/vocabulary/vocabulary.h"
#include "language/functions/frame/result_setters.h"
#include "language/values/date_time.h"
#include "language/values/field_values.h"
#include "language/values/number_text.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/forms/component_registry.h"
#include "screens/forms/form_screen_services.h"
#include "screens/forms/holder_component.h"
#include "screens/forms/kept_properties.h"
#include "screens/forms/qel_form.h"

#include <QLineEdit>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

namespace {

std::string upper(std::string s) { return upperCased(std::move(s)); }

// Trailing NUL bytes go as well as spaces, since field text can be padded with either; at the
// front just spaces are removed.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// The position in each of these lists is the number of the enum value, used for casts both ways.
// Reordering or inserting a name changes what streams mean, and the upper clamp bounds in
// applyColumnProperty (10 for this list) must follow the list's length.
const std::vector<std::string> kEditors{"edDefault", "edSpinEdit", "edComboEdit", "edComboList", "edEditBtn", "edCheckBox",
                                        "edDateEdit", "edTimeEdit", "edInteger", "edNumeric", "edPassword"};
const std::vector<std::string> kAlign{"taLeftJustify", "taRightJustify", "taCenter"};
const std::vector<std::string> kCase{"ecNormal", "ecUpperCase", "ecLowerCase"};
const std::vector<std::string> kTime{"tf_5", "tf_7", "tf_8", "tf10", "tf11", "tf13"};
// Here the position is a bit number: cbTop is bit 0 and cbBottom bit 3.
const std::vector<std::string> kBorders{"cbTop", "cbLeft", "cbRight", "cbBottom"};

// A stream may give the number itself or the name. An integer is returned unchecked, so callers
// clamp it before the cast; an unknown name falls back to 0, the first choice.
int indexOf(const std::vector<std::string>& names, const StreamValue& v) {
    if (v.isInteger()) return static_cast<int>(v.integer);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (core::sameStreamName(names[i], v.bytes())) return static_cast<int>(i);
    return 0;
}

// Accepts the stream's True and any integer other than 0; every other kind of value counts as
// false.
bool truth(const StreamValue& v) { return v.kind == StreamValueKind::True || (v.isInteger() && v.integer != 0); }
std::int32_t integer(const StreamValue& v) { return static_cast<std::int32_t>(v.isInteger() ? v.integer : 0); }
TColor color(const StreamValue& v) {
    // A value that is no colour gives the window colour instead of an error.
    const auto c = colorNumberOf(v);
    return c ? static_cast<TColor>(*c) : clr::Window;
}

}  // namespace

// Sets one column setting from its stream name. Names are compared with sameStreamName and a name
// that fits no branch is ignored without a report. Numbers of the wrong kind become 0 through the
// helpers above. The shared settings come first; the branches at the end depend on whether s is a
// real column or a template.
void applyColumnProperty(ColumnSettings& s, std::string_view name, const StreamValue& v) {
    auto is = [&](const char* n) { return core::sameStreamName(name, n); };
    if (is("Color")) s.Color = color(v);
    else if (is("Width")) s.Width = integer(v);
    else if (is("Alignment")) s.Alignment = static_cast<GridAlignment>(std::clamp(indexOf(kAlign, v), 0, 2));
    else if (is("Header")) s.Header = v.bytes();
    else if (is("Font.Name")) s.Font.name = v.bytes();
    else if (is("Font.Size")) s.Font.size = integer(v);
    else if (is("Font.Color")) s.Font.color = color(v);
    else if (is("Editor")) s.Editor = static_cast<GridEditor>(std::clamp(indexOf(kEditors, v), 0, 10));
    else if (is("ReadOnly")) s.ReadOnly = truth(v);
    else if (is("Password")) s.Password = truth(v);
    else if (is("ComboItems") || is("ComboItems.Strings")) s.ComboItems = streamStrings(v).value_or(std::vector<std::string>{});
    else if (is("ComboItemsSort")) s.ComboItemsSort = truth(v);
    else if (is("SpinMin")) s.SpinMin = integer(v);
    else if (is("SpinMax")) s.SpinMax = integer(v);
    else if (is("SpinStep")) s.SpinStep = integer(v);
    else if (is("EditMask")) s.EditMask = v.bytes();
    else if (is("EditLength")) s.EditLength = integer(v);
    else if (is("Borders")) {
        std::uint8_t bits = 0;
        // Each member sets its bit, so a set of cbTop and cbBottom gives 1 | 8 = 9. The name is
        // wrapped as an identifier so that indexOf looks it up as text.
        for (const auto& n : v.set) bits |= static_cast<std::uint8_t>(1u << std::clamp(indexOf(kBorders, StreamValue::ofIdent(n)), 0, 3));
        s.Borders = bits;
    } else if (is("BorderPen.Width")) s.BorderPen.Width = integer(v);
    else if (is("BorderPen.Color")) s.BorderPen.Color = color(v);
    else if (is("FieldName")) s.FieldName = upper(v.bytes());
    else if (is("CharCase")) s.CharCase = static_cast<TEditCase>(std::clamp(indexOf(kCase, v), 0, 2));
    else if (is("ValidMsg")) s.ValidMsg = v.bytes();
    else if (is("DfltValue")) s.DfltValue = v.bytes();
    else if (is("BlankValue")) s.BlankValue = v.bytes();
    else if (is("AllowedChrs")) s.AllowedChrs = v.bytes();
    else if (is("PreLabel")) s.PreLabel = v.bytes();
    else if (is("PostLabel")) s.PostLabel = v.bytes();
    else if (is("ValidLabel")) s.ValidLabel = v.bytes();
    else if (is("OnClickLabel")) s.OnClickLabel = v.bytes();
    else if (is("OnChangeLabel")) s.OnChangeLabel = v.bytes();
    else if (is("DecimalChrs")) s.DecimalChrs = integer(v);
    else if (is("FormatOnEnter")) s.FormatOnEnter = truth(v);
    else if (is("KeyTrapHint")) s.KeyTrapHint = v.bytes();
    else if (is("KeyTraps")) s.SetKeyTraps(v.bytes());
    else if (is("HelpStatusBar")) s.HelpStatusBar = v.bytes();
    else if (is("HelpStatusBarMsg")) s.HelpStatusBarMsg = v.bytes();
    else if (is("ValidCheckOnExit")) s.ValidCheckOnExit = truth(v);
    else if (is("ValidUserEsc")) s.ValidUserEsc = truth(v);
    else if (is("ValidExpr")) s.SetValidExpr(v.bytes());
    else if (is("ValidExprLoc")) s.ValidExprLoc = integer(v);
    else if (is("ValidExprTyp")) s.ValidExprTyp = v.bytes().empty() ? '\0' : v.bytes()[0];
    else if (is("TimeFieldType")) s.TimeFieldType = static_cast<TimeType>(std::clamp(indexOf(kTime, v), 0, 5));
    else if (is("ElapsedTime")) s.ElapsedTime = truth(v);
    else if (is("AMString")) s.AMString = v.bytes();
    else if (is("PMString")) s.PMString = v.bytes();
    else if (auto* c = dynamic_cast<GridColumn*>(&s)) {
        // A column keeps its name under "Name", a template under "ColName"; each answers to its
        // own spelling alone.
        if (is("Name")) c->ColumnName = v.bytes();
        else if (is("Fixed")) c->Fixed = truth(v);
    } else if (auto* t = dynamic_cast<TQELDGColTemplate*>(&s)) {
        if (is("ColName")) t->ColName = v.bytes();
    }
}

// The way back from settings to stream properties, used for writing the grid's Columns and for
// filling a template in put(). It lists a chosen set of settings, so a template's values for names
// absent here stay as they were after put(). A new setting has to be added here and in
// applyColumnProperty to make the round trip.
std::vector<core::StreamProperty> columnProperties(const ColumnSettings& c) {
    std::vector<core::StreamProperty> p;
    auto add = [&](const char* n, StreamValue v) { p.push_back({n, std::move(v)}); };
    add("Color", StreamValue::ofInteger(c.Color));
    add("Width", StreamValue::ofInteger(c.Width));
    // The enum value indexes the name list directly, so it must lie within the list; the clamps on
    // reading keep it there.
    add("Alignment", StreamValue::ofIdent(kAlign[static_cast<std::size_t>(c.Alignment)]));
    add("Header", StreamValue::ofString(c.Header));
    add("Font.Name", StreamValue::ofString(c.Font.name));
    add("Font.Size", StreamValue::ofInteger(c.Font.size));
    add("Editor", StreamValue::ofIdent(kEditors[static_cast<std::size_t>(c.Editor)]));
    add("ReadOnly", StreamValue::ofBool(c.ReadOnly));
    add("Password", StreamValue::ofBool(c.Password));
    add("ComboItems.Strings", stringsValue(c.ComboItems));
    add("SpinMin", StreamValue::ofInteger(c.SpinMin));
    add("SpinMax", StreamValue::ofInteger(c.SpinMax));
    add("SpinStep", StreamValue::ofInteger(c.SpinStep));
    add("EditMask", StreamValue::ofString(c.EditMask));
    add("EditLength", StreamValue::ofInteger(c.EditLength));
    add("FieldName", StreamValue::ofString(c.FieldName));
    add("CharCase", StreamValue::ofIdent(kCase[static_cast<std::size_t>(c.CharCase)]));
    add("ValidMsg", StreamValue::ofString(c.ValidMsg));
    add("DfltValue", StreamValue::ofString(c.DfltValue));
    add("AllowedChrs", StreamValue::ofString(c.AllowedChrs));
    add("PreLabel", StreamValue::ofString(c.PreLabel));
    add("PostLabel", StreamValue::ofString(c.PostLabel));
    add("DecimalChrs", StreamValue::ofInteger(c.DecimalChrs));
    add("FormatOnEnter", StreamValue::ofBool(c.FormatOnEnter));
    add("KeyTraps", StreamValue::ofString(c.KeyTraps()));
    add("KeyTrapHint", StreamValue::ofString(c.KeyTrapHint));
    // The name property depends on the actual type, matching the two branches at the end of
    // applyColumnProperty.
    if (const auto* col = dynamic_cast<const GridColumn*>(&c)) add("Name", StreamValue::ofString(col->ColumnName));
    if (const auto* t = dynamic_cast<const TQELDGColTemplate*>(&c)) add("ColName", StreamValue::ofString(t->ColName));
    return p;
}

// ---- the grid component -----------------------------------------------------------------------

namespace {

// Builds the component property for one entry of the grid's own property table. The name is
// captured by value and the entry is looked up again on each call, in the table of the grid at
// hand, because the table's static builder passes in names from a temporary probe grid.
ComponentProperty gridRow(const std::string& name) {
    ComponentProperty p;
    p.set = [name](FormComponent& c, const StreamValue& v) {
        TQELDataGrid& g = static_cast<GridComponent&>(c).grid();
        const PropInfo* info = g.propertyTable().find(name);
        if (!info) return false;
        // A property without a setter accepts the value and drops it, so a stream holding it still
        // loads. False is kept for unknown names and values that do not convert.
        if (!info->set) return true;
        const auto value = toHolderValue(*info, v);
        if (!value) return false;
        info->set(g, *value);
        return true;
    };
    p.get = [name](const FormComponent& c) {
        const TQELDataGrid& g = static_cast<const GridComponent&>(c).grid();
        const PropInfo* info = g.propertyTable().find(name);
        // An unknown or write-only property reads as an empty value.
        if (!info || !info->get) return StreamValue{};
        return fromHolderValue(*info, info->get(g));
    };
    return p;
}

}  // namespace

GridComponent::GridComponent() : WidgetComponent("TQELDataGrid", table(), new TQELDataGrid) {
    keepsAll = true;   // the platform grid's own settings (scroll bars, widths) are kept
    auto host = std::make_unique<ProgramGridHost>();
    // Ownership of the host moves to the grid below. host_ remains a plain pointer for setting the
    // program and is valid as long as the grid widget lives.
    host_ = host.get();
    grid().adoptGridHost(std::move(host));
}

GridComponent::~GridComponent() {
    // The program may be ending: nothing that hiding sets off reaches its fields any more.
    host_->prg = nullptr;
    if (QWidget* w = widget()) {
        w->hide();
        // Deletion waits for the event loop, so an event handler of this widget that is still on
        // the stack can finish. Hiding comes first so that the grid vanishes at once.
        w->deleteLater();
    }
}

// The cast holds because the constructor hands a TQELDataGrid to the base as the widget.
TQELDataGrid& GridComponent::grid() const { return *static_cast<TQELDataGrid*>(widget()); }
GridController& GridComponent::controller() const { return *grid().controller(); }

// Built once, on first use, and shared by all grids. The builder creates a grid widget, so the
// first call has to come after the Qt application object exists.
const ComponentTable& GridComponent::table() {
    static const ComponentTable t = [] {
        ComponentTable t(&WidgetComponent::table());
        addKeptProperties("TQELDataGrid", t);
        // Exists just to list the grid's own properties; each becomes a row that works on
        // whichever grid it is later applied to.
        TQELDataGrid probe;
        for (const PropInfo& info : probe.propertyTable().all()) t.add(info.name, gridRow(info.name));
        ComponentProperty columns;
        columns.set = [](FormComponent& c, const StreamValue& v) {
            if (v.kind != StreamValueKind::Collection) return false;
            GridController& g = static_cast<GridComponent&>(c).controller();
            // The collection replaces the columns as a whole. Pointers and references to earlier
            // columns are invalid from here on.
            g.columns.clear();
            for (const auto& item : v.items) {
                GridColumn col;
                for (const auto& p : item.properties) applyColumnProperty(col, p.name, p.value);
                g.columns.push_back(std::move(col));
            }
            // An empty collection still leaves one default column, so the grid does not end up
            // without any after loading.
            if (g.columns.empty()) g.columns.emplace_back();
            g.DoListClose();   // the cells follow the new columns
            return true;
        };
        columns.get = [](const FormComponent& c) {
            StreamValue v;
            v.kind = StreamValueKind::Collection;
            for (const auto& col : static_cast<const GridComponent&>(c).controller().columns)
                v.items.push_back({false, {}, columnProperties(col)});
            return v;
        };
        t.add("Columns", columns);
        ComponentProperty extra;
        extra.set = [](FormComponent& c, const StreamValue& v) {
            if (v.kind != StreamValueKind::Collection) return false;
            GridController& g = static_cast<GridComponent&>(c).controller();
            g.ExtraFields.clear();
            // Properties other than FieldName are passed over, so an item without a field name
            // adds nothing.
            for (const auto& item : v.items)
                for (const auto& p : item.properties)
                    if (core::sameStreamName(p.name, "FieldName")) {
                        GridExtraField e;
                        e.SetFieldName(p.value.bytes());
                        g.ExtraFields.push_back(e);
                    }
            return true;
        };
        extra.get = [](const FormComponent& c) {
            StreamValue v;
            v.kind = StreamValueKind::Collection;
            for (const auto& e : static_cast<const GridComponent&>(c).controller().ExtraFields)
                v.items.push_back({false, {}, {{"FieldName", StreamValue::ofString(e.FieldName)}}});
            return v;
        };
        t.add("ExtraFields", extra);
        return t;
    }();
    return t;
}

void GridComponent::loaded() {
    WidgetComponent::loaded();
    // Comes after the base step, so the grid is enabled at the end of loading. Action 'C' of the
    // two list commands disables it again.
    grid().setEnabled(true);
}

namespace {

// Rebuilds a column's trap table from its KeyTraps text. Names and labels alternate between bars:
// "X|L1|Y|L2" maps X to L1 and Y to L2. A pair with an unknown trap or label is reported and
// skipped, and the remaining pairs still take effect.
void parseColumnTraps(core::TPrgData& prg, GridColumn& c) {
    // Cleared first, so traps dropped from a changed text do not stay in force.
    c.FTraps = {};
    c.FTrapsActive = false;
    std::vector<std::string> names;
    std::string piece;
    for (char ch : c.KeyTraps()) {
        // An empty piece between two bars is kept, which preserves the pairing of the names after
        // it.
        if (ch == '|') names.push_back(std::exchange(piece, {}));
        else piece += ch;
    }
    // The last name needs no closing bar.
    if (!piece.empty()) names.push_back(piece);
    // Pairs advance by two, and a name left without a partner is ignored: with three names the
    // loop runs for i = 0 and stops at i = 2.
    for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
        const std::string trap = upper(trim(names[i])), label = upper(trim(names[i + 1]));
        const int n = lang::findTrap(trap);
        // Trap numbers start at 1, so 0 or less means the name is unknown; the upper bound
        // protects the index n - 1 below.
        if (n < 1 || n > core::kTrapCount) {
            core::DoWarnErrDirect(unknownTrapText(trap, c.ColumnName));
            continue;
        }
        const std::int32_t loc = prg.GetLabelByName(label);
        if (loc < 0) {
            core::DoWarnErrDirect(unknownTrapLabelText(label, c.ColumnName));
            continue;
        }
        c.FTraps[static_cast<std::size_t>(n - 1)] = core::TTrap{loc, core::TTrapStatus::tsGosub};
        c.FTrapsActive = true;
    }
}

}  // namespace

// Connects one column to a program: key traps, the four event labels, and the hook the grid calls
// for cell events. It may run repeatedly for the same column and replaces what an earlier run set.
// The hook captures copies rather than the column itself, because the columns live in a vector and
// move when it grows.
void GridComponent::SetupGridColumn(core::TPrgData& prg, GridColumn& c) {
    const std::string n = upper(trim(c.ColumnName));
    auto label = [&](const std::string& own, const char* event) {
        // An explicit label wins; otherwise the name is made from column and event, so column Qty
        // looks for QTY.PRE.
        const std::string name = trim(own).empty() ? n + "." + event : upper(trim(own));
        // Without a column name or an explicit label there is nothing to look up, and -1 marks the
        // event as unused.
        return n.empty() && trim(own).empty() ? -1 : prg.GetLabelByName(name);
    };
    // The column's key traps ("TRAP|LABEL|..."), again whenever a program changes them.
    core::TPrgData* owner = &prg;
    // The column can outlive the program, so the pointer is checked before each use. The column
    // comes in as an argument because c may have moved by then.
    c.OnTrapChange = [owner](GridColumn& col) {
        if (core::isLiveProgram(owner)) parseColumnTraps(*owner, col);
    };
    parseColumnTraps(prg, c);
    c.PrePrgLoc = label(c.PreLabel, "PRE");
    c.PostPrgLoc = label(c.PostLabel, "POST");
    c.ClickPrgLoc = label(c.OnClickLabel, "CLICK");
    c.ChangePrgLoc = label(c.OnChangeLabel, "CHANGE");
    // Cleared before the early return, so a column whose labels have gone does not keep its old
    // hook.
    c.hook = nullptr;
    if (c.PrePrgLoc < 0 && c.PostPrgLoc < 0 && c.ClickPrgLoc < 0 && c.ChangePrgLoc < 0) return;
    const std::int32_t pre = c.PrePrgLoc, post = c.PostPrgLoc, click = c.ClickPrgLoc, change = c.ChangePrgLoc;
    GridController* g = &controller();
    // The host and the controller are reached through the same grid as this column, so both plain
    // pointers are meant to last as long as the hook can be called.
    ProgramGridHost* h = host_;
    const std::string colName = c.ColumnName;
    // op names the event: 0 before the cell is entered, 1 after it, 2 for a change, and any other
    // number for a click. A missing label answers true, so the action goes ahead; otherwise the
    // label's own result decides for 0, 1 and a click.
    c.hook = [g, h, pre, post, click, change, colName](int op, std::string& value, std::int32_t recNum) {
        switch (op) {
            case 0: return pre < 0 || h->runRowLabel(pre);
            case 1: {
                // Without a label the cell's text is left as it is and no field is read.
                if (post < 0) return true;
                const bool ok = h->runRowLabel(post);
                // The label may have changed the field: the cell shows it as stored.
                for (const auto& col : g->columns)
                    if (col.ColumnName == colName && col.bound) {
                        // In list mode the record number picks the array element, counted from 0,
                        // so record 5 is element 4. Otherwise the column's own offset applies. The
                        // column is found by name because its position may have shifted since
                        // setup.
                        const std::int32_t element = g->listMode() ? recNum - 1 : col.ScrnFld.arrayOffset;
                        value = h->DoGetWinString(col.ScrnFld.typ, col.ScrnFld.loc, element);
                    }
                return ok;
            }
            case 2:
                // The field holds the changed value before the label reads it.
                for (const auto& col : g->columns)
                    if (col.ColumnName == colName && col.bound) {
                        const std::int32_t element = g->listMode() ? recNum - 1 : col.ScrnFld.arrayOffset;
                        // In list mode record number 0 gives element -1, for which nothing is
                        // stored.
                        if (!g->listMode() || element >= 0) h->DoSaveFldValue(col.ScrnFld, element, value);
                    }
                // A change answers true whatever the label does, so it cannot be refused here.
                if (change >= 0) h->DoRunWinPrgLoc(change);
                return true;
            default:
                return click < 0 || h->runRowLabel(click);
        }
    };
}

// Attaches the grid to a program: the host's program pointer, the grid's own event labels, the
// hooks of the columns and the fast search control. Commands call this each time they name the
// grid, so repeated calls for the same program return at once. Columns must be in place before the
// first call.
void GridComponent::bindTo(core::TPrgData& prg) {
    if (boundTo_ == &prg) return;
    boundTo_ = &prg;
    host_->prg = &prg;
    GridController& g = controller();
    const std::string n = upper(name());
    // Grid events have no explicit label setting; a grid named Cust looks for CUST.MOVE, CUST.SAVE
    // and so on. A negative result means the program has no such label.
    auto label = [&](const char* event) { return prg.GetLabelByName(n + "." + event); };
    g.FOnMovePrgLoc = label("MOVE");
    g.FOnDisplayPrgLoc = label("DISPLAY");
    g.fSaveOk = label("SAVE");
    g.fDeleteOk = label("DELETE");
    g.fInsertOk = label("INSERT");
    g.fAddOk = label("ADD");
    g.fSelectRow = label("SELECT");
    g.hasSelectRow = g.fSelectRow >= 0;
    // Fixed columns get no labels, traps or hook from the program.
    for (auto& c : g.columns)
        if (!c.Fixed) SetupGridColumn(prg, c);
    // A choice in the combo editor (or its typed text) is the column's change: the field takes
    // it and the column's Change label runs, as for a toggled check box.
    grid().OnComboChange = [&g](int col, int row, int, const std::string& text) {
        // The position comes from the widget, so it is checked before it indexes the columns.
        if (col < 0 || col >= static_cast<int>(g.columns.size())) return;
        GridColumn& c = g.columns[static_cast<std::size_t>(col)];
        // A column has a hook just when one of its four event labels was found.
        if (!c.hook) return;
        // The hook takes its text by non-const reference, hence a copy.
        std::string value = text;
        // Event 2 stores the text first and then runs the Change label; recNum turns the grid row
        // into the record number the hook expects.
        c.hook(2, value, g.recNum(row));
    };
    connectFastSearch();
}

// Ties the grid to the entry control named in FastSearchFld, so that typing there searches the
// grid. It gives up quietly when no name is set, no form is known, the control is not found, or
// its widget is not a line edit.
void GridComponent::connectFastSearch() {
    const std::string name = trim(grid().FastSearchFld);
    // A component not yet given its form falls back to the current one.
    TQELForm* f = form ? form : currentForm();
    if (name.empty() || !f) return;
    FormComponent* c = f->findComponent(name);
    auto* edit = c ? qobject_cast<QLineEdit*>(c->widget()) : nullptr;
    if (!edit) return;
    // The key is preset by the kind of value the control holds.
    char typ = 'A';
    if (core::sameStreamName(c->className(), "TQELTimeEnter") || core::sameStreamName(c->className(), "TQELTimeEdit")) typ = 'T';
    else if (core::sameStreamName(c->className(), "TQELNumEnter")) {
        // By the number type the entry names: fsNum, fsRec, fsInt, fsByte.
        auto* h = dynamic_cast<HolderComponent*>(c);
        auto* n = h ? dynamic_cast<TQELNumEnter*>(h->holder()) : nullptr;
        static constexpr char kTypes[] = {'N', 'R', 'I', 'B'};
        // FastSearchType 2 gives 'I'. A value outside 0 to 3, or a control without the expected
        // holder, counts as 'N'.
        typ = n && n->FastSearchType >= 0 && n->FastSearchType < 4 ? kTypes[n->FastSearchType] : 'N';
    }
    else if (core::sameStreamName(c->className(), "TQELDateEdit")) typ = 'D';
    GridController* g = &controller();
    // Removes the connections of an earlier call; otherwise, after binding to a second program,
    // each keystroke would search twice.
    QObject::disconnect(edit, nullptr, &grid(), nullptr);
    // The grid is the context object, so Qt drops both connections when it is destroyed and g is
    // not used after that.
    QObject::connect(edit, &QLineEdit::textChanged, &grid(), [g, typ](const QString& text) { g->FindRecRedisplayGrid(trim(fromQt(text)), typ); });
    QObject::connect(edit, &QLineEdit::returnPressed, &grid(), [g] { g->FastSearchEnter(); });
}

// ---- column templates ---------------------------------------------------------------------------

ColTemplateComponent::ColTemplateComponent(std::string cls) : NonVisualComponent(std::move(cls), table()) {}

// Every template property is a plain stored value with a default; there is no widget behind it.
// The names must be those applyColumnProperty understands, as get() feeds them straight into it.
const ComponentTable& ColTemplateComponent::table() {
    static const ComponentTable t = [] {
        ComponentTable t(&NonVisualComponent::table());
        // Property name, storage kind and default in one step; t.add and storedProperty both need
        // the name.
        auto keep = [&](const char* name, StoredKind kind, StreamValue dflt) { t.add(name, storedProperty(name, kind, std::move(dflt))); };
        keep("Color", StoredKind::Color, StreamValue::ofIdent("clWindow"));
        // These defaults describe an untouched template, so they have to agree with the meaning
        // get() gives them.
        keep("Width", StoredKind::Int, StreamValue::ofInteger(50));
        keep("Alignment", StoredKind::Ident, StreamValue::ofIdent("taLeftJustify"));
        keep("Editor", StoredKind::Ident, StreamValue::ofIdent("edDefault"));
        keep("CharCase", StoredKind::Ident, StreamValue::ofIdent("ecNormal"));
        keep("TimeFieldType", StoredKind::Ident, StreamValue::ofIdent("tf_5"));
        keep("Borders", StoredKind::Set, StreamValue::ofSet({}));
        keep("ComboItems.Strings", StoredKind::Strings, stringsValue({}));
        keep("DecimalChrs", StoredKind::Int, StreamValue::ofInteger(2));
        keep("FormatOnEnter", StoredKind::Bool, StreamValue::ofBool(true));
        keep("BorderPen.Width", StoredKind::Int, StreamValue::ofInteger(1));
        keep("BorderPen.Color", StoredKind::Color, StreamValue::ofIdent("clSilver"));
        // The loops gather the properties that share a default: false for flags, 0 for numbers and
        // empty for texts.
        for (const char* b : {"Password", "ReadOnly", "ComboItemsSort", "ValidCheckOnExit", "ValidUserEsc", "ElapsedTime"})
            keep(b, StoredKind::Bool, StreamValue::ofBool(false));
        for (const char* i : {"SpinMin", "SpinMax", "SpinStep", "EditLength", "ValidExprLoc", "Font.Size"})
            keep(i, StoredKind::Int, StreamValue::ofInteger(0));
        for (const char* s : {"Header", "EditMask", "FieldName", "ColName", "ValidMsg", "DfltValue", "BlankValue", "AllowedChrs",
                              "PreLabel", "PostLabel", "ValidLabel", "OnChangeLabel", "OnClickLabel", "KeyTrapHint", "KeyTraps",
                              "HelpStatusBar", "HelpStatusBarMsg", "ValidExpr", "ValidExprTyp", "AMString", "PMString", "Font.Name"})
            keep(s, StoredKind::Text, StreamValue::ofString(""));
        keep("Font.Color", StoredKind::Color, StreamValue::ofIdent("clWindowText"));
        return t;
    }();
    return t;
}

// Turns the stored values into typed column settings by the same route a streamed column takes.
TQELDGColTemplate ColTemplateComponent::get() const {
    TQELDGColTemplate t;
    // Taken before the values are applied: an empty font name or a size of 0 means "not set" in a
    // template, and the default font then fills that part in. Name and size are judged separately.
    const FontDesc font = t.Font;
    for (const auto& [name, v] : values) applyColumnProperty(t, name, v);
    if (t.Font.name.empty()) t.Font.name = font.name;
    if (t.Font.size == 0) t.Font.size = font.size;
    return t;
}

void ColTemplateComponent::put(const TQELDGColTemplate& t) {
    for (auto& p : columnProperties(t)) {
        // A template read from a column keeps its own font.
        if (core::sameStreamName(p.name, "Font.Name") || core::sameStreamName(p.name, "Font.Size")) continue;
        // Overwrites by name and leaves other stored values alone.
        values[p.name] = p.value;
    }
}

// ---- commands -------------------------------------------------------------------------------

GridComponent* findGrid(std::string_view name) {
    TQELForm* form = currentForm();
    if (!form) return nullptr;
    // dynamic_cast passes a null on, so an unknown name and a component of another class both give
    // null.
    return dynamic_cast<GridComponent*>(form->findComponent(trim(std::string(name))));
}

namespace {

// Works as findGrid does, for column templates.
ColTemplateComponent* findTemplate(std::string_view name) {
    TQELForm* form = currentForm();
    if (!form) return nullptr;
    return dynamic_cast<ColTemplateComponent*>(form->findComponent(trim(std::string(name))));
}

// Takes the operand's type and location, not its value, so the controller can read the field again
// whenever it needs it.
GridOperand operand(core::TPrgData& prg, std::int32_t offset) {
    const core::TSpecLinePtr p = prg.GetSLInfo(offset);
    return GridOperand{p.Typ, p.Loc};
}

// Type 0 marks an operand that was not given, which reads as an empty text here and as 0 in
// number().
std::string text(core::TPrgData& prg, std::int32_t offset) { return prg.GetSLTyp(offset) ? trim(prg.GetSLString(offset)) : std::string(); }
std::int32_t number(core::TPrgData& prg, std::int32_t offset) { return prg.GetSLTyp(offset) ? prg.GetSLInt(offset) : 0; }

// The grid named by the command's main operand, bound to the current program.
GridComponent* commandGrid(core::TPrgData& prg) {
    GridComponent* g = findGrid(upper(text(prg, 0)));
    // Done on each command, so a grid used by another program switches over to the one now
    // running.
    if (g) g->bindTo(prg);
    return g;
}

// Runs the redisplay asked for by a command's display letter; an unknown letter does nothing.
void display(GridController& g, char letter) {
    switch (letter) {
        case 'A': g.DoListRedisplayActive(); break;
        case 'C': g.DoListRedisplayCurrent(); break;
        case 'E': g.DoListRedisplayEnd(); break;
        case 'R': g.DoListRedisplay(); break;
        case 'T': g.DoListRedisplayTop(); break;
        case 'U': g.DoAutoUpdate(0); break;
        default: break;
    }
}

// Lists records of a file in the grid. The action letter is at offset 42 and the display letter at
// 43. Close, column moves and record refresh finish at once. Start, or no action at all, goes on
// to the display letter, so one command can set up and redisplay.
void r_win_listf() {
    core::TPrgData* prg = core::PrgData;
    if (!prg) return;
    GridComponent* gc = commandGrid(*prg);
    if (!gc) return;
    GridController& g = gc->controller();
    const char action = static_cast<char>(prg->GetSLTyp(42));
    // Takes over the operands that were given and leaves the rest as set by an earlier command.
    auto settings = [&] {
        if (prg->GetSLTyp(25)) g.FStartVal = operand(*prg, 25);
        if (prg->GetSLTyp(30)) g.FDoFor = operand(*prg, 30);
        if (prg->GetSLTyp(35)) g.FDoWhile = operand(*prg, 35);
        // The clearing flags come after the operands, so a command carrying both ends without the
        // condition.
        if (prg->GetSLFlag(55)) g.FDoFor = {};
        if (prg->GetSLFlag(56)) g.FDoWhile = {};
        // Without the file layer the handle stays as it was, which after a start is 0.
        if (prg->GetSLTyp(15) && data::Btrv) g.fileHandle = data::Btrv->FindSLFileHandle(*prg, 15, false);
        if (prg->GetSLTyp(20)) g.fileKeyNum = prg->GetSLInt(20);
    };
    switch (action) {
        case 'C':
            g.DoListClose();
            gc->grid().setEnabled(false);
            return;
        case 'F': {
            const int from = g.GetColumnNum(upper(text(*prg, 5))), to = number(*prg, 50);
            // Column numbers start at 1, so anything lower means the name was not found or no
            // target was given.
            if (from > 0 && to > 0) g.DoListShiftColumn(from, to);
            return;
        }
        case 'M':
            if (const int c = g.GetColumnNum(upper(text(*prg, 5))); c > 0) g.DoListMoveColumn(c);
            return;
        case 'U': g.DoRefreshRec(); return;
        case 'S':
            gc->grid().setEnabled(true);
            // A start forgets the conditions of the previous list before settings() reads the new
            // ones; in the other order they would be wiped.
            g.FDoFor = g.FDoWhile = g.FStartVal = {};
            g.fileHandle = g.fileKeyNum = 0;
            // Selects file records as the source; r_win_listm sets the opposite.
            g.FUseArrays = false;
            settings();
            // Both handle and key number must be known before any record can be read.
            if (g.fileHandle != 0 && g.fileKeyNum != 0) g.PopulateGrid();
            break;
        default: break;
    }
    const char letter = static_cast<char>(prg->GetSLTyp(43));
    if (letter == 0) return;
    // A start has applied its settings already, and 'U' acts on the list as it stands. Other
    // letters may bring new conditions, which must be in place before the redisplay.
    if (action != 'S' && letter != 'U') settings();
    display(g, letter);
}

// Lists program arrays in the grid, with the same flow as r_win_listf but other offsets: action at
// 47, display letter at 48, column name at 20. The operand numbers of the two commands are not
// interchangeable.
void r_win_listm() {
    core::TPrgData* prg = core::PrgData;
    if (!prg) return;
    GridComponent* gc = commandGrid(*prg);
    if (!gc) return;
    GridController& g = gc->controller();
    const char action = static_cast<char>(prg->GetSLTyp(47));
    auto settings = [&] {
        if (prg->GetSLTyp(30)) g.FDoFor = operand(*prg, 30);
        if (prg->GetSLTyp(35)) g.FDoWhile = operand(*prg, 35);
        if (prg->GetSLFlag(60)) g.FDoFor = {};
        if (prg->GetSLFlag(61)) g.FDoWhile = {};
        // Elements count from 1, so a start of 0 or less becomes 1.
        if (prg->GetSLTyp(25)) g.FStartElem = std::max(1, prg->GetSLInt(25));
        if (prg->GetSLTyp(62)) g.FMaxElem = prg->GetSLInt(62);
    };
    switch (action) {
        case 'C':
            g.DoListClose();
            gc->grid().setEnabled(false);
            return;
        case 'F': {
            const int from = g.GetColumnNum(upper(text(*prg, 20))), to = number(*prg, 55);
            if (from > 0 && to > 0) g.DoListShiftColumn(from, to);
            return;
        }
        case 'M':
            if (const int c = g.GetColumnNum(upper(text(*prg, 20))); c > 0) g.DoListMoveColumn(c);
            return;
        case 'S': {
            // Both required fields are checked before anything is changed, so a refused start
            // leaves the present list alone.
            if (!prg->GetSLTyp(42)) {
                core::DoWarnErrDirect("There must be a counter field specified for all WLISTM commands");
                return;
            }
            if (!prg->GetSLTyp(15)) {
                core::DoWarnErrDirect("There must be an active number of elements field specified for all WLISTM commands");
                return;
            }
            // The host keeps where the counter and the active count are stored, for later use
            // while the list is shown.
            gc->host().counter = operand(*prg, 42);
            gc->host().active = operand(*prg, 15);
            core::TGetFldInfo info;
            // The field is resolved just to learn its type for the controller.
            prg->GetFld(gc->host().counter.typ, gc->host().counter.loc, info);
            g.counterType = info.typ;
            // The number of elements in use is read at the start; the controller works with this
            // copy.
            g.FActiveElem = prg->GetInt(gc->host().active.typ, gc->host().active.loc);
            g.FDoFor = g.FDoWhile = g.FStartVal = {};
            g.FUseArrays = true;
            g.FStartElem = 1;
            // Without MAX_ELEMENTS the arrays' own size is the maximum.
            g.FMaxElem = GridController::kNoMaxElem;
            // Runs after the defaults above, so a given start element, maximum or condition
            // replaces them. PopulateGrid needs the final values.
            settings();
            g.PopulateGrid();
            gc->grid().setEnabled(true);
            break;
        }
        default: break;
    }
    const char letter = static_cast<char>(prg->GetSLTyp(48));
    if (letter == 0) return;
    if (action != 'S' && letter != 'C' && letter != 'U') settings();
    display(g, letter);
}

// Stores a text into a field operand, or into its element n when n > 0.
void storeText(core::TPrgData& prg, GridOperand to, std::int32_t n, const std::string& s) {
    core::TGetFldInfo target;
    prg.GetFld(to.typ, to.loc, target);
    // For a field that is not an array n is ignored and the field itself is written. An element
    // that cannot be located stores nothing.
    if (n > 0 && target.arrayNum > 0) {
        const auto e = lang::GetArrayLoc2(n, target);
        if (!e) return;
        target = *e;
    }
    // At least one byte is requested, so an empty text still has an address to describe. The block
    // has to stay alive until SaveFldValue has read from it.
    core::AddressBlock block(std::max<std::size_t>(1, s.size()));
    if (!block) return;
    std::memcpy(core::addressSpace().bytes(block.addr(), s.size()).data(), s.data(), s.size());
    // The text is presented as a field of type 'A' exactly as long as the text, and SaveFldValue
    // receives it together with the target's own description.
    const auto source = lang::fieldInfo('A', block.addr(), static_cast<std::int32_t>(s.size()), static_cast<std::int32_t>(s.size()));
    lang::SaveFldValue(prg, target, to.loc, source);
}

// Carries out one action on the grid, chosen by the letter or digit at offset 20. Offset 5 holds a
// column name, 21 a number and 10 a template name; an action uses those it needs and ignores the
// rest. Columns are counted from 1 without the fixed ones, whereas positions in g.columns include
// them.
void r_data_grid() {
    core::TPrgData* prg = core::PrgData;
    if (!prg) return;
    GridComponent* gc = commandGrid(*prg);
    if (!gc) return;
    GridController& g = gc->controller();
    const char action = static_cast<char>(prg->GetSLTyp(20));
    const std::string colName = upper(text(*prg, 5));
    const std::int32_t num = number(*prg, 21);
    // An absent or unknown template stays null, and the actions that need one then do nothing.
    ColTemplateComponent* tmpl = prg->GetSLTyp(10) ? findTemplate(upper(text(*prg, 10))) : nullptr;
    // With 10 data rows a number of 4 means row 4, while 0 or 11 means the current row.
    auto rowOrCurrent = [&] { return num >= 1 && num <= g.dataRows() ? num : g.row(); };
    switch (action) {
        case '0': g.DoLockGrid(); break;
        case '1': g.DoUnlockGrid(); break;
        case 'A':
            // With no active element the single row on show is an empty one. It becomes element 1,
            // and the program's count is set to match, instead of a second row being added.
            if (g.listMode() && g.FActiveElem == 0 && g.dataRows() == 1) {
                g.FActiveElem = 1;
                gc->host().PutActiveCount(1);
            } else {
                g.AddNewRecNav(true);
            }
            break;
        case 'C': g.DoDeleteAllCols(); break;
        case 'D':
            // Converts the column number to a position that counts the fixed columns: number 3
            // with one fixed column is 3 - 1 + 1 = 3.
            if (const int c = g.GetColumnNum(colName); c > 0) g.DoDeleteColumn(c - 1 + g.FixedCols);
            break;
        case 'E': g.DoSetGoEdit(); break;
        case 'R': g.DoSetRowSelect(); break;
        case 'F':
        case 'G': {
            const GridOperand to = operand(*prg, 26);
            if (!to.given()) break;
            core::TGetFldInfo info;
            prg->GetFld(to.typ, to.loc, info);
            // Each column needs its own element, and a field that is no array counts as one. Four
            // columns against three elements write the message into the field and no names at all.
            if (std::max(1, info.arrayNum) < static_cast<std::int32_t>(g.columns.size())) {
                storeText(*prg, to, 0, "Need more elem");
                break;
            }
            for (std::size_t i = 0; i < g.columns.size(); ++i)
                storeText(*prg, to, static_cast<std::int32_t>(i + 1), action == 'F' ? g.columns[i].FieldName : g.columns[i].ColumnName);
            break;
        }
        case 'I':
            // Rows can be inserted just in list mode while cells are editable.
            if (g.listMode() && g.goEditing) g.InsertRows(rowOrCurrent(), 1);
            break;
        case 'L':
            // The deletion acts on the current row, so the wanted row is made current first.
            // Action 'X' deletes without moving.
            g.DoGotoRow(rowOrCurrent());
            g.DoDeleteRowAndRedisplay(true);
            break;
        case 'M':
            if (const int c = g.GetColumnNum(colName); c > 0) g.DoListMoveColumn(c);
            break;
        case 'N':
            // bindTo has already run for this program and will not visit the new column, so its
            // labels and traps are set up here.
            if (tmpl) gc->SetupGridColumn(*prg, g.DoAddColumn(tmpl->get(), colName));
            break;
        case 'S': {
            const int from = g.GetColumnNum(colName), to = number(*prg, 15);
            if (from > 0 && to > 0) g.DoListShiftColumn(from, to);
            break;
        }
        case 'T':
            if (tmpl) {
                // Starts from the template's present settings, lets DoGetColumn work on them, and
                // stores the result back.
                TQELDGColTemplate t = tmpl->get();
                // A given number wins over the column name; the same holds for action 'U'.
                const int c = num > 0 ? num : g.GetColumnNum(colName);
                // With five columns, one of them fixed, the highest number accepted is 4, which is
                // position 4 + 1 - 1 = 4.
                if (c > 0 && c + g.FixedCols - 1 < static_cast<int>(g.columns.size())) {
                    g.DoGetColumn(t, c);
                    tmpl->put(t);
                }
            }
            break;
        case 'U':
            if (tmpl) {
                const int c = num > 0 ? num : g.GetColumnNum(colName);
                // An update can bring other labels or traps, so the column is connected anew; null
                // means there was no column to update.
                if (GridColumn* col = g.DoUpdateColumn(tmpl->get(), c)) gc->SetupGridColumn(*prg, *col);
            }
            break;
        case 'V': g.DoGotoRow(num); break;
        case 'X': g.DoDeleteRowAndRedisplay(true); break;
        case 'Y': g.SaveRec(); break;
        default: break;
    }
}

// A shown cell as a workbook cell of its field's type, so that a workbook keeps numbers,
// dates and logicals typed; a text that does not read back as its type stays text. The
// shown text is kept for the text formats.
grid::Cell exportCell(const GridColumn& col, const std::string& text) {
    grid::Cell cell;
    // Text is the starting kind, and the cases below change it just when the value reads back as
    // the field's type.
    cell.kind = text.empty() ? grid::CellKind::Empty : grid::CellKind::Text;
    cell.text = text;
    if (col.Password || col.Editor == GridEditor::edPassword) {
        cell.text.assign(text.size(), '*');   // a password column is not written in clear either
        // Leaves before the typed cases, or a password made of digits would be written as a plain
        // number.
        return cell;
    }
    const std::string t = trim(text);
    // A cell of nothing but spaces stays text with its spaces.
    if (t.empty()) return cell;
    switch (col.ScrnFld.fieldType) {
        case 'B': case 'I': case 'R': case 'N': case 'O': {
            const auto n = numberEditorText(t, 15);
            // A missing or empty result means the text is not a usable number, and the cell stays
            // text.
            if (n && !n->empty()) {
                cell.kind = grid::CellKind::Number;
                cell.number = std::strtod(n->c_str(), nullptr);
            }
            break;
        }
        case 'D': {
            bool ok = false;
            // Read at the field's own display size, since that decides which date layout the shown
            // text has.
            const lang::TQELDate d = lang::CvtStrToDate(col.ScrnFld.dsize, t, ok);
            if (ok && d.empty()) cell.kind = grid::CellKind::Empty;   // the blank date ("00/00/0000")
            else if (ok) {
                cell.kind = grid::CellKind::Date;
                cell.number = lang::CvtDateToInt(d);
            }
            break;
        }
        case 'L': {
            // Compared with the texts the language itself shows for true and false at this size,
            // so no word is fixed here. A text equal to neither stays text.
            const bool yes = t == trim(lang::CvtLogicalToStr(1, col.ScrnFld.dsize));
            if (yes || t == trim(lang::CvtLogicalToStr(0, col.ScrnFld.dsize))) {
                cell.kind = grid::CellKind::Boolean;
                cell.number = yes ? 1 : 0;
            }
            break;
        }
        default: break;
    }
    return cell;
}

// 325 EXPORTGRID(grid, file): the grid's columns and shown rows into a workbook or text file.
void rf_exportgrid(lang::TFuncOps& fo) {
    lang::clearNumFld();
    const std::string name = trim(lang::opString(fo, 1));
    if (name.empty()) {
        platform::host().showMessage({"ExportGrid unit8", "No grid name was provided.", platform::MsgButtons::Ok,
                                      platform::MsgIcon::Warning, true});
        return;
    }
    // Uses findGrid rather than commandGrid: exporting reads the shown cells and needs no binding
    // to the program.
    GridComponent* gc = findGrid(upper(name));
    const std::string file = trim(lang::opString(fo, 2));
    bool ok = false;
    if (gc && !file.empty()) {
        const GridController& g = gc->controller();
        std::vector<std::string> header;
        for (const auto& c : g.columns) header.push_back(c.Header);
        // A file name whose format is not recognised is written as a workbook.
        const auto format = grid::formatForFile(file).value_or(grid::ExportFormat::Xlsx);
        grid::ExportTable rows = grid::textTable({header});
        // Row 0 of the grid is its heading, already written from the column headers, so data
        // starts at 1.
        for (int r = 1; r < g.rowCount(); ++r) {
            std::vector<grid::Cell> row;
            for (std::size_t c = 0; c < g.columns.size(); ++c) {
                grid::Cell cell = exportCell(g.columns[c], g.cell(r, static_cast<int>(c)));
                // Formats other than the workbook get the shown text, so a typed kind is turned
                // back to text. Empty cells stay empty.
                if (format != grid::ExportFormat::Xlsx && cell.kind != grid::CellKind::Empty) cell.kind = grid::CellKind::Text;
                row.push_back(std::move(cell));
            }
            rows.push_back(std::move(row));
        }
        ok = grid::exportTable(rows, format, file).ok();
        if (!ok) core::DoWarnErrDirect("The grid " + name + " could not be exported to " + file);
    } else if (!gc) {
        core::DoWarnErrDirect("The grid " + name + " was not found on the current form");
    }
    // Stores true just when the export succeeded.
    lang::SaveLogical(ok, fo.RecvFld);
}

}  // namespace

// The names are the class names found in form streams; each creator returns a new component for
// one occurrence.
void registerGridComponents(ComponentRegistry& r) {
    r.add("TQELDataGrid", [] { return std::make_unique<GridComponent>(); });
    r.add("TQELDGColTemplate", [] { return std::make_unique<ColTemplateComponent>("TQELDGColTemplate"); });
}

// Programs reach these handlers by number, so the numbers must stay as they are for existing
// programs to run.
void registerGridCommands(core::Dispatch& tables) {
    tables.registerCommand(213, r_win_listf);
    tables.registerCommand(214, r_win_listm);
    tables.registerCommand(221, r_data_grid);
    tables.registerFunction(325, rf_exportgrid);
}

// Does both registrations in one call, with the components going to the shared registry.
void registerDataGrid(core::Dispatch& tables) {
    registerGridCommands(tables);
    registerGridComponents(componentRegistry());
}

}  // namespace qv::ui
