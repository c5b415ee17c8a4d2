#pragma once
// The commands that work on the forms of a Windows-style program (loading, activating and
// releasing forms, properties, enabling controls, combo lists, navigators, posted and
// inherited routines, the small utilities) and the modal-form function.

namespace qv::core {
class Dispatch;
}

namespace qv::ui {

void registerFormCommands(core::Dispatch& tables);

}  // namespace qv::ui
