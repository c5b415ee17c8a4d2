// RDA, WRTA, REPL, DALL and SCAN: the commands that walk a range of records.

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/program/run_time_globals.h"
#include "core/services/screen_services.h"
#include "core/traps/trap_state.h"
#include "data/dbfile/btrv.h"
#include "data/dbfile/btrv_support.h"
#include "library/filecmds/file_commands.h"
#include "library/filecmds/range_state.h"
#include "library/filecmds/range_walk.h"
#include "data/xbase/table_library.h"
#include "language/values/program_values.h"
#include "language/vocabulary/specline.h"

#include <algorithm>

namespace qv::data {

namespace sl = lang::specline;

// One operand of a list, addressed at element `elem` when it is an array (a plain field
// stands for itself, and so does element 0). nullopt when the element lies beyond the array.
std::optional<core::TGetFldInfo> RangeElement(core::TPrgData& prg, core::TSpecLinePtr item, std::int32_t elem) {
    core::TGetFldInfo info;
    prg.GetFld(item.Typ, item.Loc, info);
    // Constants, plain fields and element 0 leave here as GetFld resolved them, so a caller passes
    // 0 to mean the operand exactly as the program wrote it.
    if (item.Typ != 'F' || info.arrayNum <= 0 || elem == 0) return info;
    if (elem < 1 || elem > info.arrayNum) return std::nullopt;
    // GetFld may already have resolved the field to one element, so the move is counted from there
    // and not from the array's start. An elemNum of 0 or less is taken as element 1.
    const std::int32_t first = info.elemNum > 0 ? info.elemNum : 1;
    info.elemNum = elem;
    // Type C elements are addressed by CBFldStart, which moves by one per element, and loc must
    // mirror it. Other types move by isize bytes: from element 1 to element 4 with isize 8, loc
    // grows by 24.
    if (info.typ == 'C') {
        info.CBFldStart += elem - first;
        info.loc = static_cast<core::Addr>(info.CBFldStart);
    } else {
        info.loc = static_cast<core::Addr>(std::int64_t{info.loc} + std::int64_t{elem - first} * info.isize);
    }
    info.FldSpecLoc = 0;
    return info;
}

// Gives the name to show in a warning; an operand that is not a field yields an empty string.
std::string OperandName(core::TPrgData& prg, core::TSpecLinePtr item) {
    if (item.Typ != 'F') return {};
    const core::TFldSpec spec = prg.GetFldSpec(item.Loc);
    std::string name(spec.Name, sizeof spec.Name);
    // The name ends at the first NUL or after the last non-blank, whichever comes first. For an
    // all-blank name find_last_not_of returns npos, and adding 1 wraps to 0, which leaves an empty
    // string.
    name.resize(std::min(name.find('\0'), name.find_last_not_of(' ') + 1));
    return name;
}

// A walk or a count that runs past an array stops at its end, with the warning naming it.
void WarnBeyondArray(core::TPrgData& prg, core::TSpecLinePtr item) {
    core::DoWarnErrMsg(0, core::illegal_array_ele_num, OperandName(prg, item), 0);
}

// Copies the sources into their paired targets, each side at element `elem` where it is an
// array; false (nothing more copied, the warning shown) when an element lies beyond its array.
bool copyPairs(core::TPrgData& prg, const std::vector<core::TSpecLinePtr>& from,
               const std::vector<core::TSpecLinePtr>& to, std::int32_t fromElem, std::int32_t toElem) {
    // Operands pair up by position, and extra ones in the longer list are ignored.
    const std::size_t n = std::min(from.size(), to.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto source = RangeElement(prg, from[i], fromElem);
        if (!source) {
            WarnBeyondArray(prg, from[i]);
            // Pairs copied before this one stay copied; nothing is rolled back.
            return false;
        }
        const auto target = RangeElement(prg, to[i], toElem);
        if (!target) {
            WarnBeyondArray(prg, to[i]);
            return false;
        }
        lang::SaveFldValue(prg, *target, target->FldSpecLoc, *source);
    }
    return true;
}

// The smallest array among a list's plain array fields (0 when none is one) and that field.
std::pair<std::int32_t, core::TSpecLinePtr> SmallestArray(core::TPrgData& prg,
                                                          const std::vector<core::TSpecLinePtr>& items) {
    std::pair<std::int32_t, core::TSpecLinePtr> best{0, {}};
    for (const auto& item : items) {
        if (item.Typ != 'F') continue;
        core::TGetFldInfo info;
        prg.GetFld(item.Typ, item.Loc, info);
        // The strict comparison keeps the first of equally small arrays, so the warning names the
        // earliest one in the list. Sizes 20, 10 and 10 give 10 and the second field.
        if (info.arrayNum > 0 && (best.first == 0 || info.arrayNum < best.first)) best = {info.arrayNum, item};
    }
    return best;
}

std::vector<core::TSpecLinePtr> ListOperands(core::TPrgData& prg, std::int32_t offset) {
    return detail::listItems(prg, prg.GetSLInfo(offset));
}

namespace {

std::vector<core::TSpecLinePtr> items(core::TPrgData& prg, std::int32_t offset) { return ListOperands(prg, offset); }

void refreshIf(bool display) {
    if (display) core::screenServices().RefreshForm();
}

// The CNTR field, when there is one, takes a count at the end of a walk.
void storeCount(core::TPrgData& prg, std::int32_t cntrOffset, RangeCounter& counter, std::int32_t count) {
    // A type of 0 means the command was written without CNTR, and the count is then dropped.
    if (prg.GetSLTyp(cntrOffset) != 0) counter.set(count);
}

}  // namespace

// Reads a range of records into arrays: each pass copies the current record's fields into the
// target elements picked by the counter, then steps to the next record that passes WHILE and FOR.
// With a counter starting at 1, the third record lands in element 3.
void r_rda() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    RangeCounter counter(*prg, sl::rda_cntr_typ, true);
    std::int32_t count = 0;
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::rda_file_typ, true);
    if (b.CheckHandle(h)) {
        const bool display = prg->GetSLFlag(sl::rda_disp_flg);
        const std::int32_t key = optionalSLInt(*prg, sl::rda_key_typ);
        const auto doWhile = prg->GetSLInfo(sl::rda_while_typ), doFor = prg->GetSLInfo(sl::rda_for_typ);
        const auto from = items(*prg, sl::rda_main_typ), to = items(*prg, sl::rda_to_typ);
        TScope scope;
        StartValueArgs a{h, key, display, true, false, false, doWhile, doFor, sl::rda_scope_flg,
                         prg->GetSLInfo(sl::rda_start_typ)};
        // Marks how much temporary data is in use before the walk. Each pass returns to this mark,
        // so values built while evaluating operands and conditions do not pile up over a long
        // range.
        const std::int32_t tempStart = prg->TempDataUsed;
        if (MoveStartValue(b, *prg, a, scope)) {
            while (CheckScope(scope)) {
                // Leaves before the count goes up, so a record that did not fit in the arrays is
                // not included in CNTR.
                if (!copyPairs(*prg, from, to, 0, counter.value())) break;
                ++count;
                counter.advance();
                if (b.FindRec(h, 'N', 0, 0, false, true, false, {}, doWhile, doFor, key) != 0) break;
                refreshIf(display);
                prg->TempDataUsed = tempStart;
            }
        }
    }
    // Also reached when the file handle is bad or no start record is found; CNTR then receives 0.
    storeCount(*prg, sl::rda_cntr_typ, counter, count);
}

