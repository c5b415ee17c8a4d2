/*
 * Ends a file's use, either wholly or for one program, and lets a program use a file that another
 * has opened. ROpen pushes the current buffer binding on FROpenHldr and makes a new one; popHolder
 * takes the latest one back. CloseFile chooses between dropping such a binding and a full close by
 * comparing FLocalOpen with the running program's FPrgCounter, and closeOne does the full close.
 * Files of type 'C' have no holder and are tracked in FileROpenList instead.
 */
#include "data/dbfile/btrv.h"

#include "data/dbfile/btrv_support.h"
#include "data/dbfile/file_program_state.h"
#include "data/dictionary/dict_globals.h"
#include "data/filecheck/checked_version.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qv::data {

using namespace xbase;

// Does the full close: memo data, back end, record buffer, control block and, on request, the file
// on disk, in that order. The file name is copied out before the control block is reset, which
// erases it.
void TBtrv::closeOne(std::int32_t handle, bool delFile) {
    TFileControl* f = control(handle);
    if (!f) return;
    ClearMemoFlds(handle);
    FinishMemoSave(handle, false);
    if (XbaseBackEnd* x = f->xbaseFile(); x && x->table()) {
        // Clear the changed flag before the back end closes, or the library would write an edited
        // record that nobody asked to save.
        d4changed(x->table(), 0);
        if (core::PrgData) core::PrgData->CloseFields(handle, 0);
    }
    if (f->backEnd) f->backEnd->close();
    const std::string fileName = f->FFileName;
    if (f->FBuffAlloc && f->FBuffPtr) {
        core::TPrgData* owner = core::PrgData;
        core::TBufferList* entry = nullptr;
        // The entry counts as this file's only when its address matches too; the running program's
        // list may hold another file under the same number.
        if (owner && f->FBuffNum >= 1 && f->FBuffNum <= 100) {
            core::TBufferList& e = owner->FileBufferList[static_cast<std::size_t>(f->FBuffNum - 1)];
            if (e.BuffPtr == f->FBuffPtr) entry = &e;
        }
        // Another open file that adopted this buffer keeps it: ownership passes to it.
        std::int32_t heir = 0;
        for (std::int32_t o = 1; o <= kMaxFiles && heir == 0; ++o) {
            const TFileControl* other = FFileInfo.find(static_cast<std::size_t>(o));
            if (o != handle && other && other->FFileOpen && other->FBuffPtr == f->FBuffPtr && !other->FBuffAlloc)
                heir = o;
        }
        if (heir != 0) {
            TFileControl& h = FFileInfo[static_cast<std::size_t>(heir)];
            h.FBuffAlloc = true;
            h.FBuffRemove = f->FBuffRemove;
            // The buffer lives on at the same address, so the entry just changes to the heir's
            // handle.
            if (entry) entry->FileHndl = heir;
        } else {
            if (entry) {
                // The fields and the entry are dealt with before the release below, because the
                // entry still holds this address.
                owner->CloseFields(handle, f->FBuffPtr);
                if (f->FBuffRemove) {
                    std::memset(static_cast<void*>(entry), 0, sizeof *entry);
                    // Mark the entry 255 and not 0: a zero first byte ends the list for
                    // SetFileBuff, which would hide the entries after it.
                    entry->Name[0] = static_cast<char>(255);
                } else {
                    // The name stays, so a later SetFileBuff with the same buffer name finds this
                    // entry and gives it a new buffer.
                    entry->BuffPtr = 0;
                    entry->FileHndl = 0;
                }
            }
            core::addressSpace().release(f->FBuffPtr);
        }
    }
    *f = TFileControl{};
    GloLastFileHndl = 0;
    if (delFile && !fileName.empty()) {
        std::error_code ec;
        if (std::filesystem::remove(fileName, ec)) filecheck::removeStamp(fileName);
    }
}

// Undoes the latest ROpen of the file. The entry to free is the one FBuffNum names now, so it is
// marked before the saved number comes back: if the opener used entry 3 and this program entry 7,
// entry 7 is freed and FBuffNum returns to 3. When the holder belongs to another program, prg's
// list is not touched.
void TBtrv::popHolder(core::TPrgData* prg, std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f || f->FROpenHldr.empty()) return;
    const TBuffInfo holder = f->FROpenHldr.back();
    f->FROpenHldr.pop_back();
    if (prg && holder.PrgNum == prg->FPrgCounter && f->FBuffNum >= 1 && f->FBuffNum <= 100) {
        core::TBufferList& e = prg->FileBufferList[static_cast<std::size_t>(f->FBuffNum - 1)];
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.Name[0] = static_cast<char>(255);
    }
    f->FBuffNum = holder.Num;
    f->FFileUpdtUDFTyp = holder.UpdtUDFTyp;
    f->FFileUpdtUDFLoc = holder.UpdtUDFLoc;
}

