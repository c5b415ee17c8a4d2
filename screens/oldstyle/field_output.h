#pragma once
// The screen side of the print engine's text output (a field's text and line ends in the
// active window, scrolling) and PMSG, which writes values at the print position.

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

// Installs the screen routines into the print engine.
void installScreenTextOutput();
void registerOutputCommands(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
