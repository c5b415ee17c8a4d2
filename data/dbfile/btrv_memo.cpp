/*
 * Keeps the text of memo fields in a keyed file of its own, cut into numbered chunks, while the
 * data record holds a 12-byte link to it. AddNewMemoFld loads a field's text into the file's
 * control record, UpdateMemoFldValue changes it in memory, and SaveMemoFldsToDisk writes the
 * chunks and puts new links in the record buffer. FinishMemoSave must then be told how the record
 * write went, so that it can drop the replaced text or put it back. FBtrvMemo and FBtrvMemoActive
 * are shared by these steps: the current chunk, and whether it was read from the file.
 */
#include "data/dbfile/btrv.h"

#include "core/errors/error_report.h"
#include "core/program/run_time_globals.h"
#include "data/dictionary/dict_globals.h"
#include "data/dictionary/field_lists.h"
#include "platform/host.h"

#include <chrono>
#include <cstring>

namespace qv::data {

namespace {

// The 12 bytes a memo field holds in its record.
struct MemoLink {
    // A zero number means the field has no memo. The stamp is repeated in the chunks, and a chunk
    // with another stamp does not count as part of this link's text.
    std::uint32_t number = 0, length = 0, stamp = 0;
};

// A null address, or one without 12 valid bytes behind it, gives an all-zero link, which callers
// take as "no memo".
MemoLink readLink(core::Addr at) {
    MemoLink m;
    if (!at || !core::addressSpace().valid(at, 12)) return m;
    const std::uint8_t* p = core::addressSpace().at(at);
    m.number = getLe32(p);
    m.length = getLe32(p + 4);
    m.stamp = getLe32(p + 8);
    return m;
}

// Does nothing, and tells the caller nothing, when the 12 bytes are not valid. The link goes into
// the record buffer and reaches the disk with the record's own write.
void writeLink(core::Addr at, const MemoLink& m) {
    if (!at || !core::addressSpace().valid(at, 12)) return;
    std::uint8_t* p = core::addressSpace().at(at);
    putLe32(p, m.number);
    putLe32(p + 4, m.length);
    putLe32(p + 8, m.stamp);
}

// A link outside its record would be lost at the record's write.
bool linkInRecord(const TFileControl* f, core::Addr at) {
    // The address is tested against the buffer's start first, so the subtraction cannot wrap, and
    // the sum is made in 64 bits. A link may end exactly at the record's last byte: for 12 bytes
    // in a 100-byte record, offset 88 passes and 89 does not.
    return f && f->FBuffPtr && at >= f->FBuffPtr &&
           static_cast<std::int64_t>(at - f->FBuffPtr) + kBtrvMemoLinkSize <= static_cast<std::int64_t>(f->FRsze);
}

// Local time 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004. The value starts
// again each day, so it marks a memo only together with the memo's number.
std::uint32_t millisecondsSinceMidnight() {
    const auto now = platform::host().now();
    const auto t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

}  // namespace

void TBtrv::OpenBtrvMemoFile() {
    if (!settings_.UseBtrvMemos) return;
    memo_ = std::make_unique<KeyedBackEnd>(clientFor(nullptr));
    auto path = resolveDataPath(rtrim(DataDictPath) + "WBTRVMEMO.B");
    const std::int16_t status = path ? memo_->open(path->string(), "", keyed::open_mode::Normal)
                                     : keyed::status::FileNotFound;
    if (status != 0) {
        memo_.reset();
        core::DoWarnErrDirect(
            "The Btrieve Memo file (WBTRVMEMO.B) could not be opened and Btrieve Memos will not be available.");
        // With the setting off, the field methods answer as if there were no memos, so a missing
        // memo file is reported here once and not at each field.
        settings_.UseBtrvMemos = false;
        return;
    }
    std::array<std::uint8_t, 400> stat{};
    // A failed stat counts as "not empty". newMemoNumber then refuses to start a counter in a file
    // whose contents are unknown.
    memoFileWasEmpty_ = memo_->stat(stat) == 0 && decodeStat(stat).RecordTotal == 0;
}

// Reads one chunk by its key and makes it the current one. On success FBtrvMemo holds it,
// FBtrvMemoActive is true and, if asked for, the lock stays until SaveBtrvMemoRec or
// DelBtrvMemoRec lets it go. On failure both are reset, so a following save would insert.
bool TBtrv::GetBtrvMemoRec(std::uint32_t memoNum, std::uint32_t chunk, bool lock, std::uint32_t link) {
    if (!MemoFileOpen()) return false;
    const auto key = memoKey(memoNum, chunk);
    std::copy(key.begin(), key.end(), memo_->keyBuffer().begin());
    std::array<std::uint8_t, kMemoRecordSize> record{};
    std::uint32_t len = static_cast<std::uint32_t>(record.size());
    // A locking read never waits: a chunk held by another client answers at once.
    const std::uint16_t operation = keyed::op::GetEqual + (lock ? keyed::modifier::NoWaitLock : 0);
    const std::int16_t status = memo_->call(operation, record.data(), len, 0);
    if (status == 0) {
        const TBtrvMemo found = decodeMemo(record.data());
        // The key is number and chunk alone, so the stamp has to be compared here. A chunk under
        // the same key with another stamp is treated as not found.
        if (found.Memo_Cntr == memoNum && found.Memo_Subc == chunk && found.Memo_Link == link) {
            FBtrvMemo = found;
            FBtrvMemoActive = true;
            return true;
        }
    }
    FBtrvMemo = TBtrvMemo{};
    // The read may have succeeded and locked a chunk that the stamp then ruled out, so the lock
    // must be released on this path too.
    if (lock) {
        std::uint32_t zero = 0;
        memo_->call(keyed::op::Unlock, nullptr, zero, -1);
    }
    FBtrvMemoActive = false;
    return false;
}

// Writes FBtrvMemo, as an update when FBtrvMemoActive is set and as an insert otherwise. An update
// goes to the record the file is positioned on, so no other memo read may come between the locked
// GetBtrvMemoRec and this call. The buffer, lock and flag are cleared even when the write fails,
// so callers must keep what they still need from FBtrvMemo.
bool TBtrv::SaveBtrvMemoRec() {
    if (!MemoFileOpen()) return false;
    auto record = encodeMemo(FBtrvMemo);
    std::uint32_t len = static_cast<std::uint32_t>(record.size());
    const std::int16_t status = memo_->call(FBtrvMemoActive ? keyed::op::Update : keyed::op::Insert, record.data(), len, 0);
    FBtrvMemo = TBtrvMemo{};
    std::uint32_t zero = 0;
    memo_->call(keyed::op::Unlock, nullptr, zero, -1);
    FBtrvMemoActive = false;
    return status == 0;
}

// Deletes the chunk the last GetBtrvMemoRec found, and refuses when there is none. Afterwards
// nothing is current, so the next chunk must be read before it can be deleted.
bool TBtrv::DelBtrvMemoRec() {
    if (!MemoFileOpen() || !FBtrvMemoActive) return false;
    std::uint32_t len = 0;
    const std::int16_t status = memo_->call(keyed::op::Delete, nullptr, len, 0);
    FBtrvMemo = TBtrvMemo{};
    std::uint32_t zero = 0;
    memo_->call(keyed::op::Unlock, nullptr, zero, -1);
    FBtrvMemoActive = false;
    return status == 0;
}

// Hands out the next memo number, or 0 on failure. The record with number 0, chunk 0 and stamp 0
// is the counter, and its Memo_Size holds the last number given. It stays locked from the read to
// the save, so two clients cannot take the same number.
std::uint32_t TBtrv::newMemoNumber() {
    if (!GetBtrvMemoRec(0, 0, true, 0)) {
        // The read also fails when another client holds the counter. A new counter is therefore
        // made only if the file was empty when opened, since starting over could hand out numbers
        // already in use.
        if (!memoFileWasEmpty_) {
            core::DoWarnErrDirect("Problem with the Btrieve Memo file.  Unable to get new memo number.");
            return 0;
        }
        FBtrvMemo = TBtrvMemo{};
        // The count starts at 1, so the first memo in a new file gets number 2.
        FBtrvMemo.Memo_Size = 1;
        FBtrvMemoActive = false;
        if (!SaveBtrvMemoRec()) {
            core::DoWarnErrDirect("Problem with the Btrieve Memo file.  Unable to save main memo record.");
            return 0;
        }
        memoFileWasEmpty_ = false;
        // The save released the lock and cleared the buffer, so the counter has to be read again
        // under lock before it is raised.
        if (!GetBtrvMemoRec(0, 0, true, 0)) {
            core::DoWarnErrDirect("Problem with the Btrieve Memo file.  Unable to get new memo number.");
            return 0;
        }
    }
    const std::uint32_t number = FBtrvMemo.Memo_Size + 1;
    FBtrvMemo.Memo_Size = number;
    if (!SaveBtrvMemoRec()) {
        core::DoWarnErrDirect("Problem with the Btrieve Memo file.  Unable to save new memo number.");
        return 0;
    }
    return number;
}

// Writes the text as chunks 1, 2, 3 and so on and returns how many it took, or 0 on failure. Two
// full chunks and one more character make 3. The loop body runs before its test, so an empty text
// still gets one chunk of size 0 and the memo exists in the file. With inPlace, chunks already
// there are updated and those past the new end are left to the caller.
std::uint32_t TBtrv::writeMemoText(std::uint32_t number, std::uint32_t stamp, const std::string& text, bool inPlace) {
    std::uint32_t chunk = 1;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kMemoChunkSize, text.size() - at);
        // A chunk read with lock is updated by the write; one that is not there is inserted.
        if (!inPlace || !GetBtrvMemoRec(number, chunk, true, stamp)) FBtrvMemoActive = false;
        const bool update = FBtrvMemoActive;
        // The record is built afresh, so no characters of a longer old chunk stay behind the new
        // ones.
        FBtrvMemo = TBtrvMemo{};
        FBtrvMemo.Memo_Cntr = number;
        FBtrvMemo.Memo_Size = static_cast<std::uint32_t>(n);
        FBtrvMemo.Memo_Subc = chunk;
        FBtrvMemo.Memo_Link = stamp;
        std::memcpy(FBtrvMemo.Memo_Buff.data(), text.data() + at, n);
        FBtrvMemoActive = update;
        if (!SaveBtrvMemoRec()) {
            core::DoWarnErrDirect("Problem with the Btrieve Memo file.  Unable to save memo record.");
            // No link points to a new memo yet, so its written chunks are removed. After a failed
            // rewrite in place, the caller puts the old text back.
            if (!inPlace) deleteMemoChunks(number, stamp, 1);
            return 0;
        }
        at += n;
        ++chunk;
    } while (at < text.size());
    return chunk - 1;
}

