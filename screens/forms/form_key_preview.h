#pragma once
// A Windows-style program's key traps run from any control of its forms: once the program
// has changed a trap, its forms see each key before the control that has the focus, and a
// key whose trap is a GOSUB posts that routine to the program's current form.

namespace qv::ui {

// Once per application; nothing without one.
void installFormKeyPreview();

}  // namespace qv::ui
