/*
 * Writes, deletes, clears, locks and unlocks the current record of an open file, and ends the
 * transactions those changes belong to. Each record call looks up the handle's TFileControl and
 * branches on its back end: xBase table, sequential file or keyed file. FActive carries the state
 * between calls: when set, a save rewrites the current record, otherwise it adds a new one.
 * Results go into FStat, and saves and deletes usually end in ClearBuffer, which also drops the
 * record lock. Keyed files and tables that changed together are committed through one journal.
 */
#include "data/dbfile/btrv.h"

#include "data/keyed/intent_journal.h"

#include "core/errors/error_report.h"
#include "core/errors/message_numbers.h"
#include "core/services/screen_services.h"
#include "data/dbfile/btrv_support.h"
#include "data/dictionary/dict_globals.h"
#include "platform/bytes/byte_order.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qv::data {

namespace ks = keyed::status;
namespace kop = keyed::op;
using detail::currentPrg;
using detail::recordBytes;
using namespace xbase;

namespace {
// The program counts keys from 1 and the record manager from 0, so key 3 goes out as 2. Both 255
// and 0, which name no key, fall back to key 0.
std::int8_t keyNumberOf(const TFileControl& f) {
    return f.FActiveKeyNum == 255 || f.FActiveKeyNum <= 0 ? 0 : static_cast<std::int8_t>(f.FActiveKeyNum - 1);
}
bool xbaseTransactionOpen(const core::TPrgData* prg) { return prg && prg->TransactionActive; }

}  // namespace

