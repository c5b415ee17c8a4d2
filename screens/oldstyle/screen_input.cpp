/*
 * Feeds keys, typed characters, pastes and clicks to the running program, whether they come from a
 * script file or from a view. Scripted events are parsed into one queue for the process; waitStep
 * takes one event per call and hands it to deliverKey, deliverClick or pasteText. These change the
 * program's key fields and its InputState, which holds the entry being edited, waiting clicks and
 * menu or scroll requests. Code that waits calls waitStep repeatedly and tests those fields
 * between calls. The script is loaded once, on the first wait or the first question.
 */
#include "screens/oldstyle/screen_input.h"

#include "core/chaining/chain_commands.h"
#include "core/chaining/handle_storage.h"
#include "library/functions/environment/environment_functions.h"
#include "library/functions/system/last_mouse.h"
#include "platform/ipc/control_socket.h"
#include "core/errors/error_report.h"
#include "core/shared/function_keys.h"
#include "core/traps/key_traps.h"
#include "core/traps/trap_operations.h"
#include "platform/files/whole_file.h"
#include "platform/host.h"
#include "screens/oldstyle/cell_screen_services.h"
#include "screens/oldstyle/key_buttons.h"
#include "screens/oldstyle/old_screen.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace qv::ui::oldstyle {

namespace {

// While this is false, an empty queue means that no key can ever come, and waitStep ends the
// program instead of waiting.
bool interactiveScreen = false;

struct NamedKey {
    std::int32_t key;
    std::uint8_t shift;
};

// Finds the key for a name in a script, ignoring case. The names handled here are tried before the
// FKeys table: "@5" gives the key '5' with Alt, "@f12" gives 123 with Alt. An unknown name gives
// nullopt, which the parser reports.
std::optional<NamedKey> keyNamed(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "ENTER" || name == "RETURN") return NamedKey{core::vk::Return, core::ssNone};
    if (name == "BKSP" || name == "BACKSPACE") return NamedKey{8, core::ssNone};
    if (name == "SPACE") return NamedKey{32, core::ssNone};
    // Keys the key-value table has no name for: Alt+digit, F11 and F12.
    if (name.size() == 2 && name[0] == '@' && name[1] >= '1' && name[1] <= '9') return NamedKey{name[1], core::ssAlt};
    const bool alt = name.rfind("@F1", 0) == 0;
    if (name == "F11" || name == "@F11") return NamedKey{122, alt ? core::ssAlt : core::ssNone};
    if (name == "F12" || name == "@F12") return NamedKey{123, alt ? core::ssAlt : core::ssNone};
    for (const core::FKey& k : core::FKeys)
        if (k.Name == name) return NamedKey{k.Key, k.SS};
    return std::nullopt;
}

// The key that types a character: letters and digits have their own, the rest none.
NamedKey keyOfCharacter(unsigned char c) {
    if (c >= 'a' && c <= 'z') return {c - 'a' + 'A', core::ssNone};
    if (c >= 'A' && c <= 'Z') return {c, core::ssShift};
    if (c >= '0' && c <= '9') return {c, core::ssNone};
    if (c == ' ') return {32, core::ssNone};
    return {0, core::ssNone};
}

