#pragma once
// The command handlers of traps and the program stack: TRAP, XTRAP, PUSHT, POPT, PUSHF,
// POPF, POPS; and the registration that also puts the program stack under the
// interpreter's call machinery.

namespace qv::core {

class Dispatch;

void r_traps();
void r_trap_ops();
void r_push_trap();
void r_pop_trap();
void r_push_fields();
void r_pop_fields();
void r_pop_stack();

void registerTrapCommands(Dispatch& dispatch);

}  // namespace qv::core
