// Insert, update and delete.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/keyed/byte_order.h"
#include "data/keyed/engine.h"
#include "data/keyed/key_codec.h"
#include "data/keyed/lmdb_view.h"
#include "data/keyed/lock_ranges.h"
#include "platform/locks/ofd_lock.h"

namespace qv::data::keyed {
namespace {

constexpr std::size_t kMaxVariableRecord = std::size_t(1) << 20;
constexpr std::size_t kNoPath = static_cast<std::size_t>(-1);

MDB_val metaKey(const char* name) { return mdbVal(name, std::strlen(name)); }

// The currency key path of a write: a key, or none for key number -1 / a file without keys.
std::int16_t writePath(const FileState& f, const Call& c, std::size_t& path) {
    const std::size_t keys = f.layout.keys.size();
    // In a file without keys, key number 0 means the same as no key, so callers that pass 0 by
    // default can still write.
    if (c.keyNumber == kPhysicalKey || (keys == 0 && c.keyNumber == 0)) {
        path = kNoPath;
        return status::Success;
    }
    if (c.keyNumber < 0 || std::size_t(c.keyNumber) >= keys) return status::InvalidKeyNumber;
    // The key buffer is output as well: placeOn writes the record's key into it after the write.
    // Checking its length here keeps a short buffer from being found out only after the commit.
    if (!c.key || c.keyLength < f.layout.keys[std::size_t(c.keyNumber)].length) return status::KeyBufferTooShort;
    path = std::size_t(c.keyNumber);
    return status::Success;
}

std::int16_t recordBytes(const FileState& f, const Call& c, std::size_t& length) {
    const std::uint32_t given = c.dataCapacity();
    if (!c.data || given < f.layout.recordLen) return status::DataBufferTooShort;
    // With fixed-length records, bytes beyond recordLen are ignored; with variable ones they
    // belong to the record. For a recordLen of 100 and a buffer of 150, the stored length is 100
    // or 150.
    length = f.layout.variableLength() ? given : f.layout.recordLen;
    if (length > kMaxVariableRecord) return status::InvalidRecordLength;
    return status::Success;
}

// Looks for an entry with this key value whatever its record id. Id 0 is never given out, so the
// search starts at or before the first real entry, and the comparison then covers the encoded key
// alone. Running off the end of the database means not found, not an error.
bool prefixExists(MDB_cursor* cur, const std::string& encoded, int& rc) {
    std::string seek = entryKey(encoded, 0);
    MDB_val k = mdbVal(seek), v;
    rc = mdb_cursor_get(cur, &k, &v, MDB_SET_RANGE);
    bool found = rc == 0 && k.mv_size >= encoded.size() && std::memcmp(k.mv_data, encoded.data(), encoded.size()) == 0;
    if (rc == MDB_NOTFOUND) rc = 0;
    return found;
}

// Opens and closes a cursor for one lookup, for callers that hold none, as in updateRecord.
bool prefixExists(MDB_txn* txn, MDB_dbi dbi, const std::string& encoded, int& rc) {
    MDB_cursor* cur = nullptr;
    rc = mdb_cursor_open(txn, dbi, &cur);
    if (rc) return false;
    const bool found = prefixExists(cur, encoded, rc);
    mdb_cursor_close(cur);
    return found;
}

// Next value of an autoincrement key: one above the highest stored, 1 for an empty file.
int nextAutoIncrement(MDB_txn* txn, MDB_dbi dbi, const Segment& seg, std::int64_t& next) {
    MDB_cursor* cur = nullptr;
    int rc = mdb_cursor_open(txn, dbi, &cur);
    if (rc) return rc;
    MDB_val k, v;
    const bool descending = seg.flags & key_flag::Descending;
    // Descending entries are stored inverted, so the highest value comes first in the database
    // instead of last.
    rc = mdb_cursor_get(cur, &k, &v, descending ? MDB_FIRST : MDB_LAST);
    next = 1;
    if (rc == 0 && k.mv_size >= seg.length) {
        std::uint8_t e[8];
        std::memcpy(e, k.mv_data, seg.length);
        if (descending)
            for (std::size_t i = 0; i < seg.length; ++i) e[i] = std::uint8_t(~e[i]);
        // Entries hold signed numbers high byte first with the sign bit flipped, which makes
        // negatives sort below positives. A 4-byte 5 is stored as 80 00 00 05 and becomes 00 00 00
        // 05 again here; in a descending key it is 7F FF FF FA until inverted.
        e[0] ^= 0x80;
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < seg.length; ++i) u = (u << 8) | e[i];
        const unsigned shift = 64 - 8 * seg.length;
        // Shifting up and back down extends the sign of numbers shorter than 8 bytes. For 4 bytes
        // the shift is 32, and FF FF FF FE comes out as -2 rather than 4294967294. A highest value
        // below 1 leaves next at 1.
        const std::int64_t value = shift ? std::int64_t(u << shift) >> shift : std::int64_t(u);
        if (value >= 1) next = value + 1;
    }
    if (rc == MDB_NOTFOUND) rc = 0;
    mdb_cursor_close(cur);
    return rc;
}

// Record fields hold integers low byte first, the reverse of key entries: 258 in 4 bytes is 02 01
// 00 00.
void putLe(std::uint8_t* p, std::size_t len, std::int64_t value) {
    for (std::size_t i = 0; i < len; ++i) p[i] = std::uint8_t(std::uint64_t(value) >> (8 * i));
}

bool allZero(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Builds the value kept in the records database: a 4-byte change counter, then the record. Journal
// images carry the same bytes, and applyRecord skips the same 4 to reach the key fields.
std::string storedValue(std::uint32_t counter, const std::uint8_t* bytes, std::size_t length) {
    std::string v(4 + length, '\0');
    storeU32(reinterpret_cast<std::uint8_t*>(v.data()), counter);
    std::memcpy(v.data() + 4, bytes, length);
    return v;
}

std::string idKey(std::uint32_t id) {
    std::string k(4, '\0');
    storeBe32(reinterpret_cast<std::uint8_t*>(k.data()), id);
    return k;
}

// After a write the position stands on the record, on the key path of the call.
void placeOn(Bound& b, const FileState& f, std::size_t path, std::uint32_t id, std::uint32_t counter,
             const std::uint8_t* record, std::uint8_t* keyOut) {
    PositionState& pos = b.pos;
    pos.hasRecord = true;
    pos.recordId = id;
    // The counter is remembered because a later update or delete through this position compares it
    // with the stored one to notice a change made in between.
    pos.counter = counter;
    pos.entryTruncated = false;
    if (path == kNoPath) {
        pos.keyPath = kPhysicalPath;
        pos.hasEntry = false;
        pos.entry.clear();
        return;
    }
    const KeyDef& key = f.layout.keys[path];
    pos.keyPath = std::uint8_t(path);
    // A record may have no entry in a key, which is when encodeKeyFromRecord returns false. The
    // position then still names the record but has no place in that key.
    pos.hasEntry = encodeKeyFromRecord(key, record, pos.entry);
    if (!pos.hasEntry) pos.entry.clear();
    rawKeyFromRecord(key, record, keyOut);
}

// A record another client holds locked may not be changed.
bool lockedByOther(const Bound& b, std::uint32_t id) {
    // The map covers holders within this process and does not count the caller's own lock as a
    // conflict. The file lock query covers other processes, and a lock held through this same
    // descriptor does not conflict with itself.
    auto it = b.file->lockHolders.find(id);
    if (it != b.file->lockHolders.end() && it->second != b.cf) return true;
    return platform::ofdIsLockedByOther(b.cf->fd, lock_range::record(id), 1, platform::LockKind::Exclusive);
}

}  // namespace

// Works in three stages: fill in autoincrement values, check id and unique keys, then write key
// entries, record and id counter. The caller's buffers and position are touched only after the
// scope has committed.
std::int16_t insertRecord(Engine& e, Call& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (b.slot->readOnly) return status::AccessDenied;
    FileState& f = *b.file;
    std::size_t length = 0, path = kNoPath;
    if (std::int16_t s = recordBytes(f, c, length)) return s;
    if (std::int16_t s = writePath(f, c, path)) return s;

    // Everything that can refuse the insert is read before the first write, so that inside a
    // transaction it writes straight into it.
    WriteScope w(*b.cf);
    if (std::int16_t s = w.begin(true)) return s;
    MDB_txn* txn = w.txn();
    // Autoincrement values go into a copy, so a refused insert leaves the caller's buffer as it
    // was.
    std::string record(reinterpret_cast<const char*>(c.data), length);
    auto* rec = reinterpret_cast<std::uint8_t*>(record.data());
    int rc = 0;
    for (std::size_t k = 0; k < f.layout.keys.size(); ++k) {
        const KeyDef& key = f.layout.keys[k];
        if (!key.autoIncrement) continue;
        const Segment& seg = key.segments.front();
        // An all-zero field asks for the next number. A number given by the caller is kept and has
        // to pass the duplicate check like other keys.
        if (!allZero(rec + seg.offset, seg.length)) continue;
        std::int64_t next = 0;
        if ((rc = nextAutoIncrement(txn, f.keyDbs[k], seg, next))) return statusFromMdb(rc);
        putLe(rec + seg.offset, seg.length, next);
    }

    // Through the scope's cursors: inside a transaction those of a load stay on its last
    // pages from one insert to the next.
    MDB_cursor* metaCursor = w.cursor(WriteScope::kMetaCursor);
    if (!metaCursor) return status::IoError;
    MDB_val nk = metaKey(kNextIdKey), nv;
    if ((rc = mdb_cursor_get(metaCursor, &nk, &nv, MDB_SET_KEY))) return statusFromMdb(rc);
    if (nv.mv_size != 4) return status::IoError;
    const std::uint32_t id = loadU32(static_cast<const std::uint8_t*>(nv.mv_data));
    // The counter holds the id to give out next. Id 0 is kept as the search start in prefixExists,
    // and after 0xFFFFFFFF the counter would wrap to 0, so 0xFFFFFFFE is the last id used.
    if (id == 0 || id == 0xFFFFFFFF) return status::DiskFull;

    std::vector<std::string> entries(f.layout.keys.size());
    std::string encoded;
    for (std::size_t k = 0; k < f.layout.keys.size(); ++k) {
        const KeyDef& key = f.layout.keys[k];
        // A key without an entry for this record leaves its string in entries empty, which the
        // write loop below takes as a sign to skip it. It is not checked for duplicates either.
        if (!encodeKeyFromRecord(key, rec, encoded)) continue;
        if (!key.duplicates) {
            MDB_cursor* cur = w.cursor(1 + k);
            if (!cur) return status::IoError;
            bool dup = prefixExists(cur, encoded, rc);
            if (rc) return statusFromMdb(rc);
            if (dup) return status::DuplicateKey;
        }
        // The id is part of the entry, so records sharing a value in a key that allows duplicates
        // still get distinct entries.
        entries[k] = entryKey(encoded, id);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].empty()) continue;
        MDB_cursor* cur = w.cursor(1 + k);
        if (!cur) return status::IoError;
        MDB_val ek = mdbVal(entries[k]), ev = mdbVal("", 0);
        // An entry above every stored one (a load in key order) goes after the last without
        // a search; any other is refused that way before anything is written, and goes in
        // its place. A load of 1,000,000 keyed records took a quarter less CPU time.
        rc = mdb_cursor_put(cur, &ek, &ev, MDB_APPEND);
        if (rc == MDB_KEYEXIST) rc = mdb_cursor_put(cur, &ek, &ev, 0);
        if (rc) return statusFromMdb(rc);
    }
    MDB_cursor* records = w.cursor(0);
    if (!records) return status::IoError;
    const std::string rk = idKey(id), rv = storedValue(1, rec, length);
    MDB_val k = mdbVal(rk), v = mdbVal(rv);
    // Ids only go up and those of deleted records are not given out again, so a new record belongs
    // after the last one and needs no search. This relies on the big-endian form from idKey.
    if ((rc = mdb_cursor_put(records, &k, &v, MDB_APPEND))) return statusFromMdb(rc);
    std::uint8_t next[4];
    // Written in the same transaction as the record, so an id cannot be stored without the counter
    // moving past it: after record 7 the counter reads 8.
    storeU32(next, id + 1);
    nv = mdbVal(next, 4);
    if ((rc = mdb_cursor_put(metaCursor, &nk, &nv, 0))) return statusFromMdb(rc);
    if (std::int16_t s = w.commit()) return s;
    // Inside a client transaction the id is noted for collectImages, which reads back the touched
    // records to build the journal. Outside one there is no journal to feed.
    if (b.cf->client->inTransaction) f.touch(id);

    std::memcpy(c.data, rec, length);  // autoincrement values go back to the caller
    placeOn(b, f, path, id, 1, rec, c.key);
    e.storePosition(c, b);
    return status::Success;
}