// Text typed or pasted at the caret (over the selection); refused whole when the field cannot
// hold it or any character of the resulting text is not in the mask.
bool insertText(EntryEdit& e, std::string text) {
    if (!e.active || text.empty()) return false;
    for (char& ch : text) {
        // One control character, such as the line break in a pasted text, refuses the whole text.
        if (static_cast<unsigned char>(ch) < 32) return false;
        // Capitals are made before the mask is tested, so a mask listing only capitals accepts
        // small letters in an upper-case field.
        if (e.upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // The change is made on a copy, so a refusal leaves text, caret and selection as they were.
    // With everything selected the copy starts empty and the new text replaces the old.
    std::string candidate = e.allSelected ? std::string() : e.text;
    const std::size_t caret = e.allSelected ? 0 : std::min(e.caret, candidate.size());
    candidate.insert(caret, text);
    // A maxLen of 0 means no limit. With "AB" in the field and a maxLen of 3, pasting "xy" would
    // make 4 characters, so nothing is inserted, not even the one that would fit.
    if (e.maxLen > 0 && candidate.size() > e.maxLen) return false;
    // Every character of the text is checked, so what is pasted or typed alike obeys the mask.
    if (!e.mask.empty() && candidate.find_first_not_of(e.mask) != std::string::npos) return false;
    e.text = std::move(candidate);
    e.caret = caret + text.size();
    e.allSelected = false;
    return true;
}

bool typeInto(EntryEdit& e, std::uint16_t character) {
    // Only codes 32 to 255 go in: the text holds single bytes, and the cast would cut a larger
    // code down to a different character.
    if (character < 32 || character > 255) return false;
    return insertText(e, std::string(1, static_cast<char>(character)));
}

// Editing keys the control handles itself.
void editKey(EntryEdit& e, std::int32_t key) {
    if (!e.active) return;
    namespace vk = core::vk;
    const std::size_t n = e.text.size();
    switch (key) {
    case 8:
        if (e.allSelected) e.text.clear(), e.caret = 0;
        else if (e.caret > 0) e.text.erase(--e.caret, 1);
        break;
    case vk::Delete:
        if (e.allSelected) e.text.clear(), e.caret = 0;
        else if (e.caret < n) e.text.erase(e.caret, 1);
        break;
    case vk::Left: e.caret = e.allSelected ? 0 : (e.caret > 0 ? e.caret - 1 : 0); break;
    case vk::Right: e.caret = std::min(n, e.caret + 1); break;
    case vk::Home: e.caret = 0; break;
    case vk::End: e.caret = n; break;
    default: return;
    }
    e.allSelected = false;
}

// A Key event carries no character and so never types anything: "key space" presses the space bar,
// while "type" with a space also puts one into the field.
void applyEvent(core::TPrgData& prg, const InputEvent& ev) {
    switch (ev.kind) {
    case InputEvent::Kind::Key: deliverKey(prg, ev.key, ev.shift, 0); break;
    case InputEvent::Kind::Char: {
        const NamedKey k = keyOfCharacter(static_cast<unsigned char>(ev.character));
        deliverKey(prg, k.key, k.shift, ev.character);
        break;
    }
    case InputEvent::Kind::Click: deliverClick(prg, ev.col, ev.row); break;
    case InputEvent::Kind::Paste: pasteText(prg, ev.text); break;
    case InputEvent::Kind::Answer: break;   // no question is waiting for it
    case InputEvent::Kind::Dump: writeScreenDump("(keys)"); break;
    }
}

}  // namespace

// Each program has its own state, so an entry or a waiting click in one does not show up in
// another.
InputState& inputState(core::TPrgData& prg) { return prg.state<InputState>(); }

// One queue serves the whole process. It is read from the front and scripts are added at the back,
// so the events keep their order when one program calls another.
std::deque<InputEvent>& pendingInput() {
    static std::deque<InputEvent> events;
    return events;
}

void setInteractive(bool interactive) { interactiveScreen = interactive; }

// Reads one command per line and skips blank lines and those starting with '#'. It stops at the
// first bad line, and the events of the lines before it are then already in the list, so the
// caller must drop the list on false.
bool parseInputScript(const std::string& text, std::vector<InputEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, so the number in an error matches the line in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == '#') continue;
        const std::size_t space = line.find(' ', start);
        const std::string verb = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // Only one space separates the verb from its text. Further spaces belong to the text, so
        // "type" followed by two spaces and x types a space and then x.
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (verb == "key") {
            std::string name = rest;
            while (!name.empty() && name.back() == ' ') name.pop_back();
            const auto k = keyNamed(name);
            if (!k) return bad("no key is called \"" + name + "\"");
            events.push_back({InputEvent::Kind::Key, k->key, k->shift, 0, 0, 0, {}});
        } else if (verb == "type") {
            // Each character becomes an event of its own and goes through the hook, traps and mask
            // separately, while a paste is accepted or refused as one piece.
            for (unsigned char c : rest) events.push_back({InputEvent::Kind::Char, 0, 0, c, 0, 0, {}});
        } else if (verb == "paste") {
            if (rest.empty()) return bad("a paste needs its text");
            InputEvent ev;
            ev.kind = InputEvent::Kind::Paste;
            ev.text = rest;
            events.push_back(std::move(ev));
        } else if (verb == "click") {
            int col = 0, row = 0;
            char comma = 0;
            std::istringstream at(rest);
            // Column comes first and both count from 1: "12,5" is column 12, row 5.
            if (!(at >> col >> comma >> row) || comma != ',' || col < 1 || row < 1)
                return bad("a click needs COL,ROW");
            events.push_back({InputEvent::Kind::Click, 0, 0, 0, col, row, {}});
        } else if (verb == "dump") {
            InputEvent ev;
            ev.kind = InputEvent::Kind::Dump;
            events.push_back(std::move(ev));
        } else if (verb == "answer") {
            std::string w = rest;
            for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            while (!w.empty() && w.back() == ' ') w.pop_back();
            if (w != "yes" && w != "no" && w != "ok" && w != "cancel") return bad("answer yes, no, ok or cancel");
            // Four words make two answers: yes and ok are stored as 'Y', no and cancel as 'N'.
            events.push_back({InputEvent::Kind::Answer, 0, 0, static_cast<std::uint16_t>(w == "yes" || w == "ok" ? 'Y' : 'N'), 0, 0, {}});
        } else {
            return bad("\"" + verb + "\" is not key, type, paste, click, answer or dump");
        }
    }
    return true;
}

