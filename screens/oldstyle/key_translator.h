#pragma once
// The base form's key handling as a pure function: a key (the platform's virtual key code and
// shift set) and what the program is doing in, the program's key state and what the base form
// is to do out. The Qt view turns its key events into these calls and acts on the answer.

#include <cstdint>
#include <functional>

namespace qv::ui::oldstyle {

// What the base form reads of the running program.
struct KeyContext {
    bool changeArrows = false;   // menus and lists read keypad keys as their characters
    bool duringEnter = false;
    bool inOldMenu = false;
    bool inOldGrid = false;      // a record list runs
    std::function<bool(std::int32_t trap)> trapActs;      // set to go to or call a label
    std::function<bool(std::int32_t trap)> trapIgnored;
};

// The program's key fields.
struct KeyFields {
    std::int32_t lastKey = 0, lastChr = 0;
    std::uint8_t lastShift = 0;
    bool keyPressed = false;
    bool trapWaiting = false;
    std::int32_t trapWaitingNum = 0;
};

struct KeyOutcome {
    KeyFields fields;
    bool consumed = false;        // the focused control never sees the key
    std::int32_t runTrapNow = 0;  // a trap the base form runs at once (ESC during ENTER, INT)
    bool clearCheckValid = false;
    bool restoreField = false, enterExit = false, checkUpArrow = false, escPressed = false;
    bool fieldHelp = false;
    std::int32_t rapBuffer = 0;   // Alt+1..9
    bool bringFirstRunTime = false, bringNextProgram = false;
};

// A key went down. Key codes 990..995 are the arrow, Insert and Delete codes the run-time
// core's key hook puts in place of those keys while ChangeArrows is set.
KeyOutcome keyDown(std::int32_t key, std::uint8_t shift, const KeyContext& context, KeyFields fields);
// A character was typed; `shift` is the shift set with it. consumed: swallowed after a trap.
KeyOutcome keyPress(std::uint16_t character, std::uint8_t shift, KeyFields fields);

// The user asked to close the base form (its close button). programRunning: a program is
// current and running; windowsStyle: that program is a Windows-style one.
struct CloseOutcome {
    bool allowed = false;
    std::int32_t runTrap = 0;     // run now; the form stays
    bool closeAll = false;        // every program is being closed
};
CloseOutcome closeQuery(bool programRunning, bool windowsStyle, const KeyContext& context);

}  // namespace qv::ui::oldstyle
