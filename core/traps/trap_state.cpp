/*
 * Hands out a program's trap state, attaching its stack on each call.
 */
#include "core/traps/trap_state.h"

namespace qv::core {

ProgramTrapState& trapState(TPrgData& prg) {
    auto& s = prg.state<ProgramTrapState>();
    s.FStack.attach(&prg);
    return s;
}

}  // namespace qv::core
