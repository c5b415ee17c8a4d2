#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>

#include "data/keyed/intent_journal.h"
#include "data/xbase/before_image_journal.h"
#include "data/xbase/le_codec.h"
#include "data/xbase/maintenance.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_files.h"
#include "data/xbase/table_internals.h"
#include "platform/host.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::xbase {

using platform::LockKind;
using platform::LockResult;
using platform::ofdLock;
using platform::ofdUnlock;

int setError(CODE4* c4, int code) {
    if (c4 && code < 0) c4->errorCode = code;
    return code;
}

namespace {

bool writeAt(int fd, const void* in, std::size_t n, off_t at) {
    const char* p = static_cast<const char*>(in);
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, at);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

}  // namespace

SharedTable::~SharedTable() {
    if (appendHeld) releaseAppend();
    endWriterSession();
    unmap();
    if (fd >= 0) ::close(fd);  // releases every lock of this description
}

void SharedTable::unmap() {
    if (map) munmap(map, mapLength);
    map = nullptr;
    mapLength = 0;
    knownSize = 0;
}

bool SharedTable::remap() {
    unmap();
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_size < 32) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    device = static_cast<std::uint64_t>(st.st_dev);
    inode = static_cast<std::uint64_t>(st.st_ino);
    // Room to grow, so appends by others rarely need a new mapping. Only bytes below the
    // file's size are ever touched.
    const auto length = static_cast<std::size_t>(std::max<std::uint64_t>(size * 2, std::uint64_t{1} << 22));
    void* p = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    map = static_cast<std::uint8_t*>(p);
    mapLength = length;
    knownSize = size;
    return true;
}

bool SharedTable::ensureMapped(std::uint64_t end) {
    if (end <= knownSize) return true;
    struct stat st{};
    if (fstat(fd, &st) != 0) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (end > size) return false;
    // The file grew past the mapping (others appended): map it again rather than let the
    // known size run ahead of what is mapped.
    if (!map || size > mapLength) return remap() && end <= knownSize;
    knownSize = size;
    return true;
}

bool SharedTable::readRecord(std::uint32_t recNo, char* out) {
    if (remote) return remote->read(recNo, out, nullptr);
    if (recNo < 1 || recNo > recordCount()) return false;
    if (appendWaiting(recNo)) {
        SharedTable* holder = appendHolder();
        if (holder == this) {
            std::memcpy(out, appendBuffer.data() + std::size_t(recNo - appendFrom) * header.recordLength, header.recordLength);
            return true;
        }
        if (!holder->flushAppends()) return false;
    }
    const std::uint64_t at = recordOffset(recNo);
    if (!ensureMapped(at + header.recordLength)) return false;
    std::memcpy(out, map + at, header.recordLength);
    return true;
}

bool SharedTable::writeRecord(std::uint32_t recNo, const char* bytes) {
    if (!writable) return false;
    if (appendWaiting(recNo)) {
        SharedTable* holder = appendHolder();
        if (holder == this) {
            std::memcpy(appendBuffer.data() + std::size_t(recNo - appendFrom) * header.recordLength, bytes, header.recordLength);
            return true;
        }
        if (!holder->flushAppends()) return false;
    }
    return writeAt(fd, bytes, header.recordLength, static_cast<off_t>(recordOffset(recNo)));
}

bool SharedTable::bufferAppend(std::uint32_t recNo, const char* bytes) {
    if (!writable || !appendHeld) return false;
    // A write of about 64 KiB: one call for a thousand short records, and a buffer that stays
    // small however long the transaction.
    const bool follows = appendFrom && recNo == appendFrom + appendBuffer.size() / header.recordLength;
    if ((appendFrom && !follows) || appendBuffer.size() >= (std::size_t{1} << 16))
        if (!flushAppends()) return false;
    if (!appendFrom) appendFrom = recNo;
    appendBuffer.append(bytes, header.recordLength);
    return true;
}

