#pragma once
// The zip component (`TZipMaster`) of forms.

#include "screens/forms/component_registry.h"

namespace qv::ui {

void registerZipComponent(ComponentRegistry& r);

}  // namespace qv::ui
