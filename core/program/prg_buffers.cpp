// Run-time additions to a loaded program's buffers, extra field slots, and binding fields to
// file buffers.

#include "core/program/prg_data.h"

#include "core/errors/message_numbers.h"
#include "core/runfile/run_file_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace qv::core {

namespace {

// Strips trailing blanks and zero bytes, so that buffer names padded in either way compare equal.
std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The cast matters where char is signed: byte 254 would then read as -2 and not match the mark.
bool isFree(const TFldSpec& f) { return static_cast<std::uint8_t>(f.Name[0]) == runfile::FreeSlotMark; }

}  // namespace

// Appends at CodeSize and grows by 1000 records when fewer than ten would stay spare after the
// addition. With a capacity of 1000, a CodeSize of 989 still fits, while 990 gives 990 < 991 and
// grows the buffer to 2000.
bool TPrgData::AddToCode(const TPrgPtr& record) {
    try {
        if (MaxRTCodeSize - 10 < FPci.CodeSize + 1) {
            MaxRTCodeSize += 1000;
            if (FOldRunPrgStyle) OldCodeRTBuffer.resize(MaxRTCodeSize);
            else CodeRTBuffer.resize(MaxRTCodeSize);
        }
    } catch (const std::bad_alloc&) {
        // The capacity was raised before the resize that threw, and the vector kept its old size,
        // so the two are brought back into step.
        MaxRTCodeSize -= 1000;
        DoWarnErrDirect("Out of memory during run code buffer expansion. ");
        return false;
    }
    if (FOldRunPrgStyle)
        OldCodeRTBuffer[FPci.CodeSize] = TPrgPtrOld{static_cast<std::uint8_t>(record.CmdNum), record.Exit,
                                                    record.SLSize, record.SLPtr};
    else
        CodeRTBuffer[FPci.CodeSize] = record;
    CodeWritten();
    ++FPci.CodeSize;
    return true;
}

// The bytes land at the SpecSize held before the call; only success is returned. They must not
// come from SpecRTBuffer itself, since growing it can move its storage before the copy.
bool TPrgData::AddToSL(std::int32_t count, const std::uint8_t* bytes) {
    if (count < 0) return false;
    try {
        // Grow in the fixed step, as often as a large addition needs.
        std::int64_t cap = MaxRTSpecSize;
        while (cap - 100 < std::int64_t{FPci.SpecSize} + count) cap += 5000;
        // Offsets are 32-bit, so a larger capacity is refused before it is narrowed, through the
        // same path as a failed allocation. For growth itself: capacity 5000, SpecSize 4950 and
        // count 6000 need 10950 plus the reserve of 100, which gives 15000.
        if (cap > 0x7fffffff) throw std::bad_alloc();
        if (cap != MaxRTSpecSize) {
            SpecRTBuffer.resize(static_cast<std::size_t>(cap));
            MaxRTSpecSize = static_cast<std::int32_t>(cap);
        }
    } catch (const std::bad_alloc&) {
        DoWarnErrDirect("Out of memory during spec code buffer expansion. ");
        return false;
    }
    if (count) std::memcpy(SpecRTBuffer.data() + FPci.SpecSize, bytes, static_cast<std::size_t>(count));
    CodeWritten();
    FPci.SpecSize += count;
    return true;
}

// Returns the offset of the copied bytes in the constant buffer, or -1 on failure; 0 is a valid
// offset. A count of zero copies nothing and returns the current append position.
std::int32_t TPrgData::PutConst(std::int32_t count, const std::uint8_t* bytes) {
    if (count < 0) return -1;
    std::int64_t cap = MaxRTConstSize;
    while (cap - 100 < std::int64_t{FPci.ConstSize} + count) cap += 5000;
    // This resize reports failure by its result instead of throwing. The order of the tests means
    // it runs only when the capacity changes and fits 32 bits.
    if (cap > 0x7fffffff || (cap != MaxRTConstSize && !ConstRTBuffer.resize(static_cast<std::size_t>(cap)))) {
        DoWarnErrDirect("Out of memory during constant buffer expansion. ");
        return -1;
    }
    MaxRTConstSize = static_cast<std::int32_t>(cap);
    const std::int32_t at = FPci.ConstSize;
    if (count) std::memcpy(ConstRTBuffer.data() + at, bytes, static_cast<std::size_t>(count));
    FPci.ConstSize += count;
    return at;
}

