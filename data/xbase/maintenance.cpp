// Pack, memo compress and reindex. Pack and memo compress need the table opened by nobody
// else; they write new files beside the old and rename them over, so a failure part way
// leaves the old files as they were. Reindex rebuilds every tag in one index transaction,
// which replaces the old entries only when it commits.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "data/xbase/data4_helpers.h"
#include "data/xbase/le_codec.h"
#include "data/xbase/maintenance.h"
#include "data/xbase/server_tables.h"
#include "data/xbase/table_files.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::xbase {

using platform::LockKind;
using platform::LockResult;
using platform::ofdLock;

namespace {

// Gives a sibling of the table: for cust.dbf and ".$PK" it is cust.$PK in the same directory, so
// the later rename stays within one file system. finishInterruptedCompress builds the same names,
// so a suffix changed in one place must change in the other.
std::filesystem::path besides(const SharedTable& t, const char* suffix) {
    auto p = t.dbfPath;
    p.replace_filename(t.dbfPath.stem().string() + suffix);
    return p;
}

// One write may take fewer bytes than asked for, so the loop goes on from where the last one
// stopped.
bool writeAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// A read-only descriptor is enough for fsync and also works on a directory, where the sync makes a
// newly created name durable.
bool syncPath(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Takes the open lock exclusively for a scope and, if it was granted, sets it back to shared at
// the end. The destructor uses the descriptor the table has by then, so after reopenTable it is
// the new file's lock that becomes shared.
class ExclusiveUse {
public:
    explicit ExclusiveUse(SharedTable& t) : t_(t) {
        ok_ = ofdLock(t.fd, lockbytes::kOpen, 1, LockKind::Exclusive, false) == LockResult::Acquired;
    }
    ~ExclusiveUse() {
        if (ok_) ofdLock(t_.fd, lockbytes::kOpen, 1, LockKind::Shared, false);
    }
    bool ok() const { return ok_; }

private:
    SharedTable& t_;
    bool ok_;
};

// Points the description at the file now under the table's name, keeping its locks.
int reopenTable(SharedTable& t) {
    const int fd = ::open(t.dbfPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return e4open;
    // The new file carries none of the old one's locks, so they are asked for on it before the old
    // descriptor is closed.
    ofdLock(fd, lockbytes::kOpen, 1, LockKind::Exclusive, false);
    if (t.writerSession) {
        ofdLock(fd, lockbytes::kDenyWrite, 1, LockKind::Shared, false);
        ofdLock(fd, lockbytes::kWriter, 1, LockKind::Shared, false);
    }
    // The mapping still shows the replaced file; remap below maps the new one, which may be
    // shorter.
    t.unmap();
    ::close(t.fd);
    t.fd = fd;
    // Locks taken through the old descriptor do not carry over to the new file, so the records of
    // them are emptied too.
    t.recordLocks.clear();
    t.fileLocks = 0;
    return t.remap() ? r4success : e4data;
}

// The pending changes of the handle are flushed before the write session begins, and so before a
// caller reads any record. Codes from these two steps go back as they are, without setError.
int prepare(DATA4* d) {
    if (!isValidHandle(d)) return e4parm;
    if (d->code->inTransaction) return setError(d->code, e4trans);
    const int rc = flushPending(d);
    if (rc != r4success) return rc;
    return d->table->beginWrite();
}

// A copy of the table with only the records that keep(record) accepts and each memo pointer
// passed through mapMemo; written to `to`.
template <typename Keep, typename MapMemo>
int copyTable(SharedTable& t, const std::filesystem::path& to, Keep keep, MapMemo mapMemo, std::uint32_t& kept) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return e4create;
    DbfHeader h = t.header;
    const std::uint32_t count = t.recordCount();
    std::vector<char> rec(h.recordLength);
    std::vector<std::uint8_t> head(t.map, t.map + h.headerLength);  // keeps the descriptors as stored
    bool ok = writeAll(fd, head.data(), head.size());
    kept = 0;
    std::vector<char> out;
    // Records are gathered and written once a mebibyte is reached: with 200-byte records, 5,243 go
    // out in one call.
    out.reserve(1 << 20);
    for (std::uint32_t r = 1; ok && r <= count; ++r) {
        if (!t.readRecord(r, rec.data())) { ok = false; break; }
        if (!keep(rec.data())) continue;
        for (const auto& f : h.fields)
            if (f.type == 'M') {
                const std::uint32_t block = memoBlockOf(rec.data() + f.offset, f.length);
                const auto moved = mapMemo(block);
                if (!moved) { ok = false; break; }
                setMemoBlock(rec.data() + f.offset, f.length, *moved);
            }
        out.insert(out.end(), rec.begin(), rec.end());
        ++kept;
        if (out.size() >= (1 << 20)) { ok = writeAll(fd, out.data(), out.size()); out.clear(); }
    }
    out.push_back(static_cast<char>(kDbfFileEnd));
    ok = ok && writeAll(fd, out.data(), out.size());
    // The copied header still holds the old count, and the new one is known only now: a pack of 10
    // records with 3 deleted puts 7 into bytes 4 to 7. The sync has to succeed before a caller
    // renames the copy over the table.
    std::uint8_t c[4];
    storeU32(c, kept);
    ok = ok && pwrite(fd, c, 4, 4) == 4 && fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(to, ec);
        return e4write;
    }
    return r4success;
}

}  // namespace

