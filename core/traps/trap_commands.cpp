/*
 * Carries out the trap and stack commands of the current program, doing nothing when there is
 * none. Each handler reads its operands from the command's spec line, then changes the trap table
 * or the program stack through the trap operations. Pushed traps, fields and call frames share one
 * stack with no tags, so a program must pop them in the reverse order of its pushes.
 * registerTrapCommands ties the handlers to their command numbers.
 */
#include "core/traps/trap_commands.h"

#include "core/interpreter/dispatch.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/traps/operand_lists.h"
#include "core/traps/stack_seams.h"
#include "core/traps/trap_operations.h"
#include "core/traps/trap_state.h"
#include "language/vocabulary/specline.h"

namespace qv::core {

namespace sl = lang::specline;

namespace {

TTrapStatus statusOfLetter(std::uint8_t letter) {
    switch (letter) {
    case 'G': return TTrapStatus::tsGoto;
    case 'S': return TTrapStatus::tsGosub;
    case 'I': return TTrapStatus::tsIgnore;
    case 'F': return TTrapStatus::tsRetFalse;
    case 'T': return TTrapStatus::tsRetTrue;
    default: return TTrapStatus::tsDefault;
    }
}

// The fields a PUSHF or POPF names, resolved; none when the list operand is empty.
std::vector<TGetFldInfo> listedFields(TPrgData& prg, std::int32_t specOffset) {
    TGetFldInfo list;
    prg.GetSLFld(specOffset, list);
    std::vector<TGetFldInfo> out;
    // An empty list operand ends here, before its storage is read for references.
    if (list.dsize == 0) return out;
    for (const TSpecLinePtr& r : operandRefList(list)) {
        TGetFldInfo f;
        prg.GetFld(r.Typ, r.Loc, f);
        out.push_back(f);
    }
    return out;
}

// A field with storage of ours; an xBase field or an empty operand moves no bytes.
bool hasStorage(const TGetFldInfo& f) { return f.typ != 0 && f.typ != 'C' && f.isize > 0; }

}  // namespace

// Builds one trap from the line and stores it under each listed number. A letter statusOfLetter
// does not know gives tsDefault, with the label still stored.
void r_traps() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::vector<std::int32_t> numbers = trapNumberList(*prg, sl::trap_main_typ);
    TTrap trap;
    trap.Status = statusOfLetter(prg->GetSLTyp(sl::trap_goto_flg));
    trap.LblLoc = prg->GetSLLoc(sl::trap_goto_lbl);
    // DoTrap and GetTrapLabelName rely on this: for a Windows-style GOSUB trap LblLoc is a code
    // position, in other cases a label number. Change all three together.
    if (trap.Status == TTrapStatus::tsGosub && prg->WinPrg) trap.LblLoc = prg->FixupLabel(trap.LblLoc);
    for (std::int32_t n : numbers) PutTrap(*prg, n, trap);
}

void r_trap_ops() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::uint8_t what = prg->GetSLTyp(sl::xtrap_save_flg);
    // Used by clear and save only: 'N' leaves the traps as they are, 'I' also ignores the first
    // eleven.
    const char how = static_cast<char>(prg->GetSLTyp(sl::xtrap_nochg_flg));
    TGetFldInfo holder;
    switch (what) {
    case 'C':
        ClearTraps(*prg, how);
        break;
    case 'R':
        prg->GetSLFld(sl::xtrap_fld_typ, holder);
        RestoreTraps(*prg, holder);
        break;
    case 'S':
        prg->GetSLFld(sl::xtrap_fld_typ, holder);
        SaveTraps(*prg, how, holder);
        break;
    default:
        break;
    }
}

void r_push_trap() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TStack& stack = programStack(*prg);
    // Traps are pushed in list order, so after pushing 1, 2 the popping list must read 2, 1 to put
    // each back in its place.
    for (std::int32_t n : trapNumberList(*prg, sl::pusht_main_typ)) {
        std::uint8_t b[kTrapBytes];
        encodeTrap(b, GetTrap(*prg, n));
        // Stopping at the first refusal avoids an error box per remaining trap; those already
        // pushed stay on the stack.
        if (!stack.Push(b)) break;
    }
}

void r_pop_trap() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TStack& stack = programStack(*prg);
    for (std::int32_t n : trapNumberList(*prg, sl::popt_main_typ)) {
        std::uint8_t b[kTrapBytes];
        if (!stack.PopField(b)) break;
        PutTrap(*prg, n, decodeTrap(b));
    }
}

void r_push_fields() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TStack& stack = programStack(*prg);
    for (const TGetFldInfo& f : listedFields(*prg, sl::pushf_main_typ)) {
        if (!hasStorage(f)) continue;
        if (!stack.PushField(addressSpace().bytes(f.loc, static_cast<std::size_t>(f.isize)))) break;
    }
}

// Each field takes its own isize from the top. After pushing A (10 bytes) and B (4 bytes), popping
// A first would fill it with A's last 6 bytes and B's 4.
void r_pop_fields() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TStack& stack = programStack(*prg);
    for (const TGetFldInfo& f : listedFields(*prg, sl::popf_main_typ)) {
        if (!hasStorage(f)) continue;
        if (!stack.PopField(addressSpace().bytes(f.loc, static_cast<std::size_t>(f.isize)))) break;
    }
}

// Drops the newest call frame without jumping: FPrgPtr is not touched, so the popped position is
// simply forgotten.
void r_pop_stack() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TStack& stack = programStack(*prg);
    const std::int32_t before = prg->TempDataUsedHldr;
    std::int32_t hldr = 0;
    // TempDataUsedHldr was pushed last, so it comes off first; an underflow in either pop stops
    // the program.
    if (!stack.PopInt(hldr)) return;
    prg->TempDataUsedHldr = hldr;
    std::int32_t position = 0;
    if (!stack.PopInt(position)) return;
    if (position == MinusOne) {
        // A user-defined function's frame belongs to its caller: leave it as it was.
        stack.PushFrame(position, hldr);
        prg->TempDataUsedHldr = before;
    }
}

void registerTrapCommands(Dispatch& d) {
    d.registerCommand(55, r_traps);
    d.registerCommand(115, r_trap_ops);
    d.registerCommand(145, r_push_trap);
    d.registerCommand(146, r_pop_trap);
    d.registerCommand(129, r_push_fields);
    d.registerCommand(130, r_pop_fields);
    d.registerCommand(60, r_pop_stack);
    // This wraps the seams in force now and forwards file status and messages to them, so those
    // must be installed before this call.
    installTrapInterpreterSeams();
}

}  // namespace qv::core
