// Insert, update and delete. A write holds the record's lock while it runs (and, inside a
// transaction, until the transaction ends), so another workstation's locked read waits for it
// or answers "locked"; the change counter in the statement refuses a write over a record that
// changed since this position read it.

#include <fmt/format.h>

#include <cstring>

#include "data/keyed/key_codec.h"
#include "data/serverdb/record_columns.h"
#include "data/serverdb/server_engine.h"

namespace qv::data::serverdb {

namespace st = keyed::status;

namespace {

// This is 1048576 bytes, the longest record image recordBytes lets through, whether the file's
// length is fixed or variable.
constexpr std::size_t kMaxVariableRecord = std::size_t(1) << 20;
// The largest size_t can't be a key index, so it marks a write that leaves the position in
// physical order.
constexpr std::size_t kNoPath = static_cast<std::size_t>(-1);

// Settles which key the position follows after an insert or update. With three keys, numbers 0 to
// 2 pass and 3 is refused. On a file without keys, number 0 counts as physical order instead of
// failing.
std::int16_t writePath(const ServerFile& f, const ServerCall& c, std::size_t& path) {
    const std::size_t keys = f.layout.keys.size();
    if (c.keyNumber == keyed::kPhysicalKey || (keys == 0 && c.keyNumber == 0)) {
        path = kNoPath;
        return st::Success;
    }
    if (c.keyNumber < 0 || std::size_t(c.keyNumber) >= keys) return st::InvalidKeyNumber;
    // placeOn hands this buffer to rawKeyFromRecord once the row is written, so a buffer shorter
    // than the key has to be refused before the table changes.
    if (!c.key || c.keyLength < f.layout.keys[std::size_t(c.keyNumber)].length) return st::KeyBufferTooShort;
    path = std::size_t(c.keyNumber);
    return st::Success;
}

// Gives the number of bytes to store. With a recordLen of 100 and a buffer of 140, a
// variable-length file stores 140 and a fixed one 100; a buffer of 99 is refused in both cases.
std::int16_t recordBytes(const ServerFile& f, const ServerCall& c, std::size_t& length) {
    const std::uint32_t given = c.dataCapacity();
    if (!c.data || given < f.layout.recordLen) return st::DataBufferTooShort;
    length = f.layout.variableLength() ? given : f.layout.recordLen;
    if (length > kMaxVariableRecord) return st::InvalidRecordLength;
    return st::Success;
}

// Makes the written record the current one. The counter must equal the row's chg after the write,
// because the next update or delete through this position compares the two.
void placeOn(Bound& b, std::size_t path, std::uint32_t id, std::uint32_t counter, const std::uint8_t* record,
             std::uint8_t* keyOut) {
    keyed::PositionState& pos = b.pos;
    pos.hasRecord = true;
    pos.recordId = id;
    pos.counter = counter;
    pos.entryTruncated = false;
    if (path == kNoPath) {
        pos.keyPath = keyed::kPhysicalPath;
        pos.hasEntry = false;
        pos.entry.clear();
        return;
    }
    const keyed::KeyDef& key = b.file->layout.keys[path];
    pos.keyPath = std::uint8_t(path);
    // A null key yields no entry. The entry is then cleared, so that no bytes of an earlier record
    // stay in the position.
    pos.hasEntry = keyed::encodeKeyFromRecord(key, record, pos.entry);
    if (!pos.hasEntry) pos.entry.clear();
    keyed::rawKeyFromRecord(key, record, keyOut);
}

// The key columns' values of a record: hex literals, NULL where the key is null.
std::vector<std::string> keyValues(const ServerFile& f, const std::uint8_t* rec) {
    // The order follows layout.keys, so element k belongs to keyColumn(k); the insert and update
    // statements pair them by that index.
    std::vector<std::string> out;
    std::string encoded;
    for (const keyed::KeyDef& key : f.layout.keys)
        out.push_back(keyed::encodeKeyFromRecord(key, rec, encoded) ? hexLiteral(encoded) : std::string("NULL"));
    return out;
}

// Holds the record's lock for the length of a write; in a transaction the transaction keeps it.
class WriteLock {
public:
    // There are three ways through. A lock the transaction already holds is left alone and status
    // stays Success; a lock newly taken in a transaction is noted in transactionLocks; outside a
    // transaction taken_ is set, and only then does the destructor drop it.
    WriteLock(ServerEngine& e, Bound& b, std::uint32_t id) : e_(e), s_(*b.session), name_(e.lockName(*b.file, id)) {
        if (s_.inTransaction && s_.transactionLocks.count(name_)) return;
        status_ = e_.takeLock(s_, name_, false);
        if (status_ == st::Success) {
            if (s_.inTransaction) s_.transactionLocks.insert(name_);
            else taken_ = true;
        }
    }
    ~WriteLock() {
        if (taken_) e_.dropLock(s_, name_);
    }
    std::int16_t status() const { return status_; }

private:
    ServerEngine& e_;
    ClientSession& s_;
    std::string name_;
    std::int16_t status_ = st::Success;
    bool taken_ = false;
};

// Runs before any statement is sent, so neither a read-only slot nor a session with a broken
// transaction reaches the table.
std::int16_t writable(Bound& b) {
    if (b.slot->readOnly) return st::AccessDenied;
    if (b.session->broken()) return st::TransactionError;
    return st::Success;
}

// The stored record as it stands now, for the checks of an update or delete.
std::int16_t storedRecord(ServerEngine& e, Bound& b, std::uint32_t id, std::uint32_t& counter, std::string& record,
                          std::int16_t missing) {
    std::vector<Row> rows;
    if (!b.session->conn->select(
            fmt::format("SELECT chg, {} FROM {} WHERE recno = {}", recordSelectList(*b.file), quoteName(b.file->table), id),
            rows))
        return e.failure(*b.session);
    // The caller picks the status for a row that is gone: an update passes Conflict, a delete
    // InvalidPositioning.
    if (rows.empty() || !rows[0][0]) return missing;
    // Column 0 is chg, so the record's own columns start at index 1 of the row.
    if (!recordFromRow(*b.file, rows[0], 1, record)) return st::IoError;
    counter = std::uint32_t(std::stoul(*rows[0][0]));
    return st::Success;
}

}  // namespace

// Checks everything about the call first, then builds one statement from the record and key
// columns. The record lock can only follow the insert, since its name needs the record number the
// server has just given.
std::int16_t serverInsert(ServerEngine& e, ServerCall& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (std::int16_t s = writable(b)) return s;
    const ServerFile& f = *b.file;
    std::size_t length = 0, path = kNoPath;
    if (std::int16_t s = recordBytes(f, c, length)) return s;
    if (std::int16_t s = writePath(f, c, path)) return s;
    for (const keyed::KeyDef& key : f.layout.keys)
        if (key.autoIncrement) return st::InvalidOperation;  // numbered by the local engine only
    const auto keys = keyValues(f, c.data);
    std::string columns = "chg", values = "1";
    for (const auto& [column, value] : recordValues(f, c.data, length)) {
        columns += ", " + column;
        values += ", " + value;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        columns += ", " + keyColumn(k);
        values += ", " + keys[k];
    }
    ServerConnection& db = *b.session->conn;
    if (!db.exec(fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteName(f.table), columns, values)))
        return e.failure(*b.session);
    const std::uint32_t id = std::uint32_t(db.insertId());
    if (b.session->inTransaction) {
        // Nobody else may lock what this transaction made until it ends.
        const std::string name = e.lockName(f, id);
        if (!b.session->transactionLocks.count(name) && e.takeLock(*b.session, name, false) == st::Success)
            b.session->transactionLocks.insert(name);
    }
    // The counter 1 is the same value the statement stored in chg; a later write through this
    // position would otherwise end in Conflict.
    placeOn(b, path, id, 1, c.data, c.key);
    keyed::writePosition(*c.pb, b.pos);
    return st::Success;
}

