#pragma once
// SENDKEYS (289) and APPACTIVATE (290): keys sent to another application's window and the
// window brought forward, on the X display.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerKeyFunctions(core::Dispatch& tables);

}  // namespace qv::lang

// The keys part's entry: the family's registration.
extern "C" void qv7_keys_functions(qv::core::Dispatch& tables);
