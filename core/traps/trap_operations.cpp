/*
 * Keeps a program's table of traps and moves control when one fires. A waiting trap goes from
 * SetTrap to DoTrap, which either points FPrgPtr at the trap's label or first pushes a call frame,
 * and Return later pops that frame to resume. Whole tables can be saved to an alpha field or to a
 * last-in, first-out chain owned by the program. The trap table, the stack and the program's
 * position and wait flags are the shared state, so the order of changes to them matters.
 */
#include "core/traps/trap_operations.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/interpreter/interpreter_seams.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/traps/trap_seams.h"
#include "core/traps/trap_state.h"
#include "platform/host.h"

namespace qv::core {

namespace {

bool inRange(std::int32_t number) { return number >= 1 && number <= kTrapCount; }

bool isNavigationTrap(std::int32_t number) { return number >= 5 && number <= 9; }

// The storage of an alpha holder field: nullptr for a holder that is not one.
bool isStorageHolder(const TGetFldInfo& holder) { return holder.typ == 'A'; }

// With codePosition the stored value is used directly; passing it through FixupLabel would treat a
// position as a label number.
void jumpToTrapLabel(TPrgData& prg, const TTrap& trap, bool codePosition) {
    prg.FPrgPtr = codePosition ? trap.LblLoc : prg.FixupLabel(trap.LblLoc);
}

}  // namespace

void SetTrapsDefault(TPrgData& prg) {
    for (TTrap& t : trapState(prg).FTraps) t.Status = TTrapStatus::tsDefault;
}

void SetTrapsIgnore(TPrgData& prg) {
    auto& traps = trapState(prg).FTraps;
    // Numbers 1..10 are F1..F10 and 11 is ESC, as GetTrapNum gives them; the table itself starts
    // at 0.
    for (std::int32_t n = 1; n <= 11; ++n) traps[n - 1].Status = TTrapStatus::tsIgnore;
}

TTrap GetTrap(TPrgData& prg, std::int32_t number) {
    return inRange(number) ? trapState(prg).FTraps[number - 1] : TTrap{};
}

void PutTrap(TPrgData& prg, std::int32_t number, const TTrap& trap) {
    if (!inRange(number)) return;
    trapState(prg).FTraps[number - 1] = trap;
    // Runs for each trap stored in range, even one being set back to default.
    if (prg.WinPrg) trapSeams().enableKeyPreview(prg);
}

std::string GetTrapLabelName(TPrgData& prg, std::int32_t number) {
    const TTrap t = GetTrap(prg, number);
    if (t.LblLoc <= 0) return {};
    // A GOSUB trap of a Windows-style program holds its label's code position.
    if (prg.WinPrg && t.Status == TTrapStatus::tsGosub) {
        // The stored position is matched against each label's position in turn; if two labels
        // share a position, the lower number gives the name.
        for (std::int32_t n = 1; n <= prg.NumLbls(); ++n)
            if (prg.FixupLabel(n) == t.LblLoc) return prg.GetLabelName(n);
        return {};
    }
    return prg.GetLabelName(t.LblLoc);
}

bool ChkTrap(TPrgData& prg, std::int32_t number) {
    if (!inRange(number)) return false;
    const TTrapStatus s = GetTrap(prg, number).Status;
    // During an ENTER, traps 5..9 act even when default, because DoTrap has a default action for
    // them: trap 7 at tsDefault gives true there and false elsewhere.
    if (isNavigationTrap(number) && s != TTrapStatus::tsIgnore && trapSeams().duringEnter(prg)) {
        // This makes ChkTrap more than a test: asking about a navigation trap during an ENTER also
        // cancels the valid check.
        if (!prg.WinPrg) trapSeams().cancelValidCheck(prg);
        return true;
    }
    if (s == TTrapStatus::tsGoto || s == TTrapStatus::tsGosub) return true;
    // Trap 32 alone also counts as acting when its status is one of the two return values.
    return number == 32 && (s == TTrapStatus::tsRetFalse || s == TTrapStatus::tsRetTrue);
}

bool ChkTrapIgnore(TPrgData& prg, std::int32_t number) {
    return inRange(number) && GetTrap(prg, number).Status == TTrapStatus::tsIgnore;
}

bool ChkTrapDefault(TPrgData& prg, std::int32_t number) {
    return inRange(number) && GetTrap(prg, number).Status == TTrapStatus::tsDefault;
}

void ClearTraps(TPrgData& prg, char how) {
    if (how == 'N') return;
    SetTrapsDefault(prg);
    // Applied over the defaults, so traps 12..128 end as default; labels survive since only Status
    // is written.
    if (how == 'I') SetTrapsIgnore(prg);
}

void SaveTraps(TPrgData& prg, char afterSave, const TGetFldInfo& holder) {
    ProgramTrapState& st = trapState(prg);
    if (isStorageHolder(holder)) {
        if (holder.dsize < static_cast<std::int32_t>(kTrapListLength)) {
            DoWarnErr(fld_not_lrg_enough);
            return;
        }
        auto bytes = addressSpace().bytes(holder.loc, kTrapListLength);
        encodeTrapTable(st.FTraps, std::span<std::uint8_t, kTrapListLength>(bytes.data(), kTrapListLength));
    } else if (isAlphaOperand(holder)) {
        // An xBase alpha field has no storage of ours to hold a table.
        DoWarnErr(fld_not_lrg_enough);
        return;
    } else {
        auto h = std::make_unique<TTrapHldr>();
        h->Traps = st.FTraps;
        // The old head must move into the new node before the node becomes the head, or the
        // earlier saves would be lost.
        h->LastHldr = std::move(st.FLastTrapHldr);
        st.FLastTrapHldr = std::move(h);
    }
    // Reached only after a successful save; a refused holder returns earlier and leaves the traps
    // in force.
    ClearTraps(prg, afterSave);
}

void RestoreTraps(TPrgData& prg, const TGetFldInfo& holder) {
    ProgramTrapState& st = trapState(prg);
    if (isStorageHolder(holder)) {
        if (holder.dsize < static_cast<std::int32_t>(kTrapListLength)) {
            DoWarnErr(fld_not_lrg_enough);
            return;
        }
        const auto bytes = addressSpace().bytes(holder.loc, kTrapListLength);
        // The field keeps its table and can be restored from again, whereas a restore from the
        // chain uses up its newest entry.
        st.FTraps = decodeTrapTable(std::span<const std::uint8_t, kTrapListLength>(bytes.data(), kTrapListLength));
        return;
    }
    if (isAlphaOperand(holder) || !st.FLastTrapHldr) {
        DoWarnErr(fld_not_lrg_enough);
        return;
    }
    // h owns the node from here, so its table and link stay readable while the head is replaced.
    std::unique_ptr<TTrapHldr> h = std::move(st.FLastTrapHldr);
    st.FTraps = h->Traps;
    st.FLastTrapHldr = std::move(h->LastHldr);
}

bool TrapRerunsCommand(std::uint16_t cmdNum) {
    switch (cmdNum) {
    case 14:    // MENU
    case 27:    // NMENU
    case 33:    // ENTER
    case 58:    // REENT
    case 79:    // LISTM
    case 83:    // LISTF
    case 91:    // ASK
    case 227:   // PAUSE
        return true;
    default:
        return false;
    }
}

void DoTrap(TPrgData& prg, std::int32_t number, bool rerunCommand) {
    if (!inRange(number)) return;
    const TTrap trap = GetTrap(prg, number);
    if (trap.Status == TTrapStatus::tsDefault && isNavigationTrap(number)) {
        // Steps back before the default action, so that the interrupted command is the one to run
        // next; the switch below then does nothing for tsDefault.
        if (rerunCommand) --prg.FPrgPtr;
        trapSeams().defaultFileTrap(prg, number);
    }
    switch (trap.Status) {
    // The jump depends on the frame being pushed: with a full stack the routine is not entered, as
    // it could not return.
    case TTrapStatus::tsGosub:
        // TRAP stored the code position itself for a Windows-style program.
        if (SetupTrapGosub(prg, rerunCommand)) jumpToTrapLabel(prg, trap, prg.WinPrg);
        break;
    case TTrapStatus::tsGoto:
        jumpToTrapLabel(prg, trap, false);
        break;
    default:
        break;
    }
}

void SetTrap(TPrgData& prg, bool insideWaitingCommand) {
    prg.TrapWaiting = false;
    const std::int32_t number = prg.TrapWaitingNum;
    if (number == 0) return;
    // Cleared before DoTrap so that one key press runs its trap once.
    prg.TrapWaitingNum = 0;
    DoTrap(prg, number, insideWaitingCommand || TrapRerunsCommand(prg.PrgInfo.CmdNum));
}

void SetTrap(TPrgData& prg) { SetTrap(prg, false); }

bool SetupGosub(TPrgData& prg) { return programStack(prg).PushFrame(prg.FPrgPtr, prg.TempDataUsedHldr); }

bool SetupTrapGosub(TPrgData& prg, bool rerunCommand) {
    // The pushed position is the reduced one: with FPrgPtr at 12, a rerun returns to 11.
    if (rerunCommand) --prg.FPrgPtr;
    return programStack(prg).PushFrame(prg.FPrgPtr, prg.TempDataUsedHldr);
}

bool Return(TPrgData& prg, bool withOperand) {
    // An empty optional means the operand is to be read from the line, while a zero Typ means
    // there is none.
    return Return(prg, withOperand ? std::optional<TSpecLinePtr>{} : TSpecLinePtr{});
}

bool Return(TPrgData& prg, std::optional<TSpecLinePtr> result) {
    TStack& stack = programStack(prg);
    std::int32_t hldr = 0;
    std::int32_t position = 0;
    // The quick pop takes nothing when it declines, so the two PopInt calls start from an
    // untouched stack and handle the underflow and the emptied-stack reset.
    if (stack.PopFrameAbove(hldr, position)) [[likely]] {
        prg.TempDataUsedHldr = hldr;
    } else {
        if (!stack.PopInt(hldr)) return false;
        prg.TempDataUsedHldr = hldr;
        if (!stack.PopInt(position)) return false;
    }
    // The popped -2 of an emptied stack has reset the temporaries (TStack::Pop).
    // Without one given, the result operand is read from the command's line.
    if (!result) result = prg.GetSLTyp(0) != 0 ? prg.GetSLInfo(0) : TSpecLinePtr{};
    const bool hasOperand = result->Typ != 0;
    auto resolveResult = [&] {
        if (hasOperand) prg.GetFld(result->Typ, result->Loc, prg.FromFld);
    };
    if (position == MinusOne) {
        // Clearing typ keeps a function that returns no value from handing its caller the field
        // left by an earlier command.
        if (hasOperand) resolveResult();
        else prg.FromFld.typ = 0;
        // FPrgPtr is left alone for both markers; the flags tell the running loop that the
        // function or form routine is done.
        prg.UDFReturn = true;
    } else if (position == MinusTwo) {
        prg.FromFld = TGetFldInfo{};
        resolveResult();
        prg.ExitLoop = true;
    } else {
        resolveResult();
        prg.FPrgPtr = position;
    }
    return true;
}

// Waits in steps until a flag ends the wait. QuitPrg and ExitLoop are not cleared on entry, so a
// program already stopping does not wait at all.
void JustWait(TPrgData& prg) {
    prg.KeyPressed = false;
    prg.TrapWaiting = false;
    prg.EnterExit = false;
    const std::uint16_t lastChr = prg.LastChr;
    // A program told to stop stops waiting too.
    while (!prg.KeyPressed && !prg.TrapWaiting && !prg.EnterExit && !prg.QuitPrg && !prg.ExitLoop)
        if (!trapSeams().waitStep(prg)) break;
    // Keys taken during the wait must not change the LastChr the program sees afterwards.
    prg.LastChr = lastChr;
    // Passing true resumes the waiting command after the trap, whatever TrapRerunsCommand says of
    // its number.
    if (prg.TrapWaiting) SetTrap(prg, true);
    prg.EscPressed = false;
    prg.KeyPressed = false;
    prg.EnterExit = false;
}

}  // namespace qv::core