std::int32_t TPrgData::AddToLabels(const TLabelStruct& label) {
    try {
        if (MaxRTNumLabels - 10 < FPci.NumLabels + 1) {
            // Resizing comes before the capacity is raised, so a throw leaves MaxRTNumLabels
            // matching the vector and nothing has to be undone.
            LabelRTBuffer.resize(static_cast<std::size_t>(MaxRTNumLabels) + 500);
            MaxRTNumLabels += 500;
        }
    } catch (const std::bad_alloc&) {
        DoWarnErrDirect("Out of memory during label buffer expansion. ");
        return 0;
    }
    const std::int32_t at = FPci.NumLabels;
    LabelRTBuffer[at] = label;
    ++FPci.NumLabels;
    return at;
}

// Returns an index into the field list, not a byte location. A known name is redefined or left
// alone in its own slot; a new name takes the first free extra slot.
std::int32_t TPrgData::AddNewFld(const TFldSpec& spec) {
    FieldListChange change(*this);
    TFldSpec fresh = spec;
    const std::int32_t existingLoc = FindFldByName(std::string_view(spec.Name, 15));
    if (existingLoc >= 0) {
        const std::int32_t idx = existingLoc / PrgFldSpecSize;
        TFldSpec& existing = FFieldList[idx];
        // In a new-style program, a field that is bound or already has a position keeps its spec;
        // the new one is ignored.
        if (!FOldRunPrgStyle && (existing.RdyToUse || existing.Pos != 0)) return idx;
        // Widening from 10 to 20 stores the picture "S10" as a seven-byte constant: type 'A', a
        // zero, the length 3 in two bytes, then the text. If PutConst fails, the wider spec still
        // goes in, with the picture it came with.
        if ((existing.Typ == 'A' || existing.Typ == 'V') && existing.Dsize < fresh.Dsize) {
            // Keep showing the field at its old width: a display picture "S<size>".
            const std::string pict = "S" + std::to_string(existing.Dsize);
            std::vector<std::uint8_t> c(4 + pict.size());
            c[0] = 'A';
            c[1] = 0;
            storeU16(c.data() + 2, static_cast<std::uint16_t>(pict.size()));
            std::memcpy(c.data() + 4, pict.data(), pict.size());
            const std::int32_t loc = PutConst(static_cast<std::int32_t>(c.size()), c.data());
            if (loc >= 0) {
                fresh.PictTyp = 'C';
                fresh.PictLoc = loc;
            }
            existing = fresh;
        } else if (FOldRunPrgStyle && fresh.DBFField) {
            existing = fresh;
        }
        return idx;
    }
    // The extra slots end the list: with 120 fields and 20 extras the search starts at 100.
    // NumFlds is read again on each pass because InitAutoAddFlds may raise it, and the second test
    // ends the search if it did not.
    for (std::int32_t i = FPci.NumFlds - FPci.NumExtraFlds;; ++i) {
        if (i < FPci.NumTempFlds) i = FPci.NumTempFlds;
        if (i >= FPci.NumFlds && !InitAutoAddFlds()) break;
        if (i >= FPci.NumFlds) break;
        if (isFree(FFieldList[i])) {
            FFieldList[i] = fresh;
            ++ExtraFldsAdded;
            return i;
        }
    }
    DoRunErr(no_more_extra_flds);
    return 0;
}

// Turns the record offset in Pos into an address for the fields of one buffer. Fields already
// ready are skipped, which keeps the buffer address from being added twice.
void TPrgData::UpdateFields(std::int32_t buffNum, Addr buffAddr, std::int32_t fileHndl) {
    FieldListChange change(*this);
    if (buffNum < 1 || buffNum > static_cast<std::int32_t>(FileBufferList.size())) return;
    const std::string buffName = rtrim(fieldText(FileBufferList[buffNum - 1].Name));
    for (std::int32_t i = FPci.NumTempFlds; i < FPci.NumFlds; ++i) {
        TFldSpec& f = FFieldList[i];
        if (f.RdyToUse || isFree(f)) continue;
        const bool byName = f.FileFld && rtrim(bufferNameOf(f)) == buffName;
        // Old-style files also name a buffer by number, offset by nine: buffer 1 matches fields
        // whose FBuffNum is 10.
        const bool byNumber = FOldRunPrgStyle && f.FBuffNum == buffNum + 9;
        if (!byName && !byNumber) continue;
        // A field that does not lie inside the record buffer stays unbound.
        const std::int64_t elements = f.ArrayNum > 0 ? f.ArrayNum : 1;
        // An array must fit with all its elements: at buffer address 1000, Pos 20, Isize 8 and
        // ArrayNum 5 need 40 valid bytes from 1020. The comparison with buffAddr catches a sum
        // that wrapped around.
        const Addr at = buffAddr + f.Pos;
        if (at < buffAddr || !addressSpace().valid(at, static_cast<std::size_t>(f.Isize * elements))) continue;
        f.RdyToUse = true;
        f.Pos = at;
        f.FileHndl = static_cast<std::uint16_t>(fileHndl);
        f.DBFField = false;
        f.DBFFldStart = 0;
        f.DBFFldPtr = 0;
        f.DBFFilePtr = 0;
    }
}