// Returns true when the save is done. With noClear the record stays in the buffer, and unlock then
// decides whether its lock goes. Without noClear, ClearBuffer empties the buffer and releases the
// lock whatever unlock says.
bool TBtrv::SaveRec(std::int32_t handle, bool noClear, bool unlock) {
    TFileControl* fp = control(handle);
    if (!fp) {
        FStat = ks::FileNotOpen;
        return false;
    }
    TFileControl& f = *fp;
    if (f.FReadOnly) return false;
    core::TPrgData* prg = currentPrg();
    // A program barred from saving is told that the save worked, so it carries on as usual;
    // neither the file nor the buffer is touched.
    if (prg && prg->PrgNoSave) {
        FStat = 0;
        return true;
    }
    if (XbaseBackEnd* x = f.xbaseFile()) {
        DATA4* t = x->table();
        if (!t) return false;
        int rc = f.FActive ? d4write(t, -1) : d4append(t);
        // A save outside a transaction is on the disk when SAVE returns, as a keyed one is.
        if (rc == 0 && !xbaseTransactionOpen(prg)) rc = d4syncSaved(t);
        FStat = rc;
        f.FError = rc;
        if (rc != 0) return false;
        f.FActive = true;
        f.FModified = false;
        // An append gives the record its number, so FRnum can only be taken after the write.
        f.FRnum = static_cast<std::int32_t>(d4recNoLow(t));
        if (noClear) {
            // Locks taken inside an open transaction must last until it ends, so here the lock and
            // its FAnyLocked flag both stay.
            if (unlock && !xbaseTransactionOpen(prg)) {
                d4unlock(t);
                f.FAnyLocked = false;
            }
            UpdateExtraBuff(handle);
        } else {
            ClearBuffer(handle, false, true);
        }
        return true;
    }
    if (f.FRsze == 0) {
        core::DoRunErr(core::file_not_open);
        return false;
    }
    auto buff = recordBytes(f);
    if (SequentialBackEnd* s = f.sequentialFile()) {
        if (s->fd() < 0 || buff.empty()) return false;
        // One buffer for every line: a report saves a line per record.
        static thread_local std::vector<std::uint8_t> out;
        out.assign(buff.begin(), buff.end());
        // The line end is part of the fixed record length: the last two bytes of the buffer are
        // overwritten in the copy. A record of 80 bytes keeps 78 of data.
        if (f.FType == 'F' && out.size() >= 2) {
            out[out.size() - 2] = 13;
            out[out.size() - 1] = 10;
        } else if (f.FType == 'X') {
            std::size_t len = 0;
            const bool rewrite = f.FActive && f.FLastRecSize >= f.FLastLineEnd;
            // FLastRecSize counts the line end. A line read as 42 bytes with a 2-byte end gives 40
            // bytes of text, and the end added below brings it back to 42, so the next line is not
            // overwritten.
            if (rewrite) {
                // A line that was read goes back at its own length, with the line end it had.
                len = std::min<std::size_t>(static_cast<std::size_t>(f.FLastRecSize - f.FLastLineEnd), out.size());
            } else {
                len = out.size();
                while (len > 0 && (out[len - 1] == ' ' || out[len - 1] == 0)) --len;
                // Trailing blanks and zero bytes are not stored in a new line. A buffer holding
                // ABC and 77 blanks gives a len of 3 and a FLastRecSize of 5.
                f.FLastRecSize = static_cast<std::int32_t>(len) + 2;
                f.FLastLineEnd = 2;
            }
            out.resize(len);
            if (!rewrite) {
                // A last line without its end would run into the new one.
                const std::uint8_t last = s->lastByte();
                if (last != 10 && last != 13) out.insert(out.begin(), {std::uint8_t{13}, std::uint8_t{10}});
            }
            if (rewrite && f.FLastLineEnd == 1) {
                out.push_back(f.FLastLineEndChar);
            } else {
                out.push_back(13);
                out.push_back(10);
            }
        }
        // A record that was read is rewritten where it stands; a new one goes at the end,
        // never over the record read before it.
        const std::int64_t at = f.FActive ? static_cast<std::int64_t>(f.FPtr) : s->end();
        if (at < 0 || !s->write(out.data(), out.size(), at)) {
            FStat = ks::IoError;
            return false;
        }
        if (!f.FActive) f.FPtr = static_cast<std::int32_t>(at);
        if (!noClear) ClearBuffer(handle, false, true);
        FStat = 0;
        return true;
    }
    KeyedBackEnd* k = f.keyedFile();
    if (!k) return false;
    // The memo texts go out before the record, and a failure there stops the save while the record
    // is still untouched. FinishMemoSave then learns whether the record itself was written, so it
    // must be called on both outcomes.
    if (settings_.UseBtrvMemos && !SaveMemoFldsToDisk(handle)) return false;
    std::uint32_t len = static_cast<std::uint32_t>(buff.size());
    const std::int16_t st = k->call(f.FActive ? kop::Update : kop::Insert, buff.data(), len, keyNumberOf(f));
    if (settings_.UseBtrvMemos) FinishMemoSave(handle, st == 0);
    FStat = st;
    f.FError = st;
    if (st != 0) return false;
    f.FModified = false;
    if (!noClear) {
        ClearBuffer(handle, false, true);
        return true;
    }
    // The record stays current either way, so that the next save updates it.
    f.FActive = true;
    if (unlock) {
        // While the lock is to be kept on a file of lock type R, the record is fetched again by
        // its physical position. The change check is off during that find and then gets its former
        // value back. FStat is set to 0 because the save has already succeeded, whatever the find
        // reports.
        UnlockRecord(handle);
    } else if (settings_.MultiUser && f.FLockType == 'R') {
        std::array<std::uint8_t, 4> pos{};
        std::uint32_t plen = 4;
        if (k->call(kop::GetPosition, pos.data(), plen, 0) == 0) {
            const bool was = ChangeCheckOff;
            ChangeCheckOff = true;
            FindRec(handle, 'D', 0, static_cast<std::int32_t>(platform::loadU32(pos.data())), true, false, false, {},
                    {}, {}, 0);
            ChangeCheckOff = was;
            FStat = 0;
        }
    }
    UpdateExtraBuff(handle);
    return true;
}