// Joins the chunks from 1 until one is short or missing. A text that exactly fills its last chunk
// ends only at the missing next one, which is why chunks left from a longer text must be deleted.
std::string TBtrv::readMemoText(std::uint32_t number, std::uint32_t stamp) {
    std::string text;
    for (std::uint32_t c = 1; GetBtrvMemoRec(number, c, false, stamp); ++c) {
        // The stored size is capped, so a wrong one cannot read past the chunk's buffer.
        const std::size_t n = std::min<std::size_t>(FBtrvMemo.Memo_Size, kMemoChunkSize);
        text.append(FBtrvMemo.Memo_Buff.data(), n);
        if (n < kMemoChunkSize) break;
    }
    // The last chunk read is still marked current. Without this reset the next save would update
    // it instead of inserting.
    FBtrvMemoActive = false;
    return text;
}

// Each locked read positions the file for the delete that follows. The loop ends at the first
// chunk that is missing, has another stamp or is locked elsewhere, so later chunks then stay.
void TBtrv::deleteMemoChunks(std::uint32_t number, std::uint32_t stamp, std::uint32_t fromChunk) {
    for (std::uint32_t c = fromChunk; GetBtrvMemoRec(number, c, true, stamp); ++c)
        if (!DelBtrvMemoRec()) break;
}

