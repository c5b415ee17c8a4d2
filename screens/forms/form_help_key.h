#pragma once
// F1 on a form shows its help: the settings' help file (else the form's own HelpFile) at the
// keyword or context of the control that has the focus, else of the form. A program that
// traps F1 with a routine has its own help, and the key is left to it.

namespace qv::ui {

// Once per application; nothing without one.
void installFormHelpKey();

}  // namespace qv::ui