// Returns 'Y' or 'N' when the next event is an answer, otherwise 0. Any other event stays in the
// queue, so keys meant for later are not lost to a question. The script is loaded here because a
// question can come before the first wait for a key.
char takeScriptedAnswer() {
    loadInputScript();
    if (pendingInput().empty() || pendingInput().front().kind != InputEvent::Kind::Answer) return 0;
    const char a = static_cast<char>(pendingInput().front().character);
    pendingInput().pop_front();
    return a;
}

bool loadInputScript() {
    static bool loaded = false;
    if (loaded) return true;
    // Set before the file is read, so a script that fails is reported once and later calls return
    // true without trying again.
    loaded = true;
    const char* file = std::getenv("QV7_SCREEN_KEYS");
    if (!file || !*file) return true;
    const auto text = platform::readWholeFile(file);
    if (!text) {
        core::DoWarnErrDirect(std::string("The keys file ") + file + " cannot be read.");
        return false;
    }
    // Parsing goes into a local list, so a script with an error anywhere queues nothing at all.
    std::vector<InputEvent> events;
    std::string error;
    if (!parseInputScript(*text, events, error)) {
        core::DoWarnErrDirect(std::string("The keys file ") + file + ", " + error);
        return false;
    }
    pendingInput().insert(pendingInput().end(), events.begin(), events.end());
    return true;
}

namespace {

// Takes a snapshot of the entry, menu and grid flags for the key rules. The two trap callbacks
// hold a reference to the program, so the context must not outlive it.
KeyContext keyContext(core::TPrgData& prg) {
    InputState& st = inputState(prg);
    KeyContext c;
    c.changeArrows = st.changeArrows;
    c.duringEnter = st.duringEnter;
    c.inOldMenu = st.inOldMenu;
    c.inOldGrid = st.inOldGrid > 0;
    c.trapActs = [&prg](std::int32_t t) { return core::ChkTrap(prg, t); };
    c.trapIgnored = [&prg](std::int32_t t) { return core::ChkTrapIgnore(prg, t); };
    return c;
}

// Alt+F12: the first run time of the data directory; Alt+F11: the next one after this.
void bringRunTimeForward(bool first) {
    core::HandleStorage* storage = core::formHandleStorage();
    // Without a handle storage there are no other processes to name, and the key does nothing.
    if (!storage) return;
    const std::int32_t self = core::ownHandle();
    std::optional<std::int32_t> target;
    if (first) {
        if (storage->firstProcess() != 0) target = storage->firstProcess();
    } else {
        target = storage->nextProcess(self, storage->firstProcess() == self);
    }
    // This process is in front already when it is the one named.
    if (target && *target > 0 && *target != self) (void)platform::askProcess(static_cast<pid_t>(*target), "front");
}

}  // namespace

