/*
 * Picks names for components and edits a screen's program text, held as a vector of lines. For
 * stubs, splitLines cuts the page text, componentEvents turns a component's class and names into a
 * list of EventStub, appendStubs writes them at the end of the lines, and joinLines makes one text
 * again. RenameInSource works on the same lines when a component gets another name. Class names,
 * labels and component names are compared without regard to case. The functions share no state and
 * change only the lines handed to them.
 */
#include "developer/painter/source_stubs.h"

#include "platform/codepage/codepage.h"

#include <cctype>

namespace qv::ui::dev {

namespace {

// LabelExists and replaceAllNoCase look for text in the upper-cased copy and use the position
// found on the original line, so the conversion has to keep every byte in its place.
std::string upper(std::string_view s) { return platform::cp1252ToUpper(std::string(s)); }

bool isOneOf(std::string_view cls, std::initializer_list<const char*> names) {
    const std::string u = upper(cls);
    for (const char* n : names)
        if (upper(n) == u) return true;
    return false;
}

// TButton and the classes built on it.
bool isButton(std::string_view cls) { return isOneOf(cls, {"TButton", "TBitBtn", "TGlyphBtn", "TClrButton"}); }

}  // namespace

// "Cust No" becomes "Cust_No"; if that is taken, "Cust_No1" is tried and then "Cust_No2", since
// the number is always added to base and not to the last try. An empty text gives an empty base,
// and a leading digit is kept.
std::string MakeComponentName(std::string_view text, const std::function<bool(const std::string&)>& taken) {
    std::string base;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The cast keeps a negative char out of std::isalnum, where it would be undefined, and the
        // test against 0x80 keeps accented letters out whatever the locale says.
        base += (u < 0x80 && std::isalnum(u)) ? c : '_';
    }
    std::string name = base;
    // An empty `taken` accepts the first name; calling it would throw std::bad_function_call.
    for (int n = 1; taken && taken(name); ++n) name = base + std::to_string(n);
    return name;
}

bool LabelExists(const std::vector<std::string>& lines, std::string_view label) {
    const std::string wanted = upper(label) + ":";
    for (const std::string& line : lines) {
        const auto at = upper(line).find(wanted);
        if (at == std::string::npos) continue;
        // The test for position 0 must come first, as it guards line[at - 1]. A search for
        // "Qty.Pre" accepts "  Qty.Pre:" but not "OldQty.Pre:", where a letter stands before the
        // match.
        if (at == 0 || line[at - 1] == ' ') return true;
    }
    return false;
}

namespace {

void replaceAllNoCase(std::string& line, const std::string& from, const std::string& to) {
    const std::string f = upper(from);
    std::size_t at = 0;
    while (true) {
        const auto hit = upper(line).find(f, at);
        if (hit == std::string::npos) return;
        line.replace(hit, from.size(), to);
        // The search goes on behind the inserted text. Renaming "Edit" to "Edit1" would otherwise
        // find its own result again and never end.
        at = hit + to.size();
    }
}

}  // namespace

void RenameInSource(std::vector<std::string>& lines, std::string_view oldName, std::string_view newName) {
    // With an empty old name the first pattern would be a bare ".", and each full stop in the text
    // would get the new name put before it.
    if (oldName.empty()) return;
    const std::string o(oldName), n(newName);
    for (std::string& line : lines) {
        // Each of the four patterns contains the old name, so a line without it can be passed
        // over.
        if (upper(line).find(upper(o)) == std::string::npos) continue;
        replaceAllNoCase(line, o + ".", n + ".");
        replaceAllNoCase(line, " " + o + " ", " " + n + " ");
        replaceAllNoCase(line, o + "'", n + "'");
        replaceAllNoCase(line, o + "\"", n + "\"");
    }
}

// This list is kept apart from the branches of componentEvents, so a class that gains stubs there
// has to be entered here as well.
bool hasEvents(std::string_view cls) {
    return isOneOf(cls, {"TQELENTER", "TQELDateEdit", "TQELTimeEdit", "TQELTimeEnter", "TQELMemo", "TQELComboBox", "TQELCheckBox",
                         "TQELComboEnter", "TQELNumEnter", "TQELRadioButton", "TQELDataGrid", "TQELNavigator", "TQELForm",
                         "TAlarmClock", "TGroupBox", "TImage", "TLabel", "TMenuItem", "TPanel", "TToolButton", "TRtnTimer",
                         "TQELPageControl", "TMainMenu", "TPopupMenu"}) ||
           isButton(cls);
}

