/*
 * Converts a form to a binary stream and back, and searches, prunes and reorders the object tree
 * such a stream describes. The tree functions work in place on the StreamObject they are given and
 * touch no form. Objects are matched through core::sameStreamName, classes by their upper-case
 * names against two fixed tables.
 */
#include "developer/painter/form_edits.h"

#include "core/streams/binary_stream.h"
#include "platform/codepage/codepage.h"
#include "screens/forms/form_save.h"
#include "screens/forms/qel_form.h"

#include <algorithm>

namespace qv::ui::dev {

std::string formSnapshot(const TQELForm& form) { return core::writeBinaryStream(liveFormTree(form)); }

bool restoreForm(TQELForm& form, const std::string& bytes, std::string& error) {
    auto tree = core::readBinaryStream(bytes);
    // An unreadable stream also empties the form, so a caller who wants the old design back must
    // hold a snapshot of it.
    if (!tree) {
        error = tree.error();
        form.clearComponents();
        return false;
    }
    return loadFormTree(form, tree.value(), error);
}

// Tests a parent before its children, so with duplicate names the first in tree order wins. The
// pointer leads into the tree itself and does not outlive a later removal or reordering there.
core::StreamObject* findObject(core::StreamObject& root, const std::string& name) {
    if (core::sameStreamName(root.name, name)) return &root;
    for (auto& child : root.children)
        if (auto* found = findObject(child, name)) return found;
    return nullptr;
}

namespace {

bool named(const core::StreamObject& o, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return core::sameStreamName(o.name, n); });
}

void take(core::StreamObject& parent, const std::vector<std::string>& names, std::vector<core::StreamObject>& out) {
    for (auto it = parent.children.begin(); it != parent.children.end();) {
        if (named(*it, names)) {
            // Move first, then erase the emptied element; erase returns the next sibling, so the
            // iterator is not stepped. The object's children are not searched: if P and its child
            // C are both listed, the result holds P alone, with C still inside it.
            out.push_back(std::move(*it));
            it = parent.children.erase(it);
        } else {
            take(*it, names, out);
            ++it;
        }
    }
}

}  // namespace

// Only descendants are tested, so the root stays even when its own name is listed.
std::vector<core::StreamObject> takeObjects(core::StreamObject& root, const std::vector<std::string>& names) {
    std::vector<core::StreamObject> out;
    take(root, names, out);
    return out;
}

void collectNames(const core::StreamObject& o, std::vector<std::string>& out) {
    out.push_back(o.name);
    for (const auto& c : o.children) collectNames(c, out);
}

// Splits the children into named and other objects, each group in its old order, and joins the
// groups again. With children A B C D and names D, B, toFront gives A C B D and otherwise B D A C;
// the order of names has no effect.
void reorderObjects(core::StreamObject& root, const std::vector<std::string>& names, bool toFront) {
    auto& kids = root.children;
    std::vector<core::StreamObject> moved, kept;
    for (auto& c : kids) (named(c, names) ? moved : kept).push_back(std::move(c));
    kids.clear();
    if (!toFront) kids = std::move(moved);
    for (auto& c : kept) kids.push_back(std::move(c));
    if (toFront)
        for (auto& c : moved) kids.push_back(std::move(c));
    // The recursion must wait until the list is rebuilt, because the moves above emptied the old
    // elements.
    for (auto& c : kids) reorderObjects(c, names, toFront);
}

namespace {
std::string upper(const std::string& s) { return platform::cp1252ToUpper(s); }
}  // namespace

bool isContainerClass(const std::string& cls) {
    static const char* containers[] = {"TPANEL", "TGROUPBOX", "TSCROLLBOX", "TTABSHEET", "TDCSPLITPANEL", "TDCFORMFILL",
                                       "TCONTROLBAR", "TTOOLBAR", "TQELPAGECONTROL"};
    const std::string u = upper(cls);
    return std::any_of(std::begin(containers), std::end(containers), [&](const char* c) { return u == c; });
}

PlacedSize placedSize(const std::string& cls) {
    static const std::pair<const char*, PlacedSize> sizes[] = {
        {"TLABEL", {65, 14}},          {"TRXLABEL", {65, 14}},       {"TGRADIENTLABEL", {120, 20}}, {"TBUTTON", {75, 25}},
        {"TGLYPHBTN", {75, 25}},       {"TCLRBUTTON", {75, 25}},     {"TSPEEDBUTTON", {23, 22}},    {"TQELENTER", {121, 21}},
        {"TQELNUMENTER", {121, 21}},   {"TQELCOMBOENTER", {121, 21}}, {"TQELDATEEDIT", {121, 21}},  {"TQELTIMEEDIT", {121, 21}},
        {"TQELTIMEENTER", {121, 21}},  {"TQELCOMBOBOX", {145, 21}},  {"TQELCHECKBOX", {97, 17}},    {"TQELRADIOBUTTON", {113, 17}},
        {"TQELNAVIGATOR", {240, 25}},  {"TQELMEMO", {185, 89}},      {"TQELDATAGRID", {320, 120}},  {"TQELPAGECONTROL", {289, 193}},
        {"TGROUPBOX", {185, 105}},     {"TPANEL", {185, 41}},        {"TSCROLLBOX", {185, 105}},    {"TLISTBOX", {121, 97}},
        {"TMEMO", {185, 89}},          {"TSPINEDIT", {121, 22}},     {"TTRACKBAR", {150, 45}},      {"TPROGRESSBAR", {150, 16}},
        {"TGAUGE", {100, 100}},        {"TSHAPE", {65, 65}},         {"TBEVEL", {50, 50}},          {"TIMAGE", {105, 105}},
        {"TSTATUSBAR", {300, 19}},     {"TTOOLBAR", {300, 29}},      {"TCONTROLBAR", {300, 50}},    {"TGRADIENT", {150, 40}},
        {"TDCSPLITPANEL", {185, 105}}, {"TDCFORMFILL", {185, 105}},  {"TANIMATE", {100, 80}},       {"TSIGPAD", {200, 80}},
        {"TQELBROWSER", {300, 150}},   {"TBARCHART", {300, 200}},    {"TLINECHART", {300, 200}},    {"TPIECHART", {300, 200}},
        {"TQELSTRLIST", {121, 97}},
    };
    // The table is in upper case, so "TButton" is folded to TBUTTON and gets 75 by 25; a class not
    // listed gets 100 by 24.
    const std::string u = upper(cls);
    for (const auto& [name, size] : sizes)
        if (u == name) return size;
    return {100, 24};
}

}  // namespace qv::ui::dev
