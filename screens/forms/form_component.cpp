/*
 * Resolves component properties by name, first through a chain of class tables and then through
 * the component's own store of kept values. Setters and getters in the tables do the real work,
 * while the stream helpers convert values and return nullopt for a kind they do not accept.
 */
#include "screens/forms/form_component.h"

#include "platform/codepage/codepage.h"

#include <algorithm>

namespace qv::ui {

using core::StreamValue;
using core::StreamValueKind;

// Adding a name again replaces its property but keeps its first place in the order. The name is
// copied into order_ before it is moved into the map.
ComponentTable& ComponentTable::add(std::string name, ComponentProperty p) {
    if (props_.find(name) == props_.end()) order_.push_back(name);
    props_[std::move(name)] = std::move(p);
    return *this;
}

// A class's own entry hides the base's entry of the same name.
const ComponentProperty* ComponentTable::find(std::string_view name) const {
    if (auto it = props_.find(name); it != props_.end()) return &it->second;
    return base_ ? base_->find(name) : nullptr;
}

// A redefined property stays at the base's position: base Left, Top with own Top, Color gives
// Left, Top, Color.
std::vector<std::string> ComponentTable::names() const {
    std::vector<std::string> all = base_ ? base_->names() : std::vector<std::string>{};
    for (const auto& n : order_)
        if (std::find_if(all.begin(), all.end(), [&](const std::string& a) { return core::sameName(a, n); }) == all.end())
            all.push_back(n);
    return all;
}

// Only a reference to the table is held, so the table must outlive the component.
FormComponent::FormComponent(std::string className, const ComponentTable& table)
    : className_(std::move(className)), table_(table) {}

FormComponent::~FormComponent() = default;

namespace {
// "OnClick" passes, "On" alone is too short, and a dotted name is refused.
bool isEventName(std::string_view name) {
    return name.size() > 2 && (name[0] == 'O' || name[0] == 'o') && (name[1] == 'n' || name[1] == 'N') &&
           name.find('.') == std::string_view::npos;
}
}  // namespace

SetOutcome FormComponent::setProperty(std::string_view name, const StreamValue& value) {
    // A value the setter refuses is reported as BadValue and is not kept. A property without a
    // setter falls through to the rules below.
    if (const ComponentProperty* p = table_.find(name); p && p->set) return p->set(*this, value) ? SetOutcome::Ok : SetOutcome::BadValue;
    // Events of the stream name methods of the designer's form; the program's labels bind by
    // component name instead, so they are only kept.
    if (keepsAll || isEventName(name)) {
        kept[std::string(name)] = value;
        return SetOutcome::Ok;
    }
    return SetOutcome::NoSuchProperty;
}

std::optional<StreamValue> FormComponent::getProperty(std::string_view name) const {
    // The table's getter wins over a kept value of the same name.
    if (const ComponentProperty* p = table_.find(name); p && p->get) return p->get(*this);
    if (auto it = kept.find(name); it != kept.end()) return it->second;
    return std::nullopt;
}

std::optional<std::int64_t> streamInt(const StreamValue& v) {
    if (v.isInteger()) return v.integer;
    return std::nullopt;
}

// Integers are not taken as booleans: 0 and 1 give nullopt.
std::optional<bool> streamBool(const StreamValue& v) {
    if (v.kind == StreamValueKind::True) return true;
    if (v.kind == StreamValueKind::False) return false;
    return std::nullopt;
}

std::optional<std::string> streamText(const StreamValue& v) {
    if (v.isString() || v.kind == StreamValueKind::Ident) return v.bytes();
    return std::nullopt;
}

std::optional<std::vector<std::string>> streamStrings(const StreamValue& v) {
    if (v.kind != StreamValueKind::List) return std::nullopt;
    std::vector<std::string> lines;
    for (const auto& e : v.list) {
        // One element that is not a string rejects the whole list, while an empty list gives an
        // empty vector, not nullopt.
        if (!e.isString()) return std::nullopt;
        lines.push_back(e.bytes());
    }
    return lines;
}

StreamValue stringsValue(const std::vector<std::string>& lines) {
    std::vector<StreamValue> list;
    for (const auto& l : lines) list.push_back(StreamValue::ofString(l));
    return StreamValue::ofList(std::move(list));
}

std::string toUtf8(std::string_view cp1252) { return platform::cp1252ToUtf8(cp1252); }
std::string fromUtf8(std::string_view utf8) { return platform::utf8ToCp1252(utf8); }

}  // namespace qv::ui
