// Jumps, calls and the run-time halves of the block structures. Every block command is a
// test plus at most one jump to a position the compiler stored in its spec line.

#include "core/control/control_commands.h"
#include "core/control/control_positions.h"
#include "core/control/control_state.h"
#include "core/control/value_store.h"
#include "core/interpreter/decoded_commands.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/le_codec.h"
#include "core/traps/trap_operations.h"
#include "platform/host.h"

#include <algorithm>

namespace qv::core {

namespace {

void jumpToLabel(TPrgData& prg, std::int32_t labelNumber) { prg.FPrgPtr = prg.FixupLabel(labelNumber); }

// ELSE and EXIT_IF: the target sits in a cell the compiler fills once the block's end is
// known; the ordinary spec-line reader loads it (and a debug program's line number after it).
void jumpThroughCell(TPrgData& prg) {
    prg.GetSL(prg.GetSLLoc(pos::abs_goto), 4);
    prg.ResetPrgPtr(0);
}

// FOR and NEXT read their integers with 16-bit fields signed.
struct ForOperands {
    std::int32_t stop = 0, counter = 0, step = 0;
};

std::int32_t shortStep(std::int32_t step) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(step)); }

struct ForCmdScope {
    TPrgData& p;
    explicit ForCmdScope(TPrgData& q) : p(q) { p.ForCmd = true; }
    ~ForCmdScope() { p.ForCmd = false; }
};

ForOperands readForOperands(TPrgData& prg, bool oldStyleStep) {
    const ForCmdScope scope(prg);
    ForOperands o;
    o.stop = prg.GetSLInt(pos::for_stop_typ);
    o.counter = prg.GetSLInt(pos::for_cntr_typ);
    o.step = prg.GetSLInt(pos::for_step_typ);
    if (oldStyleStep) o.step = shortStep(o.step);
    return o;
}

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void doNext(TPrgData& prg) {
    const ForOperands o = readForOperands(prg, false);
    storeIntAt(prg, pos::for_cntr_typ, wrappingAdd(o.counter, o.step));
}

}  // namespace

void r_goto() {
    if (TPrgData* prg = PrgData) jumpToLabel(*prg, prg->GetSLLoc(pos::goto_main_lbl));
}

void r_gosub() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (SetupGosub(*prg)) jumpToLabel(*prg, prg->GetSLLoc(pos::gosub_main_lbl));
}

void r_goto_line() {
    if (TPrgData* prg = PrgData) prg->FPrgPtr = prg->GetSLInt(pos::gotol_main_typ);
}

void r_gosub_line() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::int32_t target = prg->GetSLInt(pos::gosubl_main_typ);
    if (SetupGosub(*prg)) prg->FPrgPtr = target;
}

void r_get_lbl() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TGetFldInfo f;
    prg->GetSLFld(pos::getlbl_fld_typ, f);
    if (f.typ != 'R') {
        platform::MessageBoxRequest box;
        box.caption = "r_get_lbl";
        box.text = "This field must be of type R.";
        box.topmost = true;
        platform::host().showMessage(box);
        return;
    }
    const std::int32_t position = prg->FixupLabel(prg->GetSLLoc(pos::getlbl_main_lbl));
    storeI32(addressSpace().bytes(f.loc, 4).data(), position);
}

void r_on_goto_sub() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const std::int32_t v = prg->GetSLInt(pos::on_val_typ);
    const std::uint8_t flag = prg->GetSLTyp(pos::on_tosub_flag);
    // The count byte may claim more labels than the command's operands hold.
    std::int32_t operandBytes = prg->FSLSizeHldr - (prg->FPci.DebugFlg ? static_cast<std::int32_t>(runfile::DebugBytes) : 0);
    operandBytes = std::min(operandBytes, static_cast<std::int32_t>(runfile::SpecLineSize));
    const std::int32_t room = std::max(0, (operandBytes - pos::on_label_start) / 4);
    const std::int32_t n = std::min<std::int32_t>(prg->GetSLTyp(pos::on_num_labels), room);
    if (n <= 0) return;
    // 0, a value past the count and (our choice) a negative value take the last label.
    const std::int32_t pick = (v <= 0 || v > n) ? n : v;
    const std::int32_t label = prg->GetSLLoc(pos::on_label_start + 4 * (pick - 1));
    const bool gosub = flag == '2' || (prg->FOldRunPrgStyle && flag == 2);
    if (gosub && !SetupGosub(*prg)) return;
    jumpToLabel(*prg, label);
}

void r_retrn() {
    if (TPrgData* prg = PrgData) Return(*prg, true);
}

