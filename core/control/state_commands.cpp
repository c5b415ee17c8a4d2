// Commands that set flags of the current program for the list, entry and print machinery,
// the field wrapping commands and the clearing of the last error.

#include "core/control/control_commands.h"
#include "core/control/control_positions.h"
#include "core/control/control_state.h"
#include "core/control/word_wrapper.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"

#include <algorithm>

namespace qv::core {

namespace {

template <bool ProgramControlState::*Flag>
void setFlag() {
    if (TPrgData* prg = PrgData) controlState(*prg).*Flag = true;
}

void rewrap(TPrgData& prg) {
    const TSpecLinePtr remembered = prg.WrapFldSpec;
    if (remembered.Typ == 0 || prg.WinPrg) return;   // the memo exists in old-style programs only
    TGetFldInfo f;
    prg.GetFld(remembered.Typ, remembered.Loc, f);
    if (f.typ != 'A' || f.dsize == 0) return;
    // The text is the field's first dsize - 1 characters, as far as its first zero byte.
    const std::size_t want = static_cast<std::size_t>(f.dsize - 1);
    const std::size_t n = std::min(want, addressSpace().extent(f.loc));
    const auto bytes = addressSpace().bytes(f.loc, n);
    std::string text(bytes.begin(), bytes.end());
    if (const auto z = text.find('\0'); z != std::string::npos) text.resize(z);
    WrapMemo& memo = controlState(prg).Memo;
    memo.lines = wordWrapper().wrap(text, memo.width);
}

}  // namespace

void r_clr_err() {
    if (TPrgData* prg = PrgData) prg->LastErrorNum = 0;
}

void r_print_all() {
    if (TPrgData* prg = PrgData) controlState(*prg).PrintAll = prg->GetSLTyp(pos::prtall_on_flg) == 'Y';
}

void r_no_redisplay_scr() { setFlag<&ProgramControlState::NoRDList>(); }
void r_autonew() { setFlag<&ProgramControlState::DoAutoNew>(); }
void r_auto_inc() { setFlag<&ProgramControlState::AutoIncList>(); }
void r_auto_dec() { setFlag<&ProgramControlState::AutoDecList>(); }
void r_list_exit() { setFlag<&ProgramControlState::DoListQuit>(); }
void r_no_restart_list() { setFlag<&ProgramControlState::NoRestartList>(); }

void r_no_vld_msg() {
    if (TPrgData* prg = PrgData) prg->FNoVldMsg = true;
}

void r_autoenter() {
    if (TPrgData* prg = PrgData) prg->FDoAutoEnter = true;
}

void r_wrap_fld() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    prg->WrapFldSpec = prg->GetSLInfo(pos::wrap_main_typ);
    const std::int32_t columns = prg->GetSLInt(pos::wrap_col_typ);
    controlState(*prg).Memo.width = columns * wordWrapper().cellWidth();
    rewrap(*prg);
}

void r_rewrap_fld() {
    if (TPrgData* prg = PrgData) rewrap(*prg);
}

}  // namespace qv::core