// The reverse of r_rda: each array element from the counter's start up to MAXA becomes one saved
// record. It stores no final count through storeCount.
void r_wrta() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::wrta_file_typ, true);
    if (!b.CheckHandle(h)) return;
    RangeCounter counter(*prg, sl::wrta_cntr_typ, true);
    const bool display = prg->GetSLFlag(sl::wrta_disp_flg);
    const auto from = items(*prg, sl::wrta_main_typ), to = items(*prg, sl::wrta_to_typ);
    const auto doFor = prg->GetSLInfo(sl::wrta_for_typ);
    std::int32_t maxa = optionalSLInt(*prg, sl::wrta_maxa_typ);
    // The limit is cut to the smallest source array before the loop. With MAXA 50 and arrays of 20
    // and 10, the warning names the second field and the loop ends after element 10.
    if (const auto [size, field] = SmallestArray(*prg, from); size > 0 && maxa > size) {
        WarnBeyondArray(*prg, field);
        maxa = size;
    }
    const bool hasReca = prg->GetSLTyp(sl::wrta_reca_typ) != 0;
    const std::int32_t tempStart = prg->TempDataUsed;
    // A counter that starts below 1 or above the limit writes nothing.
    while (counter.value() >= 1 && counter.value() <= maxa && !prg->QuitPrg) {
        const std::int32_t elem = counter.value();
        std::int32_t position = 0;
        if (hasReca) {
            // The RECA element holds the position of the record to work on. Zero, or an element
            // beyond the RECA array, leaves position at 0 and so leads to a cleared buffer.
            if (const auto el = RangeElement(*prg, prg->GetSLInfo(sl::wrta_reca_typ), elem))
                position = lang::GetIntValue(*el, lang::valueMode(*prg));
        }
        if (position != 0) b.FindRec(h, 'D', 0, position, false, false, false, {}, {}, {}, 0);
        else b.ClearBuffer(h, false, true);
        // The result can be ignored: elem never exceeds the smallest source array, and targets at
        // element 0 always resolve.
        copyPairs(*prg, from, to, elem, 0);
        refreshIf(display);
        // FOR is tested after the copy, so it sees the values just moved into the record. When it
        // fails, the save is skipped but the counter still advances to the next element.
        if (doFor.Typ == 0 || prg->GetBool(doFor.Typ, doFor.Loc)) {
            // Cleared first so that a status left by an earlier operation is not taken for a
            // failure of this save. A refused save with status 0 does not stop the loop.
            b.FStat = 0;
            if (!b.SaveRec(h, false, false) && b.FStat != 0) {
                b.FileError(0, h, b.FStat, 0);
                break;
            }
        }
        counter.advance();
        prg->TempDataUsed = tempStart;
    }
}

