// ENTER and REENT: one field entered at a time, left by Enter, a trap, Up or Esc.

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/interpreter/exe_run_prg.h"
#include "library/output/print_engine.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/enter_file.h"
#include "core/traps/trap_operations.h"
#include "core/chaining/chain_commands.h"
#include "library/functions/environment/environment_functions.h"
#include "language/values/field_values.h"
#include "language/values/program_values.h"
#include "platform/host.h"
#include "screens/oldstyle/command_support.h"
#include "screens/oldstyle/enter_command.h"
#include "screens/oldstyle/old_screen.h"
#include "screens/oldstyle/screen_input.h"

#include <algorithm>
#include <cstring>

namespace qv::ui::oldstyle {

namespace {

// Spec-line positions of ENTER.
namespace at {
constexpr std::int32_t pos = 0, field = 10, mask = 15, help = 20, upar = 25, valid = 29, acr = 34, pswd = 35,
                       up = 36, pre = 42, post = 47, dflt = 54, vldm = 59, group = 85, noClickOff = 90,
                       noClickOn = 91;
}
constexpr std::uint16_t kEnterCmd = 33, kOpenBrace = 192, kCloseBrace = 193, kEndw = 69, kFor = 72, kUpar = 108,
                        kClickLimit = 195;
// When PrgInfo.Exit holds this value, clickedEnter ends its search; a kClickLimit command ends it
// in the same way.
constexpr std::uint8_t kBeforeQuit = 254;
constexpr std::int32_t kNoControl = 41, kInvalidMsg = 40;

struct EnterMemory final : core::ProgramState {
    // r_enter sets this before its wait begins. While it is -1, no ENTER has got that far and
    // REENT leaves the program pointer alone.
    std::int32_t lastEnter = -1;   // command index of the last ENTER
    // A click can leave the current ENTER only for one with the same group number.
    std::int32_t group = 0;
};

// What GET_ELEM_NUM and CLICKED_ON report: the element being entered and whether the entry
// was reached by a click.
void setEntryFlags(core::TPrgData& p, std::int32_t element, bool clicked) {
    lang::ProgramRunFlags& f = lang::programRunFlags(p);
    f.LastEnterElemNum = element;
    f.ClickedOnField = clicked;
}

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

bool optionGiven(core::TPrgData& p, std::int32_t offset) { return p.GetSLTyp(offset) != 0; }

// The condition at a spec offset of command `index`, read with that command's line in place.
struct CommandLine {
    core::TPrgData& p;
    core::TSaveSpecLine saved;
    std::int32_t ptr;
    // Loading another command overwrites the current spec line and moves the pointer, so both are
    // saved here and put back by the destructor, whichever return ends the search.
    explicit CommandLine(core::TPrgData& prg) : p(prg), saved(prg.SaveSpecLine()), ptr(prg.FPrgPtr) {}
    ~CommandLine() {
        p.RestoreSpecLine(saved);
        p.FPrgPtr = ptr;
    }
    // After this call the GetSL functions read the options of command `index` instead of those of
    // the running ENTER, until the next load or the end of this object's life.
    std::uint16_t load(std::int32_t index) {
        p.FPrgPtr = index;
        p.GetCmd();
        return p.PrgInfo.CmdNum;
    }
};

cells::ScreenField* findField(cells::CellWindow& w, const std::string& name) {
    for (cells::ScreenField& f : w.fields)
        if (f.name == name) return &f;
    return nullptr;
}

// The control of the ENTER's field on the active window.
cells::ScreenField* controlFor(core::TPrgData& p, cells::CellWindow& w, char kind, std::int32_t loc,
                               std::int32_t element) {
    // A 'Y' operand stands for the field in BaseFld, so the control is looked up under that
    // field's own kind and location.
    if (kind == 'Y') {
        kind = p.BaseFld.Typ;
        loc = p.BaseFld.Loc;
    }
    for (cells::ScreenField& f : w.fields)
        if (f.keyKind == kind && f.keyLoc == loc && f.element == element) return &f;
    return nullptr;
}

// Decides whether a default may go in. Text is empty when it holds nothing but blanks and NULs, a
// 'T' value when its four bytes are zero, and the other types when their number is 0, so a stored
// 0 is replaced by the default too.
bool fieldEmpty(const core::TGetFldInfo& info, core::TPrgData& p) {
    const lang::ValueMode mode = lang::valueMode(p);
    switch (info.typ) {
    case 'A': case 'V': case 'C': return trimmedRight(lang::GetStrValueNoTrim(info, mode)).find_first_not_of(' ') == std::string::npos;
    case 'N': return lang::GetNumValue(info, mode) == 0;
    case 'T': {
        std::uint8_t b[4] = {};
        const auto bytes = core::addressSpace().bytes(info.loc, 4);
        std::copy(bytes.begin(), bytes.end(), b);
        return b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0;
    }
    default: return lang::GetNumValue(info, mode) == 0;
    }
}

// SaveFldValue takes its source as a field description, not as a string, so the typed text is
// copied to a block with an address and described as an 'A' field of that length.
void storeEntry(core::TPrgData& p, char kind, std::int32_t loc, const std::string& text, char fieldType) {
    std::string value = text;
    // For a logical field the first character decides: "yes" and "1" are stored as "T", "no" and
    // an empty text as "F".
    if (fieldType == 'L') value = (!text.empty() && std::strchr("TtYy1", text[0])) ? "T" : "F";
    const core::TSpecLinePtr target{kind, loc};
    core::AddressBlock block(std::max<std::size_t>(1, value.size()));
    if (!value.empty()) std::memcpy(block.data(), value.data(), value.size());
    const auto n = static_cast<std::int32_t>(value.size());
    lang::SaveFldValue(p, target.Typ, target.Loc, lang::fieldInfo('A', block.addr(), n, n));
}

std::string messageText(std::uint16_t n) {
    const core::MessageTable* t = core::messageTable();
    const auto text = t ? t->text(n) : std::nullopt;
    return text ? trimmedRight(*text) : "Invalid entry.";
}

// The ENTER the walk back from an Up lands on; false: go on as if Up had not been pressed.
bool walkBack(core::TPrgData& p, std::int32_t enterIndex, std::int32_t& target) {
    // Reads the commands backwards from the one before the ENTER. The result in target is a
    // command index from 0 up or a negated label; labels are taken only when above 0, so the sign
    // tells the two apart.
    CommandLine line(p);
    bool passFor = false;
    for (std::int32_t i = enterIndex - 1; i >= 0; --i) {
        const std::uint16_t cmd = line.load(i);
        if (cmd == kCloseBrace) {
            // A closed block is skipped whole, inner blocks included. The loop steps once more
            // after the matching open brace, so the command in front of that brace is passed over
            // too: with braces at 7 and 10, the next command looked at is 5.
            int depth = 1;
            while (--i >= 0 && depth > 0) {
                const std::uint16_t c = line.load(i);
                if (c == kCloseBrace) ++depth;
                else if (c == kOpenBrace) --depth;
            }
            continue;
        }
        if (cmd == kEnterCmd) {
            // An ENTER whose PRE is false now would return at once, so the walk goes on to an
            // earlier one.
            if (optionGiven(p, at::pre) && !p.GetSLBool(at::pre)) continue;
            target = i;
            return true;
        }
        if (cmd == kEndw) {
            // An ENDW of type 'N' met on the way back means that the loop lies wholly before this
            // ENTER, so its FOR must be passed without touching the counter.
            if (p.GetSLTyp(4) == 'N') passFor = true;
            continue;
        }
        if (cmd == kFor) {
            if (passFor) {
                passFor = false;
                continue;
            }
            // Here the ENTER is inside the loop. With start 1, step 1 and counter 3, the counter
            // goes back to 2 and the same ENTER runs again for the previous round; at counter 1
            // the walk leaves the loop at its top.
            const std::int32_t counter = p.GetSLInt(14), start = p.GetSLInt(20), step = p.GetSLInt(9);
            if (counter == start) continue;
            // This writes through the FOR's own operand, so it has to happen while that line is
            // still loaded.
            storeInt(p, 14, counter - step);
            target = enterIndex;
            return true;
        }
        if (cmd == kUpar) {
            // A false condition sends Up to the command's label, or is ignored when there is none.
            // With a true condition, or without one, the walk stops here and entry resumes at the
            // command after it.
            if (optionGiven(p, 0) && !p.GetSLBool(0)) {
                const std::int32_t label = p.GetSLLoc(5);
                if (label > 0) {
                    target = -label;   // a label, not a command
                    return true;
                }
                continue;
            }
            target = i + 1;
            return true;
        }
    }
    return false;
}

// A clicked field's ENTER among the commands from ClickStart on; its index or -1.
std::int32_t clickedEnter(core::TPrgData& p, const std::string& name, std::int32_t group) {
    CommandLine line(p);
    const std::int32_t end = p.RunCodeSize();
    for (std::int32_t i = std::max(0, core::chainState(p).ClickStart); i < end; ++i) {
        const std::uint16_t cmd = line.load(i);
        if (p.PrgInfo.Exit == kBeforeQuit || cmd == kClickLimit) break;
        if (cmd != kEnterCmd || p.GetSLFlag(at::noClickOn)) continue;
        if (p.GetSLInt(at::group) != group) continue;
        const core::TSpecLinePtr op = p.GetSLInfo(at::field);
        core::TGetFldInfo info;
        p.GetFld(op.Typ, op.Loc, info);
        char kind = op.Typ;
        std::int32_t loc = op.Loc;
        if (kind == 'Y') {
            kind = p.BaseFld.Typ;
            loc = p.BaseFld.Loc;
        }
        // The first character of the name is only passed on to componentName; the second must be
        // the operand's kind, which rules out most mismatches before a name is built.
        if (name.size() < 3 || name[1] != kind) continue;
        if (componentName(name[0], kind, loc, info.elemNum) != name) continue;
        // A PRE asks about the field being tried, as the entry it would become.
        setEntryFlags(p, info.elemNum, true);
        // The flags set for a candidate stay set when its PRE refuses it. If the search ends with
        // -1, the caller puts back those of the field still being entered.
        if (optionGiven(p, at::pre) && !p.GetSLBool(at::pre)) continue;
        return i;
    }
    return -1;
}

void helpBox(const std::string& text) {
    platform::MessageBoxRequest box;
    box.caption = "Help";
    box.text = text;
    box.buttons = platform::MsgButtons::Ok;
    box.icon = platform::MsgIcon::Information;
    box.topmost = true;
    platform::host().showMessage(box);
}

// A label run as a subroutine while the entry waits; the ENTER's line comes back after it.
void callLabel(core::TPrgData& p, std::int32_t label) {
    const core::TSaveSpecLine saved = p.SaveSpecLine();
    core::DoInternalCall(p.FixupLabel(label));
    // The routine may end with another program current; the saved line belongs to p, so it is
    // restored only if p is still the running one.
    if (core::PrgData == &p) p.RestoreSpecLine(saved);
}

void fieldHelp(core::TPrgData& p, InputState& st) {
    const char kind = static_cast<char>(p.GetSLTyp(at::help));
    // HELP with type 0 may still carry a label, held one position further on. The sources are
    // tried in order: label, 'X' expression, text, the F1 trap's routine, and last the stock
    // message.
    const std::int32_t label = kind == 0 ? p.GetSLLoc(at::help + 1) : 0;
    const core::TTrap f1 = core::GetTrap(p, 1);
    st.duringEnter = false;
    if (label > 0) {
        callLabel(p, label);
    } else if (kind == 'X') {
        core::TGetFldInfo v;
        // The expression is evaluated for what it does; its result in v is dropped.
        p.GetSLFld(at::help, v);
    } else if (kind != 0) {
        helpBox(trimmedRight(p.GetSLString(at::help)));
    } else if (f1.Status == core::TTrapStatus::tsGosub) {
        // The F1 trap's routine; the field keeps the text it had.
        const std::string text = st.edit.text;
        callLabel(p, f1.LblLoc);
        st.edit.text = text;
        st.edit.caret = text.size();
    } else {
        helpBox("No help available for this field.");
    }
    st.duringEnter = true;
    // A key or trap left over from the help would otherwise end the entry on the next pass of the
    // wait loop.
    p.KeyPressed = false;
    p.TrapWaiting = false;
    st.edit.allSelected = true;
    showEdit(p);
}

void r_enter() {
    core::TPrgData& p = prg();
    if (p.WinPrg) return;
    InputState& st = inputState(p);
    EnterMemory& mem = p.state<EnterMemory>();
    // The pointer already stands behind this ENTER, so its own index is one less. `after` is kept
    // because a refused entry sets the pointer back to it.
    const std::int32_t after = p.FPrgPtr;
    const std::int32_t self = after - 1;
    // Reached by a click, the search has set the flags to the clicked field; otherwise a PRE
    // must not see a click made for an earlier entry.
    if (!st.clickWaiting) lang::programRunFlags(p).ClickedOnField = false;
    if (optionGiven(p, at::pre) && !p.GetSLBool(at::pre)) return;
    const core::TSpecLinePtr op = p.GetSLInfo(at::field);
    core::TGetFldInfo info;
    p.GetFld(op.Typ, op.Loc, info);
    if (info.typ == 0) return;
    if (!core::programWindows(p).BaseWind) CreateBaseWindow(p);
    core::TWindow* w = activeWindow(p);
    cells::CellWindow* c = cellsOf(w);
    if (!c) return;
    // An ENTER with a position makes its own screen field, which is removed again when the entry
    // ends; otherwise the field must already be on a window.
    const bool temporary = optionGiven(p, at::pos);
    const auto atPos = p.GetSLAt(at::pos);
    cells::ScreenField* control = nullptr;
    std::string name;
    cells::CellWindow* home = c;
    bool tookClick = false;
    if (temporary) {
        CreateScreenFld(p, *w, op.Typ, op.Loc, atPos.X - 1, atPos.Y - 1);
        control = controlFor(p, *c, op.Typ, op.Loc, info.elemNum);
    } else if (st.clickWaiting) {
        // The click is used up here. Its field may be on a window other than the active one, so
        // `home` follows the click and is used for the edit and for the clean-up.
        st.clickWaiting = false;
        tookClick = true;
        home = baseScreen()->find(st.clickWindow);
        control = home ? findField(*home, st.clickField) : nullptr;
    } else {
        control = controlFor(p, *c, op.Typ, op.Loc, info.elemNum);
    }
    if (!control) {
        core::DoWarnErr(kNoControl);
        return;
    }
    name = control->name;
    const char fieldType = control->fieldType;
    // The navigation keys find on this field's file while it is entered (and its trap runs).
    struct EnterFile {
        core::EnterFileState& e;
        // A trap key leaves the entry to run its label, which still asks what was entered.
        bool leftForTrap = false;
        // As a destructor this runs on each way out, Esc and quitting included, so no file handle
        // or key of a finished entry remains set.
        ~EnterFile() {
            e.CurrentEnterHndl = e.CurrentEnterKey = 0;
            if (!leftForTrap) e.CurrentEnterFldPtr = -1;
        }
    } enterFile{core::enterFileState(p)};
    enterFile.e.CurrentEnterHndl = info.fileHndl > 0 ? info.fileHndl : 0;
    enterFile.e.CurrentEnterKey = info.fileHndl > 0 ? info.keyNum : 0;
    enterFile.e.CurrentEnterFldPtr = op.Typ == 'F' ? op.Loc : -1;
    mem.lastEnter = self;
    setEntryFlags(p, info.elemNum, tookClick);
    mem.group = p.GetSLInt(at::group);
    st.doCheckValid = true;

    // A default goes into an empty field before the entry.
    if (optionGiven(p, at::dflt) && fieldEmpty(info, p)) {
        core::TGetFldInfo d;
        p.GetSLFld(at::dflt, d);
        if (d.typ != 0) lang::SaveFldValue(p, op.Typ, op.Loc, d);
        RefreshSingleField(p, control->keyKind, control->keyLoc, control->element);
        // The description is fetched again because the default has just changed the value that the
        // edit text is taken from.
        p.GetFld(op.Typ, op.Loc, info);
    }
    EntryEdit& e = st.edit;
    e = EntryEdit{};
    e.active = true;
    e.window = home->handle;
    e.fieldName = name;
    e.fieldType = fieldType;
    e.text = trimmedRight(lang::GetStrValue(info, lang::valueMode(p)));
    // Numbers may arrive padded on the left; the padding would use up places of maxLen. A text of
    // blanks alone becomes empty.
    if (fieldType == 'N' || fieldType == 'B' || fieldType == 'I' || fieldType == 'R')
        e.text.erase(0, e.text.find_first_not_of(' '));
    e.maxLen = static_cast<std::size_t>(std::max(1, info.dsize));
    e.upper = p.GetSLFlag(at::up) || info.IsUpper;
    e.password = p.GetSLFlag(at::pswd);
    if (optionGiven(p, at::mask) && fieldType != 'D' && fieldType != 'L') e.mask = p.GetSLString(at::mask);
    if (e.upper)
        for (char& ch : e.text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    e.caret = e.text.size();
    e.allSelected = true;
    // Taken after trimming and upper-casing, so a restore brings back exactly the text first
    // shown.
    const std::string remembered = e.text;
    // Leftovers from an earlier entry must be cleared before the loop, which would otherwise end
    // at once on any of the first three.
    p.TrapWaiting = false;
    p.EnterExit = false;
    p.EscPressed = false;
    st.restoreField = false;
    st.doCheckUpArrow = false;
    st.duringEnter = true;
    showEdit(p);

    // VALID is asked after the text has been stored, so the condition can read the field itself.
    // The duringEnter flag is off while the expression or the message box runs and on again before
    // the wait continues.
    const auto valid = [&]() {
        if (!optionGiven(p, at::valid) || !st.doCheckValid) return true;
        st.duringEnter = false;
        const bool ok = p.GetSLBool(at::valid);
        st.duringEnter = true;
        if (ok) return true;
        // A refusal cancels whatever asked to leave: the trap, the click, the Up key and any move
        // of the program pointer made by the condition.
        p.TrapWaiting = false;
        st.clickWaiting = false;
        p.FPrgPtr = after;
        st.doCheckUpArrow = false;
        if (!p.NoVldMsg()) {
            std::string text = messageText(kInvalidMsg);
            // VLDM may be a text, shown as it is, or a number, looked up in the message table.
            if (optionGiven(p, at::vldm)) {
                core::TGetFldInfo m;
                p.GetSLFld(at::vldm, m);
                if (core::isAlphaOperand(m)) text = trimmedRight(lang::GetStrValue(m, lang::valueMode(p)));
                else text = messageText(static_cast<std::uint16_t>(lang::GetNumValue(m, lang::valueMode(p))));
            }
            st.duringEnter = false;
            core::DoErrMsgBox(text, "Invalid Entry Message", true);
            st.duringEnter = true;
        }
        e.allSelected = true;
        return false;
    };

    bool leftByEsc = false;
    std::int32_t clickedTarget = -1;
    // The order of the tests matters. Esc is seen first and drops the typed text; a GOSUB trap
    // stores it without asking VALID; Enter and other traps store it and leave only if VALID
    // agrees.
    while (!p.QuitPrg) {
        if (p.EscPressed || p.DoAutoEnter()) {
            leftByEsc = true;
            break;
        }
        if (p.TrapWaiting && p.TrapWaitingNum > 0 &&
            core::GetTrap(p, p.TrapWaitingNum).Status == core::TTrapStatus::tsGosub) {
            storeEntry(p, op.Typ, op.Loc, e.text, fieldType);
            break;
        }
        if (p.EnterExit || p.TrapWaiting) {
            storeEntry(p, op.Typ, op.Loc, e.text, fieldType);
            if (valid()) break;
            // Kept in the field: a click that was to leave it is dropped.
            if (clickedTarget >= 0) setEntryFlags(p, info.elemNum, tookClick);
            clickedTarget = -1;
            p.EnterExit = false;
            p.TrapWaiting = false;
            continue;
        }
        // With maxLen 5, the entry ends by itself once the caret reaches 5. A full field also
        // starts with its caret there, but allSelected is still true then, so it is not left
        // before a key is pressed.
        if (p.GetSLFlag(at::acr) && e.caret >= e.maxLen && !e.allSelected) {
            p.EnterExit = true;
            continue;
        }
        if (st.restoreField) {
            st.restoreField = false;
            e.text = remembered;
            e.caret = e.text.size();
            e.allSelected = true;
            showEdit(p);
        }
        if (st.helpWanted) {
            st.helpWanted = false;
            fieldHelp(p, st);
            continue;
        }
        if (st.clickWaiting) {
            if (p.GetSLFlag(at::noClickOff)) {
                st.clickWaiting = false;
            } else {
                clickedTarget = clickedEnter(p, st.clickField, mem.group);
                if (clickedTarget < 0) {
                    st.clickWaiting = false;
                    setEntryFlags(p, info.elemNum, tookClick);
                } else {
                    // The click leaves the field like Enter does, through storing and VALID on the
                    // next pass. clickWaiting stays set so that the ENTER jumped to can pick up
                    // the clicked field.
                    p.EnterExit = true;
                }
            }
            continue;
        }
        if (!waitStep(p)) break;
    }
    e.active = false;
    st.duringEnter = false;
    if (temporary) {
        const std::string text = e.text;
        ClearScreenField(*home, name);
        // The temporary field is gone now; its value is printed in its place, except for a
        // password field or when output does not go to the screen.
        if (!e.password && core::CheckPrtXY(p, atPos.X, atPos.Y) && p.FPrtWhere == 'S') {
            core::TGetFldInfo now;
            p.GetFld(op.Typ, op.Loc, now);
            core::DisplayField2(p, now);
        }
    } else {
        RefreshSingleField(p, control->keyKind, control->keyLoc, control->element);
    }
    // After Esc or a quit neither the trap, POST nor a jump is carried out, and the next command
    // follows.
    if (leftByEsc || p.QuitPrg) return;
    if (p.TrapWaiting) {
        enterFile.leftForTrap = true;
        core::SetTrap(p, true);
    }
    // POST runs before the pointer is moved, since its options are read from this ENTER's spec
    // line.
    if (optionGiven(p, at::post)) p.LastPostUDFResult = p.GetSLBool(at::post);
    p.EnterExit = false;
    if (clickedTarget >= 0) {
        p.FPrgPtr = clickedTarget;
        return;
    }
    if (st.doCheckUpArrow) {
        st.doCheckUpArrow = false;
        // A label given in the ENTER itself goes before the walk back. If the walk finds nothing,
        // the pointer is left as it is and the program goes on.
        const std::int32_t label = p.GetSLLoc(at::upar);
        if (label > 0) {
            p.jumpToLabel(label);
            return;
        }
        std::int32_t target = 0;
        if (walkBack(p, self, target)) {
            if (target < 0) p.jumpToLabel(-target);
            else p.FPrgPtr = target;
        }
    }
}

void r_reent() {
    core::TPrgData& p = prg();
    const std::int32_t last = p.state<EnterMemory>().lastEnter;
    if (last >= 0) p.FPrgPtr = last;
}

}  // namespace

void runEnter() { r_enter(); }

void registerEnterCommands(core::Dispatch& tables) {
    tables.registerCommand(kEnterCmd, r_enter);
    tables.registerCommand(58, r_reent);
}

}  // namespace qv::ui::oldstyle
