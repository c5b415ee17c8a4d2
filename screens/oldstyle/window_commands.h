#pragma once

namespace qv::core {
class Dispatch;
struct TWindow;
}

namespace qv::ui::oldstyle {

void registerWindowCommands(core::Dispatch& tables);
void registerMountCommands(core::Dispatch& tables);
void registerFieldDisplayCommands(core::Dispatch& tables);

// Blanks the content and puts the cursor home.
void ClrScr(core::TWindow& w);

}  // namespace qv::ui::oldstyle
