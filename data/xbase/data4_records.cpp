// Writing records: the buffer, updates, appends and record and file locks.
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "data/xbase/data4_helpers.h"
#include "data/xbase/server_tables.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::xbase {

using platform::LockKind;
using platform::LockResult;
using platform::ofdIsLockedByOther;
using platform::ofdLock;
using platform::ofdUnlock;

// Carries a handle's record buffer into the table, replacing a record or adding one, and keeps
// memos, index keys and locks in step. The public write and append calls end in writeRecordAt and
// appendRecord, which first store pending memos so that the buffer holds their block numbers, then
// bring in the index. A memo field holds its block number as digits, and a blank or unreadable
// field counts as block 0, no memo. Locks are counted on the shared table while each handle notes
// its own, so a system lock goes only with its last holder. Inside a transaction, changes are
// journalled first and locks stay until its end. Remote tables branch off to their own functions.
std::uint32_t memoBlockOf(const char* p, int length) {
    std::uint64_t v = 0;
    bool any = false;
    for (int i = 0; i < length; ++i) {
        const char c = p[i];
        if (c == ' ' || c == 0) continue;
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFull) return 0;
        any = true;
    }
    return any ? static_cast<std::uint32_t>(v) : 0;
}

// Digits are right-aligned: block 42 in a field of 10 becomes eight blanks and "42". Block 0, or a
// number too long for the field, leaves it blank.
void setMemoBlock(char* p, int length, std::uint32_t block) {
    std::memset(p, ' ', static_cast<std::size_t>(length));
    if (block == 0) return;
    std::string digits = std::to_string(block);
    if (static_cast<int>(digits.size()) > length) return;
    std::memcpy(p + length - static_cast<int>(digits.size()), digits.data(), digits.size());
}

// Leaves the first byte, the deletion mark, and the closing zero alone: of a 21-byte buffer, bytes
// 1 to 19 are blanked.
void blankBuffer(DATA4* d) {
    std::memset(d->record.data() + 1, ' ', d->record.size() - 2);
    d->memos.clear();
}

// Must run before the buffer is written or its keys compared, since it changes the memo fields in
// the buffer. The pending list is cleared only when all memos are stored, so after a failure they
// are still there for another try.
int storePendingMemos(DATA4* d) {
    auto& t = *d->table;
    for (auto& [fi, memo] : d->memos) {
        const auto& f = t.header.fields[static_cast<std::size_t>(fi)];
        // An empty memo keeps block 0, which blanks the field and so removes the link to the
        // earlier text.
        std::uint32_t block = 0;
        if (!memo.bytes.empty()) {
            block = t.memo.append(memo.bytes);
            if (block == 0) {
                // Kept as it happened: what runs before the message is shown may change errno.
                if (d->code) d->code->errorCause = "the memo file " + t.dbtPath.filename().string() + " could not be written: " + std::strerror(errno);
                return setError(d->code, e4memo);
            }
        }
        setMemoBlock(d->record.data() + f.offset, f.length, block);
    }
    d->memos.clear();
    return r4success;
}

