#pragma once
// A run without screens also writes what ?/PMSG and SAY show to standard output, as UTF-8,
// and MSG's text there.

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

// Puts the batch side in front of the screen side of PMSG and "?" (the print engine's
// screen text output), of SAY (command 23) and gives MSG (command 106) its batch form.
void registerBatchOutputCommands(core::Dispatch& tables);

}  // namespace qv::ui
