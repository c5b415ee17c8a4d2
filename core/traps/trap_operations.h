#pragma once
// The trap operations of a program and the call-frame half of the program stack: setting
// and testing traps, saving and restoring whole tables, running a trap, subroutine calls
// and RETURN.

#include "core/program/get_fld_info.h"
#include "core/runfile/run_file_layout.h"
#include "core/traps/trap_types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::core {

class TPrgData;

void SetTrapsDefault(TPrgData& prg);        // every status default, labels kept
void SetTrapsIgnore(TPrgData& prg);         // F1..F10 and ESC ignored

// Trap 1..128; a number outside gives a default trap (GetTrap) or changes nothing (PutTrap).
TTrap GetTrap(TPrgData& prg, std::int32_t number);
void PutTrap(TPrgData& prg, std::int32_t number, const TTrap& trap);
// The name of the label a trap runs; empty when it has none or the program keeps no names.
std::string GetTrapLabelName(TPrgData& prg, std::int32_t number);

// True when the trap will act.
bool ChkTrap(TPrgData& prg, std::int32_t number);
bool ChkTrapIgnore(TPrgData& prg, std::int32_t number);
bool ChkTrapDefault(TPrgData& prg, std::int32_t number);

// 'N': nothing; otherwise every trap default, and with 'I' F1..F10 and ESC ignored.
void ClearTraps(TPrgData& prg, char how);
// A non-alpha holder saves to (restores from) the program's own chain of saved tables;
// an alpha holder needs at least 640 bytes, else warning 155 and nothing changes.
void SaveTraps(TPrgData& prg, char afterSave, const TGetFldInfo& holder);
void RestoreTraps(TPrgData& prg, const TGetFldInfo& holder);

// Whether a trap taken after this command runs the command again when it returns (and
// whether a default F5..F9 trap goes back to it). Only commands that wait for the user
// qualify: a trap taken while one of them waits has interrupted it. A command that
// completed (INC, SAVE, ...) must not take effect twice.
bool TrapRerunsCommand(std::uint16_t cmdNum);

// Runs trap `number` now. rerunCommand: return to the command before FPrgPtr.
void DoTrap(TPrgData& prg, std::int32_t number, bool rerunCommand);
// Runs the waiting trap (TrapWaitingNum) and clears the wait. insideWaitingCommand: the
// trap interrupts the command being executed; otherwise the rule above decides.
void SetTrap(TPrgData& prg);
void SetTrap(TPrgData& prg, bool insideWaitingCommand);

// Pushes a call frame returning to FPrgPtr (to the command before it for a trap routine
// that reruns its command). False, with the stack unchanged, when the frame does not fit.
bool SetupGosub(TPrgData& prg);
bool SetupTrapGosub(TPrgData& prg, bool rerunCommand);

// Pops the newest call frame and returns through it. withOperand: spec offset 0 holds the
// result operand (RET); IF ... RET has none there. False when the stack underflowed (the
// program then stops).
bool Return(TPrgData& prg, bool withOperand = true);
// The same with the result operand given (Typ 0: none), as a decoded RET holds it; nullopt
// reads it from the command's line.
bool Return(TPrgData& prg, std::optional<TSpecLinePtr> result);

// Waits for a key, a trap or the end of an entry, then runs a waiting trap.
void JustWait(TPrgData& prg);

}  // namespace qv::core