// Decides whether the base form may close. A trap set for closing runs instead and the form stays
// open; otherwise closeQuery's outcome decides, and closing everything also ends any wait in
// progress.
bool baseFormCloseQuery(core::TPrgData* prg) {
    if (!prg) return true;   // nothing runs that could lose anything
    InputState& st = inputState(*prg);
    // The first program of a process has serial number 0, so the serial cannot tell whether
    // one runs: a loaded current program does.
    const CloseOutcome o = closeQuery(prg->ProgramFound, prg->WinPrg, keyContext(*prg));
    if (o.runTrap) {
        core::DoTrap(*prg, o.runTrap, false);
        // TrapWaiting and KeyPressed together end a waiting loop such as the one in rf_inkey, and
        // the entry is left without its validity check.
        prg->TrapWaiting = true;
        prg->KeyPressed = true;
        st.doCheckValid = false;
        return false;
    }
    if (o.closeAll) {
        lang::CloseAll = true;
        prg->EscPressed = true;
        prg->KeyPressed = true;
    }
    return o.allowed;
}

// Takes a key through the hook, then keyDown, then keyPress for its character, and last into the
// edited field. Each stage can consume it and so stop the later ones. The stages work on a copy of
// the key fields, which is written back before any trap runs. Returns true when the view should
// not handle the key itself.
bool deliverKey(core::TPrgData& prg, std::int32_t key, std::uint8_t shift, std::uint16_t character) {
    InputState& st = inputState(prg);
    const KeyContext c = keyContext(prg);
    KeyFields f{prg.LastKey, prg.LastChr, static_cast<std::uint8_t>(prg.LastShift), prg.KeyPressed,
                prg.TrapWaiting, prg.TrapWaitingNum};
    if (const core::KeyHook hook = core::installedKeyHook(); hook && key != 0) {
        // No check boxes live on the base form.
        const core::KeyHookResult h = hook({key, st.duringEnter, false, st.changeArrows});
        if (h.handled) {
            // The key ends the entry and goes no further; it is still the last key pressed.
            prg.LastKey = key;
            prg.LastChr = static_cast<std::uint16_t>(key);
            prg.LastShift = shift;
            prg.KeyPressed = true;
            if (h.enterExit) prg.EnterExit = true;
            if (h.doCheckUpArrow) st.doCheckUpArrow = true;
            return true;
        }
        // The hook may swap the key for another one, and everything below works with the
        // replacement.
        key = h.key;
    }
    KeyOutcome o;
    o.fields = f;
    if (key != 0) o = keyDown(key, shift, c, f);
    bool typed = false;
    if (!o.consumed && character != 0) {
        const KeyOutcome t = keyPress(character, shift, o.fields);
        o.fields = t.fields;
        o.consumed = t.consumed;
        if (!o.consumed) {
            typed = typeInto(st.edit, character);
            // A character the field refuses (the mask, a full field) sounds the bell.
            if (!typed && st.edit.active && character >= 32) platform::host().beep(platform::MsgIcon::None);
            // A refused character still counts as a pressed key, so a wait for a key ends either
            // way.
            o.fields.keyPressed = true;
        }
    } else if (!o.consumed) {
        // Reached only for keys without a character, such as arrows, Delete or Home.
        editKey(st.edit, key);
    }
    prg.LastKey = o.fields.lastKey;
    prg.LastChr = static_cast<std::uint16_t>(o.fields.lastChr);
    prg.LastShift = o.fields.lastShift;
    prg.KeyPressed = o.fields.keyPressed;
    prg.TrapWaiting = o.fields.trapWaiting;
    prg.TrapWaitingNum = o.fields.trapWaitingNum;
    if (o.escPressed) prg.EscPressed = true;
    if (o.enterExit) prg.EnterExit = true;
    if (o.restoreField) st.restoreField = true;
    if (o.checkUpArrow) st.doCheckUpArrow = true;
    // A key a trap takes leaves the entry without its validity check.
    if (o.clearCheckValid || (o.fields.trapWaiting && !f.trapWaiting)) st.doCheckValid = false;
    if (o.fieldHelp) st.helpWanted = true;
    // Traps run after the fields are stored, so the code they start sees this key as the last one.
    if (o.runTrapNow) core::DoTrap(prg, o.runTrapNow, false);
    if (o.rapBuffer) core::DoRunRap(o.rapBuffer);
    if (o.bringFirstRunTime || o.bringNextProgram) bringRunTimeForward(o.bringFirstRunTime);
    if (st.edit.active && (typed || !o.consumed)) showEdit(prg);
    // During an entry the control's text lives here: the view only shows it.
    return o.consumed || st.edit.active;
}