bool SharedTable::dropWaitingAppend(std::uint32_t recNo) {
    if (!waiting(recNo) || recNo - appendFrom + 1 != appendBuffer.size() / header.recordLength) return false;
    appendBuffer.resize(appendBuffer.size() - header.recordLength);
    if (appendBuffer.empty()) appendFrom = 0;
    return true;
}

bool SharedTable::flushAppends() {
    if (!appendFrom) return true;
    if (!writeAt(fd, appendBuffer.data(), appendBuffer.size(), static_cast<off_t>(recordOffset(appendFrom)))) return false;
    appendBuffer.clear();
    appendFrom = 0;
    return true;
}

bool SharedTable::writeCount(std::uint32_t count) {
    std::uint8_t b[4];
    storeU32(b, count);
    return writable && writeAt(fd, b, 4, 4) && writeEndMark(count);
}

bool SharedTable::writeEndMark(std::uint32_t count) {
    const std::uint8_t eofMark = kDbfFileEnd;
    return writable && writeAt(fd, &eofMark, 1, static_cast<off_t>(header.headerLength + static_cast<std::uint64_t>(count) * header.recordLength));
}

SharedTable* SharedTable::appendHolder() const {
    for (SharedTable* t : appendHolders)
        if (t == this || (t->inode == inode && t->device == device)) return t;
    return nullptr;
}

LockResult SharedTable::lockAppend() {
    // A transaction holds the lock to its commit: waiting for it without end could wait for
    // ever (it may be waiting for a table of ours), so the wait is bounded.
    for (int attempt = 0;; ++attempt) {
        const LockResult r = ofdLock(fd, lockbytes::kAppend, 1, LockKind::Exclusive, false);
        if (r != LockResult::Busy || attempt == 400) return r;
        usleep(5000);
    }
}

int SharedTable::holdAppend() {
    if (appendHeld) return r4success;
    const LockResult r = lockAppend();
    if (r == LockResult::Busy) {
        if (code) code->lockItem = -1;
        return r4locked;
    }
    if (r != LockResult::Acquired) return setError(code, e4lock);
    // Held by this description's own whole-file lock, the mark must not be taken shared: that
    // would give up the exclusive lock.
    if (fileLocks == 0) {
        const LockResult mark = ofdLock(fd, lockbytes::kFileMark, 1, LockKind::Shared, false);
        if (mark != LockResult::Acquired) {
            ofdUnlock(fd, lockbytes::kAppend, 1);
            if (mark != LockResult::Busy) return setError(code, e4lock);
            if (code) code->lockItem = -1;
            return r4locked;
        }
        fileMarkShared = true;
    }
    heldCount = recordCount();  // after the lock: others' appends are in
    appendHeld = true;
    // A child made by fork() holds nothing of its parent's.
    static const bool forkForgets = pthread_atfork(nullptr, nullptr, [] { appendHolders.clear(); }) == 0;
    (void)forkForgets;
    appendHolders.push_back(this);
    return r4success;
}

bool SharedTable::releaseAppend() {
    if (!appendHeld) return true;
    bool ok = true;
    if (TransactionTable* t = transactionOf(code, this)) ok = flushJournal(*t) == r4success;
    ok = flushAppends() && ok;
    const std::uint32_t count = heldCount;
    std::erase(appendHolders, this);
    appendHeld = false;
    ok = ok && writeCount(count);
    if (fileMarkShared && fileLocks == 0) ofdUnlock(fd, lockbytes::kFileMark, 1);
    fileMarkShared = false;
    ofdUnlock(fd, lockbytes::kAppend, 1);
    return ok;
}

std::vector<std::optional<std::string>> SharedTable::keysOf(const char* record) const {
    std::vector<std::optional<std::string>> keys(tags.size());
    const std::span<const char> rec(record, header.recordLength);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto& t = *tags[i];
        if (t.filter && !t.filter->truth(rec)) continue;
        keys[i] = MdxIndex::encode(t.info, t.expr->storedKeyOf(rec));
    }
    return keys;
}