// Changes the record the position stands on; the key number and key buffer say which key the
// position follows afterwards. Keys are compared one by one, so that only entries that really
// change are rewritten.
std::int16_t updateRecord(Engine& e, Call& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (b.slot->readOnly) return status::AccessDenied;
    FileState& f = *b.file;
    std::size_t length = 0, path = kNoPath;
    if (std::int16_t s = recordBytes(f, c, length)) return s;
    if (std::int16_t s = writePath(f, c, path)) return s;
    if (!b.pos.hasRecord) return status::InvalidPositioning;
    const std::uint32_t id = b.pos.recordId;
    if (lockedByOther(b, id)) return status::RecordLocked;

    // Every refusal is found before the first write, so that inside a transaction the update
    // writes straight into it (each key's database is its own: a key's check does not depend
    // on another key's change).
    WriteScope w(*b.cf);
    if (std::int16_t s = w.begin(true)) return s;
    MDB_txn* txn = w.txn();
    StoredRecord old;
    int rc = getRecord(txn, f, id, old);
    if (rc == MDB_NOTFOUND) return status::Conflict;
    if (rc) return statusFromMdb(rc);
    // Each update raises the counter by one. If the position was taken at 3 and another client has
    // updated the record since, the stored counter is 4, and the call is refused instead of
    // overwriting that change.
    if (old.counter != b.pos.counter) return status::Conflict;
    if (old.length < f.layout.recordLen) return status::IoError;
    // Copied because LMDB's pointers into the old record may not be used after the first write of
    // the transaction.
    const std::string before(reinterpret_cast<const char*>(old.bytes), old.length);
    const auto* oldRec = reinterpret_cast<const std::uint8_t*>(before.data());
    const std::uint8_t* newRec = c.data;

    struct KeyChange {
        std::size_t key;
        std::optional<std::string> removed, added;  // entries
    };
    std::vector<KeyChange> changes;
    std::string oldKey, newKey;
    for (std::size_t k = 0; k < f.layout.keys.size(); ++k) {
        const KeyDef& key = f.layout.keys[k];
        const bool hadOld = encodeKeyFromRecord(key, oldRec, oldKey);
        const bool hasNew = encodeKeyFromRecord(key, newRec, newKey);
        // Nothing to do when the record has no entry before or after, or the same one in both.
        // Gaining or losing an entry is a change like a new value, and a key that is not
        // modifiable refuses it.
        if (hadOld == hasNew && (!hadOld || oldKey == newKey)) continue;
        if (!key.modifiable) return status::ModifiableKeyError;
        if (hasNew && !key.duplicates) {
            // The record's own old entry cannot be mistaken for a duplicate, since unchanged keys
            // have been skipped by now.
            bool dup = prefixExists(txn, f.keyDbs[k], newKey, rc);
            if (rc) return statusFromMdb(rc);
            if (dup) return status::DuplicateKey;
        }
        KeyChange& ch = changes.emplace_back(KeyChange{k, std::nullopt, std::nullopt});
        if (hadOld) ch.removed = entryKey(oldKey, id);
        if (hasNew) ch.added = entryKey(newKey, id);
    }
    for (const KeyChange& ch : changes) {
        if (ch.removed) {
            MDB_val ek = mdbVal(*ch.removed);
            rc = mdb_del(txn, f.keyDbs[ch.key], &ek, nullptr);
            // An old entry that is already missing is no error: the aim is that it be gone.
            if (rc && rc != MDB_NOTFOUND) return statusFromMdb(rc);
        }
        if (ch.added) {
            MDB_val ek = mdbVal(*ch.added), ev = mdbVal("", 0);
            if ((rc = mdb_put(txn, f.keyDbs[ch.key], &ek, &ev, 0))) return statusFromMdb(rc);
        }
    }
    const std::uint32_t counter = old.counter + 1;
    const std::string rk = idKey(id), rv = storedValue(counter, newRec, length);
    MDB_val k = mdbVal(rk), v = mdbVal(rv);
    if ((rc = mdb_put(txn, f.records, &k, &v, 0))) return statusFromMdb(rc);
    if (std::int16_t s = w.commit()) return s;
    if (b.cf->client->inTransaction) f.touch(id);

    // A successful update gives up the lock this slot held on the record. The refusals above
    // return earlier and leave it in place.
    if (b.slot->lockedId == id) e.unlockRecord(*b.slot, *b.cf);
    placeOn(b, f, path, id, counter, newRec, c.key);
    e.storePosition(c, b);
    return status::Success;
}

