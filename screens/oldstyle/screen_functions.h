#pragma once
// COL, ROW, INKEY, LSTCHR, GSCHR, PSET and the other functions of the screen, keys, mouse,
// lists and printing.

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerScreenFunctions(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
