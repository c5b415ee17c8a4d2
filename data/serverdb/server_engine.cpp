/*
 * Carries out the record manager's operations on a database server, with one table for each keyed
 * file and a catalogue row holding its layout. Each client id has its own session with its own
 * connection, made when first needed, because locks and transactions belong to a connection. An
 * open fills a slot and writes the slot's number and generation into the caller's position block;
 * later calls come through call(), and bind turns the block back into slot, file and session.
 * Record locks, exclusive opens and open marks are named server locks, counted per session in
 * held. Server errors become status values in failure(), which also marks a transaction that can
 * no longer be committed.
 */
#include "data/serverdb/server_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/keyed/byte_order.h"
#include "data/keyed/lock_owners.h"
#include "data/serverdb/record_columns.h"

namespace qv::data::serverdb {

namespace st = keyed::status;
namespace op = keyed::op;

namespace {

constexpr unsigned kDuplicateEntry = 1062, kLockWaitTimeout = 1205, kDeadlock = 1213;

// The result depends on the bytes alone, so all workstations arrive at the same lock names and the
// same names for long paths. A changed constant would lose the tables of long paths and split the
// locks between old and new programs.
std::uint64_t fnv64(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
    return h;
}

// Stops at the first zero byte or after n bytes, whichever comes first, so a name needs no
// terminator when it fills its buffer. A null pointer gives an empty text, which open and create
// answer with InvalidFileName.
std::string boundedText(const std::uint8_t* p, std::size_t n) {
    if (!p) return {};
    std::size_t len = 0;
    while (len < n && p[len]) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

std::string upperAscii(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

// The fields of a file with typed columns: a catalogue made before they were kept gets the
// column (only then, since altering waits for every session that has read the table).
bool catalogueHasFields(ServerConnection& db) {
    const auto n = db.value(fmt::format("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                        "AND TABLE_NAME = '{}' AND COLUMN_NAME = 'fields'",
                                        kCatalogue));
    // No value means the query itself failed; a table without the column answers "0" and goes on
    // to the ALTER.
    if (!n) return false;
    return *n != "0" || db.exec(fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS fields BLOB NULL", kCatalogue));
}

}  // namespace

std::uint64_t nameHash(std::string_view s) { return fnv64(s); }

// Create, stat and the indexes rely on the same numbering: the file's first key is k0.
std::string keyColumn(std::size_t k) { return fmt::format("k{}", k); }

// The root is kept without its final slash, because tableNameFor expects the slash as the next
// character of the path: "/data/" becomes "/data".
ServerEngine::ServerEngine(ServerLogon logon, std::string dataRoot) : logon_(std::move(logon)), root_(std::move(dataRoot)) {
    while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

// Finds the client's session or makes it, connecting on first use. A failed connect leaves an
// entry without a connection, so the next call tries again. A connection that was lost later is
// not replaced here: its locks and transaction are gone, and the client's calls go on failing
// until Reset or Stop removes the session.
ClientSession* ServerEngine::session(const keyed::ClientId& id) {
    auto& s = sessions_[id];
    if (!s) s = std::make_unique<ClientSession>();
    if (!s->conn) {
        std::string why;
        s->conn = ServerConnection::connect(logon_, why);
        if (!s->conn) {
            reason_ = why;
            return nullptr;
        }
        // The row ties the connection's id to this workstation's name, which describeSession reads
        // when somebody asks who holds a lock. REPLACE overwrites what an earlier session left
        // under the same id.
        if (!ensureCatalogue(*s) ||
            !s->conn->exec(fmt::format("REPLACE INTO {} (session, name) VALUES ({}, {})", kSessions, s->conn->id(),
                                       hexLiteral(keyed::LockOwners::ownName())))) {
            reason_ = s->conn->errorText();
            s->conn.reset();
            return nullptr;
        }
    }
    return s.get();
}

// Tries the logon under the default client id. On success that session stays and drop() uses it
// again; on failure its entry is removed, so the engine holds no half-made session.
bool ServerEngine::connectFirst(std::string& why) {
    keyed::ClientId none{};
    if (session(none)) return true;
    why = reason_;
    sessions_.erase(none);
    return false;
}

// For a child process after a fork. The connections must be abandoned before clear(), since
// destroying a live one would end the parent's session on the server. The slots stay in use, so
// position blocks still bind, but the record locks belong to the parent and are forgotten.
void ServerEngine::abandonSessions() {
    for (auto& [id, s] : sessions_)
        if (s->conn) s->conn->abandon();
    sessions_.clear();
    for (auto& slot : slots_) slot.lockedId = 0;
}

// Turns the connection's last error into a status, so it has to be called before another statement
// replaces that error. Duplicate keys and lock conflicts are ordinary answers and leave the reason
// text alone. A deadlock breaks the open transaction, because the server has already rolled it
// back; a lock wait that ran out does not.
std::int16_t ServerEngine::failure(ClientSession& s) {
    const unsigned code = s.conn->errorNumber();
    if (code == kDuplicateEntry) return st::DuplicateKey;
    if (code == kDeadlock && s.inTransaction) s.transactionBroken = true;
    // The tables' writes in the same transaction stop too: the server rolled back theirs.
    if (s.transactionBroken && s.joint) s.joint->broken = true;
    if (code == kLockWaitTimeout || code == kDeadlock) return st::RecordLocked;
    reason_ = s.conn->lost() ? "The connection to the server was lost: " + s.conn->errorText()
                             : "The server answered: " + s.conn->errorText();
    // The server rolls back what a lost session had open; nothing here may go on as if it had not.
    if (s.conn->lost() && s.inTransaction) s.transactionBroken = true;
    if (s.transactionBroken && s.joint) s.joint->broken = true;
    return st::IoError;
}

// Named locks are shared by the whole server, so the database is part of the hash; the zero byte
// keeps "ab" with "c" apart from "a" with "bc". Hashing also bounds the length: 3 letters, 16
// digits, a colon and at most 10 digits make 30 characters.
std::string ServerEngine::lockName(const ServerFile& f, std::uint32_t id) const {
    return fmt::format("qvr{:016x}:{}", fnv64(logon_.database + '\0' + f.table), id);
}

// Held by a session that has the file open exclusively; others only look whether it is taken.
std::string ServerEngine::fileLockName(const std::string& table) const {
    return fmt::format("qvf{:016x}", fnv64(logon_.database + '\0' + table));
}

// Held while the session with that connection id has the table open. The server frees it when the
// connection ends, which is how othersHaveOpen tells a live opener from a leftover row.
std::string ServerEngine::openMarkName(const std::string& table, std::uint64_t session) const {
    return fmt::format("qvo{:016x}:{}", fnv64(logon_.database + '\0' + table), session);
}

// Locks are counted per session: the server is asked for the first hold only, and each further one
// raises the count. Each successful call needs its own dropLock.
std::int16_t ServerEngine::takeLock(ClientSession& s, const std::string& name, bool wait) {
    auto it = s.held.find(name);
    if (it != s.held.end()) {
        ++it->second;
        return st::Success;
    }
    for (;;) {
        // A waiting caller asks again in steps of one second until it gets the lock or an error
        // comes, so no single statement stays unanswered as long as the connection's read timeout.
        const auto got = s.conn->value(fmt::format("SELECT GET_LOCK('{}', {})", name, wait ? 1 : 0));
        if (!got) return s.conn->errorNumber() ? failure(s) : st::IoError;
        if (*got == "1") break;
        if (!wait) return st::RecordLocked;
    }
    s.held[name] = 1;
    return st::Success;
}

// Gives back one hold; the server's lock is released with the last. When a session has a file open
// twice, its mark counts 2, and the first close only lowers it to 1. A name that is not held is
// ignored.
void ServerEngine::dropLock(ClientSession& s, const std::string& name) {
    auto it = s.held.find(name);
    if (it == s.held.end()) return;
    if (--it->second > 0) return;
    s.held.erase(it);
    s.conn->exec(fmt::format("DO RELEASE_LOCK('{}')", name));
}

// The session's own locks are answered from held without asking the server. Otherwise the server
// names the holder's connection id, or gives NULL when the lock is free.
bool ServerEngine::lockedByOther(ClientSession& s, const std::string& name) {
    if (s.held.count(name)) return false;
    const auto holder = s.conn->value(fmt::format("SELECT IS_USED_LOCK('{}')", name));
    return holder && *holder != std::to_string(s.conn->id());
}

void ServerEngine::unlockRecord(Bound& b) {
    // Zero can stand for no lock because recno counts from 1.
    if (b.slot->lockedId == 0) return;
    // closeSlot passes no session, and then the slot's owner is the one that gives the lock back.
    if (ClientSession* s = b.session ? b.session : session(b.slot->owner)) dropLock(*s, lockName(*b.file, b.slot->lockedId));
    b.slot->lockedId = 0;
}

std::string ServerEngine::tableFor(const std::string& hostPath) const { return tableNameFor(root_, hostPath); }

// Makes the table name from the path below the root. With the root "/data", "/DATA/Sub/cust.dat"
// loses its first six characters and becomes SUB_CUST_DAT. A path outside the root is used whole.
std::string tableNameFor(const std::string& root_, const std::string& hostPath) {
    // Paths reach here in whatever case the program wrote them: names are case-blind throughout.
    std::string rel = hostPath;
    // The slash is checked as well, or "/database/x" would count as lying under "/data".
    if (!root_.empty() && rel.size() > root_.size() && upperAscii(rel.substr(0, root_.size())) == upperAscii(root_) &&
        rel[root_.size()] == '/')
        rel = rel.substr(root_.size() + 1);
    // Anything but a letter or digit becomes an underscore, and leading underscores go. A result
    // of 70 characters is cut to 16 hash digits, an underscore and its last 47 characters, 64 in
    // all.
    std::string name;
    for (char ch : upperAscii(rel)) name.push_back((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ? ch : '_');
    while (!name.empty() && name.front() == '_') name.erase(name.begin());
    // The server's names are at most 64 characters: a long path keeps its end and a hash.
    if (name.size() > 64) name = fmt::format("{:016x}_{}", fnv64(rel), name.substr(name.size() - 47));
    return name;
}

bool describeSession(ServerConnection& c, std::uint64_t session, std::string& name, std::string& address) {
    std::vector<Row> rows;
    // Joining from the bare id gives a row even when neither table knows the session, so an
    // unknown one yields an empty name rather than an error.
    if (!c.select(fmt::format("SELECT n.name, p.HOST FROM (SELECT {0} AS id) i LEFT JOIN {1} n ON n.session = i.id "
                              "LEFT JOIN information_schema.PROCESSLIST p ON p.ID = i.id",
                              session, kSessions),
                  rows))
        return false;
    std::string host;
    name.clear();
    if (!rows.empty()) {
        name = rows[0][0].value_or("");
        host = rows[0][1].value_or("");
    }
    // The session's host is "address:port" (or "localhost" for a socket).
    address = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
    unsigned a[4];
    // statExtended stores the address as four bytes, so whatever is not in dotted form is given as
    // the local machine.
    if (address == "localhost" || std::sscanf(address.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4)
        address = "127.0.0.1";
    return true;
}

std::int16_t ServerEngine::bind(ServerCall& c, Bound& b) {
    if (!keyed::readPosition(*c.pb, b.pos)) return st::FileNotOpen;
    if (b.pos.slot >= slots_.size()) return st::FileNotOpen;
    ServerSlot& slot = slots_[b.pos.slot];
    // The generation catches blocks left from an earlier open. If slot 3 was closed at generation
    // 7 and opened again as 8, a block still carrying 7 gets FileNotOpen instead of reaching the
    // other file.
    if (!slot.used || slot.generation != b.pos.generation) return st::FileNotOpen;
    b.slot = &slot;
    b.file = slot.file.get();
    // Locks and transactions follow the id of the call, as the caller passes it.
    b.session = session(*c.clientId);
    if (!b.session) return st::IoError;
    if (b.pos.keyPath != keyed::kPhysicalPath && b.pos.keyPath >= b.file->layout.keys.size()) return st::FileNotOpen;
    return st::Success;
}

// Makes the engine's own tables once. The chain stops at the first failure and the flag stays
// false, so the next call tries again, and the caller finds the cause in the connection's error.
// session() runs it on a new connection before a transaction can begin there, which matters
// because CREATE TABLE commits an open one.
bool ServerEngine::ensureCatalogue(ClientSession& s) {
    if (catalogueReady_) return true;
    catalogueReady_ = s.conn->exec(fmt::format(
        "CREATE TABLE IF NOT EXISTS {} (name VARBINARY(64) NOT NULL PRIMARY KEY, layout BLOB NOT NULL, fields BLOB NULL) "
        "ENGINE=InnoDB",
        kCatalogue)) &&
                      catalogueHasFields(*s.conn) &&
                      s.conn->exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (name VARBINARY(64) NOT NULL, session "
                                               "BIGINT UNSIGNED NOT NULL, PRIMARY KEY (name, session)) ENGINE=InnoDB",
                                               kOpens)) &&
                      s.conn->exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (session BIGINT UNSIGNED NOT NULL "
                                               "PRIMARY KEY, name VARBINARY(64) NOT NULL) ENGINE=InnoDB",
                                               kSessions));
    return catalogueReady_;
}

// Looks for other sessions that have the table open. A row in kOpens only says that a session once
// opened it; the open mark's lock says whether it still does. closeSlot releases the mark but
// leaves the row, so outdated rows are cleared here. Other clients of this process have
// connections of their own and count as others.
std::int16_t ServerEngine::othersHaveOpen(ClientSession& s, const std::string& table, bool& others) {
    others = false;
    std::vector<Row> rows;
    if (!s.conn->select(fmt::format("SELECT session FROM {} WHERE name = {} AND session <> {}", kOpens,
                                    hexLiteral(table), s.conn->id()),
                        rows))
        return failure(s);
    for (const Row& r : rows) {
        if (!r[0]) continue;
        const std::uint64_t other = std::stoull(*r[0]);
        if (s.conn->value(fmt::format("SELECT IS_USED_LOCK('{}')", openMarkName(table, other)))) {
            others = true;
            return st::Success;
        }
        // That session has ended: its row goes.
        s.conn->exec(fmt::format("DELETE FROM {} WHERE name = {} AND session = {}", kOpens, hexLiteral(table), other));
    }
    return st::Success;
}

// The mark is taken before the exclusive lock is looked at, and an exclusive open takes its lock
// before it looks at the marks: of two workstations opening at once, one sees the other.
std::int16_t ServerEngine::markOpen(ClientSession& s, const std::string& table, bool exclusive) {
    const std::string mark = openMarkName(table, s.conn->id());
    // A session that has the table open already has its row, so only the first open writes one.
    const bool first = !s.held.count(mark);
    // A mark carries this connection's own id, so a refusal is no ordinary record conflict and
    // must not look like one to the caller.
    if (std::int16_t r = takeLock(s, mark, false)) return r == st::RecordLocked ? st::IoError : r;
    if (first && !s.conn->exec(fmt::format("INSERT IGNORE INTO {} (name, session) VALUES ({}, {})", kOpens,
                                           hexLiteral(table), s.conn->id()))) {
        dropLock(s, mark);
        return failure(s);
    }
    const std::string fileLock = fileLockName(table);
    if (exclusive) {
        // Only other sessions stand in the way: a client may open its own file again, since its
        // locks are counted and its own row is left out of the search.
        if (std::int16_t r = takeLock(s, fileLock, false)) {
            dropLock(s, mark);
            return r == st::RecordLocked ? st::FileLocked : r;
        }
        bool others = false;
        std::int16_t r = othersHaveOpen(s, table, others);
        if (r == st::Success && others) r = st::FileLocked;
        if (r != st::Success) {
            dropLock(s, fileLock);
            dropLock(s, mark);
        }
        return r;
    }
    // A shared open only looks at the exclusive lock and does not take it, so shared opens do not
    // get in each other's way.
    if (lockedByOther(s, fileLock)) {
        dropLock(s, mark);
        return st::FileLocked;
    }
    return st::Success;
}

// Opens the file named in the key buffer; the key number carries the mode, from Exclusive up to 0.
// The locks are taken before a slot is chosen, so a refused open leaves the slots and the caller's
// position block untouched.
std::int16_t ServerEngine::open(ServerCall& c) {
    const std::string path = boundedText(c.key, c.keyLength);
    if (path.empty()) return st::InvalidFileName;
    const std::int8_t mode = c.keyNumber;
    if (mode > 0 || mode < keyed::open_mode::Exclusive) return st::InvalidOperation;
    ClientSession* s = session(*c.clientId);
    if (!s) return st::IoError;
    if (!ensureCatalogue(*s)) return failure(*s);
    const std::string table = tableFor(path);
    // files_ holds weak references: the opens of a table share one layout, and it goes when the
    // last slot lets go of it. Create and drop read an expired entry as not open in this process.
    std::shared_ptr<ServerFile> file = files_[table].lock();
    if (!file) {
        std::vector<Row> rows;
        if (!s->conn->select(fmt::format("SELECT layout, fields FROM {} WHERE name = {}", kCatalogue, hexLiteral(table)),
                             rows))
            return failure(*s);
        if (rows.empty() || !rows[0][0]) return st::FileNotFound;
        file = std::make_shared<ServerFile>();
        file->table = table;
        if (!keyed::deserializeLayout(*rows[0][0], file->layout)) return st::IoError;
        // NULL here means that the record is kept as one value, and columns stays empty.
        if (rows[0].size() > 1 && rows[0][1]) {
            auto fields = keyed::readFieldText(*rows[0][1]);
            if (!fields) return st::IoError;
            file->columns = std::move(*fields);
        }
        files_[table] = file;
    }
    const bool exclusive = mode == keyed::open_mode::Exclusive;
    if (std::int16_t r = markOpen(*s, table, exclusive)) return r;
    std::size_t index = 0;
    while (index < slots_.size() && slots_[index].used) ++index;
    if (index == slots_.size()) slots_.emplace_back();
    ServerSlot& slot = slots_[index];
    slot.used = true;
    // Raised at each open, so blocks from the slot's earlier use no longer match.
    ++slot.generation;
    slot.owner = *c.clientId;
    slot.file = file;
    slot.readOnly = mode == keyed::open_mode::ReadOnly;
    slot.exclusive = exclusive;
    slot.lockedId = slot.refusedId = 0;
    keyed::PositionState pos;
    pos.slot = std::uint32_t(index);
    pos.generation = slot.generation;
    keyed::writePosition(*c.pb, pos);
    return st::Success;
}

// Gives up what the open holds: the record lock, the exclusive lock if it has one, and one count
// of the open mark. The file is let go last, because the lock names are built from its table name.
void ServerEngine::closeSlot(ServerSlot& slot) {
    Bound b;
    b.slot = &slot;
    b.file = slot.file.get();
    unlockRecord(b);
    if (ClientSession* s = session(slot.owner)) {
        if (slot.exclusive) dropLock(*s, fileLockName(slot.file->table));
        dropLock(*s, openMarkName(slot.file->table, s->conn->id()));
    }
    slot.used = false;
    slot.file.reset();
}

std::int16_t ServerEngine::close(ServerCall& c) {
    Bound b;
    if (std::int16_t s = bind(c, b)) return s;
    closeSlot(*b.slot);
    c.pb->fill(0);
    return st::Success;
}

// Makes the file's table and its catalogue row. The specification is parsed first, so a bad one
// changes nothing on the server. For a new file the catalogue row comes last, and open does not
// find the file before its table exists.
std::int16_t ServerEngine::create(ServerCall& c) {
    const std::string path = boundedText(c.key, c.keyLength);
    if (path.empty()) return st::InvalidFileName;
    keyed::FileLayout layout;
    if (std::int16_t r = keyed::parseCreateSpec(c.data, c.dataCapacity(), layout)) return r;
    ClientSession* s = session(*c.clientId);
    if (!s) return st::IoError;
    if (!ensureCatalogue(*s)) return failure(*s);
    const std::string table = tableFor(path);
    std::vector<Row> rows;
    if (!s->conn->select(fmt::format("SELECT 1 FROM {} WHERE name = {}", kCatalogue, hexLiteral(table)), rows))
        return failure(*s);
    if (!rows.empty()) {
        if (c.keyNumber == keyed::create_mode::NoOverwrite) return st::FileExists;
        bool others = false;
        if (std::int16_t r = othersHaveOpen(*s, table, others)) return r;
        // Replacing drops the old table, so it is refused while another session, a slot of this
        // process or an exclusive lock still holds the file.
        if (others || !files_[table].expired() || lockedByOther(*s, fileLockName(table))) return st::FileLocked;
    }
    // The fields the create buffer carries after its segments, when they lay out the record.
    const std::size_t specEnd = keyed::kFileSpecSize + layout.segmentCount() * keyed::kKeySegmentSize;
    const auto fields = keyed::readFieldBlock(c.data, c.dataCapacity(), specEnd);
    auto typed = fields ? typedColumns(layout, *fields) : std::vector<keyed::FieldColumn>{};
    std::string keys, indexes;
    for (std::size_t k = 0; k < layout.keys.size(); ++k) {
        const keyed::KeyDef& key = layout.keys[k];
        // A record that is not in a key has NULL in its column, which a unique index accepts any
        // number of times and stat's COUNT passes over. A unique first key of 4 bytes gives "k0
        // VARBINARY(4) NULL" and "UNIQUE KEY i0 (k0)"; a second with duplicates gives plain "KEY
        // i1".
        keys += fmt::format(", {} VARBINARY({}) NULL", keyColumn(k), std::max<int>(1, key.length));
        indexes += fmt::format(", {}KEY i{} ({})", key.duplicates ? "" : "UNIQUE ", k, keyColumn(k));
    }
    const std::string name = quoteName(table);
    // Takes typed by reference, so the second run, after typed has been cleared, builds the table
    // with the record as one value.
    auto make = [&] {
        return s->conn->exec(fmt::format("CREATE TABLE {} (recno INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, chg INT "
                                         "UNSIGNED NOT NULL, {}{}{}) ENGINE=InnoDB",
                                         name, recordColumnsSql(typed), keys, indexes));
    };
    if (!s->conn->exec("DROP TABLE IF EXISTS " + name)) return failure(*s);
    // Columns the server cannot hold in one row (too many, too wide): the record stays one value.
    if (!make()) {
        // A second try is of use only if there were typed columns to give up and the connection
        // still stands.
        if (typed.empty() || s->conn->lost()) return failure(*s);
        typed.clear();
        if (!make()) return failure(*s);
    }
    // The fields follow what was really created: NULL after the fallback, so that open does not
    // expect typed columns.
    if (!s->conn->exec(fmt::format("REPLACE INTO {} (name, layout, fields) VALUES ({}, {}, {})", kCatalogue,
                                   hexLiteral(table), hexLiteral(keyed::serializeLayout(layout)),
                                   typed.empty() ? std::string("NULL") : hexLiteral(keyed::fieldText(typed)))))
        return failure(*s);
    return st::Success;
}

// Removes table and catalogue row under the default client id's session. A file the server does
// not have counts as removed, since neither statement fails on a missing one; a call that got only
// as far as the table can therefore be repeated.
bool ServerEngine::drop(const std::string& hostPath, std::string& why) {
    const keyed::ClientId id{};
    ClientSession* s = session(id);
    if (!s || !ensureCatalogue(*s)) {
        why = s ? s->conn->errorText() : reason_;
        return false;
    }
    const std::string table = tableFor(hostPath);
    bool others = false;
    if (othersHaveOpen(*s, table, others) != st::Success) {
        why = s->conn->errorText();
        return false;
    }
    if (others || !files_[table].expired() || lockedByOther(*s, fileLockName(table))) {
        why = "the file is open";
        return false;
    }
    if (!s->conn->exec("DROP TABLE IF EXISTS " + quoteName(table)) ||
        !s->conn->exec(fmt::format("DELETE FROM {} WHERE name = {}", kCatalogue, hexLiteral(table)))) {
        why = s->conn->errorText();
        return false;
    }
    return true;
}

// Gets all counts in one query: COUNT(*) for the records and one COUNT per key column, which skips
// records without that key. Two keys give "SELECT COUNT(*), COUNT(k0), COUNT(k1)".
std::int16_t ServerEngine::stat(ServerCall& c) {
    Bound b;
    if (std::int16_t r = bind(c, b)) return r;
    const keyed::FileLayout& layout = b.file->layout;
    const std::size_t size = keyed::kFileSpecSize + layout.segmentCount() * keyed::kKeySegmentSize;
    if (!c.data || c.dataCapacity() < size) return st::DataBufferTooShort;
    std::string sql = "SELECT COUNT(*)";
    for (std::size_t k = 0; k < layout.keys.size(); ++k) sql += fmt::format(", COUNT({})", keyColumn(k));
    std::vector<Row> rows;
    if (!b.session->conn->select(sql + " FROM " + quoteName(b.file->table), rows)) return failure(*b.session);
    if (rows.empty() || rows[0].size() != layout.keys.size() + 1) return st::IoError;
    std::vector<std::uint32_t> totals;
    // Column 0 is the record count, so the key totals start at 1. A count that does not parse
    // throws, and entry turns that into IoError.
    for (std::size_t k = 1; k < rows[0].size(); ++k) totals.push_back(std::uint32_t(std::stoul(rows[0][k].value_or("0"))));
    keyed::writeStat(layout, std::uint32_t(std::stoul(rows[0][0].value_or("0"))), totals, c.data);
    *c.dataLength = std::uint32_t(size);
    return st::Success;
}

bool ServerEngine::inTransaction(const keyed::ClientId& id) {
    // Looked up with find rather than session(), so that merely asking does not open a connection.
    auto it = sessions_.find(id);
    return it != sessions_.end() && it->second->inTransaction;
}

std::shared_ptr<JointTransaction> ServerEngine::openTransaction(const keyed::ClientId& id) {
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second->inTransaction || !it->second->joint || it->second->joint->ended) return nullptr;
    return it->second->joint;
}

// Begins, commits or rolls back the client's transaction. The tables may join it through joint and
// may end it first. Whatever the outcome of an end, the session is left without a transaction and
// can begin a new one.
std::int16_t ServerEngine::transaction(ServerCall& c) {
    ClientSession* s = session(*c.clientId);
    if (!s) return st::IoError;
    if (c.base == op::BeginTransaction) {
        if (s->inTransaction) return st::TransactionActive;
        if (!s->conn->exec("START TRANSACTION")) return failure(*s);
        s->inTransaction = true;
        s->transactionBroken = false;
        s->joint = std::make_shared<JointTransaction>();
        s->joint->conn = s->conn;
        return st::Success;
    }
    if (!s->inTransaction) return st::TransactionError;
    std::int16_t result = st::Success;
    bool committed = false;
    if (s->joint && s->joint->ended) {
        // The tables' end ended it: what they did stands for both.
        committed = s->joint->committed;
        if (c.base == op::EndTransaction && !committed) result = st::TransactionError;
    } else {
        // A broken transaction is rolled back even when the caller asks for its end, and the
        // caller then gets TransactionError, so lost work is not reported as saved.
        const bool commit = c.base == op::EndTransaction && !s->broken();
        if (!s->conn->exec(commit ? "COMMIT" : "ROLLBACK")) result = failure(*s);
        committed = commit && result == st::Success;
        if (c.base == op::EndTransaction && !commit && result == st::Success) result = st::TransactionError;
    }
    if (s->joint) {
        // Tables that still hold the joint transaction learn here that it is over and whether it
        // was committed.
        s->joint->ended = true;
        s->joint->committed = committed;
        s->joint.reset();
    }
    s->inTransaction = s->transactionBroken = false;
    // The locks go only after the commit or rollback; released earlier, they would let another
    // session lock a record whose change is not yet settled.
    for (const std::string& name : s->transactionLocks) dropLock(*s, name);
    s->transactionLocks.clear();
    return result;
}

std::int16_t ServerEngine::version(ServerCall& c) {
    if (!c.data || c.dataCapacity() < 5) return st::DataBufferTooShort;
    // Entries take 5 bytes each and at most 3 are written, as many as fit whole: a buffer of 12
    // bytes gets 2 entries and a length of 10.
    const std::uint32_t entries = std::min<std::uint32_t>(3, c.dataCapacity() / 5);
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint8_t* p = c.data + 5 * i;
        keyed::storeU16(p, 7);
        keyed::storeU16(p + 2, 0);
        p[4] = 'N';  // a server engine
    }
    *c.dataLength = entries * 5;
    return st::Success;
}

std::int16_t ServerEngine::reset(ServerCall& c) {
    auto it = sessions_.find(*c.clientId);
    if (it == sessions_.end()) return st::Success;
    // The slots are closed while the session still exists; afterwards closeSlot would connect anew
    // just to release locks that are already gone.
    for (auto& slot : slots_)
        if (slot.used && slot.owner == *c.clientId) closeSlot(slot);
    // Ending the session rolls back its transaction and frees its locks on the server.
    sessions_.erase(it);
    return st::Success;
}

// Answers two requests, told apart by the number after the "ExSt" mark: 5 gives the server's host
// name, 6 tells who holds a record lock.
std::int16_t ServerEngine::statExtended(ServerCall& c) {
    Bound b;
    if (std::int16_t r = bind(c, b)) return r;
    if (!c.data || c.dataCapacity() < 8) return st::DataBufferTooShort;
    if (std::memcmp(c.data, "ExSt", 4) != 0) return st::IncorrectDescriptor;
    const std::uint32_t sub = keyed::loadU32(c.data + 4);
    if (sub == 5) {
        // The files are held by the database server: its name.
        if (c.dataCapacity() < 72) return st::DataBufferTooShort;
        // The name fills 64 bytes after the 8 of the request, 72 in all; a shorter one is padded
        // with zeros.
        std::memset(c.data + 8, 0, 64);
        std::memcpy(c.data + 8, logon_.host.data(), std::min<std::size_t>(logon_.host.size(), 64));
        *c.dataLength = 72;
        return st::Success;
    }
    if (sub != 6) return st::IncorrectDescriptor;
    if (c.dataCapacity() < 104) return st::DataBufferTooShort;
    ClientSession& s = *b.session;
    // The holder of the current record's lock, else of the lock last refused.
    std::optional<std::string> holder;
    // Id 0 stands for no record and is passed over. The second id is tried only when the first has
    // no holder.
    for (std::uint32_t id : {b.pos.hasRecord ? b.pos.recordId : 0u, b.slot->refusedId}) {
        if (id == 0) continue;
        const std::string name = lockName(*b.file, id);
        holder = s.held.count(name) ? std::to_string(s.conn->id())
                                     : s.conn->value(fmt::format("SELECT IS_USED_LOCK('{}')", name));
        if (holder) break;
    }
    if (!holder) return st::InvalidOperation;
    std::string name, address;
    if (!describeSession(*s.conn, std::stoull(*holder), name, address)) return failure(s);
    // The answer overwrites the request, whose number has been read by now. The address takes
    // bytes 6 to 9, the name bytes 40 to 103; a name of 64 characters or more has no zero after
    // it.
    std::memset(c.data, 0, 104);
    unsigned a[4] = {0, 0, 0, 0};
    std::sscanf(address.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    for (int i = 0; i < 4; ++i) c.data[6 + i] = std::uint8_t(a[i]);
    std::memcpy(c.data + 40, name.data(), std::min<std::size_t>(name.size(), 64));
    *c.dataLength = 104;
    return st::Success;
}

// Sends each operation to its method; entry has already taken the modifiers off. The record
// operations live outside the class and get the engine passed in.
std::int16_t ServerEngine::call(ServerCall& c) {
    switch (c.base) {
        case op::Open: return open(c);
        case op::Close: return close(c);
        case op::Create: return create(c);
        case op::Stat: return stat(c);
        case op::Insert: return serverInsert(*this, c);
        case op::Update: return serverUpdate(*this, c);
        case op::Delete: return serverDelete(*this, c);
        case op::BeginTransaction:
        case op::EndTransaction:
        case op::AbortTransaction: return transaction(c);
        case op::Version: return version(c);
        case op::Reset: return reset(c);
        case op::Stop: {
            // Stop ends the sessions of all clients, not just the caller's. As in reset, the slots
            // must be closed before the sessions go.
            for (auto& slot : slots_)
                if (slot.used) closeSlot(slot);
            sessions_.clear();
            return st::Success;
        }
        case op::Unlock: {
            Bound b;
            if (std::int16_t r = bind(c, b)) return r;
            unlockRecord(b);
            return st::Success;
        }
        case op::StatExtended: return statExtended(c);
        case op::SetOwner:
        case op::ClearOwner: return st::InvalidOperation;
        default: break;
    }
    // The reads are partly a range of numbers, which case labels cannot express, so they are
    // tested after the switch. Whatever is left over is an unknown operation.
    if ((c.base >= op::GetEqual && c.base <= op::GetLast) || c.base == op::GetPosition || c.base == op::GetDirect ||
        c.base == op::StepNext || c.base == op::StepFirst || c.base == op::StepLast || c.base == op::StepPrevious ||
        c.base == op::GetByPercentage || c.base == op::FindPercentage)
        return serverRead(*this, c);
    return st::InvalidOperation;
}

}  // namespace qv::data::serverdb