// Deletes the record the position stands on, with its key entries. The key entries must be worked
// out from the stored record, as the caller passes no record data that is used here.
std::int16_t deleteRecord(Engine& e, Call& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (b.slot->readOnly) return status::AccessDenied;
    FileState& f = *b.file;
    if (!b.pos.hasRecord) return status::InvalidPositioning;
    const std::uint32_t id = b.pos.recordId;
    if (lockedByOther(b, id)) return status::RecordLocked;

    // Nothing refuses the delete after its first write: inside a transaction it writes
    // straight into it.
    WriteScope w(*b.cf);
    if (std::int16_t s = w.begin(true)) return s;
    MDB_txn* txn = w.txn();
    StoredRecord old;
    int rc = getRecord(txn, f, id, old);
    if (rc == MDB_NOTFOUND) return status::InvalidPositioning;
    if (rc) return statusFromMdb(rc);
    if (old.counter != b.pos.counter) return status::Conflict;
    if (old.length < f.layout.recordLen) return status::IoError;
    // The copy serves twice: for finding the key entries while deletes are under way, and for
    // rebuilding the position after the commit, when LMDB's memory is no longer valid.
    const std::string before(reinterpret_cast<const char*>(old.bytes), old.length);
    const auto* oldRec = reinterpret_cast<const std::uint8_t*>(before.data());
    std::string encoded;
    for (std::size_t k = 0; k < f.layout.keys.size(); ++k) {
        if (!encodeKeyFromRecord(f.layout.keys[k], oldRec, encoded)) continue;
        std::string entry = entryKey(encoded, id);
        MDB_val ek = mdbVal(entry);
        rc = mdb_del(txn, f.keyDbs[k], &ek, nullptr);
        if (rc && rc != MDB_NOTFOUND) return statusFromMdb(rc);
    }
    const std::string rk = idKey(id);
    MDB_val k = mdbVal(rk);
    // Unlike a key entry, a missing record is an error here, since getRecord found it in this same
    // transaction.
    if ((rc = mdb_del(txn, f.records, &k, nullptr))) return statusFromMdb(rc);
    if (std::int16_t s = w.commit()) return s;
    if (b.cf->client->inTransaction) f.touch(id);

    if (b.slot->lockedId == id) e.unlockRecord(*b.slot, *b.cf);
    // The position keeps the deleted record's place, so next and previous go on from there.
    PositionState& pos = b.pos;
    // A complete entry already marks the place and is kept. If it is missing or truncated, it is
    // built anew from the deleted record's bytes, the last chance to do so. On the physical path
    // the record id is enough.
    if (pos.keyPath != kPhysicalPath && !(pos.hasEntry && !pos.entryTruncated)) {
        pos.hasEntry = encodeKeyFromRecord(f.layout.keys[pos.keyPath], oldRec, pos.entry);
        pos.entryTruncated = false;
        if (!pos.hasEntry) pos.entry.clear();
    }
    e.storePosition(c, b);
    return status::Success;
}

}  // namespace qv::data::keyed