bool SharedTable::loadTags(std::string& why) {
    tags.clear();
    if (!index) return true;
    return loadTags(index->tags(), why);
}

bool SharedTable::loadTags(const std::vector<StoredTag>& stored, std::string& why) {
    tags.clear();
    for (const auto& st : stored) {
        auto t = std::make_unique<TAG4>();
        t->table = this;
        t->index = static_cast<int>(tags.size());
        t->info = st;
        t->expr = TagExpression::parse(st.expression, header.fields, why);
        if (!t->expr) { why = "tag " + st.name + ": " + why; return false; }
        if (t->expr->storedKeyLength() != st.keyLength) { why = "tag " + st.name + " does not match the table"; return false; }
        if (!st.filter.empty()) {
            t->filter = TagExpression::parse(st.filter, header.fields, why);
            if (!t->filter || t->filter->kind() != ValueKind::Logical) { why = "tag " + st.name + " filter: " + why; return false; }
        }
        tags.push_back(std::move(t));
    }
    return true;
}

int SharedTable::beginWrite() {
    if (writerSession) return r4success;
    if (!writable) return setError(code, e4write);
    if (ofdLock(fd, lockbytes::kDenyWrite, 1, LockKind::Shared, false) != LockResult::Acquired) return r4locked;
    if (ofdLock(fd, lockbytes::kWriter, 1, LockKind::Shared, true) != LockResult::Acquired) {
        ofdUnlock(fd, lockbytes::kDenyWrite, 1);
        return setError(code, e4lock);
    }
    if (index && !index->addWriters(1)) {
        ofdUnlock(fd, lockbytes::kWriter, 1);
        ofdUnlock(fd, lockbytes::kDenyWrite, 1);
        return setError(code, e4index);
    }
    writerSession = true;
    // The header's date of last update.
    const auto now = std::chrono::system_clock::to_time_t(platform::host().now());
    std::tm tm{};
    localtime_r(&now, &tm);
    const std::uint8_t ymd[3] = {static_cast<std::uint8_t>(tm.tm_year), static_cast<std::uint8_t>(tm.tm_mon + 1),
                                 static_cast<std::uint8_t>(tm.tm_mday)};
    writeAt(fd, ymd, 3, 1);
    return r4success;
}

void SharedTable::endWriterSession() {
    if (!writerSession || fd < 0) return;
    if (index) index->addWriters(-1);
    writerSession = false;
    ofdUnlock(fd, lockbytes::kWriter, 1);
    ofdUnlock(fd, lockbytes::kDenyWrite, 1);
    // The last writer out finds whether one died without closing.
    if (ofdLock(fd, lockbytes::kWriter, 1, LockKind::Exclusive, false) == LockResult::Acquired) {
        if (index && index->writers() > 0) recover();
        ofdUnlock(fd, lockbytes::kWriter, 1);
    }
}

int SharedTable::rebuildIndex() {
    if (!index) return r4success;
    std::vector<std::vector<IndexEntry>> entries(tags.size());
    const std::uint32_t count = recordCount();
    std::vector<char> rec(header.recordLength);
    for (std::uint32_t r = 1; r <= count; ++r) {
        if (!readRecord(r, rec.data())) return setError(code, e4read);
        auto keys = keysOf(rec.data());
        for (std::size_t t = 0; t < keys.size(); ++t)
            if (keys[t]) entries[t].push_back(IndexEntry{std::move(*keys[t]), r});
    }
    const int rc = index->rebuild(entries);
    return rc < 0 ? setError(code, rc) : rc;
}