void r_if() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    const bool c = prg->GetSLBool(pos::if_typ);
    const char a = static_cast<char>(prg->GetSLTyp(pos::if_do));
    if (c) {
        switch (a) {
        case 'D': case 'T':
            break;
        case 'G':
            jumpToLabel(*prg, prg->GetSLLoc(pos::if_goto_gosub));
            break;
        case 'S':
            if (SetupGosub(*prg)) jumpToLabel(*prg, prg->GetSLLoc(pos::if_goto_gosub));
            break;
        case 'R': {
            const std::int32_t lastEnter = controlState(*prg).LastEnter;
            if (lastEnter != 0) prg->FPrgPtr = lastEnter;
            break;
        }
        default:
            // IF ... RET: offset 0 holds the block position, not a result operand.
            Return(*prg, false);
            break;
        }
    } else if (a == 'D') {
        prg->ResetPrgPtr(pos::if_goto);
    } else if (a == 'T') {
        prg->FPrgPtr += 1;
    }
}

namespace {

// IF c THEN one command / IF c ... ENDIF: ops[0] the condition, words[0] the action, words[1]
// the block's end.
bool ifDecoded(TPrgData& prg, DecodedCommand& d) {
    const std::int32_t action = d.words[0], endLoc = d.words[1];
    if (decodedCondition(prg, d, 0)) return true;
    if (action == 'D') prg.JumpToCodeLoc(endLoc);
    else prg.FPrgPtr += 1;
    return true;
}

bool loopIfDecoded(TPrgData& prg, DecodedCommand& d) {
    const std::int32_t target = d.words[0];
    if (decodedCondition(prg, d, 0)) {
        prg.JumpToCodeLoc(target);
        if (prg.WinPrg) prg.FromLoopCmd = true;
    }
    return true;
}

bool directJumpDecoded(TPrgData& prg, DecodedCommand& d) {
    prg.JumpToCodeLoc(d.words[0]);
    return true;
}

bool whileDecoded(TPrgData& prg, DecodedCommand& d) {
    const std::int32_t endLoc = d.words[0];
    prg.FromLoopCmd = false;
    if (!decodedCondition(prg, d, 0)) prg.JumpToCodeLoc(endLoc);
    return true;
}

// FOR on a long counter: ops[0] the stop, ops[1] the step (literals or
// plain fields), words[0] the loop's end, words[1] the counter, whose storage is kept while
// the field list and the storage epoch stand.
[[gnu::noinline]] bool resolveCounter(TPrgData& prg, DecodedCommand& d) {
    const std::int32_t loc = d.words[1];
    if (d.fieldGen != prg.FieldGeneration()) {
        if (!plainField(prg, loc)) return false;
        prg.GetFld('F', loc, d.field);
        d.fieldGen = prg.FieldGeneration();
    }
    if (d.field.typ != 'R' || d.field.isize != 4 || d.field.fileHndl == -1 || !addressSpace().valid(d.field.loc, 4))
        return false;
    d.fieldStamp = storageEpoch;
    return true;
}

// A stop or step as GetInt reads it; a literal without its cell.
std::int32_t forLimit(TPrgData& prg, const TSpecLinePtr& o) {
    if (o.Typ == 'N') return prg.FOldRunPrgStyle ? static_cast<std::int32_t>(static_cast<std::uint16_t>(o.Loc)) : o.Loc;
    return prg.GetInt(o.Typ, o.Loc);
}

bool forDecoded(TPrgData& prg, DecodedCommand& d) {
    // The step a LOOP_IF skipped: the generic FOR takes it.
    if (prg.FromLoopCmd) [[unlikely]]
        return false;
    if (d.fieldStamp != storageEpoch) [[unlikely]]
        if (!resolveCounter(prg, d)) return false;
    std::int32_t stop, step;
    {
        // Plain fields and literals: reading them runs no code and moves no storage.
        const ForCmdScope scope(prg);
        stop = forLimit(prg, d.ops[0]);
        step = forLimit(prg, d.ops[1]);
    }
    if (prg.FOldRunPrgStyle) step = shortStep(step);
    std::uint8_t* const cell = addressSpace().at(d.field.loc);
    std::int32_t counter = loadI32(cell);
    if (!prg.WinPrg) {
        // A window program's NEXT has counted already.
        counter = wrappingAdd(counter, step);
        storeI32(cell, counter);
        prg.LastFldLoc = d.words[1];   // as storing into it leaves it
    } else {
        prg.LastFldLoc = d.ops[1].Typ == 'F' ? d.ops[1].Loc : d.words[1];   // the last field read
    }
    if ((step < 0 && counter < stop) || (step >= 0 && counter > stop)) prg.JumpToCodeLoc(d.words[0]);
    return true;
}

// GOSUB: words[0] the label. RET: ops[0] its result (Typ 0: none).
bool gosubDecoded(TPrgData& prg, DecodedCommand& d) {
    if (SetupGosub(prg)) jumpToLabel(prg, d.words[0]);
    return true;
}

bool returnDecoded(TPrgData& prg, DecodedCommand& d) {
    Return(prg, d.ops[0]);
    return true;
}

bool forLimitOperand(const TPrgData& prg, const TSpecLinePtr& o) {
    return o.Typ == 'N' || (o.Typ == 'F' && plainField(prg, o.Loc));
}

}  // namespace