// Collects number and stamp of the memos the current record buffer links to, using the
// dictionary's field list. The result is empty when there is no buffer or no field list, so an
// empty list does not prove that the record has no memos.
std::vector<std::pair<std::uint32_t, std::uint32_t>> TBtrv::recordMemoLinks(std::int32_t handle) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    TFileControl* f = control(handle);
    if (!f || !f->FBuffPtr || !cb_) return links;
    std::vector<TCBFldInfo> fields;
    if (!GetAllFieldsForFile(*cb_, padRight(f->FCBBuffName, 8), fields, kNoListLimit, false)) return links;
    for (const TCBFldInfo& info : fields) {
        if (info.Name.empty()) break;
        if (info.Typ != 'M') continue;
        const std::int32_t elements = std::max<std::int32_t>(info.ArrayNum, 1);
        for (std::int32_t e = 0; e < elements; ++e) {
            // Array elements lie Isize apart: offset 20, size 12 and 3 elements give 20, 32 and
            // 44. In a 50-byte record the third would end at 56, so the loop stops before it.
            const std::int64_t offset = static_cast<std::int64_t>(info.Offset) + static_cast<std::int64_t>(e) * info.Isize;
            if (offset < 0 || offset + kBtrvMemoLinkSize > f->FRsze) break;
            const MemoLink link = readLink(f->FBuffPtr + static_cast<core::Addr>(offset));
            if (link.number != 0) links.emplace_back(link.number, link.stamp);
        }
    }
    return links;
}