// Has two modes. With the MEM flag it fills array elements and touches no file; otherwise it walks
// a range of records, copies the values into the fields and saves each record.
void r_repl() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    RangeCounter counter(*prg, sl::repl_cntr_typ, true);
    const bool display = prg->GetSLFlag(sl::repl_disp_flg);
    const auto values = items(*prg, sl::repl_with_typ), targets = items(*prg, sl::repl_main_typ);
    std::int32_t passes = 0;
    const std::int32_t tempStart = prg->TempDataUsed;
    if (prg->GetSLFlag(sl::repl_mem_flg)) {
        std::int32_t num = optionalSLInt(*prg, sl::repl_num_typ);
        // The number of passes is held to the smallest target array: NUM 12 on an array of 10
        // warns and makes 10 passes.
        if (const auto [size, field] = SmallestArray(*prg, targets); size > 0 && num > size) {
            WarnBeyondArray(*prg, field);
            num = size;
        }
        for (std::int32_t i = 0; i < num; ++i) {
            copyPairs(*prg, values, targets, 0, counter.value());
            counter.advance();
            ++passes;
            refreshIf(display);
            prg->TempDataUsed = tempStart;
        }
        storeCount(*prg, sl::repl_cntr_typ, counter, passes);
        return;
    }
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::repl_file_typ, true);
    if (b.CheckHandle(h)) {
        const std::int32_t key = optionalSLInt(*prg, sl::repl_key_typ);
        const auto doWhile = prg->GetSLInfo(sl::repl_while_typ), doFor = prg->GetSLInfo(sl::repl_for_typ);
        TScope scope;
        StartValueArgs a{h, key, display, false, false, false, doWhile, doFor, sl::repl_scope_flg,
                         prg->GetSLInfo(sl::repl_start_typ)};
        if (MoveStartValue(b, *prg, a, scope)) {
            while (CheckScope(scope)) {
                // Both sides use element 0, so here the counter only counts records and does not
                // select array elements.
                copyPairs(*prg, values, targets, 0, 0);
                b.FStat = 0;
                // Any failed save ends the walk, unlike in r_wrta, but a message appears only when
                // there is a status to report.
                if (!b.SaveRec(h, true, false)) {
                    if (b.FStat != 0) b.FileError(0, h, b.FStat, 0);
                    break;
                }
                ++passes;
                counter.advance();
                if (b.FindRec(h, 'N', 0, 0, false, false, false, {}, doWhile, doFor, key) != 0) break;
                refreshIf(display);
                prg->TempDataUsed = tempStart;
            }
        }
    }
    storeCount(*prg, sl::repl_cntr_typ, counter, passes);
}

