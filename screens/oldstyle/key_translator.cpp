/*
 * Decides what a key press, a typed character or a request to close means for the base form,
 * without changing the program itself. keyDown and keyPress get the key fields by value and return
 * a changed copy, together with flags for the caller to act on. A press comes in two steps, and
 * the fields from keyDown must be passed on to keyPress: a marker in lastKey tells it that a trap
 * took the key. Traps are asked about through the context's callbacks.
 */
#include "screens/oldstyle/key_translator.h"

#include "core/shared/function_keys.h"
#include "core/traps/key_traps.h"

namespace qv::ui::oldstyle {

namespace {
constexpr std::int32_t kEscTrap = 11, kIntTrap = 12;
// Stored in lastKey by keyDown when a trap takes the key, and looked for by keyPress, which then
// swallows the character.
constexpr std::int32_t kTrapTook = 999;

// A key without a trap gives 0 or less, and a context may lack the callback; both count as not
// set.
bool acts(const KeyContext& c, std::int32_t trap) { return trap > 0 && c.trapActs && c.trapActs(trap); }
bool ignored(const KeyContext& c, std::int32_t trap) { return c.trapIgnored && c.trapIgnored(trap); }
}  // namespace

// The first matching test wins, so the order is the precedence: typing, fixed keys, traps, then
// the ENTER keys.
KeyOutcome keyDown(std::int32_t key, std::uint8_t shift, const KeyContext& c, KeyFields f) {
    KeyOutcome o;
    namespace vk = core::vk;
    // These codes leave the fields as they were, so pressing one does not count as a key or
    // replace the last one.
    if (key >= 16 && key <= 20) {
        o.fields = f;
        return o;
    }
    // Done before the fields are stored, so later tests see the new code: 97 becomes '0' + 1 = 49,
    // the character 1, and counts as typing.
    if (c.changeArrows) {
        if (key >= 96 && key <= 105) key = '0' + (key - 96);
        else if (key == 106 && shift == core::ssShift) key = '*';
        else if (key == 107 && shift == core::ssShift) key = '+';
        else if (key == 109 && shift == core::ssNone) key = '-';
        else if (key == 111 && shift == core::ssNone) key = '/';
        else if (key == 990) key = vk::Up;
        else if (key == 991) key = vk::Down;
        else if (key == 992) key = vk::Left;
        else if (key == 993) key = vk::Right;
    }
    f.lastKey = key;
    f.lastChr = key;
    f.lastShift = shift;
    f.keyPressed = true;
    const auto done = [&](bool consumed) {
        o.fields = f;
        o.consumed = consumed;
        return o;
    };
    // Typing goes to the control.
    if (key >= 48 && key <= 90 && shift != core::ssAlt && shift != core::ssCtrl) return done(false);
    if (c.duringEnter && key == vk::F1 && shift == core::ssNone) {
        o.fieldHelp = true;
        return done(true);
    }
    if (shift == core::ssAlt && key >= '1' && key <= '9') {
        o.rapBuffer = key - '0';
        return done(true);
    }
    if (shift == core::ssAlt && key == vk::F12) {
        o.bringFirstRunTime = true;
        return done(true);
    }
    if (shift == core::ssAlt && key == vk::F11) {
        o.bringNextProgram = true;
        return done(true);
    }
    // With INT ignored, Escape is wiped out before the trap lookup, so even a set ESC trap does
    // not see it.
    if (key == vk::Escape && ignored(c, kIntTrap)) {
        f.lastKey = 0;
        f.keyPressed = false;
        return done(true);
    }
    const std::int32_t trap = core::GetTrapNum(key, shift);
    const bool set = acts(c, trap);
    // The trap number is left alone here. runList therefore also accepts number 0 with Escape as
    // last key as a request to leave.
    if (trap == kEscTrap && (c.inOldMenu || c.inOldGrid)) f.trapWaiting = true;
    if (trap == kEscTrap && set && c.duringEnter && !c.inOldMenu) {
        o.runTrapNow = kEscTrap;
        f.trapWaiting = true;
        o.clearCheckValid = key == vk::Escape;
        return done(false);
    }
    // Outside ENTER and menus a set INT trap goes before a set ESC trap, because this test comes
    // ahead of the general one.
    if (trap == kEscTrap && !c.duringEnter && !c.inOldMenu && acts(c, kIntTrap)) {
        o.runTrapNow = kIntTrap;
        f.trapWaiting = true;
        o.clearCheckValid = key == vk::Escape;
        return done(false);
    }
    if (set) {
        f.trapWaiting = true;
        f.trapWaitingNum = trap;
        o.clearCheckValid = key == vk::Escape;
        f.lastChr = core::TranslateKey(key, f.lastShift);
        // The key-press that follows is swallowed.
        f.lastKey = kTrapTook;
        return done(true);
    }
    if (c.duringEnter && key == 'R' && shift == core::ssCtrl) {
        o.restoreField = true;
        return done(true);
    }
    if (c.duringEnter && (key == vk::Return || key == vk::Down)) {
        o.enterExit = true;
        return done(true);
    }
    if (c.duringEnter && key == vk::Up) {
        o.checkUpArrow = true;
        o.enterExit = true;
        return done(true);
    }
    if (key == vk::Escape && acts(c, kEscTrap) && acts(c, kIntTrap)) {
        o.escPressed = true;
        return done(true);
    }
    if (key >= vk::F1 && key <= vk::F10) {
        f.lastChr = core::TranslateKey(key, shift);
        return done(true);
    }
    return done(false);
}

KeyOutcome keyPress(std::uint16_t ch, std::uint8_t shift, KeyFields f) {
    KeyOutcome o;
    // A key a trap took: its character is not typed, and the trap's key value stays.
    if (f.lastKey == kTrapTook) {
        // Clears the marker, so one character is swallowed and the next is typed as usual.
        f.lastKey = 0;
        o.fields = f;
        o.consumed = true;
        return o;
    }
    f.lastChr = ch;
    const bool shifted = shift == core::ssShift &&
                         ((ch >= 33 && ch <= 38) || (ch >= 40 && ch <= 43) || (ch >= 48 && ch <= 58) || ch == 94 ||
                          ch == 95 || (ch >= 123 && ch <= 126));
    const bool plain = shift == core::ssNone && ((ch >= 44 && ch <= 47) || ch == 59 || (ch >= 91 && ch <= 93));
    // For these characters lastKey becomes the character: a plain comma stores 44. A letter keeps
    // the key code from keyDown.
    if (shifted || plain) {
        f.lastKey = ch;
        f.keyPressed = true;
    }
    if (ch < 32) f.lastChr = ch + 256;
    o.fields = f;
    return o;
}

CloseOutcome closeQuery(bool programRunning, bool windowsStyle, const KeyContext& c) {
    CloseOutcome o;
    if (programRunning) {
        // A set trap runs in place of closing: ESC during ENTER, INT otherwise. allowed stays
        // false, so the form remains.
        if (c.duringEnter && acts(c, kEscTrap)) o.runTrap = kEscTrap;
        else if (!c.duringEnter && acts(c, kIntTrap)) o.runTrap = kIntTrap;
        if (o.runTrap) return o;
    }
    o.allowed = windowsStyle && !ignored(c, kEscTrap) && !ignored(c, kIntTrap);
    o.closeAll = o.allowed;
    return o;
}

}  // namespace qv::ui::oldstyle