namespace {

// Holds a record's lock byte for one write when the handle's table does not hold it already.
class ShortRecordLock {
public:
    ShortRecordLock(SharedTable& t, std::uint32_t recNo) : t_(t), recNo_(recNo) {
        // Reported as acquired but not owned: the destructor must leave a lock that some handle
        // took for longer than this write.
        if (t.fileLocks > 0 || t.recordLocks.count(recNo)) { result_ = LockResult::Acquired; return; }
        result_ = ofdLock(t.fd, lockbytes::kRecords + recNo, 1, LockKind::Exclusive, false);
        owned_ = result_ == LockResult::Acquired;
    }
    ~ShortRecordLock() {
        if (owned_) ofdUnlock(t_.fd, lockbytes::kRecords + recNo_, 1);
    }
    LockResult result() const { return result_; }

private:
    SharedTable& t_;
    std::uint32_t recNo_;
    LockResult result_ = LockResult::Error;
    bool owned_ = false;
};

// Holds the append byte for its scope. Without it two writers could read the same record count and
// both write the same new record.
class AppendLock {
public:
    explicit AppendLock(SharedTable& t) : fd_(t.fd), result_(t.lockAppend()) {}
    ~AppendLock() {
        if (result_ == LockResult::Acquired) ofdUnlock(fd_, lockbytes::kAppend, 1);
    }
    LockResult result() const { return result_; }

private:
    int fd_;
    LockResult result_;
};

// Lists the tags whose key differs between two record images; a null before means a new record, so
// each key it has is an addition. With two tags where only the second key changed, the result is
// one entry with tag number 1.
std::vector<KeyChange> keyChanges(const SharedTable& t, const char* before, const char* after, std::uint32_t recNo) {
    std::vector<KeyChange> changes;
    if (!t.index) return changes;
    const auto none = std::vector<std::optional<std::string>>(t.tags.size());
    const auto oldKeys = before ? t.keysOf(before) : none;
    const auto newKeys = t.keysOf(after);
    for (std::size_t i = 0; i < t.tags.size(); ++i)
        if (oldKeys[i] != newKeys[i]) changes.push_back(KeyChange{static_cast<int>(i), oldKeys[i], newKeys[i], recNo});
    return changes;
}

// Sets lockItem for the caller's message: -1 when another holder has the whole file, otherwise the
// record number.
int lockedBy(DATA4* d, std::uint32_t recNo) {
    d->code->lockItem = ofdIsLockedByOther(d->table->fd, lockbytes::kFileMark, 1, LockKind::Exclusive) ? -1 : static_cast<long>(recNo);
    return r4locked;
}

}  // namespace

// Replaces an existing record with the handle's buffer. The old image is read under the lock,
// since both the journal and the key comparison need what is really in the file.
int writeRecordAt(DATA4* d, std::uint32_t recNo) {
    auto& t = *d->table;
    if (t.remote) return writeRemoteRecord(d, recNo);
    if (recNo < 1 || recNo > t.recordCount()) return r4entry;
    int rc = t.beginWrite();
    if (rc != r4success) return rc;
    // Lives until the function returns, so it covers the index change as well as the record.
    ShortRecordLock lock(t, recNo);
    if (lock.result() == LockResult::Busy) return lockedBy(d, recNo);
    if (lock.result() != LockResult::Acquired) return setError(d->code, e4lock);
    std::vector<char> old(t.header.recordLength);
    if (!t.readRecord(recNo, old.data())) return setError(d->code, e4read);
    if ((rc = storePendingMemos(d)) != r4success) return rc;
    if (d->code->inTransaction) {
        auto* tt = transactionFor(d->code, d->table, rc);
        if (!tt) return rc;
        // The old image is journalled before the index or the record changes; later there would be
        // nothing to restore from.
        if ((rc = journalBefore(*tt, recNo, old.data(), old.size())) != r4success) return setError(d->code, rc);
    }
    const auto changes = keyChanges(t, old.data(), d->record.data(), recNo);
    // The index goes first because it can refuse the change, and the record in the file is then
    // still the old one. Negative codes are reported as errors, others go back to the caller as
    // plain results.
    if (t.index && (rc = t.index->apply(changes, !d->code->inTransaction)) != r4success) return rc < 0 ? setError(d->code, rc) : rc;
    if (!t.writeRecord(recNo, d->record.data())) return setError(d->code, e4write);
    d->changed = false;
    // d4write can send the buffer to a record other than the current one; the tag position then
    // stays where it is.
    if (d->recNo == recNo) positionTagAtRecord(d);
    return r4success;
}

