#pragma once
// A program's mouse traps (MOUSE_MOV, MOUSE_LBD, MOUSE_RBD, MOUSE_LBU, MOUSE_RBU) run from its
// forms: from the mouse messages 2104 to 2108 its controls post, and from presses, releases
// and moves on the form itself. The position is kept for MOUSE_ROW and MOUSE_COL.

#include <QPoint>

#include <cstdint>

namespace qv::ui {

class TQELForm;

// Message 2104 to 2108 at a point of the form's client area: when the program traps it, keeps
// the point and posts the trap's routine to the program's current form. True when it did.
bool runFormMouseTrap(TQELForm& form, std::uint32_t message, QPoint client);

// Once per application; nothing without one.
void installFormMouseTraps();

}  // namespace qv::ui
