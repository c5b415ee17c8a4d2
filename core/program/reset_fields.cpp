// Fields taken from another program by name, and the values a chained program's reset
// fields hand back to its caller.

#include "core/program/reset_fields.h"

#include "core/memory/address_space.h"
#include "core/program/live_programs.h"
#include "core/program/prg_data.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace qv::core {

namespace {

// At run time Isize covers one element, so the element count multiplies it: Isize 8 with ArrayNum
// 3 is 24 bytes. An ArrayNum of 0 marks a plain field and counts as one element; a negative Isize
// gives 0.
std::size_t valueBytes(const TFldSpec& f) {
    const std::int32_t isize = f.Isize, elements = f.ArrayNum;
    return static_cast<std::size_t>(std::max(isize, 0)) * static_cast<std::size_t>(std::max(elements, 1));
}

struct ResetLink {
    std::int32_t index;
    const TPrgData* caller;
    std::int32_t callerSerial;   // the caller's address may be reused by a later program
    std::int32_t callerIndex;
};

// Keyed by the address of the program holding the copies. An entry has to be returned or forgotten
// before that address is reused, or the next program there would inherit it.
std::unordered_map<const TPrgData*, std::vector<ResetLink>>& links() {
    static std::unordered_map<const TPrgData*, std::vector<ResetLink>> m;
    return m;
}

}  // namespace

bool copyableField(const TFldSpec& theirs) {
    return !theirs.DBFField && theirs.Typ != 'M' && theirs.Typ != 'F' && theirs.Isize > 0 && theirs.RdyToUse;
}

// Expects a field that copyableField accepts, since nothing is checked here. The block is
// allocated before the first member changes, which is what leaves mine intact on failure. Name and
// ResetFlg stay mine's own.
bool takeCopyOf(TFldSpec& mine, const TFldSpec& theirs) {
    const std::size_t bytes = valueBytes(theirs);
    AddressSpace& space = addressSpace();
    const auto from = space.bytes(theirs.Pos, bytes);
    const Addr copy = space.allocate(bytes);
    if (!copy) return false;
    std::memcpy(space.bytes(copy, bytes).data(), from.data(), bytes);
    mine.Typ = theirs.Typ;
    mine.Dec = theirs.Dec;
    mine.Dsize = theirs.Dsize;
    mine.Isize = theirs.Isize;
    mine.ArrayNum = theirs.ArrayNum;
    mine.UpcaseFlg = theirs.UpcaseFlg;
    mine.MemoFldArrayNum = theirs.MemoFldArrayNum;
    mine.Pos = copy;
    mine.Alloc = 1;
    mine.FileFld = false;
    mine.FileHndl = 0;
    mine.KeyNum = 0;
    mine.FBuffNum = 0;
    mine.PictTyp = 0;
    mine.PictLoc = 0;
    mine.InitValFlg = false;
    mine.ValueExpTyp = 0;
    mine.ValueExpLoc = 0;
    mine.RdyToUse = true;
    return true;
}

void linkResetField(TPrgData& prg, std::int32_t index, const TPrgData& caller, std::int32_t callerIndex) {
    // Links are kept in call order, so if two of them name the same caller field, the later one's
    // value is the one that remains.
    links()[&prg].push_back({index, &caller, caller.ProgramIDNum(), callerIndex});
}

void returnResetFields(TPrgData& prg) {
    auto it = links().find(&prg);
    if (it == links().end()) return;
    // The links are moved out before the entry is erased, because erasing destroys the vector. A
    // second call for the same program then finds nothing and writes nothing.
    const std::vector<ResetLink> mine = std::move(it->second);
    links().erase(it);
    AddressSpace& space = addressSpace();
    const auto& fields = prg.FieldList();
    for (const ResetLink& l : mine) {
        // The caller may have ended, or a later program may live at its address.
        auto* caller = const_cast<TPrgData*>(l.caller);
        // The live check has to come first, as the pointer may no longer be readable. If the
        // caller had serial 7 and program 9 now sits at its address, the serials differ and the
        // link is skipped.
        if (!isLiveProgram(caller) || caller->ProgramIDNum() != l.callerSerial) continue;
        const auto& theirList = caller->FieldList();
        if (l.index < 0 || static_cast<std::size_t>(l.index) >= fields.size() || l.callerIndex < 0 ||
            static_cast<std::size_t>(l.callerIndex) >= theirList.size())
            continue;
        const TFldSpec f = fields[static_cast<std::size_t>(l.index)];
        const TFldSpec theirs = theirList[static_cast<std::size_t>(l.callerIndex)];
        // Either side may have been redefined meanwhile: only a value of the same shape goes back.
        if (!copyableField(theirs) || !f.RdyToUse || f.Typ != theirs.Typ || f.Isize != theirs.Isize ||
            f.ArrayNum != theirs.ArrayNum || f.DBFField)
            continue;
        // Isize and ArrayNum were just found equal, so one byte count fits both sides.
        const std::size_t bytes = valueBytes(f);
        if (!space.valid(f.Pos, bytes) || !space.valid(theirs.Pos, bytes)) continue;
        std::memmove(space.at(theirs.Pos), space.at(f.Pos), bytes);
    }
}

// Drops the links without writing any value back.
void forgetResetFields(const TPrgData& prg) { links().erase(&prg); }

}  // namespace qv::core
