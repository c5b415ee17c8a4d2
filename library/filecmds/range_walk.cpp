/*
 * Prepares a walk over a file's records and keeps its count. MoveStartValue puts the file on the
 * first record and fills the TScope, so it has to run before the first CheckScope, which spends
 * that scope as records are taken. The outcome of positioning is judged by btrv.FStat.
 * RangeCounter is independent of both and holds the count either in a field of the program or in
 * itself.
 */
#include "library/filecmds/range_walk.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/errors/run_error.h"
#include "core/memory/address_space.h"
#include "core/services/screen_services.h"
#include "data/keyed/record_manager.h"

namespace qv::data {

// Call it once per record, because for F or N it both tests and spends the allowance. With Remain
// 2 it answers true, true, false; other letters are unlimited.
bool CheckScope(TScope& scope) {
    if (scope.Typ != 'F' && scope.Typ != 'N') return true;
    if (scope.Remain <= 0) return false;
    --scope.Remain;
    return true;
}

std::int32_t optionalSLInt(core::TPrgData& prg, std::int32_t offset) {
    return prg.GetSLTyp(offset) != 0 ? prg.GetSLInt(offset) : 0;
}

bool MoveStartValue(TBtrv& btrv, core::TPrgData& prg, const StartValueArgs& a, TScope& scope) {
    // Cleared first because a walk that needs no find, such as N on an active record, would
    // otherwise return an earlier status.
    btrv.FStat = 0;
    bool found = false;
    if (a.start.Typ != 0) {
        if (btrv.FindRec(a.handle, a.relateSrch ? 'Y' : 'Z', 0, 0, false, a.noLock, false, a.start, a.doWhile,
                         a.doFor, a.keyNum) != 0)
            return false;
        if (a.startAtEnd) {
            // On to the last record that still meets the conditions, then back to it.
            std::int32_t last = btrv.GetPosition(a.handle);
            // The probing finds pass noLock true whatever the caller chose; the return to the
            // saved position uses the caller's choice.
            while (btrv.FindRec(a.handle, 'N', 0, 0, false, true, false, {}, a.doWhile, a.doFor, a.keyNum) == 0)
                last = btrv.GetPosition(a.handle);
            if (btrv.FindRec(a.handle, 'D', 0, last, false, a.noLock, false, {}, {}, {}, a.keyNum) != 0) return false;
        }
        found = true;
    }
    if (!a.relateSrch && a.scopePtr != -1) {
        char letter = 'A';
        std::int32_t count = 0;
        if (a.scopePtr > 0) {
            letter = static_cast<char>(prg.GetSLTyp(a.scopePtr));
            count = optionalSLInt(prg, a.scopePtr + 1);
            if (letter == 0) letter = 'A';
            // F or N without a positive count becomes R, which CheckScope does not limit; left as
            // it was, the walk would take no record.
            if ((letter == 'F' || letter == 'N') && count <= 0) letter = 'R';
        }
        scope.Typ = letter;
        scope.Remain = count;
        TFileControl* f = btrv.control(a.handle);
        const bool active = f && f->FActive;
        switch (letter) {
            case 'N':
            case 'R':
                // A walk from the current record needs one: without it, it starts at the next.
                if (!active && !found &&
                    btrv.FindRec(a.handle, a.startAtEnd ? 'P' : 'N', 0, 0, false, a.noLock, false, {}, a.doWhile,
                                 a.doFor, a.keyNum) == keyed::status::InvalidPositioning)
                    // A file never positioned has no next record: the walk starts at its end.
                    btrv.FindRec(a.handle, a.startAtEnd ? 'L' : 'F', 0, 0, false, a.noLock, false, {}, a.doWhile,
                                 a.doFor, a.keyNum);
                break;
            default:
                if (!found)
                    btrv.FindRec(a.handle, a.startAtEnd ? 'L' : 'F', 0, 0, false, a.noLock, false, {}, a.doWhile,
                                 a.doFor, a.keyNum);
                break;
        }
    }
    if (a.display) core::screenServices().RefreshForm();
    return btrv.FStat == 0;
}

RangeCounter::RangeCounter(core::TPrgData& prg, std::int32_t slOffset, bool startWithOne) {
    if (slOffset > 0 && prg.GetSLTyp(slOffset) != 0) {
        prg.GetSLFld(slOffset, field_);
        const bool integer = (field_.typ == 'I' || field_.typ == 'R') && (field_.isize == 2 || field_.isize == 4) &&
                             core::addressSpace().valid(field_.loc, static_cast<std::size_t>(field_.isize));
        if (!integer) throw core::RunError(core::must_be_int);
        hasField_ = true;
    }
    // With startWithOne the field is overwritten with 1; otherwise counting goes on from the value
    // it holds, or from 0 without a field.
    if (startWithOne) set(1);
    else internal_ = value();
}

std::int32_t RangeCounter::value() const {
    if (!hasField_) return internal_;
    const std::uint8_t* p = core::addressSpace().at(field_.loc);
    // The cast restores the sign: bytes FE FF give 65534, which becomes -2.
    if (field_.isize == 2) return static_cast<std::int16_t>(p[0] | (p[1] << 8));
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                                     (std::uint32_t{p[3]} << 24));
}

void RangeCounter::set(std::int32_t v) {
    internal_ = v;
    if (!hasField_) return;
    std::uint8_t* p = core::addressSpace().at(field_.loc);
    const auto u = static_cast<std::uint32_t>(v);
    // Lowest byte first, matching value(): 300 goes out as 2C 01, and a two-byte field takes just
    // the low 16 bits.
    for (std::int32_t i = 0; i < field_.isize; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace qv::data
