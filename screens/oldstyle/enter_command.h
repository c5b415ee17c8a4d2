#pragma once
// ENTER and REENT.

#include <cstdint>

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerEnterCommands(core::Dispatch& tables);
// ENTER on the current spec line (PMSG ENTER builds one).
void runEnter();

}  // namespace qv::ui::oldstyle
