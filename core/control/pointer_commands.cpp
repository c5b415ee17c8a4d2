// ->, CO and KBDUP.

#include "core/control/control_commands.h"
#include "core/control/control_positions.h"
#include "core/control/control_state.h"
#include "core/control/keyboard_lock.h"
#include "core/control/value_store.h"
#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/memory/address_space.h"
#include "core/program/operand_services.h"
#include "core/program/prg_data.h"
#include "core/program/run_time_globals.h"
#include "core/runfile/run_file_codec.h"
#include "core/services/screen_services.h"

namespace qv::core {

// Stores into the operand at ptr_fld_typ a reference to the target operand. An 'F' field receives
// the target's spec-line pointer, a 'P' field the target as resolved at this moment. A field of
// another type is left alone, but the form is refreshed in each case.
void r_ptr() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TGetFldInfo p;
    prg->GetSLFld(pos::ptr_fld_typ, p);
    if (p.typ == 'F') {
        // The field designates the target operand itself.
        encodeSpecLinePtr(addressSpace().bytes(p.loc, sizeof(TSpecLinePtr)).data(), prg->GetSLInfo(pos::ptr_target_typ));
    } else if (p.typ == 'P') {
        // The target's location, type and sizes are copied out now, so a later change in how the
        // operand resolves doesn't reach the stored pointer.
        TGetFldInfo t;
        prg->GetSLFld(pos::ptr_target_typ, t);
        const TPPtr v{t.loc, t.typ, t.dec, t.isize, t.dsize};
        encodePPtr(addressSpace().bytes(p.loc, sizeof(TPPtr)).data(), v);
    }
    screenServices().RefreshForm();
}

void r_comp_code() {
    TPrgData* prg = PrgData;
    if (!prg) return;
    TGetFldInfo f;
    const TSpecLinePtr ref = prg->GetSLInfo(pos::co_main_typ);
    prg->GetFld(ref.Typ, ref.Loc, f);
    const char how = static_cast<char>(prg->GetSLTyp(pos::co_get_flg));
    // 'S' sets the company code from the operand, which must be alpha; any other flag copies the
    // code into the operand.
    if (how == 'S') {
        if (!isAlphaOperand(f)) {
            DoWarnErr(must_be_alpha);
            return;
        }
        std::string code = valueReader().GetStrValue(*prg, f).substr(0, 2);
        // The code is kept at exactly two characters: "A" becomes "A " and "ABC" is cut to "AB".
        code.resize(2, ' ');
        CompanyCode() = code;
        return;
    }
    std::string code = CompanyCode().substr(0, 2);
    code.resize(2, ' ');
    storeAlpha(*prg, f, ref.Loc, code);
}

void r_kbd_up_dn() {
    // Any flag other than 'Y' switches Caps Lock off.
    if (TPrgData* prg = PrgData) keyboardLock().setCapsLock(prg->GetSLTyp(pos::kbdup_on_flg) == 'Y');
}

}  // namespace qv::core
