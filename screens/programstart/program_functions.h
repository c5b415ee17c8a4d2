#pragma once
// The functions on programs: the called programs loaded beside the running one (LOAD_PRG,
// CALL_PRG, TLLFC, IS_PRG_LOADED, REMOVE_PRG), the program's form reference and what the run
// time reports about its programs and places.
//
// A called program is freed only when none of its routines runs: REMOVE_PRG from inside
// one takes it from the list at once and frees it when the outermost of them returns.

#include <cstdint>
#include <string>

namespace qv::core {
class Dispatch;
class TPrgData;
}

namespace qv::ui {

void registerProgramFunctions(core::Dispatch& tables);

// The called programs, in load order (for the tests' and the runner's view).
std::int32_t calledProgramCount();
// Frees every called program (the run time ends).
void freeCalledPrograms();
// A called program ended itself (QUIT without a form); false when prg is not one.
bool endCalledProgram(core::TPrgData* prg);
// The first loaded program whose file name without directory and extension is `name`.
core::TPrgData* findLoadedProgram(const std::string& name);
// RESET_FIELD: prg's field of that name takes the definition and the value of the named
// program's ready field (a running program, else a loaded one); false when either is missing.
bool CheckResetFieldFunction(core::TPrgData& prg, const std::string& programName, const std::string& fieldName);

}  // namespace qv::ui
