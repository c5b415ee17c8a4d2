#pragma once
// Puts the program stack and the trap table under the interpreter loop: call frames of
// internal calls and user-defined functions go onto TStack, and the waiting key trap runs
// through SetTrap. The file status and message pump stay with the seams installed before.

namespace qv::core {

void installTrapInterpreterSeams();

}  // namespace qv::core
