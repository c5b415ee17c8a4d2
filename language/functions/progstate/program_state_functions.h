#pragma once
// The program and run-state functions: the program's name, line and command position, its
// labels and key traps, the last error and the outcome of an outside program; and the
// obsolete functions that old programs still call, with their fixed values.

namespace qv::core {
class Dispatch;
}

namespace qv::lang {

void registerProgramStateFunctions(core::Dispatch& tables);

}  // namespace qv::lang