// Adds the buffer as a new record. Outside a transaction the order is record, index, count, so the
// count names the record only once its keys are in.
int appendRecord(DATA4* d) {
    auto& t = *d->table;
    if (t.remote) return appendRemoteRecord(d);
    int rc = t.beginWrite();
    if (rc != r4success) return rc;
    if ((rc = storePendingMemos(d)) != r4success) return rc;
    // Another description of the file in this process holding the appends gives them up
    // first: its lock would hold ours off for ever.
    if (SharedTable* holder = t.appendHolder(); holder && holder != &t)
        if (!holder->releaseAppend()) return setError(d->code, e4write);
    const bool held = d->code->inTransaction;
    // Declared out here so that the lock lasts to the end of the function, past the writing of the
    // count.
    std::optional<AppendLock> lock;
    if (held) {
        if ((rc = t.holdAppend()) != r4success) return rc;
    } else if (const LockResult r = lock.emplace(t).result(); r != LockResult::Acquired) {
        if (r != LockResult::Busy) return setError(d->code, e4lock);
        d->code->lockItem = -1;
        return r4locked;
    }
    // Held appends hold the whole-file mark (shared) or this description's lock of the whole
    // table: nobody else can have locked it since.
    if (!(held && (t.fileMarkShared || t.fileLocks > 0)) && ofdIsLockedByOther(t.fd, lockbytes::kFileMark, 1, LockKind::Exclusive)) {
        d->code->lockItem = -1;
        return r4locked;
    }
    // Read only after the append lock is held, so the number taken next cannot go to another
    // writer: a count of 10 makes this record 11.
    const std::uint32_t count = t.recordCount();
    if (count >= kMaxRecordCount) return setError(d->code, e4write);
    const std::uint32_t recNo = count + 1;
    if (held) {
        auto* tt = transactionFor(d->code, d->table, rc);
        if (!tt) return rc;
        if ((rc = journalAppend(*tt, recNo)) != r4success) return setError(d->code, rc);
    }
    struct stat before {};
    // The length is noted before the record is written, so a refused append can cut the file back
    // to it.
    const bool sized = !held && ::fstat(t.fd, &before) == 0;
    // Record bytes past the count first: until the count names them nobody reads them.
    // Inside the transaction they wait in memory for the others that follow.
    if (!(held ? t.bufferAppend(recNo, d->record.data()) : t.writeRecord(recNo, d->record.data())))
        return setError(d->code, e4write);
    const auto changes = keyChanges(t, nullptr, d->record.data(), recNo);
    if (t.index && (rc = t.index->apply(changes, !held)) != r4success) {
        // The end mark goes back over the refused record, and the file to its old length.
        if (held) {
            // A record still waiting in memory is just dropped. If it is not there, the file is
            // cut at the record's start and the end mark written again.
            if (!t.dropWaitingAppend(recNo)) {
                (void)::ftruncate(t.fd, static_cast<off_t>(t.recordOffset(recNo)));
                t.writeEndMark(count);
            }
        } else {
            t.writeCount(count);
            if (sized) (void)::ftruncate(t.fd, before.st_size);
        }
        return rc < 0 ? setError(d->code, rc) : rc;
    }
    // Inside a transaction only the count in memory moves; the one in the file is not written
    // here.
    if (held)
        t.heldCount = recNo;
    else if (!t.writeCount(recNo))
        return setError(d->code, e4write);
    return standOnAppended(d, recNo);
}

// A negative flag only asks; zero or more sets the state. The result is the state before the call.
int d4changed(DATA4* d, int flag) {
    if (!isValidHandle(d)) return e4parm;
    const int previous = d->changed ? 1 : 0;
    if (flag >= 0) d->changed = flag != 0;
    return previous;
}

// The deletion mark survives, as blankBuffer does not touch it. The change stays in the buffer
// until a flush or write.
int d4blank(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    blankBuffer(d);
    d->changed = true;
    return r4success;
}

// Turns the current buffer into the draft of a new record, so edits to the record it came from are
// flushed first and a failure there stops the call.
int d4appendStart(DATA4* d, int useMemoEntries) {
    if (!isValidHandle(d)) return e4parm;
    const int rc = flushPending(d);
    if (rc != r4success) return rc;
    if (!useMemoEntries) {
        for (const auto& f : d->table->header.fields)
            if (f.type == 'M') setMemoBlock(d->record.data() + f.offset, f.length, 0);
        d->memos.clear();
    }
    // Memo blocks are never rewritten, so a new record may share its source's blocks.
    d->appending = true;
    // With no current record and no change noted, later edits to the draft are not taken for edits
    // of the source record.
    d->recNo = 0;
    d->changed = false;
    return r4success;
}

