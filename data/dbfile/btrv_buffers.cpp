/*
 * Ties an open file's record buffer to a program's buffer list and field table, and settles what
 * happens to an edited record. SetFileBuff decides which buffer a file uses and under which entry
 * number; CallAddAllFlds then builds field specs from that address and number, so for files with a
 * record buffer it has to run second. CheckForChanges decides whether an edited record goes to the
 * save hook before another operation replaces it. ResetSeqBuffer and AddFldToBuff share
 * FRszeRemain to build up a delimited text record one field at a time.
 */
#include "data/dbfile/btrv.h"

#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "data/dbfile/btrv_support.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/field_lists.h"

#include <algorithm>
#include <cstring>

namespace qv::data {

using namespace xbase;

namespace {

std::string entryName(const core::TBufferList& e) { return std::string(e.Name, sizeof e.Name); }

// The name is stored blank-padded and without a terminator, the same form SetFileBuff compares, so
// a match covers the full width of Name.
void bindEntry(core::TBufferList& e, const std::string& name, core::Addr buff, std::int32_t handle) {
    const std::string padded = padRight(name, sizeof e.Name);
    std::memcpy(e.Name, padded.data(), sizeof e.Name);
    e.BuffPtr = buff;
    e.FileHndl = handle;
}

}  // namespace

// Finds the program's entry for the file's buffer name or takes a free one, and keeps its 1-based
// number in FBuffNum. A first name byte of 0 ends the list, and 255 marks a freed entry that can
// be used again. If the list holds CUST, a freed entry, ORD and then the end, a new name gets
// index 1 and FBuffNum 2.
bool TBtrv::SetFileBuff(core::TPrgData& prg, std::int32_t handle, core::Addr buffPtr) {
    TFileControl* f = control(handle);
    if (!f) return false;
    const std::string name = padRight(f->FCBBuffName, 8);
    auto& list = prg.FileBufferList;
    int firstFree = -1;
    std::size_t i = 0;
    for (; i < list.size() && list[i].Name[0] != '\0'; ++i) {
        core::TBufferList& e = list[i];
        if (static_cast<unsigned char>(e.Name[0]) == 255) {
            // Remember the first freed entry but keep scanning: the name may still turn up further
            // down, and stopping here would leave two entries with one name.
            if (firstFree < 0) firstFree = static_cast<int>(i);
            continue;
        }
        if (entryName(e) != name) continue;
        if (e.BuffPtr != 0) {
            // Adopt the entry's buffer only when it holds this file's whole record; a
            // shorter one would be read and written past its end.
            if (core::addressSpace().extent(e.BuffPtr) < static_cast<std::size_t>(f->FRsze)) return false;
            // The file's own buffer is released before the entry's address replaces it, since the
            // pointer would be lost. FBuffAlloc then goes false because this file did not allocate
            // the adopted buffer.
            if (f->FBuffAlloc && f->FBuffPtr && f->FBuffPtr != e.BuffPtr) core::addressSpace().release(f->FBuffPtr);
            f->FBuffPtr = e.BuffPtr;
            f->FBuffAlloc = false;
        } else {
            // A named entry without a buffer, as closeOne leaves it when FBuffRemove is false,
            // takes the caller's buffer.
            e.BuffPtr = buffPtr;
            e.FileHndl = handle;
            prg.UpdateFields(static_cast<std::int32_t>(i + 1), buffPtr, handle);
        }
        f->FBuffRemove = false;
        f->FBuffNum = static_cast<std::int32_t>(i + 1);
        return true;
    }
    const std::size_t slot = firstFree >= 0 ? static_cast<std::size_t>(firstFree) : i;
    if (slot >= list.size()) return false;  // all 100 entries are taken
    bindEntry(list[slot], f->FCBBuffName, buffPtr, handle);
    prg.UpdateFields(static_cast<std::int32_t>(slot + 1), buffPtr, handle);
    f->FBuffNum = static_cast<std::int32_t>(slot + 1);
    return true;
}

// Adds the file's fields to the program in one of two forms. With incCBFile the specs carry the
// buffer name and DBFStart and have no address; otherwise each points into the record buffer at
// FBuffPtr plus the field's offset. The list ends at the first empty name, and a 0 from AddNewFld
// stops the run with the fields added so far left in place.
void TBtrv::CallAddAllFlds(core::TPrgData& prg, std::int32_t handle, bool incCBFile) {
    TFileControl* f = control(handle);
    if (!f) return;
    std::vector<TCBFldInfo> list;
    // Only an xBase table's fields have FILEDBF rows to require.
    if (!GetAllFieldsForFile(*cb_, padRight(f->FCBBuffName, 8), list, 300, incCBFile)) return;
    for (const TCBFldInfo& info : list) {
        if (info.Name.empty()) break;
        core::TFldSpec spec;
        std::memset(static_cast<void*>(&spec), 0, sizeof spec);
        const std::string name = padRight(info.Name, 15);
        std::memcpy(spec.Name, name.data(), 15);
        spec.Pos = f->FBuffPtr + info.Offset;
        spec.Typ = info.Typ;
        spec.Dec = info.Dec;
        spec.Dsize = info.Dsize;
        spec.ArrayNum = info.ArrayNum;
        spec.FileFld = true;
        spec.Isize = info.Isize;
        spec.FBuffNum = static_cast<std::uint8_t>(f->FBuffNum);
        spec.RdyToUse = true;
        spec.MemoFldArrayNum = -1;
        spec.FileHndl = static_cast<std::uint16_t>(handle);
        if (incCBFile) {
            spec.RdyToUse = false;
            spec.Pos = 0;
            spec.DBFField = true;
            spec.DBFFldStart = info.DBFStart;
            const std::string buff = padRight(f->FCBBuffName, 8);
            // A length byte comes first, then the eight blank-padded name characters.
            spec.DBFBuffer[0] = 8;
            std::memcpy(spec.DBFBuffer + 1, buff.data(), 8);
        } else if (!f->FBuffPtr ||
                   !core::addressSpace().valid(spec.Pos, static_cast<std::size_t>(info.Isize) *
                                                             std::max<std::size_t>(info.ArrayNum, 1))) {
            // An ArrayNum of 0 counts as one element; with Isize 8 and ArrayNum 12 the field needs
            // 96 valid bytes from its position.
            continue;  // a field outside the record stays out
        }
        if (prg.AddNewFld(spec) == 0) {
            core::DoWarnErrDirect("Add Fld returned 0");
            return;
        }
    }
}

// Refreshes the copy of the record in FExtraBuffPtr; FindRec calls it after a read, whether that
// succeeded or not. For an xBase table the copy is resized to the record width, otherwise it keeps
// its size.
void TBtrv::UpdateExtraBuff(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return;
    if (XbaseBackEnd* x = f->xbaseFile(); x && x->table()) {
        // A byte copy: assign from chars into bytes went element by element.
        const char* rec = d4recordLow(x->table());
        f->FExtraBuffPtr.resize(static_cast<std::size_t>(d4recWidthLow(x->table())));
        if (!f->FExtraBuffPtr.empty()) std::memcpy(f->FExtraBuffPtr.data(), rec, f->FExtraBuffPtr.size());
        return;
    }
    if (!f->FBuffPtr) return;
    const std::size_t n = detail::bytesWithin(f->FBuffPtr, f->FExtraBuffPtr.size());
    std::memcpy(f->FExtraBuffPtr.data(), core::addressSpace().at(f->FBuffPtr), n);
}

// Lets the program's own check, present when FFileUpdtUDFTyp is 'X', decide whether a changed
// record is saved. A true answer calls the saveRec hook; a false one falls through to the reset at
// the end. The check and the hook can run program code, so callers fetch the file control again
// afterwards.
void TBtrv::CheckForChanges(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f) return;
    XbaseBackEnd* x = f->xbaseFile();
    if (f->FFileUpdtUDFTyp == 'X' && !ChangeCheckOff) {
        bool changed = GetFileStatus(4, handle);
        // An argument of -1 asks for the flag without setting it, while the 0 further down clears
        // it.
        if (x && x->table() && d4changed(x->table(), -1) > 0) changed = true;
        if (!changed) return;
        core::TPrgData* prg = core::PrgData;
        if (prg && prg->GetBool('X', f->FFileUpdtUDFLoc)) {
            if (hooks_.saveRec) hooks_.saveRec(handle);
            return;
        }
    }
    // Nothing is to be saved: keep the library from writing the change on its own.
    if (x && x->table()) d4changed(x->table(), 0);
}

