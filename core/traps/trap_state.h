#pragma once
// The trap table, the saved-table chain and the program stack of one program. They live
// with the program (created on first use, freed with it).

#include "core/program/prg_data.h"
#include "core/traps/t_stack.h"
#include "core/traps/trap_types.h"

#include <memory>

namespace qv::core {

struct ProgramTrapState final : ProgramState {
    TrapTable FTraps{};                         // all tsDefault at load
    std::unique_ptr<TTrapHldr> FLastTrapHldr;   // newest saved table first
    TStack FStack;
};

// The program's trap state, with its stack attached to the program.
ProgramTrapState& trapState(TPrgData& prg);
inline TStack& programStack(TPrgData& prg) { return trapState(prg).FStack; }

}  // namespace qv::core