// After d4appendStart the flush is already done. Without it, pending edits first go to the current
// record, then the same buffer is added as a new one.
int d4append(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    if (!d->appending) {
        const int rc = flushPending(d);
        if (rc != r4success) return rc;
    }
    return appendRecord(d);
}

int d4appendBlank(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    int rc = d4appendStart(d, 0);
    if (rc != r4success) return rc;
    blankBuffer(d);
    // blankBuffer keeps the deletion mark, so a blank record made while standing on a deleted one
    // would otherwise start out deleted.
    d->record[0] = ' ';
    return appendRecord(d);
}

// A recNo of -1 means the current record; with none, recNo is 0 and the answer is r4entry.
int d4write(DATA4* d, long recNo) {
    if (!isValidHandle(d)) return e4parm;
    if (recNo == -1) recNo = static_cast<long>(d->recNo);
    if (recNo < 1) return r4entry;
    return writeRecordAt(d, static_cast<std::uint32_t>(recNo));
}

// Marks the buffer only; the file changes with the next flush or write. A record already marked is
// not noted as changed, which spares a needless write.
int d4delete(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    if (d->record[0] != '*') { d->record[0] = '*'; d->changed = true; }
    return r4success;
}

int d4recall(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    if (d->record[0] != ' ') { d->record[0] = ' '; d->changed = true; }
    return r4success;
}

int d4deleted(DATA4* d) { return isValidHandle(d) && d->record[0] == '*' ? 1 : 0; }

int d4flush(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    const int rc = flushPending(d);
    if (rc != r4success) return rc;
    auto& t = *d->table;
    // Inside a transaction the commit syncs: flushing uncommitted changes buys nothing.
    if (t.writerSession && !d->code->inTransaction) {
        // Records, memos and index, when there is one, must all reach the disk before success is
        // reported.
        if (fdatasync(t.fd) != 0 || !t.memo.sync() || (t.index && !t.index->sync())) return setError(d->code, e4write);
    }
    return r4success;
}

// Like d4flush, but the index is not synced: success speaks for records and memos only.
int d4syncSaved(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    const int rc = flushPending(d);
    if (rc != r4success) return rc;
    auto& t = *d->table;
    if (t.writerSession && !d->code->inTransaction && (fdatasync(t.fd) != 0 || !t.memo.sync()))
        return setError(d->code, e4write);
    return r4success;
}

// Locks.

int d4lock(DATA4* d, long recNo) {
    if (!isValidHandle(d) || recNo < 1 || recNo > 0xFFFFFFFFL) return e4parm;
    const auto r = static_cast<std::uint32_t>(recNo);
    auto& t = *d->table;
    // Returning here keeps the count at one per handle, and also skips the automatic unlocking
    // below.
    if (d->fileLocked || d->locks.count(r)) return r4success;
    // Old locks go before the new one is tried, so they are gone even when the answer is r4locked.
    // Mode 1 frees those of every handle of this CODE4, mode 2 only this handle's.
    if (!d->code->inTransaction) {
        if (d->code->unlockAuto == 1)
            for (DATA4* other : d->code->tables) releaseLocks(other);
        else if (d->code->unlockAuto == 2)
            releaseLocks(d);
    }
    if (t.remote && t.fileLocks == 0 && t.recordLocks.count(r) == 0) {
        if (const int rc = lockRemote(d, r, false); rc != r4success) return rc;
    } else if (t.fileLocks == 0 && t.recordLocks.count(r) == 0) {
        const auto res = ofdLock(t.fd, lockbytes::kRecords + r, 1, LockKind::Exclusive, false);
        if (res == LockResult::Busy) return lockedBy(d, r);
        if (res != LockResult::Acquired) return setError(d->code, e4lock);
    }
    // Two handles locking record 7 make the count 2; the first to unlock lowers it to 1 and the
    // system lock stays.
    ++t.recordLocks[r];
    d->locks.insert(r);
    // Locking the current, unchanged record reads it again: what the caller edits next is
    // then what the lock protects.
    if (r == d->recNo && !d->changed) {
        if (t.remote) return loadRecord(d, r);
        t.readRecord(r, d->record.data());
    }
    return r4success;
}