// Only an active record can be deleted, and a sequential file ends at the warning below. On a
// keyed file the buffer is cleared even when the delete fails, so the program must find the record
// again before another try.
bool TBtrv::DelRec(std::int32_t handle) {
    core::TPrgData* prg = currentPrg();
    if (prg && prg->PrgNoDelete) return false;
    TFileControl* fp = control(handle);
    if (!fp) return false;
    TFileControl& f = *fp;
    if (!f.FActive) {
        core::DoWarnErrMsg(0, core::rec_not_active, rtrim(f.FFileNameOnly), 0);
        return false;
    }
    if (XbaseBackEnd* x = f.xbaseFile()) {
        if (!x->table()) return false;
        // The deletion mark has to be flushed before ClearBuffer runs, because ClearBuffer takes
        // the mark off the record in memory again.
        d4delete(x->table());
        d4flush(x->table());
        ClearBuffer(handle, false, true);
        FStat = 0;
        return true;
    }
    if (KeyedBackEnd* k = f.keyedFile()) {
        // The memo chunks go only once the record is gone, so a failed delete keeps its texts.
        const auto memos = settings_.UseBtrvMemos && MemoFileOpen() ? recordMemoLinks(handle)
                                                                    : std::vector<std::pair<std::uint32_t, std::uint32_t>>{};
        auto buff = recordBytes(f);
        std::uint32_t len = static_cast<std::uint32_t>(buff.size());
        const std::int16_t st = k->call(kop::Delete, buff.data(), len, 0);
        FStat = st;
        f.FError = st;
        if (st == 0)
            for (const auto& [number, stamp] : memos) deleteMemoChunks(number, stamp, 1);
        ClearBuffer(handle, false, true);
        return st == 0;
    }
    core::DoWarnErrMsg(0, core::cant_delete_rec, rtrim(f.FFileNameOnly), 0);
    return false;
}

// Leaves the file without a current record, so that the next save adds one. With recNumOnly the
// field values stay in the buffer and only the record's identity is dropped. Callers that have
// just saved or deleted pass noCheck, as there are no pending edits left to ask about.
void TBtrv::ClearBuffer(std::int32_t handle, bool recNumOnly, bool noCheck) {
    if (!noCheck) CheckForChanges(handle);
    TFileControl* fp = control(handle);
    if (!fp) return;
    TFileControl& f = *fp;
    f.FActive = false;
    f.FRnum = 0;
    f.FModified = false;
    UnlockRecord(handle);
    XbaseBackEnd* x = f.xbaseFile();
    DATA4* t = x ? x->table() : nullptr;
    if (t) {
        // Recalling removes a deletion mark from the buffer, which would otherwise pass to the
        // next record. The changed flag is reset straight after it, before d4appendStart moves the
        // table, so that CodeBase does not write the old record back.
        d4recall(t);
        d4changed(t, 0);
        d4appendStart(t, 1);
    }
    if (recNumOnly) return;
    if (t) {
        d4blank(t);
        d4changed(t, 0);
    } else {
        if (auto b = recordBytes(f); !b.empty()) std::memset(b.data(), 0, b.size());
        ClearMemoFlds(handle);
        f.FRszeRemain = f.FRsze;
    }
    UpdateExtraBuff(handle);
    core::screenServices().RefreshForm();
}

// Does nothing unless FAnyLocked is set, so it may be called at any time. The flag is dropped even
// when an open transaction holds on to the table's locks; their release is then left to the end of
// that transaction.
void TBtrv::UnlockRecord(std::int32_t handle) {
    TFileControl* f = control(handle);
    if (!f || !f->FAnyLocked) return;
    if (KeyedBackEnd* k = f->keyedFile()) {
        std::uint32_t len = 0;
        k->call(kop::Unlock, nullptr, len, 0);
    } else if (XbaseBackEnd* x = f->xbaseFile(); x && x->table()) {
        // An open xBase transaction keeps its locks until it ends.
        if (!xbaseTransactionOpen(currentPrg())) d4unlock(x->table());
    }
    f->FAnyLocked = false;
}

// A running program releases only the files whose FLocalOpen carries its own counter. Without a
// program, or with a counter of 0, the locks of all open files go.
void TBtrv::UnlockAll() {
    core::TPrgData* prg = currentPrg();
    const std::int32_t owner = prg ? prg->FPrgCounter : 0;
    for (std::int32_t h = 1; h <= kMaxFiles; ++h) {
        const TFileControl* f = control(h);
        if (f && (owner == 0 || f->FLocalOpen == owner)) UnlockRecord(h);
    }
}

