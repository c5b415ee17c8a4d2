/*
 * Answers a running program's questions about its own state, such as its name, position, labels,
 * traps and last error, and gives fixed answers for several other function numbers. Handlers take
 * the current program from framePrg(), read their operands through the frame, and store through a
 * result setter into fo.RecvFld. Almost all of them only read; fetching the last error also clears
 * it. The table at the end binds numbers to handlers, and some numbers share one.
 */
#include "language/functions/progstate/program_state_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/program/prg_data.h"
#include "core/traps/trap_operations.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"

namespace qv::lang {

namespace {

void saveText(const std::string& s, std::int32_t recv) { SaveAlpha(s, s.size(), recv); }

// Stores nothing, so the receiving field keeps what it held, unlike rf_null, which does store a
// result.
void rf_nothing(TFuncOps&) {}
void rf_null(TFuncOps& fo) { SaveNull(fo.RecvFld); }
// The result is one NUL character. The length is given explicitly because a view built from the
// bare literal would stop at the NUL and be empty.
void rf_cc(TFuncOps& fo) { SaveAlpha(std::string_view("\0", 1), 1, fo.RecvFld); }

void rf_prg_err(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    // The number is copied before the reset, so a second call with no new error in between returns
    // 0. The copy keeps only the low 16 bits.
    const auto n = static_cast<std::uint16_t>(prg.LastErrorNum);
    prg.LastErrorNum = 0;
    SaveInt(n, fo.RecvFld);
}

void rf_acs(TFuncOps& fo) { SaveAlpha("NONE", 4, fo.RecvFld); }
void rf_lctr(TFuncOps& fo) { SaveRec(framePrg().FPrgPtr - 1, fo.RecvFld); }
void rf_chk_exec(TFuncOps& fo) { SaveLogical(framePrg().ExecPrgOk, fo.RecvFld); }
void rf_numlbls(TFuncOps& fo) { SaveInt(static_cast<std::uint16_t>(framePrg().NumLbls()), fo.RecvFld); }
void rf_lbl_name(TFuncOps& fo) { saveText(framePrg().GetLabelName(opInt(fo, 1)), fo.RecvFld); }
// Hands the operand back as the result without consulting the program's labels.
void rf_lbl_lne(TFuncOps& fo) { SaveRec(opInt(fo, 1), fo.RecvFld); }

void rf_prgnme(TFuncOps& fo) {
    std::string name = framePrg().GetPrgName();
    // A 75-character name is cut to its first 70; a shorter one is passed on unpadded.
    if (name.size() > 70) name.resize(70);
    saveText(name, fo.RecvFld);
}

void rf_prglne(TFuncOps& fo) { SaveInt(framePrg().PrgLineNum, fo.RecvFld); }
void rf_zero_rec(TFuncOps& fo) { SaveRec(0, fo.RecvFld); }
void rf_zero_int(TFuncOps& fo) { SaveInt(0, fo.RecvFld); }

void rf_trap_label(TFuncOps& fo) { saveText(core::GetTrapLabelName(framePrg(), opInt(fo, 1)), fo.RecvFld); }

void rf_trap_do(TFuncOps& fo) {
    const std::int32_t n = opInt(fo, 1);
    const core::TTrap t = core::GetTrap(framePrg(), n);
    const char* word = "DEFAULT";
    // The trap's status counts only for numbers from 1 to kTrapCount. For 0 or a number past the
    // end the word stays DEFAULT.
    if (n >= 1 && n <= core::kTrapCount) {
        switch (t.Status) {
        case core::TTrapStatus::tsDefault: word = "DEFAULT"; break;
        case core::TTrapStatus::tsGoto: word = "GOTO"; break;
        case core::TTrapStatus::tsGosub: word = "GOSUB"; break;
        case core::TTrapStatus::tsIgnore: word = "IGNORE"; break;
        default: word = ""; break;
        }
    }
    saveText(word, fo.RecvFld);
}

void rf_cur_prg(TFuncOps& fo) { saveText(framePrg().CurrentPrgName, fo.RecvFld); }

}  // namespace

void registerProgramStateFunctions(core::Dispatch& tables) {
    // Handlers are shared on purpose of their result: 60, 77, 87 and 88 all store null, and 155
    // and 284 both give the line number.
    tables.registerFunction(60, rf_null);
    tables.registerFunction(62, rf_nothing);
    tables.registerFunction(65, rf_prg_err);
    tables.registerFunction(77, rf_null);
    tables.registerFunction(79, rf_cc);
    tables.registerFunction(87, rf_null);
    tables.registerFunction(88, rf_null);
    tables.registerFunction(134, rf_acs);
    tables.registerFunction(138, rf_lctr);
    tables.registerFunction(148, rf_chk_exec);
    tables.registerFunction(151, rf_numlbls);
    tables.registerFunction(152, rf_lbl_name);
    tables.registerFunction(153, rf_lbl_lne);
    tables.registerFunction(154, rf_prgnme);
    tables.registerFunction(155, rf_prglne);
    tables.registerFunction(156, rf_zero_rec);
    tables.registerFunction(162, rf_trap_label);
    tables.registerFunction(163, rf_trap_do);
    tables.registerFunction(166, rf_cur_prg);
    tables.registerFunction(167, rf_zero_int);
    tables.registerFunction(284, rf_prglne);
}

}  // namespace qv::lang
