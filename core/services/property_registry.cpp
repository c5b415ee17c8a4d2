/*
 * Finds published properties by object and property name and passes values between their callbacks
 * and the caller. publish fills a map of objects, each with its own map of properties, both
 * ordered by NameLess. The public look-ups go through find, which follows dotted names from object
 * to object, and then use the getter, setter or kind it points at. The outcome tells only whether
 * the property was found, so a value turned away by the property's kind or a missing setter still
 * gives Found.
 */
#include "core/services/property_registry.h"

#include <algorithm>

namespace qv::core {
namespace {

unsigned char upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // Accented small letters lie 32 above their capitals: 0xE9 becomes 0xC9. 0xF7 is the division
    // sign; folding it would make it equal to the multiplication sign, 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return c;
}

// Nested look-ups stop here, so an object that holds itself cannot loop.
constexpr int kMaxNesting = 8;

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(static_cast<unsigned char>(x)) == upper(static_cast<unsigned char>(y));
           });
}

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    // Folds as sameName does, so two names are the same map key exactly when sameName holds.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return upper(static_cast<unsigned char>(x)) < upper(static_cast<unsigned char>(y));
    });
}

void PropertyTable::publish(std::string_view object, std::string_view property, Property definition) {
    auto it = objects_.find(object);
    if (it == objects_.end()) it = objects_.emplace(std::string(object), Properties{}).first;
    auto p = it->second.find(property);
    if (p != it->second.end())
        p->second = std::move(definition);
    else
        it->second.emplace(std::string(property), std::move(definition));
}

void PropertyTable::removeObject(std::string_view object) {
    auto it = objects_.find(object);
    if (it != objects_.end()) objects_.erase(it);
}

PropOutcome PropertyTable::find(std::string_view object, std::string_view property, Property*& found) {
    // An own copy, since later rounds take the name from a value that dies with its round.
    std::string holder(object);
    // Each round resolves one part of the name. For "Font.Size" the first round reads the name
    // held by Font, say "F1", and the second finds Size on F1. Eight parts can resolve; a ninth
    // ends in NoSuchProperty.
    for (int depth = 0; depth < kMaxNesting; ++depth) {
        auto obj = objects_.find(std::string_view(holder));
        if (obj == objects_.end()) return PropOutcome::NoSuchObject;
        auto dot = property.find('.');
        auto head = property.substr(0, dot);
        auto prop = obj->second.find(head);
        if (prop == obj->second.end()) return PropOutcome::NoSuchProperty;
        if (dot == std::string_view::npos) {
            // Points into the map, so it holds until the property or its object is removed.
            found = &prop->second;
            return PropOutcome::Found;
        }
        if (prop->second.kind != PropKind::Object || !prop->second.get) return PropOutcome::NoSuchProperty;
        auto held = prop->second.get();
        auto* name = std::get_if<std::string>(&held);
        if (name == nullptr) return PropOutcome::NoSuchProperty;
        holder = *name;
        property = property.substr(dot + 1);
    }
    return PropOutcome::NoSuchProperty;
}

PropOutcome PropertyTable::propertyKind(std::string_view object, std::string_view property, PropKind& kind) {
    Property* p = nullptr;
    auto outcome = find(object, property, p);
    if (outcome == PropOutcome::Found) kind = p->kind;
    return outcome;
}

PropOutcome PropertyTable::getProperty(std::string_view object, std::string_view property, TProperty& value) {
    Property* p = nullptr;
    auto outcome = find(object, property, p);
    if (outcome != PropOutcome::Found) return outcome;
    // The caller's value is untouched when the look-up fails. Once found it is cleared, and Typ
    // stays 0 without a getter or for floating, object and other kinds.
    value = TProperty{};
    if (!p->get) return outcome;
    auto v = p->get();
    auto asInt = [&] {
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<std::int32_t>(*i);
        return std::int32_t{0};
    };
    switch (p->kind) {
    case PropKind::Integer:
    case PropKind::Enumeration: value.Typ = 'I'; value.Val = asInt(); break;
    case PropKind::Boolean: value.Typ = 'B'; value.Val = asInt() != 0 ? 1 : 0; break;
    case PropKind::Character: value.Typ = 'C'; value.Val = asInt(); break;
    case PropKind::Text:
        value.Typ = 'S';
        if (auto* s = std::get_if<std::string>(&v)) value.Str = *s;
        break;
    default: break;
    }
    return outcome;
}

PropOutcome PropertyTable::setProperty(std::string_view object, std::string_view property, std::int32_t value) {
    Property* p = nullptr;
    auto outcome = find(object, property, p);
    if (outcome != PropOutcome::Found || !p->set) return outcome;
    switch (p->kind) {
    case PropKind::Integer:
    case PropKind::Enumeration:
    // A boolean setter gets the number unchanged: 5 arrives as 5, not 1.
    case PropKind::Boolean: p->set(Value{std::int64_t{value}}); break;
    case PropKind::Text: p->set(Value{std::to_string(value)}); break;
    default: break;
    }
    return outcome;
}

PropOutcome PropertyTable::setProperty(std::string_view object, std::string_view property, double value) {
    Property* p = nullptr;
    auto outcome = find(object, property, p);
    if (outcome == PropOutcome::Found && p->set && p->kind == PropKind::Floating) p->set(Value{value});
    return outcome;
}

PropOutcome PropertyTable::setProperty(std::string_view object, std::string_view property, std::string_view value) {
    Property* p = nullptr;
    auto outcome = find(object, property, p);
    if (outcome == PropOutcome::Found && p->set && p->kind == PropKind::Text) p->set(Value{std::string(value)});
    return outcome;
}

}  // namespace qv::core