// Unless allFiles is set, a program that did not open the file loses just its own binding, and the
// file stays open for the others. Files with a nonzero FInternalKind are left alone.
bool TBtrv::CloseFile(std::int32_t handle, bool allFiles, bool delFile) {
    TFileControl* f = control(handle);
    if (!f || f->FInternalKind != 0) return false;
    CheckForChanges(handle);
    // CheckForChanges can run program code, so the control is looked up again before use.
    f = control(handle);
    if (!f) return false;
    core::TPrgData* prg = detail::currentPrg();
    if (prg && !allFiles && f->FLocalOpen != prg->FPrgCounter) {
        // Another program opened it: only this program's binding goes.
        if (!f->FROpenHldr.empty() && f->FROpenHldr.back().PrgNum == prg->FPrgCounter) {
            popHolder(prg, handle);
            prg->CloseFields(handle, f->FBuffPtr);
        } else if (auto& list = filePrgState(*prg).FileROpenList;
                   std::find(list.begin(), list.end(), handle) != list.end()) {
            list.erase(std::remove(list.begin(), list.end(), handle), list.end());
            prg->CloseFields(handle, 0);
        }
        return false;
    }
    // Holders are popped newest first, so FBuffNum ends as the opener's own number, which closeOne
    // needs to find the buffer entry.
    if (allFiles)
        while (!f->FROpenHldr.empty()) popHolder(prg, handle);
    f->FROpenHldr.clear();
    closeOne(handle, delFile);
    return false;
}

// Works in three passes: files bound through a buffer entry, then reopened tables, then files
// whose FLocalOpen is this program, which picks up those without an entry.
void TBtrv::ClosePrgFiles() {
    core::TPrgData* prg = detail::currentPrg();
    if (!prg) return;
    for (const core::TBufferList& e : prg->FileBufferList) {
        const auto first = static_cast<unsigned char>(e.Name[0]);
        if (first == 0 || first == 255 || e.FileHndl < 1) continue;
        CloseFile(e.FileHndl, false, false);
    }
    // Loop over a copy, because CloseFile erases handles from the real list.
    const std::vector<std::int32_t> reopened = filePrgState(*prg).FileROpenList;
    for (std::int32_t h : reopened) CloseFile(h, false, false);
    for (std::int32_t h = 1; h <= kMaxFiles; ++h) {
        const TFileControl* f = control(h);
        if (f && f->FLocalOpen == prg->FPrgCounter) CloseFile(h, false, false);
    }
}

// Gives the running program the use of a file that is already open. A repeated call by the same
// program returns true without a second binding. For type 'C' the fields are bound as table fields
// and the handle is listed, with no buffer entry.
bool TBtrv::ROpen(std::int32_t handle, char compFldTyp, bool addAll, std::int32_t checkUDFLoc) {
    core::TPrgData* prg = detail::currentPrg();
    TFileControl* f = control(handle);
    if (!prg || !f) return false;
    currentBuffName_ = f->FCBBuffName;
    if (f->FType == 'C') {
        auto& list = filePrgState(*prg).FileROpenList;
        if (std::find(list.begin(), list.end(), handle) != list.end()) return true;
        if (addAll || !prg->WinPrg) CallAddAllFlds(*prg, handle, true);
        bindTableFields(*prg, handle, false);
        list.push_back(handle);
        return true;
    }
    if (!f->FROpenHldr.empty() && f->FROpenHldr.back().PrgNum == prg->FPrgCounter) return true;
    // Save the earlier binding and update check before SetFileBuff overwrites FBuffNum; popHolder
    // puts these values back.
    TBuffInfo holder;
    holder.Num = f->FBuffNum;
    holder.UpdtUDFTyp = f->FFileUpdtUDFTyp;
    holder.UpdtUDFLoc = f->FFileUpdtUDFLoc;
    holder.PrgNum = prg->FPrgCounter;
    f->FROpenHldr.push_back(holder);
    if (!SetFileBuff(*prg, handle, f->FBuffPtr)) {
        popHolder(prg, handle);
        return false;
    }
    f->FFileUpdtUDFTyp = compFldTyp;
    f->FFileUpdtUDFLoc = checkUDFLoc;
    if (addAll) CallAddAllFlds(*prg, handle, false);
    return true;
}

}  // namespace qv::data
