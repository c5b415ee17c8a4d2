// Get, step, direct, position and percentage operations.

#include <cstring>

#include "data/keyed/byte_order.h"
#include "data/keyed/engine.h"
#include "data/keyrank/key_rank.h"
#include "data/keyed/key_codec.h"
#include "data/keyed/lmdb_view.h"

namespace qv::data::keyed {
namespace {

// Marks physical order among the size_t paths; the position block has its own mark for it,
// kPhysicalPath.
constexpr std::size_t kPhysical = static_cast<std::size_t>(-1);

struct Hit {
    std::uint32_t id = 0;
    std::string encoded;  // keyed paths only
};

bool isPhysicalStep(std::uint16_t base) {
    return base == op::StepNext || base == op::StepFirst || base == op::StepLast || base == op::StepPrevious;
}

// The key path a key number names: a key, physical order where allowed, or a status.
std::int16_t resolvePath(const FileState& f, std::int8_t keyNumber, bool allowPhysical, std::size_t& path) {
    const std::size_t keys = f.layout.keys.size();
    // A file without keys takes key number 0 as physical order too, since it has no key that 0
    // could name.
    if (allowPhysical && (keyNumber == kPhysicalKey || (keys == 0 && keyNumber == 0))) {
        path = kPhysical;
        return status::Success;
    }
    if (keyNumber < 0 || std::size_t(keyNumber) >= keys) return status::InvalidKeyNumber;
    path = std::size_t(keyNumber);
    return status::Success;
}

// An index entry is the encoded key followed by the record id in four big-endian bytes, so with a
// key of 10 bytes it has 14. Equal keys therefore sort by id, and the id keeps their entries
// apart.
std::int16_t parseEntry(const FileState& f, std::size_t path, const MDB_val& k, Hit& hit) {
    const std::size_t len = f.layout.keys[path].length;
    if (k.mv_size != len + 4) return status::IoError;
    const auto* p = static_cast<const std::uint8_t*>(k.mv_data);
    hit.encoded.assign(reinterpret_cast<const char*>(p), len);
    hit.id = loadBe32(p + len);
    return status::Success;
}

std::int16_t parseRecordKey(const MDB_val& k, Hit& hit) {
    if (k.mv_size != 4) return status::IoError;
    hit.id = loadBe32(static_cast<const std::uint8_t*>(k.mv_data));
    return status::Success;
}

// Runs a cursor operation; MDB_NOTFOUND becomes `missing`.
std::int16_t move(MDB_cursor* cur, MDB_val& k, MDB_cursor_op how, std::int16_t missing) {
    // k brings in the key to seek and takes out the key found, which points into LMDB's own memory
    // and must not be used once the transaction is over.
    MDB_val v;
    int rc = mdb_cursor_get(cur, &k, &v, how);
    if (rc == MDB_NOTFOUND) return missing;
    return rc == 0 ? status::Success : statusFromMdb(rc);
}

// Whether the cursor already stands on `at`, as the last find of a kept snapshot leaves it:
// then a step needs no search from the root. An unpositioned cursor answers no.
bool standsOn(MDB_cursor* cur, const void* at, std::size_t size, MDB_val& k) {
    // k may be overwritten even when the answer is no, so callers have to set it again before they
    // seek.
    MDB_val v;
    return mdb_cursor_get(cur, &k, &v, MDB_GET_CURRENT) == 0 && k.mv_size == size && std::memcmp(k.mv_data, at, size) == 0;
}

// The current record's entry on a key path: from the position block when it holds it, else
// from the record itself.
std::int16_t currentEntry(const Bound& b, ReadView& view, std::size_t path, Hit& hit) {
    const PositionState& pos = b.pos;
    // The entry saved in the block is preferred, as it still marks the old place if the record was
    // changed or deleted since. A truncated one is no full key, so the record is read instead.
    if (pos.hasEntry && pos.keyPath == path && !pos.entryTruncated) {
        hit.encoded = pos.entry;
        hit.id = pos.recordId;
        return status::Success;
    }
    if (!pos.hasRecord) return status::InvalidPositioning;
    StoredRecord rec;
    int rc = getRecord(view.txn(), *b.file, pos.recordId, rec);
    if (rc == 0) {
        if (rec.length < b.file->layout.recordLen) return status::IoError;
        if (!encodeKeyFromRecord(b.file->layout.keys[path], rec.bytes, hit.encoded)) return status::InvalidPositioning;
        hit.id = pos.recordId;
        return status::Success;
    }
    if (rc != MDB_NOTFOUND) return statusFromMdb(rc);
    if (pos.hasEntry && pos.keyPath == path) {  // deleted, with a long key: its prefix will do
        hit.encoded = pos.entry;
        hit.id = pos.recordId;
        return status::Success;
    }
    return status::InvalidPositioning;
}

std::int16_t positionKeyed(Call& c, const Bound& b, ReadView& view, std::size_t path, Hit& hit) {
    MDB_cursor* cur = view.cursor(1 + path);
    if (!cur) return status::IoError;
    const KeyDef& key = b.file->layout.keys[path];
    // The entry to seek: the encoded key value, then the id. The value is its first
    // `valueLength` bytes.
    std::string seek;
    std::size_t valueLength = 0;
    // The id picks the side of a run of equal keys: 0 lands before its first entry, 0xFFFFFFFF at
    // its far end. The examples below use the entries (A,3), (A,7), (B,1), written as key and id.
    auto searchKey = [&](std::uint32_t id) {
        encodeKeyFromValue(key, c.key, seek);
        valueLength = seek.size();
        seek.resize(valueLength + 4);
        storeBe32(reinterpret_cast<std::uint8_t*>(seek.data()) + valueLength, id);
    };
    auto samePrefix = [&](const MDB_val& at) {
        return at.mv_size >= valueLength && std::memcmp(at.mv_data, seek.data(), valueLength) == 0;
    };
    MDB_val k;
    std::int16_t s = status::Success;
    switch (c.base) {
        case op::GetEqual: {
            searchKey(0);
            k = mdbVal(seek);
            if ((s = move(cur, k, MDB_SET_RANGE, status::KeyNotFound))) return s;
            // MDB_SET_RANGE stops at the first entry not below the one sought: (A,0) finds (A,3).
            // A value that is not there stops at a higher key instead, which this test turns into
            // KeyNotFound.
            if (!samePrefix(k)) return status::KeyNotFound;
            break;
        }
        case op::GetGreater:
        case op::GetLessThanOrEqual: {
            // (A,0xFFFFFFFF) stops at (B,1), the answer for GetGreater; GetLessThanOrEqual goes
            // one back to (A,7). Only an entry with this very id can still match the prefix:
            // GetGreater steps past it, GetLessThanOrEqual keeps it.
            searchKey(0xFFFFFFFF);
            k = mdbVal(seek);
            s = move(cur, k, MDB_SET_RANGE, status::EndOfFile);
            const bool same = s == status::Success && samePrefix(k);
            if (c.base == op::GetGreater) {
                if (s) return s;
                if (same && (s = move(cur, k, MDB_NEXT, status::EndOfFile))) return s;
            } else if (s == status::EndOfFile) {
                // All entries sort below the one sought, so the last is the answer; an empty index
                // gives EndOfFile here.
                if ((s = move(cur, k, MDB_LAST, status::EndOfFile))) return s;
            } else if (s) {
                return s;
            } else if (!same && (s = move(cur, k, MDB_PREV, status::EndOfFile))) {
                return s;
            }
            break;
        }
        case op::GetGreaterOrEqual:
            searchKey(0);
            k = mdbVal(seek);
            if ((s = move(cur, k, MDB_SET_RANGE, status::EndOfFile))) return s;
            break;
        case op::GetLessThan:
            // (B,0) stops at (B,1), and one step back gives (A,7), the last entry below the value.
            // Stepping back from the first entry gives EndOfFile.
            searchKey(0);
            k = mdbVal(seek);
            s = move(cur, k, MDB_SET_RANGE, status::EndOfFile);
            if (s == status::EndOfFile) s = move(cur, k, MDB_LAST, status::EndOfFile);
            else if (s == status::Success) s = move(cur, k, MDB_PREV, status::EndOfFile);
            if (s) return s;
            break;
        case op::GetFirst:
            if ((s = move(cur, k, MDB_FIRST, status::EndOfFile))) return s;
            break;
        case op::GetLast:
            if ((s = move(cur, k, MDB_LAST, status::EndOfFile))) return s;
            break;
        case op::GetNext:
        case op::GetPrevious: {
            Hit at;
            // The place to move from is rebuilt from the position block on each call; a cursor
            // still standing there is only a shortcut.
            if ((s = currentEntry(b, view, path, at))) return s;
            seek = entryKey(at.encoded, at.id);
            if (standsOn(cur, seek.data(), seek.size(), k)) {
                if ((s = move(cur, k, c.base == op::GetNext ? MDB_NEXT : MDB_PREV, status::EndOfFile))) return s;
                break;
            }
            k = mdbVal(seek);
            s = move(cur, k, MDB_SET_RANGE, status::EndOfFile);
            // If the current entry is gone, the seek has already stopped at its successor: from a
            // deleted (A,3) it finds (A,7), which a further MDB_NEXT would skip. Only an exact
            // match is stepped over.
            if (c.base == op::GetNext) {
                if (s) return s;
                if (k.mv_size == seek.size() && std::memcmp(k.mv_data, seek.data(), seek.size()) == 0 &&
                    (s = move(cur, k, MDB_NEXT, status::EndOfFile)))
                    return s;
            } else {
                // Going back needs no such test: the seek stops at the current entry or after it,
                // so the one before is right in both cases.
                if (s == status::EndOfFile) s = move(cur, k, MDB_LAST, status::EndOfFile);
                else if (s == status::Success) s = move(cur, k, MDB_PREV, status::EndOfFile);
                if (s) return s;
            }
            break;
        }
        default:
            return status::InvalidOperation;
    }
    return parseEntry(*b.file, path, k, hit);
}

std::int16_t positionPhysical(Call& c, const Bound& b, ReadView& view, Hit& hit) {
    MDB_cursor* cur = view.cursor(0);
    if (!cur) return status::IoError;
    MDB_val k;
    std::uint8_t seek[4];
    std::int16_t s = status::Success;
    switch (c.base) {
        case op::StepFirst: s = move(cur, k, MDB_FIRST, status::EndOfFile); break;
        case op::StepLast: s = move(cur, k, MDB_LAST, status::EndOfFile); break;
        case op::StepNext:
            if (!b.pos.hasRecord) return status::InvalidPositioning;
            // The highest id has no successor; adding 1 would wrap to 0 and start the file again.
            if (b.pos.recordId == 0xFFFFFFFF) return status::EndOfFile;
            storeBe32(seek, b.pos.recordId);
            if (standsOn(cur, seek, 4, k)) {
                s = move(cur, k, MDB_NEXT, status::EndOfFile);
                break;
            }
            // Seeking id + 1 passes the current record whether or not it still exists: from 4,
            // with 9 the next one stored, the seek for 5 stops at 9.
            storeBe32(seek, b.pos.recordId + 1);
            k = mdbVal(seek, 4);
            s = move(cur, k, MDB_SET_RANGE, status::EndOfFile);
            break;
        case op::StepPrevious:
            if (!b.pos.hasRecord) return status::InvalidPositioning;
            storeBe32(seek, b.pos.recordId);
            if (standsOn(cur, seek, 4, k)) {
                s = move(cur, k, MDB_PREV, status::EndOfFile);
                break;
            }
            // From 9, deleted or not, the seek stops at 9 or later, or runs off the end, and the
            // record before that is 4.
            k = mdbVal(seek, 4);
            s = move(cur, k, MDB_SET_RANGE, status::EndOfFile);
            if (s == status::EndOfFile) s = move(cur, k, MDB_LAST, status::EndOfFile);
            else if (s == status::Success) s = move(cur, k, MDB_PREV, status::EndOfFile);
            break;
        default: return status::InvalidOperation;
    }
    if (s) return s;
    return parseRecordKey(k, hit);
}

std::int16_t entryCount(ReadView& view, const FileState& f, std::size_t path, std::size_t& n) {
    MDB_stat ms;
    int rc = mdb_stat(view.txn(), path == kPhysical ? f.records : f.keyDbs[path], &ms);
    n = ms.ms_entries;
    return statusFromMdb(rc);
}

std::int16_t positionByPercentage(std::uint32_t hundredths, const Bound& b, ReadView& view, std::size_t path,
                                  Hit& hit) {
    std::size_t n = 0;
    if (std::int16_t s = entryCount(view, *b.file, path, n)) return s;
    if (n == 0) return status::EndOfFile;
    // Maps 0 to 10000 onto ranks 0 to n - 1, rounded to the nearest: with 4 entries, 5000 gives
    // (15000 + 5000) / 10000 = 2 and 10000 gives 3, so the rank stays inside the file.
    const std::size_t target = (std::size_t(hundredths) * (n - 1) + 5000) / 10000;
    MDB_cursor* cur = view.cursor(path == kPhysical ? 0 : 1 + path);
    if (!cur) return status::IoError;
    MDB_val k;
    // Estimated above a thousand entries, so the cost does not grow with the file.
    int rc = keyrank::seekRank(cur, n, target, k);
    if (rc == MDB_NOTFOUND) return status::EndOfFile;
    if (rc) return statusFromMdb(rc);
    return path == kPhysical ? parseRecordKey(k, hit) : parseEntry(*b.file, path, k, hit);
}

std::int16_t position(Call& c, const Bound& b, ReadView& view, std::size_t path, Hit& hit) {
    // Only the address is taken over here; whether a record has it shows when readOperation
    // fetches it. readOperation has also made sure that c.data holds the four bytes.
    if (c.base == op::GetDirect) {
        hit.id = loadU32(c.data);
        return hit.id == 0 ? status::InvalidRecordAddress : status::Success;
    }
    if (c.base == op::GetByPercentage) return positionByPercentage(loadU32(c.data), b, view, path, hit);
    if (path == kPhysical) return positionPhysical(c, b, view, hit);
    return positionKeyed(c, b, view, path, hit);
}

std::int16_t getPosition(Call& c, Bound& b) {
    if (!c.data || c.dataCapacity() < 4) return status::DataBufferTooShort;
    if (!b.pos.hasRecord) return status::InvalidPositioning;
    ReadView view(*b.file, b.client);
    if (view.error()) return statusFromMdb(view.error());
    StoredRecord rec;
    // Fetched only to make sure that the record still exists before its address is handed out.
    int rc = getRecord(view.txn(), *b.file, b.pos.recordId, rec);
    if (rc == MDB_NOTFOUND) return status::InvalidPositioning;
    if (rc) return statusFromMdb(rc);
    storeU32(c.data, b.pos.recordId);
    *c.dataLength = 4;
    return status::Success;
}

std::int16_t findPercentage(Call& c, Bound& b) {
    if (!c.data || c.dataCapacity() < 4) return status::DataBufferTooShort;
    std::size_t path = kPhysical;
    if (std::int16_t s = resolvePath(*b.file, c.keyNumber, true, path)) return s;
    ReadView view(*b.file, b.client);
    if (view.error()) return statusFromMdb(view.error());
    std::string seek;
    if (path == kPhysical) {
        if (!b.pos.hasRecord) return status::InvalidPositioning;
        seek.resize(4);
        storeBe32(reinterpret_cast<std::uint8_t*>(seek.data()), b.pos.recordId);
    } else {
        Hit at;
        if (std::int16_t s = currentEntry(b, view, path, at)) return s;
        seek = entryKey(at.encoded, at.id);
    }
    std::size_t n = 0;
    if (std::int16_t s = entryCount(view, *b.file, path, n)) return s;
    MDB_cursor* cur = view.cursor(path == kPhysical ? 0 : 1 + path);
    if (!cur) return status::IoError;
    // LMDB keeps no ranks: counted in small files, estimated from the key above that.
    std::uint64_t before = 0;
    if (int rc = keyrank::rankOf(cur, n, seek, before)) return statusFromMdb(rc);
    // The inverse of positionByPercentage: rank 50 of 101 entries gives 5000. A single entry would
    // divide by zero, and the cap keeps a rank above n - 1 from passing 10000.
    std::uint32_t hundredths = n <= 1 ? 0 : std::uint32_t(std::min<std::size_t>(10000, before * 10000 / (n - 1)));
    storeU32(c.data, hundredths);
    *c.dataLength = 4;
    return status::Success;
}

}  // namespace

// Checks the arguments, finds the record through position, copies it out and only then saves the
// new position. A failure on the way returns before storePosition, so the caller's block keeps its
// old place.
std::int16_t readOperation(Engine& e, Call& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (c.base == op::GetPosition) return getPosition(c, b);
    if (c.base == op::FindPercentage) return findPercentage(c, b);
    const FileState& f = *b.file;

    std::size_t path = kPhysical;
    if (!isPhysicalStep(c.base)) {
        const bool physicalAllowed = c.base == op::GetDirect || c.base == op::GetByPercentage;
        if (std::int16_t s = resolvePath(f, c.keyNumber, physicalAllowed, path)) return s;
    }
    if (c.base == op::GetDirect || c.base == op::GetByPercentage) {
        if (!c.data || c.dataCapacity() < 4) return status::DataBufferTooShort;
        if (c.base == op::GetByPercentage && loadU32(c.data) > 10000) return status::InvalidOperation;
    }
    // Needed even by operations that search for no value, such as GetFirst, because the key of the
    // record found is written back to c.key.
    if (path != kPhysical && (!c.key || c.keyLength < f.layout.keys[path].length)) return status::KeyBufferTooShort;

    // A locking read positions, takes the lock (perhaps waiting), then reads again so that the
    // record returned is the one as it stands under the lock.
    Hit hit;
    // Pass 0 finds a record and locks it; pass 1 positions again and returns if it meets the same
    // id. If GetFirst locked record 9 and now finds a newly added 8 ahead of it, the lock moves to
    // 8 and the loop goes round again.
    for (int attempt = 0;; ++attempt) {
        {
            // The view ends with this block, before lockRecord may wait, so the next pass makes a
            // new one.
            ReadView view(*b.file, b.client);
            if (view.error()) return statusFromMdb(view.error());
            if (std::int16_t s = position(c, b, view, path, hit)) return s;
            if (!c.lock || hit.id == b.slot->lockedId) {
                StoredRecord rec;
                MDB_cursor* records = view.cursor(0);
                int rc = records ? getRecord(records, hit.id, rec) : getRecord(view.txn(), f, hit.id, rec);
                // With GetDirect the caller named a record that is not there. Otherwise an index
                // or cursor has just led to it, so its absence is an error in the file.
                if (rc == MDB_NOTFOUND)
                    return c.base == op::GetDirect ? status::InvalidRecordAddress : status::IoError;
                if (rc) return statusFromMdb(rc);
                if (rec.length < f.layout.recordLen) return status::IoError;
                if (!c.keyOnly) {
                    // Compared before the length is overwritten, as *dataLength is the buffer's
                    // capacity on entry and the record's size on return.
                    if (!c.data || c.dataCapacity() < rec.length) return status::DataBufferTooShort;
                    std::memcpy(c.data, rec.bytes, rec.length);
                    *c.dataLength = std::uint32_t(rec.length);
                } else {
                    *c.dataLength = 0;
                }
                PositionState& pos = b.pos;
                pos.hasRecord = true;
                pos.recordId = hit.id;
                pos.counter = rec.counter;
                pos.entryTruncated = false;
                if (path == kPhysical) {
                    pos.keyPath = kPhysicalPath;
                    pos.hasEntry = false;
                    pos.entry.clear();
                } else {
                    // GetDirect and GetByPercentage on a key path come here too, so a following
                    // GetNext goes on from this record in that key's order.
                    const KeyDef& key = f.layout.keys[path];
                    pos.keyPath = std::uint8_t(path);
                    pos.hasEntry = encodeKeyFromRecord(key, rec.bytes, pos.entry);
                    // A record that does not carry the key it was found under is damaged: the
                    // next step from its own key could go back and never end.
                    if (c.base >= op::GetEqual && c.base <= op::GetLast && (!pos.hasEntry || pos.entry != hit.encoded)) {
                        pos.hasRecord = false;
                        pos.hasEntry = false;
                        pos.entry.clear();
                        return status::IoError;
                    }
                    if (!pos.hasEntry) pos.entry.clear();
                    rawKeyFromRecord(key, rec.bytes, c.key);
                }
                e.storePosition(c, b);
                return status::Success;
            }
        }
        // Three locks were taken, and after each the position led to a different record, so the
        // read gives up instead of chasing it without end.
        if (attempt == 3) return status::RecordLocked;
        if (std::int16_t s = e.lockRecord(b, hit.id, c.waitLock)) return s;
    }
}

}  // namespace qv::data::keyed
