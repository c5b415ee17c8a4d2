#pragma once
// Running programs from programs: CHAIN (in this process or in a new run-time process),
// PARAMETERS, QUIT and QUIT_ALL, RAP buffers and CHAINR, EXEC, the sound and cursor commands,
// UPAR, and the key hook of old-style programs.

#include <array>
#include <cstdint>
#include <string>

namespace qv::core {

class Dispatch;
class TPrgData;

struct TRapBuff {
    std::string PrgName;     // at most 60 characters; empty: unused
    char WithTyp = 0;
    std::int32_t WithLoc = 0;
    TPrgData* RapPrg = nullptr;
};

struct ChainState {
    std::array<TRapBuff, 10> RapBuff{};   // buffer n is element n - 1
    std::int32_t ClickStart = 0;
};

ChainState& chainState(TPrgData& prg);

// Runs RAP buffer n of the current program as a nested old-style program.
void DoRunRap(std::int32_t n);

// Starts name in a new run-time process with the passed-values text; for an old-style
// program waits (bounded) for the child's base window. False when it did not start.
bool RunQELPrgInternal(const std::string& name, const std::string& passedValues);
// Runs an old-style target of CHAIN nested (the program runner installs it).
using RunOldStyle = void (*)(const std::string& runFile);
void setOldStyleRunner(RunOldStyle runner);
// How long a parent waits for an old-style child's window.
void setChildWindowWait(int seconds);

// The key hook of old-style programs as a mapping: what a key-down message becomes.
struct KeyHookInput {
    int key = 0;                 // virtual key code
    bool duringEnter = false;    // an ENTER command waits
    bool onCheckBox = false;     // the focused control is a check box
    bool changeArrows = false;   // the program asked for arrow-key codes
};
struct KeyHookResult {
    bool handled = false;        // the message goes no further
    int key = 0;                 // the key the message carries on with
    bool enterExit = false;
    bool doCheckUpArrow = false;
};
KeyHookResult ChkKeys(const KeyHookInput& in);
// SetChkKeys: the hook is on while an old-style program runs; the base form asks the
// installed hook (none while off) about every key-down first. Gives the previous state.
using KeyHook = KeyHookResult (*)(const KeyHookInput& in);
bool SetChkKeys(bool on);
KeyHook installedKeyHook();

void r_chain();       // CHAIN     48
void r_quit_prg();    // QUIT      87
void r_quit_all();    // QUIT_ALL  234
void r_parameters();  // PARAM     113
void r_rap();         // RAP       76
void r_run_rap();     // CHAINR    77
void r_run();         // EXEC      86
void r_bell();        // BELL      4
void r_sound();       // SOUND     153
void r_play_wav();    // PLAYWAV   181
void r_cursor();      // CURSOR    3
void r_up_arrow();    // UPAR      108

void registerChainCommands(Dispatch& tables);

}  // namespace qv::core
