// The base form's key rules as a table: (key, shift, program state) -> the program's key
// fields, trap waiting, what the base form does and whether the control sees the key.
#include "screens/oldstyle/key_translator.h"

#include "core/shared/function_keys.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::ui::oldstyle {
namespace {

using core::ssAlt;
using core::ssCtrl;
using core::ssNone;
using core::ssShift;

// The program state a table row starts from. Both sets hold trap numbers, and a number in neither
// set stands for a trap that is not set. A default State is outside ENTER, menus and lists, with
// no traps.
struct State {
    bool changeArrows = false, duringEnter = false, inOldMenu = false, inOldGrid = false;
    std::set<int> acting, ignoring;
};

// One row: the key and state that go in, then the expected outcome. A trap shows up in one of two
// ways: left waiting, with its number in trapNum, or to be run at once, with its number in
// runTrapNow and trapNum still 0.
struct DownCase {
    const char* what;
    int key;
    std::uint8_t shift;
    State state;
    int lastKey, lastChr;
    bool keyPressed, trapWaiting;
    int trapNum;
    bool consumed;
    // These two come last and have defaults, so that rows which run no trap and ask nothing of the
    // base form can leave them out.
    int runTrapNow = 0;
    const char* action = "";   // the one flag the base form acts on, if any
};

// Takes a State to build on, so that traps and flags can be combined in one row: acts({11},
// flags(false, true, false, false)) is ESC set during ENTER.
State acts(std::set<int> traps, State s = {}) {
    s.acting = std::move(traps);
    return s;
}
State ignores(std::set<int> traps) {
    State s;
    s.ignoring = std::move(traps);
    return s;
}
State flags(bool changeArrows, bool duringEnter, bool inOldMenu, bool inOldGrid) {
    State s;
    s.changeArrows = changeArrows;
    s.duringEnter = duringEnter;
    s.inOldMenu = inOldMenu;
    s.inOldGrid = inOldGrid;
    return s;
}

// The two callbacks capture copies of the sets, so the returned context does not depend on the
// State it was built from.
KeyContext contextOf(const State& s) {
    KeyContext c;
    c.changeArrows = s.changeArrows;
    c.duringEnter = s.duringEnter;
    c.inOldMenu = s.inOldMenu;
    c.inOldGrid = s.inOldGrid;
    c.trapActs = [acting = s.acting](int t) { return acting.count(t) > 0; };
    c.trapIgnored = [ignoring = s.ignoring](int t) { return ignoring.count(t) > 0; };
    return c;
}

// Reduces the outcome's flags to one name for the table. The order matters: leaving by Up sets
// both checkUpArrow and enterExit, so that pair is tested before enterExit alone. Only the first
// match is named, so a flag further down that is set as well would go unnoticed. A row expecting
// "" requires every flag tested here to be clear.
std::string actionOf(const KeyOutcome& o) {
    if (o.fieldHelp) return "help";
    if (o.rapBuffer) return "rap" + std::to_string(o.rapBuffer);
    if (o.restoreField) return "restore";
    if (o.checkUpArrow && o.enterExit) return "up-exit";
    if (o.enterExit) return "exit";
    if (o.escPressed) return "esc";
    if (o.bringFirstRunTime) return "first";
    if (o.bringNextProgram) return "next";
    return "";
}

TEST(KeyTranslator, KeyDownTable) {
    const State enter = flags(false, true, false, false);
    // A trap left waiting puts 999 in lastKey and the key's value in lastChr, and the key is
    // consumed: F5 with trap 5 gives 999 and 319. Without the trap F5 gives 116 and the same 319.
    // An Esc trap that runs at once leaves lastKey at 27 and does not consume the key. Esc in a
    // record list sets trapWaiting with number 0, since no particular trap is named.
    const DownCase cases[] = {
        {"shift alone is ignored", 16, ssShift, {}, 0, 0, false, false, 0, false},
        {"a letter goes to the control", 'A', ssNone, {}, 'A', 'A', true, false, 0, false},
        {"Alt+A without its trap reaches the control", 'A', ssAlt, {}, 'A', 'A', true, false, 0, false},
        {"Alt+A with ALT_A set waits", 'A', ssAlt, acts({71}), 999, 30, true, true, 71, true},
        {"Alt+F5 set takes its key value", 116, ssAlt, acts({111}), 999, 364, true, true, 111, true},
        {"Esc without traps is passed on", 27, ssNone, {}, 27, 27, true, false, 0, false},
        {"Esc with INT ignored is swallowed", 27, ssNone, ignores({12}), 0, 27, false, false, 0, true},
        {"Esc in ENTER with ESC set runs it now", 27, ssNone, acts({11}, flags(false, true, false, false)), 27, 27, true, true, 0,
         false, 11},
        {"Esc outside ENTER with INT set runs INT", 27, ssNone, acts({12}), 27, 27, true, true, 0, false, 12},
        {"Esc with ESC set in a menu waits", 27, ssNone, acts({11}, flags(false, false, true, false)), 999, 27, true, true, 11, true},
        {"Esc in a record list marks a waiting trap", 27, ssNone, flags(false, false, false, true), 27, 27, true, true, 0, false},
        {"F5 set waits with its key value", 116, ssNone, acts({5}), 999, 319, true, true, 5, true},
        {"F5 without trap gives its key value", 116, ssNone, {}, 116, 319, true, false, 0, true},
        {"F1 in ENTER is the field help", 112, ssNone, enter, 112, 112, true, false, 0, true, 0, "help"},
        {"Alt+3 runs RAP buffer 3", '3', ssAlt, {}, '3', '3', true, false, 0, true, 0, "rap3"},
        {"Alt+F12 brings the first run time", 123, ssAlt, {}, 123, 123, true, false, 0, true, 0, "first"},
        {"Alt+F11 brings the next program", 122, ssAlt, {}, 122, 122, true, false, 0, true, 0, "next"},
        {"Enter in ENTER leaves the field", 13, ssNone, enter, 13, 13, true, false, 0, true, 0, "exit"},
        {"Down in ENTER leaves the field", 40, ssNone, enter, 40, 40, true, false, 0, true, 0, "exit"},
        {"Up in ENTER checks the up arrow", 38, ssNone, enter, 38, 38, true, false, 0, true, 0, "up-exit"},
        {"Ctrl+R in ENTER restores the field", 'R', ssCtrl, enter, 'R', 'R', true, false, 0, true, 0, "restore"},
        {"Enter outside ENTER is passed on", 13, ssNone, {}, 13, 13, true, false, 0, false},
        {"arrow code 990 is Up with ChangeArrows", 990, ssNone, flags(true, false, false, false), 38, 38, true, false, 0, false},
        {"arrow code 993 is Right with ChangeArrows", 993, ssNone, flags(true, false, false, false), 39, 39, true, false, 0, false},
        {"arrow code 990 stays without ChangeArrows", 990, ssNone, {}, 990, 990, true, false, 0, false},
        {"keypad 1 is '1' with ChangeArrows", 97, ssNone, flags(true, false, false, false), '1', '1', true, false, 0, false},
        {"keypad * with Shift", 106, ssShift, flags(true, false, false, false), '*', '*', true, false, 0, false},
        {"keypad - without shift", 109, ssNone, flags(true, false, false, false), '-', '-', true, false, 0, false},
        {"keypad - with Shift stays", 109, ssShift, flags(true, false, false, false), 109, 109, true, false, 0, false},
        {"a set trap on an arrow in a list", 990, ssNone, acts({13}, flags(true, false, false, false)), 999, 328, true, true, 13,
         true},
    };
    for (const auto& c : cases) {
        // Every row starts from empty key fields, so a 0 in the table means that keyDown left the
        // field alone: an ignored Esc still records 27 in lastChr but leaves lastKey at 0.
        const KeyOutcome o = keyDown(c.key, c.shift, contextOf(c.state), {});
        EXPECT_EQ(o.fields.lastKey, c.lastKey) << c.what;
        EXPECT_EQ(o.fields.lastChr, c.lastChr) << c.what;
        EXPECT_EQ(o.fields.keyPressed, c.keyPressed) << c.what;
        EXPECT_EQ(o.fields.trapWaiting, c.trapWaiting) << c.what;
        EXPECT_EQ(o.fields.trapWaitingNum, c.trapNum) << c.what;
        EXPECT_EQ(o.consumed, c.consumed) << c.what;
        EXPECT_EQ(o.runTrapNow, c.runTrapNow) << c.what;
        EXPECT_EQ(actionOf(o), c.action) << c.what;
    }
}

// keyPress continues from the fields keyDown left, so each row supplies them in before. The 999 in
// lastKey is how a key taken by a trap is recognised when its character arrives.
TEST(KeyTranslator, KeyPressTableAndThe999Rule) {
    struct Case {
        const char* what;
        KeyFields before;
        std::uint16_t ch;
        std::uint8_t shift;
        int lastKey, lastChr;
        bool consumed;
    };
    // Whether lastKey follows the character depends on the character and on Shift: the comma
    // replaces 188 without Shift, while '!' replaces '1' only with Shift. A control character is
    // kept apart from ordinary ones in lastChr: 8 + 256 = 264. After a trap lastKey goes from 999
    // back to 0, so the mark does not outlast the one swallowed character.
    const Case cases[] = {
        {"a letter", {'A', 'A'}, 'a', ssNone, 'A', 'a', false},
        {"comma records its character as the key", {188, 188}, ',', ssNone, ',', ',', false},
        {"shifted 1 records '!'", {'1', '1'}, '!', ssShift, '!', '!', false},
        {"'!' without shift keeps the key", {'1', '1'}, '!', ssNone, '1', '!', false},
        {"a control character gets 256 added", {8, 8}, 8, ssNone, 8, 264, false},
        // A trap took the key: its character is swallowed, the trap's key value stays.
        {"after a trap", {999, 319}, 'x', ssNone, 0, 319, true},
    };
    for (const auto& c : cases) {
        const KeyOutcome o = keyPress(c.ch, c.shift, c.before);
        EXPECT_EQ(o.fields.lastKey, c.lastKey) << c.what;
        EXPECT_EQ(o.fields.lastChr, c.lastChr) << c.what;
        EXPECT_EQ(o.consumed, c.consumed) << c.what;
    }
}

// The close button: refused for old-style programs, the ESC or INT trap running instead.
TEST(KeyTranslator, CloseQueryTable) {
    const State enter = flags(false, true, false, false);
    struct Case {
        const char* what;
        bool running, windowsStyle;
        State state;
        bool allowed;
        int runTrap;
    };
    // ENTER decides which trap counts: ESC (11) runs only during it and INT (12) only outside it.
    // A trap that runs keeps the program open, even a Windows-style one. With nothing running the
    // traps are not consulted, so the last row closes although INT is set.
    const Case cases[] = {
        {"an old-style program: refused", true, false, {}, false, 0},
        {"ESC set during ENTER runs it", true, false, acts({11}, enter), false, 11},
        {"INT set during ENTER does not run", true, false, acts({12}, enter), false, 0},
        {"INT set outside ENTER runs it", true, false, acts({12}), false, 12},
        {"ESC set outside ENTER does not run", true, false, acts({11}), false, 0},
        {"a Windows-style program may close", true, true, {}, true, 0},
        {"unless ESC is ignored", true, true, ignores({11}), false, 0},
        {"or INT is ignored", true, true, ignores({12}), false, 0},
        {"a trap set wins over closing", true, true, acts({12}), false, 12},
        {"nothing running, Windows-style current", false, true, acts({12}), true, 0},
    };
    for (const auto& c : cases) {
        const CloseOutcome o = closeQuery(c.running, c.windowsStyle, contextOf(c.state));
        EXPECT_EQ(o.allowed, c.allowed) << c.what;
        // closeAll has no column of its own because in every row it must equal allowed.
        EXPECT_EQ(o.closeAll, c.allowed) << c.what;
        EXPECT_EQ(o.runTrap, c.runTrap) << c.what;
    }
}

}  // namespace
}  // namespace qv::ui::oldstyle