// Locks the current record on request, for files of lock type O in multi-user mode only. With
// lockRec false it returns true only if there was a lock to release.
bool TBtrv::LockRecord(std::int32_t handle, bool lockRec) {
    if (!CheckHandle(handle)) return false;
    TFileControl& f = *control(handle);
    if (!lockRec) {
        if (!f.FAnyLocked) return false;
        UnlockRecord(handle);
        return true;
    }
    if (!settings_.MultiUser || f.FLockType != 'O' || !f.FActive) return false;
    bool ok = false;
    if (XbaseBackEnd* x = f.xbaseFile(); x && x->table()) {
        const long rec = d4recNoLow(x->table());
        // The record is read again once it is locked, because another user may have changed it
        // between the find and the lock.
        ok = d4lock(x->table(), rec) == 0 && d4go(x->table(), rec) == 0;
    } else if (KeyedBackEnd* k = f.keyedFile()) {
        auto buff = recordBytes(f);
        std::array<std::uint8_t, 4> pos{};
        std::uint32_t plen = 4;
        if (buff.size() >= 4 && k->call(kop::GetPosition, pos.data(), plen, 0) == 0) {
            // GetDirect expects the 4-byte position at the start of the data buffer, where the
            // record it reads then replaces it. That is why a buffer shorter than 4 bytes is
            // turned away.
            std::memcpy(buff.data(), pos.data(), 4);
            FStat = keyedRead(f, kop::GetDirect + keyed::modifier::NoWaitLock);
            ok = FStat == 0;
        }
    }
    if (ok) {
        f.FAnyLocked = true;
        UpdateExtraBuff(handle);
        core::screenServices().RefreshForm();
    } else {
        f.FAnyLocked = true;  // whatever was taken goes
        UnlockRecord(handle);
    }
    return ok;
}

// Passes a transaction operation to the record manager: 19 begins, 20 ends and 21 aborts. The
// position block and key are only blank space the call requires. The owner changes only on
// success, so after a failed end the transaction still belongs to its program and can be aborted.
void TBtrv::Trans(std::int32_t opCode) {
    keyed::PositionBlock scratch{};
    std::array<std::uint8_t, 255> key{};
    std::uint32_t len = 0;
    const core::TPrgData* prg = currentPrg();
    FStat = keyed::recordManagerCall(static_cast<std::uint16_t>(opCode), scratch, nullptr, len, key.data(), 255, 0,
                                     clientFor(prg));
    if (FStat != 0) return;
    if (opCode == 19) keyedTransOwner_ = prg;
    else if (opCode == 20 || opCode == 21) keyedTransOwner_ = nullptr;
}

// Aborts only a transaction that this very program began. The owner is cleared first, whatever the
// abort returns, and FStat is left as it was.
void TBtrv::AbortProgramTransaction(core::TPrgData& prg) {
    if (keyedTransOwner_ != &prg) return;
    keyedTransOwner_ = nullptr;
    keyed::PositionBlock scratch{};
    std::array<std::uint8_t, 255> key{};
    std::uint32_t len = 0;
    keyed::recordManagerCall(21, scratch, nullptr, len, key.data(), 255, 0, clientFor(&prg));
}