// The counter guards the record twice: once against the row read under the lock, and again in the
// WHERE clause. A position that read counter 4 needs a stored 4; the statement then raises chg to
// 5, and the position is left with 5.
std::int16_t serverUpdate(ServerEngine& e, ServerCall& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (std::int16_t s = writable(b)) return s;
    const ServerFile& f = *b.file;
    std::size_t length = 0, path = kNoPath;
    if (std::int16_t s = recordBytes(f, c, length)) return s;
    if (std::int16_t s = writePath(f, c, path)) return s;
    if (!b.pos.hasRecord) return st::InvalidPositioning;
    const std::uint32_t id = b.pos.recordId;
    // Taken before the stored row is read and held to the end of the function, so that each return
    // below gives it back through the destructor.
    WriteLock lock(e, b, id);
    if (lock.status()) return lock.status();
    std::uint32_t counter = 0;
    std::string old;
    if (std::int16_t s = storedRecord(e, b, id, counter, old, st::Conflict)) return s;
    if (counter != b.pos.counter) return st::Conflict;
    // The key encoding reads from the old record's bytes, so an image shorter than recordLen must
    // not get that far.
    if (old.size() < f.layout.recordLen) return st::IoError;
    const auto oldKeys = keyValues(f, reinterpret_cast<const std::uint8_t*>(old.data()));
    const auto newKeys = keyValues(f, c.data);
    std::string set = "chg = chg + 1";
    for (const auto& [column, value] : recordValues(f, c.data, length)) set += ", " + column + " = " + value;
    for (std::size_t k = 0; k < newKeys.size(); ++k) {
        // Keys are compared in encoded form. A key that isn't modifiable blocks the update only
        // when its encoded value changes, and unchanged key columns stay out of the statement.
        if (oldKeys[k] == newKeys[k]) continue;
        if (!f.layout.keys[k].modifiable) return st::ModifiableKeyError;
        set += fmt::format(", {} = {}", keyColumn(k), newKeys[k]);
    }
    ServerConnection& db = *b.session->conn;
    if (!db.exec(fmt::format("UPDATE {} SET {} WHERE recno = {} AND chg = {}", quoteName(f.table), set, id, counter)))
        return e.failure(*b.session);
    // The statement raises chg even when the data are the same, so a matching row counts as
    // changed. No affected row means that the record went or its counter moved on after the read.
    if (db.affectedRows() != 1) return st::Conflict;
    // A lock the slot holds on this record ends with the successful write; one on another record
    // is kept.
    if (b.slot->lockedId == id) e.unlockRecord(b);
    placeOn(b, path, id, counter + 1, c.data, c.key);
    keyed::writePosition(*c.pb, b.pos);
    return st::Success;
}

