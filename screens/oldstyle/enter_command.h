#pragma once
// ENTER and REENT.

#include <cstdint>

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::ui::oldstyle {

void registerEnterCommands(core::Dispatch& tables);
// ENTER on the current spec line (PMSG ENTER builds one).
void runEnter();
// The element the last ENTER entered (0: not an element).
std::int32_t lastEnterElement(core::TPrgData& p);

}  // namespace qv::ui::oldstyle