// Text held in memory comes before text in the file, so a program reads back its own unsaved
// change. Otherwise the link in the record is followed, and one with length 0 gives an empty
// string without reading the file.
std::string TBtrv::GetMemoFldValue(const core::TGetFldInfo& fld) {
    if (!settings_.UseBtrvMemos) return {};
    TFileControl* f = control(fld.fileHndl);
    if (f) {
        for (const TMemoFldSpec& m : f->FMemoFldSpecArray)
            if (m.CurrMemoFldInfo.loc == fld.loc) return m.MemoStr;
    }
    if (!linkInRecord(f, fld.loc)) return {};
    const MemoLink link = readLink(fld.loc);
    if (link.number == 0 || link.length == 0) return {};
    return readMemoText(link.number, link.stamp);
}

// Registers a memo field for editing and returns its index, or -1 if it cannot be kept. Fields are
// told apart by their address in the record buffer, so registering one twice gives the same index.
std::int32_t TBtrv::AddNewMemoFld(const core::TGetFldInfo& fld) {
    TFileControl* f = control(fld.fileHndl);
    if (!f || !settings_.UseBtrvMemos) return -1;
    for (std::size_t i = 0; i < f->FMemoFldSpecArray.size(); ++i)
        if (f->FMemoFldSpecArray[i].CurrMemoFldInfo.loc == fld.loc) return static_cast<std::int32_t>(i);
    if (!linkInRecord(f, fld.loc)) {
        core::DoWarnErrDirect("A memo field lies outside the " + std::to_string(f->FRsze) + "-byte record of " +
                              rtrim(f->FFileNameOnly) + "; its text cannot be kept.");
        return -1;
    }
    TMemoFldSpec m;
    m.CurrMemoFldPrgData = core::PrgData;
    m.CurrMemoFldInfo = fld;
    const MemoLink link = readLink(fld.loc);
    m.CurrMemoSpecNum = link.number;
    m.CurrMemoLength = link.length;
    m.CurrMemoLink = link.stamp;
    // The text must be fetched before the entry is added: GetMemoFldValue searches the array first
    // and would find the new entry with its text still empty.
    m.MemoStr = GetMemoFldValue(fld);
    f->FMemoFldSpecArray.push_back(std::move(m));
    const auto index = static_cast<std::int32_t>(f->FMemoFldSpecArray.size() - 1);
    // The program's field spec remembers the index until ClearMemoFlds sets it back to -1.
    if (core::PrgData && fld.FldSpecLoc != 0) {
        core::TFldSpec spec = core::PrgData->GetFldSpec(fld.FldSpecLoc);
        spec.MemoFldArrayNum = index;
        core::PrgData->PutFldSpec(fld.FldSpecLoc, spec);
    }
    return index;
}

// Changes the text in memory only. Equal text does not mark the field as changed, so
// SaveMemoFldsToDisk skips it.
void TBtrv::UpdateMemoFldValue(std::int32_t fileNum, std::int32_t arrayNum, std::string_view text) {
    TFileControl* f = control(fileNum);
    if (!f || arrayNum < 0 || arrayNum >= static_cast<std::int32_t>(f->FMemoFldSpecArray.size())) return;
    TMemoFldSpec& m = f->FMemoFldSpecArray[static_cast<std::size_t>(arrayNum)];
    if (m.MemoStr == text) return;
    m.MemoStr = std::string(text);
    m.Changed = true;
    f->FModified = true;
}

