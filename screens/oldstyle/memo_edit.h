#pragma once
// EDIT: a text field of an old-style program edited as a memo inside the program's active
// window, saved with F10 and left with ESC, both also as key buttons under the memo.

namespace qv::core {
class Dispatch;
}

namespace qv::ui::oldstyle {

void registerMemoEdit(core::Dispatch& tables);

}  // namespace qv::ui::oldstyle