// Takes the file mark, then the whole range of record bytes. The second step fails while another
// holder has even one record locked, and the mark must then be undone.
int d4lockAll(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    auto& t = *d->table;
    if (d->fileLocked) return r4success;
    if (t.remote && t.fileLocks == 0) {
        if (const int rc = lockRemote(d, 0, true); rc != r4success) return rc;
    } else if (t.fileLocks == 0) {
        auto res = ofdLock(t.fd, lockbytes::kFileMark, 1, LockKind::Exclusive, false);
        if (res == LockResult::Busy) { d->code->lockItem = -1; return r4locked; }
        if (res != LockResult::Acquired) return setError(d->code, e4lock);
        res = ofdLock(t.fd, lockbytes::kRecords, lockbytes::kRecordSpan, LockKind::Exclusive, false);
        if (res != LockResult::Acquired) {
            // Back to shared for held appends (the exclusive lock replaced it), else let go.
            if (!t.fileMarkShared || ofdLock(t.fd, lockbytes::kFileMark, 1, LockKind::Shared, false) != LockResult::Acquired) {
                ofdUnlock(t.fd, lockbytes::kFileMark, 1);
                t.fileMarkShared = false;
            }
            // Some record in the range is held, but not known which, so no number is given.
            d->code->lockItem = 0;
            return res == LockResult::Busy ? r4locked : setError(d->code, e4lock);
        }
    }
    ++t.fileLocks;
    d->fileLocked = true;
    return r4success;
}

// Record locks are handled before the file lock is counted down: while fileLocks is above zero
// their bytes are left alone, and the range release below frees them.
void releaseLocks(DATA4* d) {
    auto& t = *d->table;
    for (std::uint32_t r : d->locks) {
        auto it = t.recordLocks.find(r);
        if (it == t.recordLocks.end()) continue;
        if (--it->second == 0) {
            t.recordLocks.erase(it);
            if (t.remote && t.fileLocks == 0) t.remote->unlock(r);
            else if (t.fileLocks == 0) ofdUnlock(t.fd, lockbytes::kRecords + r, 1);
        }
    }
    d->locks.clear();
    if (d->fileLocked && t.remote) {
        if (--t.fileLocks == 0) t.remote->unlockAll();
    } else if (d->fileLocked && --t.fileLocks == 0) {
        // Give the range back around the records that handles of this table still hold.
        std::uint64_t from = lockbytes::kRecords;
        // Needs the record numbers in ascending order. With records 3 and 7 still held, it frees
        // offsets 0 to 2 and 4 to 6, and the call after the loop frees 8 to the end.
        for (const auto& [r, n] : t.recordLocks) {
            const std::uint64_t at = lockbytes::kRecords + r;
            if (at > from) ofdUnlock(t.fd, from, at - from);
            from = at + 1;
        }
        ofdUnlock(t.fd, from, lockbytes::kRecords + lockbytes::kRecordSpan - from);
        ofdUnlock(t.fd, lockbytes::kFileMark, 1);
        // The held appends keep the mark shared (unlocking gave it up with the exclusive one).
        if (t.fileMarkShared && ofdLock(t.fd, lockbytes::kFileMark, 1, LockKind::Shared, false) != LockResult::Acquired)
            t.fileMarkShared = false;
    }
    d->fileLocked = false;
    d->unlockDeferred = false;
}

// Pending edits are flushed while the locks still protect them. The locks are released even if
// that flush fails, and its code is returned.
int d4unlock(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    const int rc = flushPending(d);
    if (d->code->inTransaction) {
        d->unlockDeferred = true;  // a transaction keeps its locks to its end
        return rc;
    }
    releaseLocks(d);
    return rc;
}

}  // namespace qv::data::xbase