// An index of the earlier layout holds its keys as texts: the same tags are made again in the
// current layout and filled from the table. Needs the table to itself for writing.
bool SharedTable::upgradeIndex(std::string& why) {
    if (!writable || ofdLock(fd, lockbytes::kWriter, 1, LockKind::Exclusive, false) != LockResult::Acquired) {
        why = "the index must be rebuilt, which needs the table open for writing by nobody else";
        return false;
    }
    std::vector<StoredTag> fresh;
    for (const auto& st : index->tags()) {
        StoredTag n = st;
        auto e = TagExpression::parse(st.expression, header.fields, why);
        if (!e) { ofdUnlock(fd, lockbytes::kWriter, 1); return false; }
        n.keyLength = e->storedKeyLength();
        fresh.push_back(std::move(n));
    }
    index.reset();
    index = MdxIndex::create(mdxPath, fresh, why);
    bool ok = index && loadTags(why) && rebuildIndex() >= 0;
    ofdUnlock(fd, lockbytes::kWriter, 1);
    return ok;
}

// With no writer active, whole records past the header's count are either an append cut off
// before its count was written (not saved: the next append takes the place) or records the
// count lost (indexed once, so the index names them). Only the second is put right: the
// count is raised to the records the file holds, and the index rebuilt from them.
int SharedTable::checkRecordCount() {
    if (!writable || header.recordLength == 0) return 0;
    struct stat st{};
    if (fstat(fd, &st) != 0) return 0;
    const std::uint32_t count = recordCount();
    const std::uint64_t body = static_cast<std::uint64_t>(st.st_size) - header.headerLength;
    const std::uint64_t held = std::min<std::uint64_t>(body / header.recordLength, kMaxRecordCount);
    if (held <= count || !index) return 0;
    bool named = false;
    for (std::size_t tag = 0; tag < index->tags().size() && !named; ++tag)
        for (auto e = index->first(static_cast<int>(tag)); e && !named; e = index->after(static_cast<int>(tag), *e))
            named = e->recNo > count;
    if (!named) return 0;
    if (!remap() || !writeCount(static_cast<std::uint32_t>(held)) || fdatasync(fd) != 0 || !remap())
        return setError(code, e4write);
    header.recordCount = static_cast<std::uint32_t>(held);
    countRepair = "The record count of " + dbfPath.filename().string() + " said " + std::to_string(count) +
                  " where the file holds " + std::to_string(held) + " records; the count was put right.";
    return 1;
}

int SharedTable::recover(const std::vector<std::filesystem::path>* journals) {
    if (!writable) return r4success;
    int rc = recoverJournals(*this, journals);
    if (rc < 0) return rc;
    rc = rebuildIndex();
    if (rc < 0) return rc;
    if (index) index->setWriters(0);
    return r4success;
}

