/*
 * Gives report objects access to their properties by name and lets callers walk the object tree.
 * Reads and writes go through the class's table, and reads fall back on values kept from the
 * stream.
 */
#include "reports/model/report_object.h"

#include "reports/model/report_classes.h"

namespace qv::reports {

ReportObject::~ReportObject() = default;

// A class without its own table gets this shared empty one, so setting any property on it yields
// NoSuchProperty.
const PropertyTable& ReportObject::properties() const {
    static const PropertyTable none;
    return none;
}

SetOutcome ReportObject::setProperty(std::string_view propName, const core::StreamValue& value) {
    const PropertyDef* def = properties().find(propName);
    if (!def || !def->set) return SetOutcome::NoSuchProperty;
    return def->set(*this, value) ? SetOutcome::Ok : SetOutcome::BadValue;
}

std::optional<core::StreamValue> ReportObject::property(std::string_view propName) const {
    if (const PropertyDef* def = properties().find(propName); def && def->get) return def->get(*this);
    // A table row takes precedence; a kept value is returned only when no readable row has the
    // name.
    for (const auto& slot : streamOrder)
        if (slot.kept && core::sameStreamName(slot.name, propName)) return slot.kept;
    return std::nullopt;
}

ReportObject& ReportObject::add(std::unique_ptr<ReportObject> child) {
    // Ownership moves into children, so the returned reference stays valid while that vector
    // grows.
    child->parent = this;
    children.push_back(std::move(child));
    return *children.back();
}

const Report* ReportObject::owningReport() const {
    for (const ReportObject* o = this; o; o = o->parent)
        if (o->classId() == ClassId::Report || o->classId() == ClassId::ChildReport) return static_cast<const Report*>(o);
    return nullptr;
}

const ReportObject* ReportObject::findByName(std::string_view objectName) const {
    // Depth-first, with an object tested before its children.
    if (core::sameStreamName(name, objectName)) return this;
    for (const auto& c : children)
        if (const ReportObject* found = c->findByName(objectName)) return found;
    return nullptr;
}

}  // namespace qv::reports