// Returns false only when no entry is active. A refused paste beeps but still counts as handled.
bool pasteText(core::TPrgData& prg, const std::string& text) {
    InputState& st = inputState(prg);
    if (!st.edit.active) return false;
    if (!insertText(st.edit, text)) platform::host().beep(platform::MsgIcon::None);
    showEdit(prg);
    return true;
}

// Looks for a target from the top down: key areas, then the scroll bars of the window seen at that
// cell, then an open menu, then fields. The first match ends the search.
void deliverClick(core::TPrgData& prg, std::int32_t col, std::int32_t row) {
    cells::CellScreen* screen = baseScreen();
    if (!screen) return;
    InputState& st = inputState(prg);
    lang::LastMouse& mouse = lang::lastMouse(prg);
    // Cells count from 1 and the middle of the cell is stored: with cells 8 pixels wide, column 3
    // gives 2 * 8 + 4 = 20.
    mouse.x = (col - 1) * screen->geometry().colPixels + screen->geometry().colPixels / 2;
    mouse.y = (row - 1) * screen->geometry().rowPixels + screen->geometry().rowPixels / 2;
    // Buttons and hot spots lie over the windows.
    if (const cells::KeyArea* area = screen->keyAreaAt(col, row)) {
        // A copy is pressed, so the area stays valid even if pressing it changes the screen.
        const cells::KeyArea pressed = *area;
        pressKeyArea(prg, pressed);
        return;
    }
    // The front-most window holding the cell, and a field there.
    const std::vector<std::vector<cells::Cell>> grid = screen->compose();
    if (row < 1 || col < 1 || row > static_cast<std::int32_t>(grid.size())) return;
    const auto& cells = grid[static_cast<std::size_t>(row - 1)];
    if (col > static_cast<std::int32_t>(cells.size())) return;
    const cells::Cell& cell = cells[static_cast<std::size_t>(col - 1)];
    const cells::CellWindow* w = screen->find(cell.window);
    if (!w) return;
    // A scroll bar's cells: its arrows step, the track pages (the thumb itself is dragged).
    const std::int32_t contentRow = row - w->top - w->tOffset + 1, contentCol = col - w->left - w->lOffset + 1;
    for (const cells::ScrollBar* bar : {&w->vertBar, &w->horzBar}) {
        if (!bar->contains(contentRow, contentCol)) continue;
        const cells::ScrollBar::Part part = bar->partAt(bar->offsetOf(contentRow, contentCol));
        // The step is only queued here, with the window's handle. A click on the thumb does
        // nothing but also goes no further, so it cannot reach a field underneath.
        if (part != cells::ScrollBar::Part::Thumb) st.scrollActions.push_back({w->handle, bar->vertical, part, 0});
        return;
    }
    // A click on a window whose parent is the menu window counts as well, and its position is
    // measured from the menu window, not from the child.
    const cells::CellWindow* menu = st.inOldMenu && st.menuWindow != 0 && !st.duringEnter &&
                                            (w->handle == st.menuWindow || w->parent == st.menuWindow)
                                        ? screen->find(st.menuWindow)
                                        : nullptr;
    if (menu) {
        st.menuClick = row - menu->top - menu->tOffset + 1;
        st.menuClickCol = col - menu->left - menu->lOffset + 1;
        return;
    }
    for (const cells::ScreenField& f : w->fields) {
        // Field positions count from 0 within the content, unlike the content cells above, so
        // there is no 1 to add or take away.
        const std::int32_t r = w->top + w->tOffset + f.row, c0 = w->left + w->lOffset + f.col;
        // A field of width 0 still takes a click on its first cell.
        if (row == r && col >= c0 && col < c0 + std::max(1, f.width)) {
            if (!st.duringEnter) return;
            // Clicking the field being edited selects its whole text, so the next character typed
            // replaces it. Another field is only noted as waiting, and the entry itself does not
            // move here.
            if (w->handle == st.edit.window && f.name == st.edit.fieldName) {
                st.edit.allSelected = true;
                return;
            }
            st.clickWaiting = true;
            st.clickWindow = w->handle;
            st.clickField = f.name;
            return;
        }
    }
}