std::shared_ptr<SharedTable> openShared(CODE4* c4, const std::filesystem::path& dbf, int accessMode, int& rc) {
    finishInterruptedCompress(dbf);
    const std::string refused = keyed::recoverTransactionsIn(dbf.parent_path());
    if (c4) {
        c4->errorCause.clear();
        c4->openWarning.clear();
    }
    if (!refused.empty()) {
        if (c4) c4->errorCause = refused;
        rc = setError(c4, e4data);
        return nullptr;
    }
    auto t = std::make_shared<SharedTable>();
    t->code = c4;
    t->dbfPath = dbf;
    t->fd = ::open(dbf.c_str(), O_RDWR | O_CLOEXEC);
    t->writable = t->fd >= 0;
    if (t->fd < 0) t->fd = ::open(dbf.c_str(), O_RDONLY | O_CLOEXEC);
    if (t->fd < 0) { rc = setError(c4, e4open); return nullptr; }
    // Presence and access mode.
    const LockKind presence = accessMode >= 2 ? LockKind::Exclusive : LockKind::Shared;
    if (ofdLock(t->fd, lockbytes::kOpen, 1, presence, false) != LockResult::Acquired) { rc = setError(c4, e4open); return nullptr; }
    if (accessMode == 1 && ofdLock(t->fd, lockbytes::kDenyWrite, 1, LockKind::Exclusive, false) != LockResult::Acquired) {
        rc = setError(c4, e4open);
        return nullptr;
    }
    if (!t->remap()) { rc = setError(c4, e4data); return nullptr; }
    std::string why;
    const std::uint16_t headerLength = loadU16(t->map + 8);
    if (t->knownSize < 32 || headerLength > t->knownSize) { rc = setError(c4, e4data); return nullptr; }
    // A writer appending now puts its record in the file before the count that names it, so
    // the size measured after the header was read always holds every counted record. Measured
    // before, a count written in between reads as a file cut short. A count caught while its
    // bytes were being written is read again.
    std::optional<DbfHeader> h;
    for (int attempt = 0; !h && attempt < 3; ++attempt) {
        const std::vector<std::uint8_t> head(t->map, t->map + std::max<std::size_t>(headerLength, 32));
        struct stat now{};
        if (fstat(t->fd, &now) != 0) break;
        h = decodeDbfHeader(head, static_cast<std::size_t>(now.st_size), why);
    }
    if (!h) { rc = setError(c4, e4data); return nullptr; }
    t->header = std::move(*h);
    if (t->header.hasMemo()) {
        t->dbtPath = tableFiles(dbf).dbt;
        if (!t->memo.open(t->dbtPath, t->writable, t->header.version == kDbfVersionDb3Memo, why)) { rc = setError(c4, e4memo); return nullptr; }
    }
    t->mdxPath = tableFiles(dbf).mdx;
    if (t->header.hasMdx) {
        t->index = MdxIndex::open(t->mdxPath, why);
        // Nothing is rebuilt behind the user's back: the index and the table stay as they are.
        if (!t->index && c4 && why.rfind("index damaged", 0) == 0)
            c4->errorCause = "the index " + t->mdxPath.filename().string() + " is damaged (it can be rebuilt from the table)";
        // Every refused index says why: one that opens but does not read as ours is refused too.
        auto refuse = [&] {
            if (c4 && c4->errorCause.empty()) c4->errorCause = "the index " + t->mdxPath.filename().string() + " cannot be used: " + why;
            rc = setError(c4, e4index);
            return nullptr;
        };
        if (t->index && t->index->formatVersion() < 2 && !t->upgradeIndex(why)) return refuse();
        if (!t->index || !t->loadTags(why)) return refuse();
    }
    // A writer that died leaves its session counted, or a journal; put it right while no
    // other writer is active.
    if (t->writable && ofdLock(t->fd, lockbytes::kWriter, 1, LockKind::Exclusive, false) == LockResult::Acquired) {
        // A dead transaction's appends may be in the file and the index past the count it held
        // in memory: its journal undoes them before the count could be taken for lost.
        const auto journals = journalsOf(*t);
        const bool deadTransaction = !journals.empty();
        int r = deadTransaction ? 0 : t->checkRecordCount();
        if (r < 0) {
            ofdUnlock(t->fd, lockbytes::kWriter, 1);
            rc = r;
            return nullptr;
        }
        if (r > 0) {
            if (c4) c4->openWarning = t->countRepair;
            r = t->rebuildIndex();
        } else if (deadTransaction || (t->index && t->index->writers() > 0)) {
            r = t->recover(&journals);
        }
        // Damage that keeps LMDB's order passes the page check: the keys are compared with
        // the records while no writer can change either.
        if (r >= 0 && !t->indexMatchesTable(why)) {
            if (c4) c4->errorCause = "the index " + t->mdxPath.filename().string() + " is damaged (it can be rebuilt from the table)";
            r = setError(c4, e4index);
        }
        ofdUnlock(t->fd, lockbytes::kWriter, 1);
        if (r < 0) { rc = r; return nullptr; }
    }
    rc = r4success;
    return t;
}

}  // namespace qv::data::xbase
