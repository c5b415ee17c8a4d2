#pragma once
// The menu commands of old-style programs.

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerMenuCommands(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