// Deletes the records of a range one by one. A bad handle returns before CNTR is stored, so the
// field keeps its old value.
void r_dall() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    RangeCounter counter(*prg, sl::dall_cntr_typ, true);
    std::int32_t count = 0;
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::dall_main_typ, true);
    if (!b.CheckHandle(h)) return;
    const bool display = prg->GetSLFlag(sl::dall_disp_flg);
    const std::int32_t key = optionalSLInt(*prg, sl::dall_key_typ);
    const auto doWhile = prg->GetSLInfo(sl::dall_while_typ), doFor = prg->GetSLInfo(sl::dall_for_typ);
    TScope scope;
    StartValueArgs a{h, key, display, false, false, false, doWhile, doFor, sl::dall_scope_flg,
                     prg->GetSLInfo(sl::dall_start_typ)};
    const std::int32_t tempStart = prg->TempDataUsed;
    if (MoveStartValue(b, *prg, a, scope)) {
        while (CheckScope(scope)) {
            // Looked up anew on every pass, because the calls below work on the same file and the
            // pointer is not relied on from one pass to the next.
            TFileControl* f = b.control(h);
            if (!f || !f->FActive || prg->PrgNoDelete) break;
            b.FStat = 0;
            if (XbaseBackEnd* x = f->xbaseFile()) {
                // The record stays current, marked, so that the next one follows it.
                xbase::DATA4* t = x->table();
                const int rc = t ? xbase::d4delete(t) : -1;
                // A missing table gives -1, a failed delete keeps its own code, and a successful
                // delete takes the result of the flush. Anything but 0 ends the walk below.
                b.FStat = rc == 0 && t ? xbase::d4flush(t) : (rc != 0 ? rc : -1);
            } else if (!b.DelRec(h)) {
                // A refusal without a status is turned into -1, so that the shared test below
                // stops the walk and does not count the record.
                if (b.FStat == 0) b.FStat = -1;
            } else if ((f = b.control(h))) {
                // Deleting left no current record: the record manager goes on from its place.
                f->FBof = f->FEof = false;
            }
            if (b.FStat != 0) break;
            ++count;
            if (b.FindRec(h, 'N', 0, 0, false, true, false, {}, doWhile, doFor, key) != 0) break;
            counter.advance();
            refreshIf(display);
            prg->TempDataUsed = tempStart;
        }
    }
    storeCount(*prg, sl::dall_cntr_typ, counter, count);
    // Clears the buffer whichever way the walk ended, so the fields of the last record handled do
    // not remain in it.
    b.ClearBuffer(h, false, true);
}

// Drops any pending re-entry, so the next r_scan starts a new walk.
void r_start_scan() {
    if (core::TPrgData* prg = core::PrgData) rangeState(*prg).ScanFlag = false;
}

// Asks for another round of the loop: when the condition holds or there is none, it raises the
// flag that makes the next r_scan continue its walk, and resets the program pointer. A false
// condition leaves both alone.
void r_set_scan_flg() {
    core::TPrgData* prg = core::PrgData;
    if (!prg) return;
    const auto cond = prg->GetSLInfo(4);
    if (cond.Typ != 0 && !prg->GetBool(cond.Typ, cond.Loc)) return;
    rangeState(*prg).ScanFlag = true;
    prg->ResetPrgPtr(0);
}

