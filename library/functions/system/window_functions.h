#pragma once
// Screen sizes, the active window's place in the window order, self-closing messages and
// the task-bar buttons, through the host.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerWindowFunctions(core::Dispatch& tables);

}  // namespace qv::lang
