#pragma once
// The run-time compile functions: an expression compiled into a reference the program can
// evaluate later, and a whole source compiled into the running program.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerCompileFunctions(core::Dispatch& tables);

}  // namespace qv::lang
