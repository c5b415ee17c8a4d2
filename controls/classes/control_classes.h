#pragma once
// The control classes by name, for a component registry: a factory per class that makes the
// object under its parent (which owns it) and returns its property holder.

#include "controls/editcore/property_table.h"

#include <span>
#include <string_view>

class QObject;
class QWidget;

namespace qv::ui {

struct ControlClass {
    std::string_view name;
    bool visual = true;                                   // false: a component with no widget
    PropertyHolder* (*create)(QWidget* parent);
};

std::span<const ControlClass> controlClasses();
// Case-insensitive; nullptr when the class is not one of these.
const ControlClass* findControlClass(std::string_view name);
// The widget of a holder made by these factories, nullptr for a non-visual one.
QWidget* widgetOf(PropertyHolder* holder);
QObject* objectOf(PropertyHolder* holder);

}  // namespace qv::ui