// The class picks one branch, and the flag beside each event becomes retTrue, which decides
// between "Ret True" and "Ret". A TQELENTER named Qty gives Qty.Pre, Qty.Change, Qty.Post and
// Qty.Disp, with "Ret True" for Pre and Post. A class that matches no branch gives an empty list.
std::vector<EventStub> componentEvents(const StubSubject& s) {
    std::vector<EventStub> out;
    auto control = [&](std::initializer_list<std::pair<const char*, bool>> events) {
        for (const auto& [event, retTrue] : events) out.push_back({s.name + "." + event, retTrue, false, false});
    };
    const std::string& cls = s.className;
    if (isOneOf(cls, {"TQELENTER", "TQELDateEdit", "TQELTimeEdit", "TQELTimeEnter", "TQELMemo"})) {
        control({{"Pre", true}, {"Change", false}, {"Post", true}, {"Disp", false}});
    } else if (isOneOf(cls, {"TQELComboBox"})) {
        control({{"Pre", true}, {"Change", false}, {"Post", true}, {"Disp", false}, {"DropDown", false}});
    } else if (isOneOf(cls, {"TQELCheckBox", "TQELComboEnter", "TQELNumEnter", "TQELRadioButton"})) {
        control({{"Pre", true}, {"Change", false}, {"Post", true}, {"Disp", false}, {"Click", false}});
    } else if (isOneOf(cls, {"TQELDataGrid"})) {
        control({{"Add", false}, {"Delete", true}, {"Insert", true}, {"Display", false}, {"Move", false}, {"Save", true}, {"Select", false}});
        // Column labels are built from the column's name alone, without the grid's, and follow the
        // grid's own events. Columns without a name are left out, since their labels would begin
        // with the dot.
        for (const std::string& col : s.columnNames) {
            if (col.empty()) continue;
            bool first = true;
            // The element type of the list is deduced from the first entry, which is why only that
            // one spells out std::pair.
            for (const auto& [event, retTrue] : {std::pair{"PRE", true}, {"CHANGE", false}, {"POST", true}, {"DISP", false}, {"Click", false}}) {
                out.push_back({col + "." + event, retTrue, true, first});
                first = false;
            }
        }
    } else if (isOneOf(cls, {"TQELNavigator"})) {
        control({{"AfterChange", false}, {"Cancel", false}, {"Change", true}, {"Delete", true}, {"Refresh", false}, {"Save", true}});
    } else if (isOneOf(cls, {"TAlarmClock"})) {
        control({{"Ring", false}});
    } else if (isButton(cls) || isOneOf(cls, {"TGroupBox", "TImage", "TLabel", "TMenuItem", "TPanel", "TToolButton"})) {
        control({{"Click", false}});
    } else if (isOneOf(cls, {"TRtnTimer"})) {
        control({{"Call", false}});
    } else if (isOneOf(cls, {"TQELPageControl"})) {
        control({{"Change", false}});
    } else if (isOneOf(cls, {"TMainMenu", "TPopupMenu"})) {
        for (const std::string& item : s.menuItems) out.push_back({item + ".Click", false, true, false});
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& t) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The `<=` lets an empty text give one empty line. A text ending in a line feed gives a last
    // empty line, so "a\n" becomes "a" and "" and joinLines restores it exactly. A carriage return
    // stays at the end of its line.
    while (at <= t.size()) {
        const auto nl = t.find('\n', at);
        lines.push_back(t.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// The label check runs against the growing lines, so a label that comes twice in `stubs` is found
// the second time. An existing label is skipped silently for plain controls, but leaves a remark
// for grid columns and menu items.
void appendStubs(std::vector<std::string>& lines, const std::vector<EventStub>& stubs) {
    for (const EventStub& e : stubs) {
        // This comes before the label check, so a column's group is set off by an empty line even
        // when its first event already exists.
        if (e.blankBefore) lines.emplace_back();
        const bool exists = LabelExists(lines, e.label);
        if (!e.columnLayout) {
            if (exists) continue;
            lines.push_back("  " + e.label + ":");
            lines.push_back(e.retTrue ? "    Ret True" : "    Ret");
            lines.emplace_back();
        } else if (exists) {
            // No colon follows the label in this remark, so LabelExists does not take it for the
            // label itself.
            lines.push_back("    //The Event: " + e.label + " already exists");
        } else {
            lines.push_back("    " + e.label + ":");
            lines.push_back(e.retTrue ? "      Ret True" : "      Ret");
            lines.emplace_back();
        }
    }
}

}  // namespace qv::ui::dev