// Follows the update's order of lock, read, counter check and guarded statement. The old image is
// read before the row goes, because the position may need a key from it afterwards.
std::int16_t serverDelete(ServerEngine& e, ServerCall& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (std::int16_t s = writable(b)) return s;
    const ServerFile& f = *b.file;
    if (!b.pos.hasRecord) return st::InvalidPositioning;
    const std::uint32_t id = b.pos.recordId;
    WriteLock lock(e, b, id);
    if (lock.status()) return lock.status();
    std::uint32_t counter = 0;
    std::string old;
    if (std::int16_t s = storedRecord(e, b, id, counter, old, st::InvalidPositioning)) return s;
    if (counter != b.pos.counter) return st::Conflict;
    ServerConnection& db = *b.session->conn;
    if (!db.exec(fmt::format("DELETE FROM {} WHERE recno = {} AND chg = {}", quoteName(f.table), id, counter)))
        return e.failure(*b.session);
    if (db.affectedRows() != 1) return st::Conflict;
    if (b.slot->lockedId == id) e.unlockRecord(b);
    // The position keeps the deleted record's place, so next and previous go on from there.
    keyed::PositionState& pos = b.pos;
    // A complete entry already marks the place in key order and is kept. Only a missing or
    // truncated one is rebuilt from the old image; physical order needs none, as the record number
    // is enough.
    if (pos.keyPath != keyed::kPhysicalPath && !(pos.hasEntry && !pos.entryTruncated) && old.size() >= f.layout.recordLen) {
        pos.hasEntry =
            keyed::encodeKeyFromRecord(f.layout.keys[pos.keyPath], reinterpret_cast<const std::uint8_t*>(old.data()), pos.entry);
        pos.entryTruncated = false;
        if (!pos.hasEntry) pos.entry.clear();
    }
    keyed::writePosition(*c.pb, b.pos);
    return st::Success;
}

}  // namespace qv::data::serverdb