// Writes the changed memos ahead of the record, because the links it puts in the buffer must go
// out with that record. What it did is noted in pendingMemos_ for FinishMemoSave. Returns true
// when there is nothing to do, and false after undoing its own work when a memo could not be
// written.
bool TBtrv::SaveMemoFldsToDisk(std::int32_t fileNum) {
    TFileControl* f = control(fileNum);
    if (!f || !settings_.UseBtrvMemos || !MemoFileOpen()) return true;
    const std::uint32_t stamp = millisecondsSinceMidnight();
    bool ok = true;
    auto& pending = pendingMemos_[static_cast<std::size_t>(fileNum)];
    const auto pendingMemo = [](std::uint32_t number, std::uint32_t stamp, const MemoLink& old, core::Addr loc) {
        PendingMemo p;
        p.number = number;
        p.stamp = stamp;
        p.oldNumber = old.number;
        p.oldStamp = old.stamp;
        p.fieldLoc = loc;
        p.oldLength = old.length;
        return p;
    };
    for (TMemoFldSpec& m : f->FMemoFldSpecArray) {
        if (!m.Changed) continue;
        const MemoLink old = readLink(m.CurrMemoFldInfo.loc);
        const auto length = static_cast<std::uint32_t>(m.MemoStr.size());
        // A memo still in the file keeps its number: its chunks are rewritten and those past
        // the new end go once the record is written. Its old text is kept to put back when
        // the record write fails.
        const bool stillThere = old.number != 0 && GetBtrvMemoRec(old.number, 1, false, old.stamp);
        // The probe left chunk 1 marked current, and that mark must not reach the next save.
        FBtrvMemoActive = false;
        if (stillThere) {
            PendingMemo p = pendingMemo(old.number, old.stamp, old, m.CurrMemoFldInfo.loc);
            p.inPlace = true;
            p.oldText = readMemoText(old.number, old.stamp);
            p.chunks = writeMemoText(old.number, old.stamp, m.MemoStr, true);
            if (p.chunks == 0) {
                // This memo is not yet in the pending list, so its old text is put back here.
                // Those saved before it are undone by FinishMemoSave below.
                writeMemoText(old.number, old.stamp, p.oldText, true);
                ok = false;
                break;
            }
            pending.push_back(std::move(p));
            writeLink(m.CurrMemoFldInfo.loc, {old.number, length, old.stamp});
            continue;
        }
        // A new memo (or one whose chunks are gone) takes a new number.
        const std::uint32_t number = newMemoNumber();
        if (number == 0 || writeMemoText(number, stamp, m.MemoStr) == 0) {
            ok = false;
            break;
        }
        pending.push_back(pendingMemo(number, stamp, old, m.CurrMemoFldInfo.loc));
        writeLink(m.CurrMemoFldInfo.loc, {number, length, stamp});
    }
    // The list of memos and their texts is cleared after success and failure alike, so a field
    // must be registered again before its next change.
    if (!ok) FinishMemoSave(fileNum, false);
    ClearMemoFlds(fileNum);
    f->FModified = false;
    return ok;
}

// Completes or undoes SaveMemoFldsToDisk once the result of the record write is known. A memo with
// a new number loses its old chunks on success and its new ones on failure. A failure also puts
// the old link back in the record buffer.
void TBtrv::FinishMemoSave(std::int32_t fileNum, bool recordSaved) {
    if (fileNum < 1 || fileNum > kMaxFiles) return;
    auto& pending = pendingMemos_[static_cast<std::size_t>(fileNum)];
    for (const PendingMemo& p : pending) {
        if (p.inPlace) {
            if (recordSaved) {
                // If the new text took 2 chunks and the old one had 5, this deletes chunks 3, 4
                // and 5.
                deleteMemoChunks(p.number, p.stamp, p.chunks + 1);
            } else {
                const std::uint32_t back = writeMemoText(p.number, p.stamp, p.oldText, true);
                // The old text may be shorter than the failed new one, so chunks past its end are
                // removed as well.
                if (back != 0) deleteMemoChunks(p.number, p.stamp, back + 1);
                writeLink(p.fieldLoc, {p.oldNumber, p.oldLength, p.oldStamp});
            }
            continue;
        }
        if (recordSaved) {
            if (p.oldNumber != 0) deleteMemoChunks(p.oldNumber, p.oldStamp, 1);
        } else {
            deleteMemoChunks(p.number, p.stamp, 1);
            writeLink(p.fieldLoc, {p.oldNumber, p.oldLength, p.oldStamp});
        }
    }
    pending.clear();
}

void TBtrv::ClearMemoFlds(std::int32_t fileNum) {
    TFileControl* f = control(fileNum);
    if (!f) return;
    for (TMemoFldSpec& m : f->FMemoFldSpecArray) {
        core::TPrgData* prg = m.CurrMemoFldPrgData;
        // The remembered program is used only while it is still the current one. Comparing the
        // pointers first keeps a program that has since ended from being touched.
        if (prg && prg == core::PrgData && m.CurrMemoFldInfo.FldSpecLoc != 0) {
            core::TFldSpec spec = prg->GetFldSpec(m.CurrMemoFldInfo.FldSpecLoc);
            spec.MemoFldArrayNum = -1;
            prg->PutFldSpec(m.CurrMemoFldInfo.FldSpecLoc, spec);
        }
    }
    f->FMemoFldSpecArray.clear();
}

}  // namespace qv::data
