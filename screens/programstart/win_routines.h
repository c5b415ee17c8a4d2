#pragma once
// The nested interpreter loop of Windows-style programs and the routine runners built on
// it: every routine of such a program (its start routine, and later its form events) runs
// here and returns to whoever started it.

#include <cstdint>
#include <string_view>

namespace qv::ui {

// Runs the routine at the label of the current program; nothing when there is no such label.
void RunWinRtn(std::string_view labelName);
// Runs the routine at a code position in a nested loop under an event frame; negative
// positions are ignored, and nothing runs when the stack has no room for the frame.
void RunWinPrgLoc(std::int32_t position);
// Continues the current program at a position without a new frame (a chained-to program ended).
void RunWinPrgLocChain(std::int32_t position);
// The nested loop over the current program.
void RunWinPrg();
// Ends the current Windows-style program (QUIT reached the end of a routine).
void r_win_quit();
// The logical result of the event routine just run: true without a returned value.
bool CheckBoolRetValue();

}  // namespace qv::ui