// Binds by buffer name only and leaves Pos as it is, unlike UpdateFields. With force, fields that
// are already ready take the new handle too.
void TPrgData::BtrvUpdateFields(std::string_view buffName, std::int32_t fileHndl, bool force) {
    FieldListChange change(*this);
    const std::string want = rtrim(std::string(buffName));
    for (std::int32_t i = FPci.NumTempFlds; i < FPci.NumFlds; ++i) {
        TFldSpec& f = FFieldList[i];
        if (!f.FileFld || isFree(f) || rtrim(bufferNameOf(f)) != want || (f.RdyToUse && !force)) continue;
        f.RdyToUse = true;
        f.FileHndl = static_cast<std::uint16_t>(fileHndl);
        f.DBFField = false;
        f.DBFFldStart = 0;
        f.DBFFldPtr = 0;
        f.DBFFilePtr = 0;
    }
}

void TPrgData::CBUpdateFields(std::string_view buffName, std::uint32_t table, bool force, std::int32_t fileHndl,
                              std::uint32_t (*dbfFieldOf)(std::uint32_t, std::int32_t)) {
    FieldListChange change(*this);
    const std::string want = rtrim(std::string(buffName));
    for (std::int32_t i = FPci.NumTempFlds; i < FPci.NumFlds; ++i) {
        TFldSpec& f = FFieldList[i];
        if (!f.FileFld || isFree(f) || rtrim(bufferNameOf(f)) != want || (f.RdyToUse && !force)) continue;
        // DBFFldStart serves as the field number in the table, and zero means there is none. Such
        // a field ends up not ready, even if it was ready before a forced call, though it still
        // receives the table and handle.
        f.RdyToUse = f.DBFFldStart != 0;
        f.DBFFldPtr = dbfFieldOf ? dbfFieldOf(table, f.DBFFldStart) : 0;
        f.DBFFilePtr = table;
        f.FileHndl = static_cast<std::uint16_t>(fileHndl);
    }
}

// Undoes UpdateFields: an address of 1020 less buffAddr 1000 is the offset 20 again, ready for the
// next binding. buffAddr must therefore be the address used when binding.
void TPrgData::CloseFields(std::int32_t fileHndl, Addr buffAddr) {
    FieldListChange change(*this);
    const std::int32_t firstExtra = FPci.NumFlds - FPci.NumExtraFlds;
    for (std::int32_t i = FPci.NumTempFlds; i < FPci.NumFlds; ++i) {
        TFldSpec& f = FFieldList[i];
        if (!f.FileFld || !f.RdyToUse || f.FileHndl != static_cast<std::uint16_t>(fileHndl)) continue;
        f.Pos -= buffAddr;
        f.RdyToUse = false;
        f.FileHndl = 0;
        // Old-style programs keep the number because UpdateFields may find the field by it at the
        // next opening.
        if (!FOldRunPrgStyle) f.FBuffNum = 0;
        // Marking the name hands an extra slot back to AddNewFld, which looks for this byte.
        if (i >= firstExtra) f.Name[0] = static_cast<char>(runfile::FreeSlotMark);
    }
}

namespace {

// Holders put back after a restore, kept with their room: a user-function call saves the
// caller's temporaries on every call, and allocating that room each time cost more than the copy.
constexpr std::size_t kSpareHolders = 8;
thread_local std::vector<std::unique_ptr<TempFieldsHolder>> spareHolders;

// A holder that finds the list full is destroyed when this parameter goes out of scope.
void keepSpare(std::unique_ptr<TempFieldsHolder> holder) {
    if (holder && spareHolders.size() < kSpareHolders) spareHolders.push_back(std::move(holder));
}

}  // namespace