// The marker decides the direction. With it the replacement files are known to be complete and the
// renames go forward; without it they may be partial, so they are removed and the old pair stays.
void finishInterruptedCompress(const std::filesystem::path& dbf) {
    auto stemmed = [&](const char* suffix) {
        auto p = dbf;
        p.replace_filename(dbf.stem().string() + suffix);
        return p;
    };
    const auto marker = stemmed(".$MC"), newDbf = stemmed(".$MF"), newDbt = stemmed(".$MT"), packed = stemmed(".$PK");
    std::error_code ec;
    if (!std::filesystem::exists(marker, ec) && !std::filesystem::exists(newDbf, ec) && !std::filesystem::exists(packed, ec))
        return;
    // Someone packing or compressing now holds the table exclusively; leave their files alone.
    const int fd = ::open(dbf.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool busy = platform::ofdIsLockedByOther(fd, lockbytes::kOpen, 1, LockKind::Shared);
        ::close(fd);
        if (busy) return;
    }
    if (std::filesystem::exists(marker, ec)) {
        // Past the point of no return: both new files were whole; finish the renames.
        const TableFiles files = tableFiles(dbf);
        // Each rename is skipped when its source is gone, so this step can itself be interrupted
        // and repeated: if the memo file was already moved, only the table file is left.
        if (std::filesystem::exists(newDbt, ec)) std::filesystem::rename(newDbt, files.dbt, ec);
        if (std::filesystem::exists(newDbf, ec)) std::filesystem::rename(newDbf, dbf, ec);
        removeStamps(files);
        std::filesystem::remove(marker, ec);
    } else {
        std::filesystem::remove(newDbf, ec);
        std::filesystem::remove(newDbt, ec);
    }
    // An unfinished pack leaves nothing worth keeping: until its rename the old table is whole,
    // and after it this name no longer exists.
    std::filesystem::remove(packed, ec);
}

// Record numbers close up: with 2 and 4 deleted out of 1 to 5, records 1, 3 and 5 become 1, 2 and
// 3. The old index entries then name the wrong records, so the index is rebuilt after the table is
// reopened.
int d4pack(DATA4* d) {
    if (d4onServer(d)) return refuseOnServer(d, "Packing");
    int rc = prepare(d);
    if (rc != r4success) return rc;
    auto& t = *d->table;
    ExclusiveUse exclusive(t);
    if (!exclusive.ok()) return setError(d->code, e4exclusive);
    const auto tmp = besides(t, ".$PK");
    std::uint32_t kept = 0;
    // Memo pointers pass through unchanged and the memo file is not touched; the blocks of dropped
    // records stay there until a memo compress.
    rc = copyTable(t, tmp, [](const char* rec) { return rec[0] != '*'; },
                   [](std::uint32_t b) { return std::optional<std::uint32_t>(b); }, kept);
    if (rc != r4success) return setError(d->code, rc);
    std::error_code ec;
    std::filesystem::rename(tmp, t.dbfPath, ec);
    if (ec) { std::filesystem::remove(tmp, ec); return setError(d->code, e4write); }
    // The stamps name the files replaced.
    removeStamps(tableFiles(t.dbfPath));
    if ((rc = reopenTable(t)) != r4success) return setError(d->code, rc);
    resetHandlesOf(d->code, &t, false);
    // A crash before this leaves the writer session counted, and the next open rebuilds.
    rc = t.rebuildIndex();
    return rc < 0 ? rc : r4success;
}

