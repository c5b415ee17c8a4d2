// REL: relations between files, read after every find on a master; and the built-in
// actions of the navigation keys F5 to F9.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/errors/run_error.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/traps/enter_file.h"
#include "data/dbfile/btrv.h"
#include "library/filecmds/file_commands.h"
#include "library/filecmds/range_state.h"
#include "library/filecmds/range_walk.h"
#include "language/vocabulary/specline.h"

#include <algorithm>

namespace qv::data {

namespace sl = lang::specline;

namespace {

// A slot with MstrHndl 0 is free, so the flag means that at least one relation exists.
// ReadRelatedFiles tests it early, which spares finds a scan of the table.
void recomputeCheck(TRangePrgState& st) {
    st.CheckRelateds = std::any_of(st.RelateBuff.begin(), st.RelateBuff.end(),
                                   [](const TRelated& r) { return r.MstrHndl != 0; });
}

void DoRelated(TBtrv& b, core::TPrgData& prg, const TRelated rel) {
    // The slave's find runs on behalf of the master's, so the spec line, the status and the
    // default file and key are saved here and put back at the end. Without that, a missing slave
    // record would make the master's successful find look failed.
    const core::TSaveSpecLine saved = prg.SaveSpecLine();
    const std::int32_t stat = b.FStat, dfltHndl = prg.FDfltHndl, dfltKey = prg.FDfltKey;
    TScope scope;
    StartValueArgs a;
    a.handle = rel.SlaveHndl;
    a.keyNum = rel.SlaveKey;
    a.noLock = false;
    a.relateSrch = true;
    a.scopePtr = -1;
    // The master's fields serve as the start value searched for under SlaveKey; on a miss the
    // slave's buffer is cleared, so it does not keep data belonging to an earlier master record.
    a.start = rel.MstrFlds;
    if (b.CheckHandle(rel.SlaveHndl) && !MoveStartValue(b, prg, a, scope))
        b.ClearBuffer(rel.SlaveHndl, false, true);
    prg.RestoreSpecLine(saved);
    b.FStat = stat;
    prg.FDfltHndl = dfltHndl;
    prg.FDfltKey = dfltKey;
}

}  // namespace

void ReadRelatedFiles(core::TPrgData& prg, std::int32_t handle) {
    TBtrv* b = Btrv;
    if (!b) return;
    TRangePrgState& st = rangeState(prg);
    if (!st.CheckRelateds) return;
    const TFileControl* f = b->control(handle);
    if (!f || (f->FType != 'B' && f->FType != 'C')) return;
    // A cycle of relations (A to B to A) reads each master once per find.
    if (std::find(st.relating.begin(), st.relating.end(), handle) != st.relating.end()) return;
    // The entry must stay until the loop ends: with A to B and B to A, a find on A reads B, B
    // reads A, and the second call for A stops at the check above.
    st.relating.push_back(handle);
    for (std::size_t i = 0; i < kMaxRelations; ++i) {
        const TRelated rel = st.RelateBuff[i];  // a copy: the slave's own finds may change the table
        if (rel.MstrHndl == handle) DoRelated(*b, prg, rel);
    }
    st.relating.pop_back();
}

void r_rel() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    TRangePrgState& st = rangeState(*prg);
    const std::int32_t slave = b.FindSLFileHandle(*prg, sl::rel_main_typ, false);
    if (slave == 0) return;
    const std::int32_t key = optionalSLInt(*prg, sl::rel_key_typ);
    // Without a master operand the command removes: the relations to this slave under this key go,
    // whatever their master, and the flag is worked out again.
    if (prg->GetSLTyp(sl::rel_mstr_typ) == 0) {
        for (TRelated& r : st.RelateBuff)
            if (r.SlaveHndl == slave && r.SlaveKey == key) r = TRelated{};
        recomputeCheck(st);
        return;
    }
    const std::int32_t master = b.FindSLFileHandle(*prg, sl::rel_mstr_typ, false);
    if (master == 0) return;
    for (TRelated& r : st.RelateBuff) {
        // Meeting the same master, slave and key ends the command and keeps the field list stored
        // earlier.
        if (r.MstrHndl == master && r.SlaveHndl == slave && r.SlaveKey == key) return;
        if (r.MstrHndl == 0) {
            r = TRelated{master, prg->GetSLInfo(sl::rel_fldlst_typ), slave, key};
            st.CheckRelateds = true;
            return;
        }
    }
    throw core::RunError(core::too_many_links_rels);
}

void NavigationKeyAction(core::TPrgData& prg, std::int32_t trapNumber) {
    TBtrv* b = Btrv;
    if (!b || trapNumber < 5 || trapNumber > 9) return;
    std::int32_t handle = prg.FDfltHndl, key = prg.FDfltKey;
    // The primary file comes first, then the one being entered, then the default, and the key is
    // taken along with its file.
    if (prg.FPrimaryHndl != 0) handle = prg.FPrimaryHndl, key = prg.FPrimaryKey;
    else if (const core::EnterFileState& e = core::enterFileState(prg); e.CurrentEnterHndl != 0)
        handle = e.CurrentEnterHndl, key = e.CurrentEnterKey;
    if (handle == 0 || !b->control(handle)) return;
    static constexpr struct {
        char letter;
        const char* failure;
    } kKeys[] = {{'F', "Error during FindFirst"},
                 {'L', "Error during FindLast"},
                 {'P', "You are at the beginning of the file."},
                 {'N', "You have reached the end of the file."},
                 {'G', "Record not found"}};
    // Trap 5 gives index 0 (F) and trap 9 index 4 (G), so the order of kKeys and the range check
    // above have to change together.
    const auto& k = kKeys[trapNumber - 5];
    if (b->FindRec(handle, k.letter, 0, 0, false, false, false, {}, {}, {}, key) == 0)
        core::screenServices().RefreshForm();
    else
        core::DoWarnErrDirect(k.failure);
}

}  // namespace qv::data
