#pragma once
// Functions on the current form and its components that need the forms themselves: a popup
// menu added at run time, the active and last-clicked objects, status-bar panels, text
// widths, the directory and run-file choosers, and the small text and cipher helpers of the
// same group.

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

void registerFormFunctions(core::Dispatch& tables);

}  // namespace qv::ui
