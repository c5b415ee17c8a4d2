#pragma once
// The screen commands of old-style programs: windows, save marks, clearing and scrolling,
// cells, colours, screen fields, MOUNT.

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerOldStyleCommands(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
