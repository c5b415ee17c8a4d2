/*
 * Gives a running program access to the components of its current form by object and property
 * name. The getters and setters go through lookup, which finds the component and the property's
 * present value, and the kind of that value decides how a new one is converted. String lists have
 * their own path through listOwner, because they may be stored under a second name. The refresh
 * and check calls pass on to the form hub.
 */
#include "screens/forms/form_screen_services.h"

#include "screens/forms/component_registry.h"

#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "screens/forms/form_hub.h"
#include "screens/forms/qel_form.h"

#include <cmath>

namespace qv::ui {

using core::PropOutcome;
using core::StreamValue;
using core::StreamValueKind;

namespace {

// The kind comes from the value the property holds now, not from a declaration. A value that fits
// none of the tests is Other, which the setters leave alone.
core::PropKind kindOf(const StreamValue& v) {
    if (v.isInteger()) return core::PropKind::Integer;
    if (v.kind == StreamValueKind::True || v.kind == StreamValueKind::False) return core::PropKind::Boolean;
    if (v.isString()) return core::PropKind::Text;
    if (v.kind == StreamValueKind::Ident) return core::PropKind::Enumeration;
    if (v.isReal()) return core::PropKind::Floating;
    return core::PropKind::Other;
}

// The component and its current value of the property; "Font.Size" names the sub-property as
// the tables hold it (one level: a second point is not found).
PropOutcome lookup(std::string_view object, std::string_view property, FormComponent*& c, StreamValue& value) {
    const PropOutcome found = findObject(object, c);
    if (found != PropOutcome::Found) return found;
    // "Font.Size" passes; a name with two points, such as "A.B.C", is refused before the component
    // is asked.
    if (const auto first = property.find('.'); first != std::string_view::npos && property.find('.', first + 1) != std::string_view::npos)
        return PropOutcome::NoSuchProperty;
    auto v = c->getProperty(property);
    if (!v) return PropOutcome::NoSuchProperty;
    value = *v;
    return PropOutcome::Found;
}

}  // namespace

TQELForm* currentForm() {
    core::TPrgData* prg = core::PrgData;
    // Null without a program, and also when the program's window is not a form of this type.
    return prg ? dynamic_cast<TQELForm*>(prg->WinForm) : nullptr;
}

PropOutcome findObject(std::string_view object, FormComponent*& found) {
    found = nullptr;
    if (!core::PrgData) return PropOutcome::NoProgram;
    TQELForm* form = currentForm();
    if (!form) return PropOutcome::NoSuchObject;
    found = form->findComponent(object);
    // A component of that name comes first; otherwise a leading part of the form's name means the
    // form itself, so "Main" finds a form named "MainForm". An empty name is ruled out, since it
    // would match the start of any form's name.
    if (!found && !object.empty() && object.size() <= form->name().size() &&
        core::sameName(form->name().substr(0, object.size()), object))
        found = form;
    return found ? PropOutcome::Found : PropOutcome::NoSuchObject;
}

FormScreenServices& formScreenServices() {
    // One instance serves the whole application, created at the first call.
    static FormScreenServices services;
    return services;
}

PropOutcome FormScreenServices::GetObjectPropInfo(std::string_view object, std::string_view property, core::PropKind& kind) {
    FormComponent* c = nullptr;
    StreamValue v;
    const PropOutcome r = lookup(object, property, c, v);
    // The caller's kind is written only when the property was found.
    if (r == PropOutcome::Found) kind = kindOf(v);
    return r;
}

PropOutcome FormScreenServices::GetObjectPropValue(std::string_view object, std::string_view property, core::TProperty& value) {
    FormComponent* c = nullptr;
    StreamValue v;
    const PropOutcome r = lookup(object, property, c, v);
    if (r != PropOutcome::Found) return r;
    // The label positions are looked up afresh, so a label compiled since counts.
    if (core::sameName(property, "PrePrgLoc") && core::PrgData) {
        // Built from the component's own name, so a form found by a shortened name still gives its
        // full label, for example "MAINFORM.PRE". The property must exist all the same, because
        // lookup has already run.
        std::string label = c->name() + ".PRE";
        for (char& ch : label) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        value.Typ = 'I';
        value.Val = core::PrgData->GetLabelByName(label);
        return r;
    }
    switch (kindOf(v)) {
        case core::PropKind::Integer:
            value.Typ = 'I';
            // Typ tells the caller which member to read: Val for 'I' and 'B', Str for 'S'. The
            // integer is narrowed to 32 bits.
            value.Val = static_cast<std::int32_t>(v.integer);
            break;
        case core::PropKind::Boolean:
            value.Typ = 'B';
            value.Val = v.kind == StreamValueKind::True ? 1 : 0;
            break;
        case core::PropKind::Text:
        case core::PropKind::Enumeration:
            value.Typ = 'S';
            value.Str = v.bytes();
            break;
        default:
            // Floating and other kinds return Found with the caller's value unchanged.
            break;
    }
    return r;
}

// Converts the integer to the property's present kind. The outcome tells whether the property was
// found, not whether a value was set: a floating property returns Found and stays as it is.
PropOutcome FormScreenServices::SetObjectProp(std::string_view object, std::string_view property, std::int32_t value) {
    FormComponent* c = nullptr;
    StreamValue v;
    const PropOutcome r = lookup(object, property, c, v);
    if (r != PropOutcome::Found) return r;
    switch (kindOf(v)) {
        case core::PropKind::Integer:
        case core::PropKind::Enumeration: c->setProperty(property, StreamValue::ofInteger(value)); break;
        // The low byte alone decides: 256 gives false, 257 gives true.
        case core::PropKind::Boolean: c->setProperty(property, StreamValue::ofBool((value & 0xFF) != 0)); break;
        // A text property receives the number in decimal digits.
        case core::PropKind::Text: c->setProperty(property, StreamValue::ofString(std::to_string(value))); break;
        default: break;
    }
    return r;
}

PropOutcome FormScreenServices::SetObjectProp_2(std::string_view object, std::string_view property, double value) {
    FormComponent* c = nullptr;
    StreamValue v;
    const PropOutcome r = lookup(object, property, c, v);
    if (r != PropOutcome::Found || kindOf(v) != core::PropKind::Floating) return r;
    // Currency is held as a whole number of ten-thousandths, so 12.34 becomes 123400. Rounding
    // matters because the product of a double can fall just below the whole number, and truncating
    // would lose a unit. Other real kinds keep the kind they had.
    c->setProperty(property, v.kind == StreamValueKind::Currency ? StreamValue::ofCurrency(std::llround(value * 10000.0))
                                                                 : StreamValue::ofReal(v.kind, value));
    return r;
}

// The new value is read from the program's data at typ and loc, as an integer or as text depending
// on what the property holds.
PropOutcome FormScreenServices::SetObjectPropValue(std::string_view object, std::string_view property, char typ, std::int32_t loc) {
    FormComponent* c = nullptr;
    StreamValue v;
    const PropOutcome r = lookup(object, property, c, v);
    if (r != PropOutcome::Found || !core::PrgData) return r;
    switch (kindOf(v)) {
        // An enumeration takes its ordinal, as the integer overload gives it.
        case core::PropKind::Integer:
        case core::PropKind::Enumeration: c->setProperty(property, StreamValue::ofInteger(core::PrgData->GetInt(typ, loc))); break;
        case core::PropKind::Boolean: c->setProperty(property, StreamValue::ofBool((core::PrgData->GetInt(typ, loc) & 0xFF) != 0)); break;
        case core::PropKind::Text: {
            // Trailing spaces are cut, so the padding of a fixed-length program field does not end
            // up in the property.
            std::string text = core::PrgData->GetString(typ, loc);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            c->setProperty(property, StreamValue::ofString(std::move(text)));
            break;
        }
        default: break;
    }
    return r;
}

PropOutcome FormScreenServices::SetObjectProp_3(std::string_view object, std::string_view property, std::string_view value) {
    FormComponent* c = nullptr;
    StreamValue v;
    const PropOutcome r = lookup(object, property, c, v);
    // Other kinds are left alone: the text is not parsed into a number or a truth value. It is
    // stored as given, trailing spaces included.
    if (r == PropOutcome::Found && kindOf(v) == core::PropKind::Text) c->setProperty(property, StreamValue::ofString(std::string(value)));
    return r;
}

std::string FormScreenServices::AddObject(std::string_view name, std::string_view className) {
    TQELForm* form = currentForm();
    // A pop-up menu is the one class that can be added here. An empty result stands for every
    // failure: no form, an empty or used name, another class.
    if (!form || name.empty() || !core::sameName(className, "TPOPUPMENU") || form->findComponent(name)) return {};
    auto made = componentRegistry().create("TPopupMenu");
    if (!made) return {};
    // Ownership passes to the form first; then the name and the links to the form are set, so that
    // childAdded and loaded see a complete component.
    FormComponent& c = form->adopt(std::move(made));
    c.setName(std::string(name));
    c.parent = form;
    form->children.push_back(&c);
    form->childAdded(c);
    c.loaded();
    return std::string(name);
}

void FormScreenServices::RefreshForm() {
    // The hub applies its own conditions as well, so a call made while a refresh is running does
    // nothing.
    if (currentForm()) ui::RefreshWinScreen();
}

// The ui qualifier is needed: the bare name would find this method and call it again without end.
void FormScreenServices::RefreshWinScreen() { ui::RefreshWinScreen(); }

void FormScreenServices::RefreshSingleField(char, std::int32_t, std::int32_t) {
    // A single field is brought up to date by refreshing the whole form.
    if (currentForm()) ui::RefreshWinScreen();
}

bool FormScreenServices::CheckValids() { return ui::CheckValids(); }

std::string FormScreenServices::GetWinString(char typ, std::int32_t loc, std::int32_t arrayOfst) {
    return ui::GetWinString(typ, loc, arrayOfst);
}

namespace {

// The string-list property of a component: as named, or its stored ".Strings" form.
FormComponent* listOwner(std::string_view object, std::string_view property, std::string& name) {
    FormComponent* c = nullptr;
    if (findObject(object, c) != PropOutcome::Found) return nullptr;
    // Tried in this order, so "Items" is looked for first and "Items.Strings" after it. A
    // candidate counts when it is a list that reads as strings; name then tells the caller which
    // one to use.
    for (std::string candidate : {std::string(property), std::string(property) + ".Strings"}) {
        auto v = c->getProperty(candidate);
        if (v && v->kind == StreamValueKind::List && streamStrings(*v)) {
            name = candidate;
            return c;
        }
    }
    return nullptr;
}

}  // namespace

// No value means there is no such list, while an empty vector means the list is there without
// lines.
std::optional<std::vector<std::string>> FormScreenServices::GetObjectStrings(std::string_view object, std::string_view property) {
    std::string name;
    FormComponent* c = listOwner(object, property, name);
    if (!c) return std::nullopt;
    // Both dereferences rely on listOwner, which has just read the same property of this component
    // as strings.
    return streamStrings(*c->getProperty(name));
}

bool FormScreenServices::SetObjectStrings(std::string_view object, std::string_view property, const std::vector<std::string>& lines) {
    std::string name;
    FormComponent* c = listOwner(object, property, name);
    // Written under the name listOwner found, and true only when the component accepted the new
    // list.
    return c && c->setProperty(name, stringsValue(lines)) == SetOutcome::Ok;
}

}  // namespace qv::ui