// Starts an empty record: all FRsze bytes are free again, so the next AddFldToBuff writes at
// offset 0 and puts no comma first.
void TBtrv::ResetSeqBuffer(std::int32_t handle) {
    if (TFileControl* f = control(handle)) {
        f->FRszeRemain = f->FRsze;
        if (f->FBuffPtr) std::memset(core::addressSpace().at(f->FBuffPtr), 0, static_cast<std::size_t>(f->FRsze));
    }
}

// Appends one field as delimited text at offset FRsze minus FRszeRemain: with 80 and 50 it starts
// at 30. Type 'A' values go in double quotes, and put drops bytes once no room remains.
bool TBtrv::AddFldToBuff(std::int32_t handle, const core::TGetFldInfo& fld) {
    TFileControl* f = control(handle);
    if (!f || !f->FBuffPtr) return false;
    if (f->FRszeRemain < fld.dsize) return false;
    std::uint8_t* buff = core::addressSpace().at(f->FBuffPtr);
    std::int32_t at = f->FRsze - f->FRszeRemain;
    auto put = [&](std::uint8_t byte) {
        if (f->FRszeRemain <= 0) return;
        buff[at++] = byte;
        --f->FRszeRemain;
    };
    if (at > 0) put(',');
    const bool alpha = fld.typ == 'A';
    if (alpha) put('"');
    const std::size_t n = static_cast<std::size_t>(std::max(fld.dsize, 0));
    if (fld.loc && core::addressSpace().valid(fld.loc, n)) {
        const std::uint8_t* src = core::addressSpace().at(fld.loc);
        for (std::size_t i = 0; i < n; ++i) put(src[i]);
    }
    if (alpha) put('"');
    return false;
}

}  // namespace qv::data
