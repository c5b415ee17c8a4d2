#pragma once
// The navigator's function keys on its form: a form whose navigator has StdKeyTraps presses
// its buttons with F3 to F8, F10 and F12 when the program leaves those traps as they are.

namespace qv::ui {

class TQELForm;

// Installs the keys on the form's window once (a later call does nothing).
void installNavigatorKeys(TQELForm& form);

}  // namespace qv::ui
