#pragma once
// The interpreter loop of old-style programs and of every nested run that returns to its
// caller (user-defined functions, internal calls, called programs).
//
// The loop keeps no state of its own: everything lives in the current program PrgData,
// which any handler may replace, so it is re-read after every dispatch.

#include <cstdint>
#include <string_view>

namespace qv::core {

class TPrgData;

// The command number of QUIT: the loop ends after it whatever flags its handler left.
inline constexpr std::uint16_t QuitCmdNum = 87;

// Runs PrgData from its FPrgPtr until a stop condition.
void ExeRunPrg();

// Runs the routine at a code position as a nested call; returns when it executes RETURN.
void DoInternalCall(std::int32_t lineNum);

// Unwinds every saved user-function state of the program, innermost first. The program
// keeps quitting afterwards: QuitPrg stays set when it was set.
void DoQuit(TPrgData& prg);

// The keyword of the first command-list entry with this number; empty when none has it.
std::string_view commandKeyword(std::uint16_t number);

// The fatal error for a command number with no handler: a command of the language this run
// time does not have yet is named; any other number comes from a damaged run file.
[[noreturn]] void raiseNoCommandHandler(const TPrgData& prg, std::uint16_t cmd);

}  // namespace qv::core