// Makes the new holder the current guard; temporaries are copied later, by guardTemp or
// guardAllTemps. tempGuard_ is a plain pointer to it, so the caller must keep the holder alive
// until it passes it to RestoreTempFields.
std::unique_ptr<TempFieldsHolder> TPrgData::SaveTempFields() {
    std::unique_ptr<TempFieldsHolder> h;
    if (spareHolders.empty()) {
        h = std::make_unique<TempFieldsHolder>();
    } else {
        h = std::move(spareHolders.back());
        spareHolders.pop_back();
    }
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(FPci.NumTempFlds, 0)), FFieldList.size());
    // A reused holder still carries its last call's state, so these are reset. Old contents may
    // remain in specs, which is why an entry counts only once its bit or the all flag is set.
    h->count = n;
    h->saved = 0;
    h->all = false;
    h->specs.resize(n);
    // The mask has 64 bits, so 64 temporaries still use it and 65 are copied at once.
    if (n > 64) {
        std::copy_n(FFieldList.begin(), n, h->specs.begin());
        h->all = true;
    }
    h->outer = tempGuard_;
    tempGuard_ = h.get();
    return h;
}

// Must run before the write it guards. Only the first call for an index copies; a later copy would
// replace the caller's value with one made inside the call. The range test also keeps the shift
// below 64, since larger counts have the all flag set.
void TPrgData::guardTemp(std::size_t idx) {
    TempFieldsHolder& h = *tempGuard_;
    if (h.all || idx >= h.count) return;
    const std::uint64_t bit = std::uint64_t{1} << idx;
    if (h.saved & bit) return;
    h.specs[idx] = FFieldList[idx];
    h.saved |= bit;
}

void TPrgData::guardAllTemps() {
    TempFieldsHolder& h = *tempGuard_;
    if (h.all) return;
    const std::size_t n = std::min(h.count, FFieldList.size());
    // Entries saved earlier are skipped, because the list may by now hold the call's own values
    // for them.
    for (std::size_t i = 0; i < n; ++i)
        if (!(h.saved & (std::uint64_t{1} << i))) h.specs[i] = FFieldList[i];
    h.all = true;
}

void TPrgData::RestoreTempFields(std::unique_ptr<TempFieldsHolder> holder) {
    // With no holder there is nothing to put back, but the generation still advances twice, as for
    // a change's entry and exit.
    if (!holder) {
        bumpFieldGeneration();
        bumpFieldGeneration();
        return;
    }
    // Calls end innermost first; the guard around this call's caller takes over.
    if (tempGuard_ == holder.get() || !tempGuard_) tempGuard_ = holder->outer;
    const std::size_t n = std::min(holder->count, FFieldList.size());
    std::uint64_t saved = holder->all ? ~std::uint64_t{0} : holder->saved;
    // A shift by 64 is undefined, so a full mask is left alone. For n = 3 the mask keeps bits 0 to
    // 2.
    if (n < 64) saved &= (std::uint64_t{1} << n) - 1;
    // Temporaries are redeclared by every store and never held resolved: putting them back
    // starts no new generation, so that the caller's decodings outlive a user-function call.
    // Anything else in their place does. What was not saved has not changed.
    const auto temporary = [](const TFldSpec& f) { return f.Name[0] == runfile::TempFieldMark; };
    // Visits the saved indexes; clearing the lowest set bit each round makes a mask of binary 1010
    // give 1, then 3.
    const auto each = [&](auto&& fn) {
        if (holder->all && n > 64) {
            for (std::size_t i = 0; i < n; ++i) fn(i);
            return;
        }
        for (std::uint64_t m = saved; m; m &= m - 1) fn(static_cast<std::size_t>(std::countr_zero(m)));
    };
    bool onlyTemporaries = true;
    // This pass must finish before the copying starts, since it needs the marks of the specs about
    // to be overwritten as well as of the saved ones.
    each([&](std::size_t i) {
        if (!temporary(FFieldList[i]) || !temporary(holder->specs[i])) onlyTemporaries = false;
    });
    // Written past the guard's hooks: to the caller's own guard this is no change.
    if (!onlyTemporaries) bumpFieldGeneration();
    each([&](std::size_t i) { FFieldList[i] = holder->specs[i]; });
    if (!onlyTemporaries) bumpFieldGeneration();
    keepSpare(std::move(holder));
}

}  // namespace qv::core
