#pragma once
// Input of old-style programs: one key path for the view's key filter and for scripted runs,
// the entry being edited, and the step every wait loop (ENTER, MSG WAIT, JustWait) takes.
//
// A run without a user takes its keys from the file QV7_SCREEN_KEYS names, one per line:
//   key NAME        a named key (F1, SF2, ^A, @F4, ESC, UP, DOWN, LTA, RTA, HOME, END, PGUP, PGDN,
//                   INSERT, DELETE, TAB, BCKTAB, ENTER, BKSP, ^R, @1..@9,
//                   F11, F12, @F11, @F12, ...)
//   type TEXT       the characters of TEXT typed one by one
//   click COL,ROW   a click on that cell of the screen
//   paste TEXT      TEXT pasted into the field being entered
//   answer WORD     the next question (ASK) answered yes, no, ok or cancel
//   dump            the screen as it is now appended to the QV7_SCREEN_DUMP file
// Blank lines and lines starting with "#" are skipped. When a wait finds the keys used up
// and nobody can type, the program stops (reported on stderr) instead of waiting for ever.

#include "core/program/prg_data.h"
#include "core/traps/trap_seams.h"
#include "screens/cells/cell_screen.h"
#include "screens/oldstyle/key_translator.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qv::ui::oldstyle {

struct InputEvent {
    enum class Kind { Key, Char, Click, Answer, Paste, Dump } kind = Kind::Key;
    std::int32_t key = 0;           // virtual key code
    std::uint8_t shift = 0;
    std::uint16_t character = 0;    // Char: the character typed (CP1252); Answer: 'Y' or 'N'
    std::int32_t col = 0, row = 0;  // Click: the screen cell
    std::string text;               // Paste: what is pasted (CP1252)
    bool operator==(const InputEvent&) const = default;
};

// The events of a script text; false with the line in error.
bool parseInputScript(const std::string& text, std::vector<InputEvent>& events, std::string& error);
// The events still to come (tests and the environment's script fill it).
std::deque<InputEvent>& pendingInput();
// The answer to a question when the next scripted event is one ('Y' or 'N'; 0: none).
char takeScriptedAnswer();
// Reads QV7_SCREEN_KEYS once; false with a message when the file is bad.
bool loadInputScript();
// A user at a display can still type (the view sets it).
void setInteractive(bool interactive);

// The entry in progress: the text of the field control being entered and its caret.
struct EntryEdit {
    bool active = false;
    std::uint32_t window = 0;
    std::string fieldName;     // component name of the control
    std::string text;
    std::size_t caret = 0;
    bool allSelected = false;
    std::size_t maxLen = 0;
    bool upper = false;
    bool password = false;
    std::string mask;          // characters allowed; empty: any
    char fieldType = 'A';
};

// A user's action on a window's scroll bar (a click on its cells, or the view's bar); the
// running record list takes it. Thumb carries the position the thumb was moved to.
struct ScrollAction {
    std::uint32_t window = 0;
    bool vertical = true;
    cells::ScrollBar::Part part = cells::ScrollBar::Part::None;
    std::int32_t pos = 0;
};

// The base form's state of the program beyond TPrgData's own key fields.
struct InputState final : core::ProgramState {
    bool duringEnter = false, doCheckValid = true, restoreField = false, doCheckUpArrow = false;
    bool changeArrows = false, inOldMenu = false;
    std::int32_t inOldGrid = 0;
    bool helpWanted = false;
    EntryEdit edit;
    // A click on a screen field outside the current one: its window and component name.
    bool clickWaiting = false;
    std::uint32_t clickWindow = 0;
    std::string clickField;
    // The running menu's window, and the content cell of a click on it (row 0: none); a
    // click on a window the menu holds counts as a click on the menu.
    std::uint32_t menuWindow = 0;
    std::int32_t menuClick = 0, menuClickCol = 0;
    std::deque<ScrollAction> scrollActions;
};
InputState& inputState(core::TPrgData& prg);

// One key through the base form: the program's key state, its traps, and the entry being
// edited. character: what the key types (0: none). True when the key was taken.
bool deliverKey(core::TPrgData& prg, std::int32_t key, std::uint8_t shift, std::uint16_t character);
// The base form's close button; true when the form may close. A program running its ESC or
// INT trap instead keeps it.
bool baseFormCloseQuery(core::TPrgData* prg);

// Text pasted into the field being entered: taken whole when the field can hold it and its mask
// allows every character of the result, else refused with the bell. False when no entry runs.
bool pasteText(core::TPrgData& prg, const std::string& text);

// A click on a screen cell (from 1).
void deliverClick(core::TPrgData& prg, std::int32_t col, std::int32_t row);

// One round of input for a wait loop: a scripted event, or the platform's events. False
// when no input can come any more (the program has been told to stop).
bool waitStep(core::TPrgData& prg);

// Shows the entry's text in its control (the model and through it the view).
void showEdit(core::TPrgData& prg);

// What the engine's trap routines ask of the screens (the ENTER in progress, its validity
// check) and the wait step of JustWait; installed at start-up.
core::TrapSeams& screenTrapSeams();

}  // namespace qv::ui::oldstyle