// Copies the edited text into the screen field of the same name and reports the change. If the
// window or field is gone, nothing happens and the text in the entry is kept.
void showEdit(core::TPrgData& prg) {
    cells::CellScreen* screen = baseScreen();
    const EntryEdit& e = inputState(prg).edit;
    cells::CellWindow* w = screen ? screen->find(e.window) : nullptr;
    if (!w) return;
    for (cells::ScreenField& f : w->fields) {
        if (f.name != e.fieldName) continue;
        // A password shows one '?' for each character, so only its length reaches the screen.
        f.text = e.password ? std::string(e.text.size(), '?') : e.text;
        screen->changed();
        return;
    }
}

// Does one step of waiting and must be called in a loop. True means go on and test again, not that
// a key came: the step may have been a click, a dump or just a pause. False means the program is
// quitting.
bool waitStep(core::TPrgData& prg) {
    tickClock();
    loadInputScript();
    if (!pendingInput().empty()) {
        // The event is copied and removed before it is applied, because a trap it starts may wait
        // for input itself and must find the next event at the front.
        const InputEvent ev = pendingInput().front();
        pendingInput().pop_front();
        applyEvent(prg, ev);
        return true;
    }
    if (interactiveScreen) {
        // The short sleep keeps the loop from using the processor fully while nobody types.
        platform::host().sleepFor(std::chrono::milliseconds(10));
        return true;
    }
    core::DoRunErrDirect("The program waits for a key, and there is nobody to press one.");
    prg.QuitPrg = true;
    return false;
}

namespace {
// Lets the trap code reach the entry state and the waiting loop of these screens without depending
// on them directly.
class ScreenTrapSeams final : public core::TrapSeams {
public:
    bool duringEnter(core::TPrgData& p) override { return inputState(p).duringEnter; }
    void cancelValidCheck(core::TPrgData& p) override { inputState(p).doCheckValid = false; }
    // Both calls are qualified on purpose: one picks the base class version for programs with
    // WinPrg set, the other the free function. A plain waitStep(p) would call this method again
    // without end.
    bool waitStep(core::TPrgData& p) override { return p.WinPrg ? TrapSeams::waitStep(p) : oldstyle::waitStep(p); }
};
}  // namespace

// One object serves all programs, which works because it holds no data and gets the program with
// each call.
core::TrapSeams& screenTrapSeams() {
    static ScreenTrapSeams seams;
    return seams;
}

}  // namespace qv::ui::oldstyle
