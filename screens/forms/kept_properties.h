#pragma once
// Settings a form designer writes for a control class that the class keeps without acting
// on them.

#include "screens/forms/widget_component.h"

#include <string_view>

namespace qv::ui {

// Adds the kept rows of className (none for most classes) to its table.
void addKeptProperties(std::string_view className, ComponentTable& table);

}  // namespace qv::ui