DecodedHandler decode_if(TPrgData& prg, DecodedCommand& d) {
    const char action = static_cast<char>(prg.GetSLTyp(pos::if_do));
    if (action != 'D' && action != 'T') return nullptr;
    d.ops[0] = prg.GetSLInfo(pos::if_typ);
    d.words[0] = action;
    d.words[1] = prg.GetSLLoc(pos::if_goto);
    return ifDecoded;
}

DecodedHandler decode_loop_if(TPrgData& prg, DecodedCommand& d) {
    d.ops[0] = prg.GetSLInfo(pos::loop_typ);
    d.words[0] = prg.GetSLLoc(pos::loop_goto);
    return loopIfDecoded;
}

DecodedHandler decode_direct_jump(TPrgData& prg, DecodedCommand& d) {
    d.words[0] = prg.GetSLLoc(pos::direct_goto);
    return directJumpDecoded;
}

DecodedHandler decode_gosub(TPrgData& prg, DecodedCommand& d) {
    d.words[0] = prg.GetSLLoc(pos::gosub_main_lbl);
    return gosubDecoded;
}

DecodedHandler decode_retrn(TPrgData& prg, DecodedCommand& d) {
    // The result operand, so that returning needs no line.
    d.ops[0] = prg.GetSLTyp(0) != 0 ? prg.GetSLInfo(0) : TSpecLinePtr{};
    return returnDecoded;
}

DecodedHandler decode_for_next(TPrgData& prg, DecodedCommand& d) {
    const TSpecLinePtr counter = prg.GetSLInfo(pos::for_cntr_typ);
    d.ops[0] = prg.GetSLInfo(pos::for_stop_typ);
    d.ops[1] = prg.GetSLInfo(pos::for_step_typ);
    if (counter.Typ != 'F' || !plainField(prg, counter.Loc) || !forLimitOperand(prg, d.ops[0]) ||
        !forLimitOperand(prg, d.ops[1]))
        return nullptr;
    d.words[0] = prg.GetSLLoc(pos::for_next_goto);
    d.words[1] = counter.Loc;
    prepareValueCell(prg);
    return forDecoded;
}

DecodedHandler decode_while(TPrgData& prg, DecodedCommand& d) {
    d.ops[0] = prg.GetSLInfo(pos::while_typ);
    d.words[0] = prg.GetSLLoc(pos::while_endif_goto);
    return whileDecoded;
}

void r_abs_jmp() {
    if (TPrgData* prg = PrgData) jumpThroughCell(*prg);
}

void r_abs_direct_jmp() {
    if (TPrgData* prg = PrgData) prg->ResetPrgPtr(pos::direct_goto);
}

void r_while() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    prg->FromLoopCmd = false;
    if (!prg->GetSLBool(pos::while_typ)) prg->ResetPrgPtr(pos::while_endif_goto);
}

void r_loop_if() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (prg->GetSLBool(pos::loop_typ)) {
        prg->ResetPrgPtr(pos::loop_goto);
        if (prg->WinPrg) prg->FromLoopCmd = true;
    }
}

void r_exit_if() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (prg->GetSLBool(pos::loop_typ)) jumpThroughCell(*prg);
}

void r_for_next() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (prg->FromLoopCmd) {
        // A LOOP_IF jumped back to this FOR: the skipped NEXT step happens here.
        doNext(*prg);
        prg->FromLoopCmd = false;
    }
    const ForOperands o = readForOperands(*prg, prg->FOldRunPrgStyle);
    std::int32_t counter = o.counter;
    if (!prg->WinPrg) {
        counter = wrappingAdd(counter, o.step);
        storeIntAt(*prg, pos::for_cntr_typ, counter);
    }
    if ((o.step < 0 && counter < o.stop) || (o.step >= 0 && counter > o.stop)) prg->ResetPrgPtr(pos::for_next_goto);
}

void r_do_next() {
    if (TPrgData* prg = PrgData) doNext(*prg);
}

void r_select() {
    if (TPrgData* prg = PrgData) controlState(*prg).CaseValue = prg->GetSLInt(pos::select_typ);
}

void r_case() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    if (prg->GetSLLoc(pos::case_value_loc) != controlState(*prg).CaseValue) prg->ResetPrgPtr(pos::case_goto);
}

void r_start_brace() { r_abs_direct_jmp(); }

void r_stop_brace() {}

}  // namespace qv::core
