// Get, step, direct, position and percentage operations: each an index range read from the
// place the position block keeps (the encoded key and the record number).

#include <fmt/format.h>

#include <cstring>

#include "data/keyed/byte_order.h"
#include "data/keyed/key_codec.h"
#include "data/serverdb/record_columns.h"
#include "data/serverdb/server_engine.h"

namespace qv::data::serverdb {

namespace st = keyed::status;
namespace op = keyed::op;

namespace {

// Stands for record-number order instead of a key; as the largest size_t it cannot equal an index
// into the layout's keys.
constexpr std::size_t kPhysical = static_cast<std::size_t>(-1);

bool isPhysicalStep(std::uint16_t base) {
    return base == op::StepNext || base == op::StepFirst || base == op::StepLast || base == op::StepPrevious;
}

// Turns the caller's key number into a path. Where physical order is allowed, a file without keys
// also takes key number 0 as physical; otherwise a negative number or one past the last key is
// refused.
std::int16_t resolvePath(const ServerFile& f, std::int8_t keyNumber, bool allowPhysical, std::size_t& path) {
    const std::size_t keys = f.layout.keys.size();
    if (allowPhysical && (keyNumber == keyed::kPhysicalKey || (keys == 0 && keyNumber == 0))) {
        path = kPhysical;
        return st::Success;
    }
    if (keyNumber < 0 || std::size_t(keyNumber) >= keys) return st::InvalidKeyNumber;
    path = std::size_t(keyNumber);
    return st::Success;
}

struct Found {
    std::uint32_t id = 0;
    std::uint32_t counter = 0;
    std::string record;
};

// The current record's entry on a key path: from the position block when it holds it whole,
// else from the record itself.
std::int16_t currentEntry(ServerEngine& e, const Bound& b, std::size_t path, std::string& entry) {
    const keyed::PositionState& pos = b.pos;
    // A cut-off entry is passed over here, because comparing with a mere prefix could land before
    // or after the true place. The full key is then read from the record's row.
    if (pos.hasEntry && pos.keyPath == path && !pos.entryTruncated) {
        entry = pos.entry;
        return st::Success;
    }
    // With no usable entry and no current record there is nothing to look the key up by.
    if (!pos.hasRecord) return st::InvalidPositioning;
    std::vector<Row> rows;
    if (!b.session->conn->select(fmt::format("SELECT {} FROM {} WHERE recno = {}", keyColumn(path),
                                             quoteName(b.file->table), pos.recordId),
                                 rows))
        return e.failure(*b.session);
    // A row whose key column is NULL is not in this index, so it gives no entry and falls through
    // to the checks below.
    if (!rows.empty() && rows[0][0]) {
        entry = *rows[0][0];
        return st::Success;
    }
    if (pos.hasEntry && pos.keyPath == path) {  // deleted, with a long key: its prefix will do
        entry = pos.entry;
        return st::Success;
    }
    return st::InvalidPositioning;
}

// The WHERE and ORDER BY that find the wanted record; empty where the call has no place to go from.
std::int16_t condition(ServerEngine& e, ServerCall& c, const Bound& b, std::size_t path, std::string& where,
                       bool& descending, std::int16_t& missing) {
    descending = false;
    // Running out of records is the usual miss; GetEqual replaces this with KeyNotFound, since
    // there the key itself was asked for.
    missing = st::EndOfFile;
    if (path == kPhysical) {
        switch (c.base) {
            case op::StepFirst: where = "TRUE"; return st::Success;
            case op::StepLast: where = "TRUE"; descending = true; return st::Success;
            case op::StepNext:
            case op::StepPrevious:
                if (!b.pos.hasRecord) return st::InvalidPositioning;
                descending = c.base == op::StepPrevious;
                where = fmt::format("recno {} {}", descending ? "<" : ">", b.pos.recordId);
                return st::Success;
            default: return st::InvalidOperation;
        }
    }
    const std::string k = keyColumn(path);
    std::string value;
    // First, last, next and previous do not search by the caller's key, so its buffer is not
    // encoded for them and the literal made below goes unused.
    if (c.base != op::GetNext && c.base != op::GetPrevious && c.base != op::GetFirst && c.base != op::GetLast) {
        keyed::encodeKeyFromValue(b.file->layout.keys[path], c.key, value);
    }
    const std::string v = hexLiteral(value);
    switch (c.base) {
        case op::GetEqual: where = k + " = " + v; missing = st::KeyNotFound; break;
        case op::GetGreater: where = k + " > " + v; break;
        case op::GetGreaterOrEqual: where = k + " >= " + v; break;
        case op::GetLessThan: where = k + " < " + v; descending = true; break;
        case op::GetLessThanOrEqual: where = k + " <= " + v; descending = true; break;
        case op::GetFirst: where = k + " IS NOT NULL"; break;
        case op::GetLast: where = k + " IS NOT NULL"; descending = true; break;
        case op::GetNext:
        case op::GetPrevious: {
            std::string at;
            if (std::int16_t s = currentEntry(e, b, path, at)) return s;
            const std::string h = hexLiteral(at);
            // From key K at record 7, GetNext asks for keys from K on, and among those equal to K
            // only record numbers above 7. Duplicates are thus walked one by one, and NULL keys
            // drop out because no comparison with NULL is true.
            descending = c.base == op::GetPrevious;
            // The range on the key alone lets the server read the index from the place on.
            where = descending ? fmt::format("{0} <= {1} AND ({0} < {1} OR recno < {2})", k, h, b.pos.recordId)
                               : fmt::format("{0} >= {1} AND ({0} > {1} OR recno > {2})", k, h, b.pos.recordId);
            break;
        }
        default: return st::InvalidOperation;
    }
    return st::Success;
}

// The record number breaks ties between equal keys. Both columns turn round together, so that
// previous visits duplicates in the exact reverse of next.
std::string orderBy(std::size_t path, bool descending) {
    const char* dir = descending ? " DESC" : "";
    if (path == kPhysical) return fmt::format(" ORDER BY recno{}", dir);
    return fmt::format(" ORDER BY {0}{1}, recno{1}", keyColumn(path), dir);
}

std::int16_t fetchOne(ServerEngine& e, const Bound& b, const std::string& sql, std::int16_t missing, Found& hit) {
    std::vector<Row> rows;
    if (!b.session->conn->select(sql, rows)) return e.failure(*b.session);
    if (rows.empty()) return missing;
    const Row& r = rows[0];
    // The columns must come in the order selectFrom lists them: record number, change counter,
    // then the record from index 2. A NULL in either of the first two, or a record that cannot be
    // rebuilt, counts as an I/O error and not as a miss.
    if (r.size() < 3 || !r[0] || !r[1] || !recordFromRow(*b.file, r, 2, hit.record)) return st::IoError;
    hit.id = std::uint32_t(std::stoul(*r[0]));
    hit.counter = std::uint32_t(std::stoul(*r[1]));
    return st::Success;
}

std::string selectFrom(const Bound& b) {
    return "SELECT recno, chg, " + recordSelectList(*b.file) + " FROM " + quoteName(b.file->table);
}

// COUNT of a key column leaves out NULLs, so on a key path the records that are not in the index
// are not counted; physical order counts every row the condition admits.
std::int16_t countOn(ServerEngine& e, const Bound& b, std::size_t path, const std::string& where, std::uint64_t& n) {
    const std::string what = path == kPhysical ? std::string("*") : keyColumn(path);
    auto v = b.session->conn->value(fmt::format("SELECT COUNT({}) FROM {} WHERE {}", what, quoteName(b.file->table), where));
    if (!v) return e.failure(*b.session);
    n = std::stoull(*v);
    return st::Success;
}

std::int16_t position(ServerEngine& e, ServerCall& c, const Bound& b, std::size_t path, Found& hit) {
    if (c.base == op::GetDirect) {
        // serverRead has already made sure that the data buffer holds these four bytes, for this
        // operation and for GetByPercentage.
        const std::uint32_t id = keyed::loadU32(c.data);
        if (id == 0) return st::InvalidRecordAddress;
        return fetchOne(e, b, selectFrom(b) + fmt::format(" WHERE recno = {}", id), st::InvalidRecordAddress, hit);
    }
    if (c.base == op::GetByPercentage) {
        const std::string all = path == kPhysical ? "TRUE" : keyColumn(path) + " IS NOT NULL";
        std::uint64_t n = 0;
        if (std::int16_t s = countOn(e, b, path, all, n)) return s;
        if (n == 0) return st::EndOfFile;
        // Percentages come in hundredths, and adding 5000 rounds to the nearest place. With 101
        // records, 5000 gives (5000 * 100 + 5000) / 10000 = 50, the 51st record; 10000 gives 100,
        // the last, so the offset stays inside the range. The product is formed in 64 bits because
        // it can outgrow 32.
        const std::uint64_t target = (std::uint64_t(keyed::loadU32(c.data)) * (n - 1) + 5000) / 10000;
        return fetchOne(e, b, selectFrom(b) + " WHERE " + all + orderBy(path, false) + fmt::format(" LIMIT {}, 1", target),
                        st::EndOfFile, hit);
    }
    std::string where;
    bool descending = false;
    std::int16_t missing = st::EndOfFile;
    if (std::int16_t s = condition(e, c, b, path, where, descending, missing)) return s;
    return fetchOne(e, b, selectFrom(b) + " WHERE " + where + orderBy(path, descending) + " LIMIT 1", missing, hit);
}

std::int16_t getPosition(ServerEngine& e, ServerCall& c, Bound& b) {
    if (!c.data || c.dataCapacity() < 4) return st::DataBufferTooShort;
    if (!b.pos.hasRecord) return st::InvalidPositioning;
    // The record is looked up again, since another session may have deleted it after it was read;
    // its number is handed out only while the row exists.
    auto v = b.session->conn->value(
        fmt::format("SELECT recno FROM {} WHERE recno = {}", quoteName(b.file->table), b.pos.recordId));
    // An empty answer means either a failed statement or no such row, and the connection's error
    // number tells the two apart.
    if (!v) return b.session->conn->errorNumber() ? e.failure(*b.session) : st::InvalidPositioning;
    keyed::storeU32(c.data, b.pos.recordId);
    *c.dataLength = 4;
    return st::Success;
}

std::int16_t findPercentage(ServerEngine& e, ServerCall& c, Bound& b) {
    if (!c.data || c.dataCapacity() < 4) return st::DataBufferTooShort;
    std::size_t path = kPhysical;
    if (std::int16_t s = resolvePath(*b.file, c.keyNumber, true, path)) return s;
    std::string before, all;
    if (path == kPhysical) {
        if (!b.pos.hasRecord) return st::InvalidPositioning;
        before = fmt::format("recno < {}", b.pos.recordId);
        all = "TRUE";
    } else {
        std::string at;
        if (std::int16_t s = currentEntry(e, b, path, at)) return s;
        const std::string k = keyColumn(path), h = hexLiteral(at);
        // Counts what sorts ahead of the current place in the order orderBy uses: smaller keys,
        // and equal keys with a smaller record number.
        before = fmt::format("{0} < {1} OR ({0} = {1} AND recno < {2})", k, h, b.pos.recordId);
        all = k + " IS NOT NULL";
    }
    std::uint64_t n = 0, ahead = 0;
    if (std::int16_t s = countOn(e, b, path, all, n)) return s;
    if (std::int16_t s = countOn(e, b, path, before, ahead)) return s;
    // Inverse of the offset in position: 50 records ahead out of 101 gives 50 * 10000 / 100 =
    // 5000. A single record or none gives 0 and avoids dividing by zero. The cap matters when the
    // current record is gone: with 4 left, all ahead, the quotient would be 13333.
    const std::uint32_t hundredths = n <= 1 ? 0 : std::uint32_t(std::min<std::uint64_t>(10000, ahead * 10000 / (n - 1)));
    keyed::storeU32(c.data, hundredths);
    *c.dataLength = 4;
    return st::Success;
}

}  // namespace

// Binds the call to its file, session and position, finds the record, locks it if asked, and
// copies it out. The position block is written as the last step, so a read that fails before then
// does not record a new place.
std::int16_t serverRead(ServerEngine& e, ServerCall& c) {
    Bound b;
    if (std::int16_t s = e.bind(c, b)) return s;
    if (c.base == op::GetPosition) return getPosition(e, c, b);
    if (c.base == op::FindPercentage) return findPercentage(e, c, b);
    const ServerFile& f = *b.file;
    std::size_t path = kPhysical;
    // Step operations ignore the key number and go by record number.
    if (!isPhysicalStep(c.base)) {
        const bool physicalAllowed = c.base == op::GetDirect || c.base == op::GetByPercentage;
        if (std::int16_t s = resolvePath(f, c.keyNumber, physicalAllowed, path)) return s;
    }
    if (c.base == op::GetDirect || c.base == op::GetByPercentage) {
        if (!c.data || c.dataCapacity() < 4) return st::DataBufferTooShort;
        if (c.base == op::GetByPercentage && keyed::loadU32(c.data) > 10000) return st::InvalidOperation;
    }
    // The whole key must fit, because the buffer is read as the search value and, after a hit,
    // overwritten with the found record's key.
    if (path != kPhysical && (!c.key || c.keyLength < f.layout.keys[path].length)) return st::KeyBufferTooShort;

    // A locking read positions, takes the lock (perhaps waiting), then reads again so that the
    // record returned is the one as it stands under the lock.
    Found hit;
    // The first pass might find record 12 and lock it; if the second finds 12 again, it ends the
    // loop. If the place now leads to record 15, that one is locked instead and 12 let go. After
    // three locks without a match the read gives up as RecordLocked.
    for (int attempt = 0;; ++attempt) {
        if (std::int16_t s = position(e, c, b, path, hit)) return s;
        if (!c.lock || hit.id == b.slot->lockedId) break;
        if (attempt == 3) return st::RecordLocked;
        const std::string name = e.lockName(f, hit.id);
        if (std::int16_t s = e.takeLock(*b.session, name, c.waitLock)) {
            // Remembers which record was refused, apart from lockedId, which still names the lock
            // the slot had before.
            b.slot->refusedId = hit.id;
            return s;
        }
        // The earlier lock goes only once the new one is held, and before lockedId is overwritten
        // with the new number.
        e.unlockRecord(b);
        b.slot->lockedId = hit.id;
        b.slot->refusedId = 0;
    }
    // The key fields are cut from these bytes further down, so a record shorter than the layout
    // must not get past here.
    if (hit.record.size() < f.layout.recordLen) return st::IoError;
    if (!c.keyOnly) {
        if (!c.data || c.dataCapacity() < hit.record.size()) return st::DataBufferTooShort;
        std::memcpy(c.data, hit.record.data(), hit.record.size());
        *c.dataLength = std::uint32_t(hit.record.size());
    } else {
        *c.dataLength = 0;
    }
    keyed::PositionState& pos = b.pos;
    pos.hasRecord = true;
    pos.recordId = hit.id;
    pos.counter = hit.counter;
    pos.entryTruncated = false;
    const auto* rec = reinterpret_cast<const std::uint8_t*>(hit.record.data());
    if (path == kPhysical) {
        pos.keyPath = keyed::kPhysicalPath;
        // After a physical read no key entry is kept; a later move along a key makes currentEntry
        // read that key from the record's row.
        pos.hasEntry = false;
        pos.entry.clear();
    } else {
        const keyed::KeyDef& key = f.layout.keys[path];
        pos.keyPath = std::uint8_t(path);
        // The entry is built from the bytes just read, so place and record agree. When none can be
        // formed the old entry is cleared, lest it pass for this record's.
        pos.hasEntry = keyed::encodeKeyFromRecord(key, rec, pos.entry);
        if (!pos.hasEntry) pos.entry.clear();
        keyed::rawKeyFromRecord(key, rec, c.key);
    }
    keyed::writePosition(*c.pb, pos);
    return st::Success;
}

}  // namespace qv::data::serverdb
