#pragma once
// A run without screens writes what ?/PMSG, SAY and MSG show to standard output, as UTF-8.

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

// Puts the batch forms of commands 1 (PMSG, "?"), 23 (SAY) and 106 (MSG) in the table,
// in place of any screen form.
void registerBatchOutputCommands(core::Dispatch& tables);

}  // namespace qv::ui