// Performs one step of the loop per call, not the whole walk. A first entry positions on the start
// record, a re-entry moves one record on, and the running scope is kept in the program's state
// between calls.
void r_scan() {
    core::TPrgData* prg = core::PrgData;
    if (!prg || !Btrv) return;
    TBtrv& b = *Btrv;
    TRangePrgState& st = rangeState(*prg);
    // The reference stays good while other SCAN commands add entries, since a std::map does not
    // move its elements.
    auto& activations = st.scans[prg->PrgInfo.SLPtr];
    const std::int32_t depth = core::programStack(*prg).StackPtr();
    const bool reentry = st.ScanFlag;
    // Used up at once, so that another SCAN run inside the block begins as a first entry.
    st.ScanFlag = false;
    auto endLoop = [&] {
        // Removes this loop's activation and any deeper ones, while outer recursive entries
        // survive. With depths 2, 3 and 5 stored, ending at depth 3 leaves only 2.
        std::erase_if(activations, [&](const auto& act) { return act.depth >= depth; });
        prg->ResetPrgPtr(0);
    };
    const std::int32_t h = b.FindSLFileHandle(*prg, sl::scan_main_typ, true);
    if (!b.CheckHandle(h)) return endLoop();
    const bool display = prg->GetSLFlag(sl::scan_disp_flg), noLock = prg->GetSLFlag(sl::scan_nlock_flg);
    const bool rev = prg->GetSLFlag(sl::scan_rev_flg);
    const std::int32_t key = optionalSLInt(*prg, sl::scan_key_typ);
    const auto doWhile = prg->GetSLInfo(sl::scan_while_typ), doFor = prg->GetSLInfo(sl::scan_for_typ);
    const char step = rev ? 'P' : 'N';
    TScope* scope = nullptr;
    if (!reentry) {
        // An earlier run may have been left without reaching endLoop; its entries at this depth or
        // deeper would otherwise be found by a later re-entry.
        std::erase_if(activations, [&](const auto& act) { return act.depth >= depth; });
        activations.push_back({depth, TScope{}});
        // Points into the vector, so it is valid only until activations is next changed. The
        // endLoop paths return straight after erasing.
        scope = &activations.back().scope;
        const auto start = prg->GetSLInfo(sl::scan_start_typ);
        StartValueArgs a{h, key, display, noLock, rev, false, doWhile, doFor, sl::scan_scope_flg, start};
        if (!MoveStartValue(b, *prg, a, *scope)) return endLoop();
        // Without a START value the conditions are tested here on the first record. A false WHILE
        // ends the loop, while a false FOR only moves on to the next record that qualifies.
        if (start.Typ == 0) {
            if (doWhile.Typ != 0 && !prg->GetBool(doWhile.Typ, doWhile.Loc)) return endLoop();
            if (doFor.Typ != 0 && !prg->GetBool(doFor.Typ, doFor.Loc) &&
                b.FindRec(h, step, 0, 0, false, noLock, false, {}, doWhile, doFor, key) != 0)
                return endLoop();
        }
    } else {
        // The activation entered at this depth or the nearest one below it (a PUSH inside the
        // block leaves the stack deeper than at the loop's start).
        for (auto it = activations.rbegin(); it != activations.rend() && !scope; ++it)
            if (it->depth <= depth) scope = &it->scope;
        // With no activation to continue, the walk goes on from the current record under a fresh
        // default scope.
        if (!scope) {
            activations.push_back({depth, TScope{}});
            scope = &activations.back().scope;
        }
        if (!CheckScope(*scope)) return endLoop();
        if (TFileControl* f = b.control(h)) f->FBof = false;
        if (b.FindRec(h, step, 0, 0, false, noLock, false, {}, doWhile, doFor, key) != 0) return endLoop();
    }
    refreshIf(display);
    // Runs on each successful step, whether or not the display flag is set.
    if (prg->WinPrg) core::screenServices().RefreshWinScreen();
}

}  // namespace qv::data