// Commits the keyed transaction and the tables as one. Both sides are first prepared and entered
// in the journal, then the journal is committed, and only then does either side make its changes
// final. The return value is the tables' result; the keyed result is in FStat.
int TBtrv::CommitKeyedAndTables(core::TPrgData* prg) {
    xbase::CODE4* c4 = codeBase();
    if (!c4) {
        Trans(20);
        return 0;
    }
    keyed::IntentJournal journal;
    int rc = xbase::code4tranPrepare(c4, journal);
    // The keyed files' after-images are copied only when the tables and files are two or more.
    const bool keyedOpen = keyed::addTransactionToJournal(clientFor(prg), journal, journal.participants()) == ks::Success;
    if (rc == 0) rc = xbase::code4tranTie(c4, journal);
    std::string why;
    // Up to here both sides can still be undone. With two participants or more the journal must be
    // written and committed first, since a stop between the two commits below would otherwise
    // leave one side changed and the other not. A single participant needs no journal.
    if (rc != 0 || (journal.participants() >= 2 && (!journal.write(why) || !journal.commit(why)))) {
        if (keyedOpen) Trans(21);
        xbase::code4tranRollback(c4);
        // The abort itself succeeds and leaves FStat at 0, so the failure has to be set after it.
        if (keyedOpen) FStat = ks::TransactionError;
        return rc != 0 ? rc : xbase::e4trans;
    }
    if (keyedOpen) Trans(20);
    else FStat = ks::TransactionError;
    // A table on the database server commits here: a refusal there is the commit's error.
    const int tables = xbase::code4tranCommitPrepared(c4);
    if (journal.committed()) {
        // Past the commit point a keyed file that could not take its changes (a full disk)
        // is completed from the journal, now or at the next open: the commit is done.
        if (FStat == 0 || !keyedOpen) journal.finish();
        else {
            journal.completeByRecovery();
            // The failed Trans(20) left the owner set. It is cleared by hand because the journal
            // now carries the commit, and a later abort must not try to undo it.
            keyedTransOwner_ = nullptr;
            FStat = 0;
        }
    }
    return tables;
}

// Sets the owner name of a keyed file when the operand at 5 is a string, and clears it otherwise.
void TBtrv::SetOwner() {
    core::TPrgData* prg = currentPrg();
    if (!prg) return;
    const std::int32_t handle = FindSLFileHandle(*prg, 0, true);
    TFileControl* f = control(handle);
    if (!f) return;
    KeyedBackEnd* k = f->keyedFile();
    if (!k) {
        FStat = ks::InvalidOperation;
        return;
    }
    if (prg->GetSLTyp(5) == 'S') {
        std::string name = prg->GetSLString(6);
        if (name.size() > 8) name.resize(8);
        // The record manager wants the name twice, in the key buffer and in the data buffer. It is
        // cut to 8 characters, so the 9-byte data array still ends in a zero.
        auto& key = k->keyBuffer();
        key.fill(0);
        std::copy(name.begin(), name.end(), key.begin());
        std::array<char, 9> data{};
        std::copy(name.begin(), name.end(), data.begin());
        std::uint32_t len = static_cast<std::uint32_t>(name.size());
        // The two flags add up to a mode of 0 to 3: flag 12 gives 1, flag 11 gives 2.
        const std::int8_t mode = static_cast<std::int8_t>((prg->GetSLFlag(12) ? 1 : 0) + (prg->GetSLFlag(11) ? 2 : 0));
        FStat = k->call(kop::SetOwner, data.data(), len, mode);
        // The key buffer is shared with later calls on this file, so the name must not stay in it.
        key.fill(0);
    } else {
        std::uint32_t len = 0;
        FStat = k->call(kop::ClearOwner, nullptr, len, 0);
    }
}