// Copies the memos that records still point to and rewrites the pointers to match, so the new
// table and memo file are only right as a pair. No record is dropped or renumbered.
int d4memoCompress(DATA4* d) {
    if (d4onServer(d)) return refuseOnServer(d, "Compressing the memos");
    int rc = prepare(d);
    if (rc != r4success) return rc;
    auto& t = *d->table;
    if (!t.memo.isOpen()) return r4success;
    ExclusiveUse exclusive(t);
    if (!exclusive.ok()) return setError(d->code, e4exclusive);
    const auto newDbt = besides(t, ".$MT"), newDbf = besides(t, ".$MF"), marker = besides(t, ".$MC");
    if (!DbtMemoFile::create(newDbt, t.dbfPath.stem().string())) return setError(d->code, e4create);
    DbtMemoFile target;
    std::string why;
    std::error_code ec;
    if (!target.open(newDbt, true, t.header.version == kDbfVersionDb3Memo, why)) {
        std::filesystem::remove(newDbt, ec);
        return setError(d->code, e4create);
    }
    std::uint32_t kept = 0;
    rc = copyTable(t, newDbf, [](const char*) { return true; },
                   [&](std::uint32_t block) -> std::optional<std::uint32_t> {
                       if (block == 0) return 0u;
                       auto bytes = t.memo.read(block);
                       if (!bytes) return 0u;  // a dangling pointer becomes an empty memo
                       if (bytes->empty()) return 0u;
                       // A block of 0 from append is taken as a failure, since stored in the
                       // record it would read as an empty memo.
                       const auto moved = target.append(*bytes);
                       return moved ? std::optional<std::uint32_t>(moved) : std::nullopt;
                   },
                   kept);
    // The new memo file must be on disk before the marker vouches for it; copyTable has synced the
    // table copy itself.
    const bool synced = target.sync();
    target.close();
    if (rc != r4success || !synced) {
        std::filesystem::remove(newDbt, ec);
        std::filesystem::remove(newDbf, ec);
        return setError(d->code, rc != r4success ? rc : e4write);
    }
    {
        // Created and synced before the first rename. Without it, a crash between the two renames
        // would leave the old table pointing into the new memo file with nothing to say that the
        // second rename is due.
        const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || fsync(fd) != 0) {
            if (fd >= 0) ::close(fd);
            std::filesystem::remove(newDbt, ec);
            std::filesystem::remove(newDbf, ec);
            return setError(d->code, e4write);
        }
        ::close(fd);
        syncPath(marker.parent_path().empty() ? "." : marker.parent_path());
    }
    std::filesystem::rename(newDbt, t.dbtPath, ec);
    if (!ec) std::filesystem::rename(newDbf, t.dbfPath, ec);
    if (ec) return setError(d->code, e4write);  // the marker makes the next open finish it
    removeStamps(tableFiles(t.dbfPath));
    std::filesystem::remove(marker, ec);
    if ((rc = reopenTable(t)) != r4success) return setError(d->code, rc);
    // The memo object was opened on the file that the rename replaced, so it is opened again by
    // name.
    if (!t.memo.open(t.dbtPath, true, t.header.version == kDbfVersionDb3Memo, why)) return setError(d->code, e4memo);
    resetHandlesOf(d->code, &t, true);
    return r4success;
}

int d4reindex(DATA4* d) {
    if (d4onServer(d)) return refuseOnServer(d, "Rebuilding the index");
    int rc = prepare(d);
    if (rc != r4success) return rc;
    rc = d->table->rebuildIndex();
    if (rc != r4success) return rc;
    // Other handles of this client may have the same table open; each of them is placed anew in
    // its tag, not just the one passed in.
    for (DATA4* h : d->code->tables)
        if (h->table == d->table) positionTagAtRecord(h);
    return r4success;
}

}  // namespace qv::data::xbase
