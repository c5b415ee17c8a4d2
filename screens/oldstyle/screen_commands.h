#pragma once
// Questions, error boxes, the caption, screen locking and list lines.

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerScreenCommands(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