// Moves raw bytes between a sequential file and the record buffer, a field or a memory area;
// doWhat 1 reads, other values write. An operand that is absent counts as 0.
void TBtrv::ReadWriteNonBtrieve(int doWhat) {
    core::TPrgData* prg = currentPrg();
    if (!prg) return;
    const std::int32_t handle = FindSLFileHandle(*prg, 0, true);
    TFileControl* fp = control(handle);
    if (!fp) return;
    TFileControl& f = *fp;
    SequentialBackEnd* s = f.sequentialFile();
    if (!s || s->fd() < 0) {
        core::DoWarnErrMsg(0, core::non_norvex_files_only, rtrim(f.FFileNameOnly), 0);
        FStat = ks::InvalidOperation;
        return;
    }
    // The transfer below uses the descriptor directly, so whatever the back end still holds must
    // reach the file first.
    if (!s->flush()) {
        FStat = ks::IoError;
        return;
    }
    const std::int32_t start = prg->GetSLTyp(5) ? prg->GetSLInt(5) : 0;
    std::int32_t nchr = prg->GetSLTyp(10) ? prg->GetSLInt(10) : 0;
    const std::int32_t ofst = prg->GetSLTyp(25) ? prg->GetSLInt(25) : 0;
    struct stat st{};
    if (doWhat != 1 && start > 0 && ::fstat(s->fd(), &st) == 0 &&
        static_cast<std::int64_t>(start) - 1 - st.st_size > settings_.MaxWriteGap) {
        // A position far past the end makes a huge sparse file, nearly always by mistake.
        core::DoWarnErrDirect("WRITE at position " + std::to_string(start) + " of " + rtrim(f.FFileNameOnly) +
                              " would start " + std::to_string(static_cast<std::int64_t>(start) - 1 - st.st_size) +
                              " bytes past its end, more than [FileManager] Max Write Gap (" +
                              std::to_string(settings_.MaxWriteGap) + "); nothing was written.");
        FStat = ks::InvalidPositioning;
        return;
    }
    // Positions count from 1, so start 1 seeks to offset 0. A start of 0 leaves the file where the
    // last transfer ended.
    if (start != 0 && (start < 0 || ::lseek(s->fd(), start - 1, SEEK_SET) < 0)) {
        core::DoWarnErrMsg(0, core::illegal_position, rtrim(f.FFileNameOnly), 0);
        FStat = ks::InvalidPositioning;
        return;
    }
    if (nchr == 0) nchr = f.FRsze;
    // The area the bytes go to or come from: the field, the memory area, or the record.
    core::Addr area = f.FBuffPtr;
    std::size_t capacity = recordBytes(f).size();
    const char fldTyp = static_cast<char>(prg->GetSLTyp(15));
    const char memTyp = static_cast<char>(prg->GetSLTyp(20));
    if (fldTyp != 0 || memTyp != 0) {
        core::TGetFldInfo info;
        if (prg->GetMemOrFld(fldTyp, prg->GetSLLoc(16), info, prg->GetSLLoc(21), memTyp) && info.loc) {
            area = info.loc;
            std::size_t n = static_cast<std::size_t>(std::max(info.isize, 0));
            // An array named without an element stands for all of it: 12 elements of 10 bytes give
            // 120. The result is still limited to the memory block that holds it.
            if (info.arrayNum > 0 && info.elemNum == 0) n *= static_cast<std::size_t>(info.arrayNum);
            capacity = std::min(n, core::addressSpace().extent(info.loc));
        } else {
            area = 0;
            capacity = 0;
        }
    }
    std::int32_t status = 0;
    const std::size_t skip = ofst > 0 ? static_cast<std::size_t>(ofst - 1) : 0;
    // Counts and offsets stay inside the area: what does not fit is not transferred.
    if (!area || nchr < 0 || skip >= capacity) {
        status = ks::InvalidOperation;
    } else {
        // With a capacity of 20, an offset of 5 and a count of 30, skip is 4 and 16 bytes are
        // moved. The status below compares with the 30 asked for, so a clipped transfer ends as
        // EndOfFile too.
        const std::size_t n = std::min(static_cast<std::size_t>(nchr), capacity - skip);
        std::uint8_t* p = core::addressSpace().at(area) + skip;
        const ssize_t done = doWhat == 1 ? ::read(s->fd(), p, n) : ::write(s->fd(), p, n);
        // The write went past the back end, so the file end it remembers may no longer be right,
        // and SaveRec appends at that end.
        if (doWhat != 1) s->forgetEnd();
        if (done < 0) status = ks::InvalidOperation;
        else if (static_cast<std::size_t>(done) < static_cast<std::size_t>(nchr)) status = ks::EndOfFile;
        if (done >= 0 && status == 0) f.FPtr = static_cast<std::int32_t>(::lseek(s->fd(), 0, SEEK_CUR));
    }
    FStat = status;
    if (status != 0) {
        if (status == ks::EndOfFile) f.FEof = true;
        f.FError = status;
        f.FActive = false;
        f.FRnum = 0;
        f.FModified = false;
    }
}

}  // namespace qv::data
