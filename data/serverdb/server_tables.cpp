/*
 * Keeps xBase tables as tables on the database server, one row per record, with a column for each
 * field and one for each index tag's encoded key. MariaTables owns the process's connection, the
 * transaction state and the count of who holds each named lock; every MariaTable it opens shares
 * these and keeps it alive. Opening reads the layout from a catalogue table and then marks the
 * table as in use. Record data goes through the joined transaction's connection while there is
 * one, whereas locks and marks stay on the process's own. Index moves become ordered queries on a
 * key column and the record number.
 */
#include "data/serverdb/server_tables.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "data/keyed/lock_owners.h"
#include "data/serverdb/server_connection.h"
#include "data/serverdb/server_back_end.h"
#include "data/serverdb/server_engine.h"

namespace qv::data::serverdb {

namespace xb = xbase;

namespace {

// Server errors that get an answer of their own in statementFailure instead of the general failure
// code; append also looks for the first to spot a record number already taken.
constexpr unsigned kDuplicateEntry = 1062, kLockWaitTimeout = 1205, kDeadlock = 1213;

// Tags count from 0 and their columns from 1, so tag 0 is kept in qv_k1.
std::string keyColumnOf(std::size_t tag) { return fmt::format("qv_k{}", tag + 1); }

// The catalogue's description of a table: one line per column, then one per tag.
std::string layoutText(const xb::DbfHeader& h, const std::vector<xb::StoredTag>& tags) {
    // A character field NAME of width 20 becomes F, NAME, C, 20, 0 with tabs between. The order of
    // tag lines matters: a tag's place in the list decides which key column belongs to it.
    std::string out;
    for (const auto& f : h.fields) out += fmt::format("F\t{}\t{}\t{}\t{}\n", f.name, f.type, f.length, f.decimals);
    for (const auto& t : tags)
        out += fmt::format("T\t{}\t{}\t{}\t{}\t{}\t{}\n", t.name, t.unique ? 1 : 0, t.descending ? 1 : 0, t.keyLength,
                           t.expression, t.filter);
    return out;
}

// Empty parts are kept, also at the end of the line. A tag without a filter ends in a tab and must
// still give seven parts for parseLayout.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return parts;
        at = tab + 1;
    }
}

// Reads back what layoutText wrote. Both results are emptied first; an unknown line, a wrong
// number of parts or a number that does not parse refuses the whole description, so that no table
// is opened with some of its columns missing.
bool parseLayout(const std::string& text, xb::DbfHeader& h, std::vector<xb::StoredTag>& tags, std::string& why) {
    std::istringstream in(text);
    h = xb::DbfHeader{};
    tags.clear();
    try {
        for (std::string line; std::getline(in, line);) {
            const auto p = splitTabs(line);
            if (p.size() == 5 && p[0] == "F" && p[2].size() == 1) {
                xb::FieldDef f;
                f.name = p[1];
                f.type = p[2][0];
                f.length = std::stoi(p[3]);
                f.decimals = std::stoi(p[4]);
                h.fields.push_back(std::move(f));
            } else if (p.size() == 7 && p[0] == "T") {
                xb::StoredTag t;
                t.name = p[1];
                t.unique = p[2] == "1";
                t.descending = p[3] == "1";
                t.keyLength = std::stoi(p[4]);
                t.expression = p[5];
                t.filter = p[6];
                tags.push_back(std::move(t));
            } else if (!line.empty()) {
                why = "its description on the server does not read";
                return false;
            }
        }
    } catch (const std::exception&) {
        why = "its description on the server does not read";
        return false;
    }
    h.hasMdx = !tags.empty();
    // The description holds no field offsets, yet read and assignments find each field's bytes by
    // them, so the header is not usable until layoutFields has worked it out.
    if (!xb::layoutFields(h, why)) return false;
    h.version = h.hasMemo() ? xb::kDbfVersionMemo : xb::kDbfVersionPlain;
    return true;
}

std::string columnType(const xb::FieldDef& f) {
    switch (f.type) {
        case 'N':
        case 'F': {
            // The server takes at most 65 digits and 30 decimals, and no more decimals than
            // digits, hence the clamps. A field of width 10 with 2 decimals becomes DECIMAL(10,2).
            const int digits = std::clamp(f.length, 1, 65);
            return fmt::format("DECIMAL({},{}) NULL", digits, std::clamp(f.decimals, 0, std::min(30, digits)));
        }
        case 'D': return "DATE NULL";
        case 'L': return "BOOLEAN NULL";
        case 'M': return "LONGBLOB NULL";
        // The binary collation compares characters by their codes, so upper and lower case stay
        // distinct. The server drops trailing blanks of a CHAR when it is read; putValue restores
        // them by filling the field with blanks first.
        default: return fmt::format("CHAR({}) CHARACTER SET latin1 COLLATE latin1_bin NOT NULL DEFAULT ''", f.length);
    }
}

// Takes off blanks only, at both ends; a field that is all blanks comes out empty, which sqlValue
// writes as NULL for numbers and dates.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// A column's value as the server takes it; false with why when the text is not one of the
// column's type (a number that overflowed its width, a date that is not one).
bool sqlValue(const xb::FieldDef& f, std::string_view bytes, const std::map<int, std::string>& memos, int index,
              std::string& out, std::string& why) {
    switch (f.type) {
        case 'N':
        case 'F': {
            const std::string t = trimmed(bytes);
            // A blank number is stored as NULL and not as 0, so that putValue gives blanks back.
            if (t.empty()) return out = "NULL", true;
            std::size_t digits = 0, dots = 0, decimals = 0;
            for (std::size_t i = 0; i < t.size(); ++i) {
                const char c = t[i];
                // A minus sign is accepted in first place only. With two decimals allowed, -12.50
                // passes with four digits, one point and two decimals; 12.345 is refused for its
                // third decimal, and a field filled with asterisks at the first of them.
                if (c >= '0' && c <= '9') {
                    ++digits;
                    if (dots) ++decimals;
                } else if (c == '.') {
                    ++dots;
                } else if (!(c == '-' && i == 0)) {
                    why = fmt::format("the value of {} ({}) is not a number that fits the column", f.name, t);
                    return false;
                }
            }
            if (digits == 0 || dots > 1 || static_cast<int>(decimals) > f.decimals) {
                why = fmt::format("the value of {} ({}) is not a number that fits the column", f.name, t);
                return false;
            }
            // Only digits, at most one point and a leading minus are left by now, so the text can
            // stand in the statement as a bare number.
            out = t;
            return true;
        }
        case 'D': {
            const std::string t = trimmed(bytes);
            if (t.empty()) return out = "NULL", true;
            if (t.size() != 8 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                why = fmt::format("the value of {} ({}) is not a date", f.name, t);
                return false;
            }
            // The eight digits are split four, two and two with hyphens between, the form of the
            // server's date literals; putValue takes the hyphens out again.
            out = fmt::format("'{}-{}-{}'", t.substr(0, 4), t.substr(4, 2), t.substr(6, 2));
            return true;
        }
        case 'L': {
            const char c = bytes.empty() ? ' ' : bytes[0];
            // T, t, Y and y are true, F, f, N and n are false. Anything else, a blank included, is
            // stored as NULL, so that undecided stays apart from false.
            out = c == 'T' || c == 't' || c == 'Y' || c == 'y' ? "1" : c == 'F' || c == 'f' || c == 'N' || c == 'n' ? "0" : "NULL";
            return true;
        }
        case 'M': {
            // Memos are found by the field's index in the header. One missing from the map is
            // written as NULL just like an empty one, so a caller must pass every memo it wants
            // kept.
            auto it = memos.find(index);
            out = it == memos.end() || it->second.empty() ? "NULL" : hexLiteral(it->second);
            return true;
        }
        default: out = hexLiteral(bytes); return true;
    }
}

// The server's value back in the record's layout.
void putValue(const xb::FieldDef& f, const std::optional<std::string>& v, char* at, std::map<int, std::string>* memos,
              int index) {
    const auto width = static_cast<std::size_t>(f.length);
    // Blanks come first, so a NULL leaves an empty field and a short value is padded without
    // further steps.
    std::memset(at, ' ', width);
    if (!v) return;
    switch (f.type) {
        case 'N':
        case 'F': {
            const std::size_t n = std::min(v->size(), width);
            // Numbers sit at the right end of the field: 12.50 in a width of 8 has three blanks
            // before it.
            std::memcpy(at + width - n, v->data() + v->size() - n, n);
            return;
        }
        case 'D': {
            std::string t;
            for (char c : *v)
                if (c != '-') t.push_back(c);
            std::memcpy(at, t.data(), std::min(t.size(), width));
            return;
        }
        case 'L': *at = *v == "1" ? 'T' : *v == "0" ? 'F' : ' '; return;
        case 'M':
            // Memo text goes into the map under the field's index and the field's own bytes stay
            // blank. A caller that passes no map does without the memos.
            if (memos) (*memos)[index] = *v;
            return;
        default: std::memcpy(at, v->data(), std::min(v->size(), width)); return;
    }
}

class MariaTables;

// One open of one table. Its address serves as its name among the lock holders in MariaTables, so
// two opens in the same process are told apart though they share a server session.
class MariaTable final : public xb::RemoteTable {
public:
    MariaTable(std::shared_ptr<MariaTables> owner, std::string table, const xb::DbfHeader& h,
               const std::vector<xb::StoredTag>& tags)
        : keep_(std::move(owner)), owner_(*keep_), table_(std::move(table)), header_(h), tagCount_(tags.size()) {}
    ~MariaTable() override;

    std::uint32_t count() override;
    bool read(std::uint32_t recNo, char* out, std::map<int, std::string>* memos) override;
    int write(std::uint32_t recNo, const char* bytes, const std::map<int, std::string>& memos,
              const std::vector<std::optional<std::string>>& keys) override;
    int append(const char* bytes, const std::map<int, std::string>& memos,
               const std::vector<std::optional<std::string>>& keys, std::uint32_t& recNo) override;
    int lock(std::uint32_t recNo) override;
    int lockAll() override;
    void unlock(std::uint32_t recNo) override;
    void unlockAll() override;
    long lockedItem() const override { return lockedItem_; }
    bool lockHolder(std::uint32_t current, std::string& name, std::string& address) override;
    std::string reason() const override { return reason_; }

    std::optional<xb::IndexEntry> seek(int tag, std::string_view encodedPrefix) override;
    std::optional<xb::IndexEntry> first(int tag) override;
    std::optional<xb::IndexEntry> last(int tag) override;
    std::optional<xb::IndexEntry> after(int tag, const xb::IndexEntry& at) override;
    std::optional<xb::IndexEntry> before(int tag, const xb::IndexEntry& at) override;
    std::uint64_t count(int tag) override;
    std::uint64_t rank(int tag, const xb::IndexEntry& at) override;
    std::optional<xb::IndexEntry> nth(int tag, std::uint64_t n) override;
    // An index move answers nothing both at the end of the index and after a failed query; this
    // flag tells which. The moves and both counts clear it as they start, so it speaks for the
    // latest of them.
    bool damaged() const override { return failed_; }

    int openMark(bool exclusive, std::string& why);

private:
    std::optional<xb::IndexEntry> entry(int tag, const std::string& where, bool backwards, std::uint64_t offset = 0);
    std::string keyCondition(int tag, const char* op, const xb::IndexEntry& at) const;
    int fail(int code);
    int statementFailure(int code);
    std::string recordLock(std::uint32_t recNo) const;
    std::string fileLock() const;
    std::string assignments(const char* bytes, const std::map<int, std::string>& memos,
                            const std::vector<std::optional<std::string>>& keys, bool& ok);
    std::string q() const { return quoteName(table_); }

    // Keeps MariaTables alive until this open has let go of its locks. It must be declared before
    // owner_, which is initialised from it.
    std::shared_ptr<MariaTables> keep_;
    MariaTables& owner_;
    std::string table_;
    xb::DbfHeader header_;
    std::size_t tagCount_;
    // Records locked through lock, not those the transaction keeps for itself; write and lockAll
    // use the set to know this open's own locks.
    std::set<std::uint32_t> locked_;
    bool wholeLocked_ = false;
    // Set once openMark has the lock or mark in question, so that the destructor releases just
    // what was taken, also after an open that failed halfway.
    bool exclusive_ = false;
    bool marked_ = false;
    bool failed_ = false;
    // What refused the last lock or write: a record number, -1 where no single record can be
    // named, as with a lock on the whole table, or 0 when lockAll met records held by others.
    // lockHolder follows up only a positive number.
    long lockedItem_ = 0;
    std::string reason_;
};

// Opens hold a shared pointer to this object, so the connection and the lock counts last until the
// final open is gone, even if the caller lets go earlier.
class MariaTables final : public xb::ServerTables, public std::enable_shared_from_this<MariaTables> {
public:
    MariaTables(ServerLogon logon, std::string root) : logon_(std::move(logon)), root_(std::move(root)) {
        while (!root_.empty() && root_.back() == '/') root_.pop_back();
    }

    // The supporting tables are made only if absent, so whichever workstation comes first creates
    // them. If a step fails, the reason is copied before the connection is dropped, because it is
    // read from that connection.
    bool connect(std::string& why) {
        conn_ = ServerConnection::connect(logon_, why);
        pid_ = ::getpid();
        if (!conn_) return false;
        if (!conn_->exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (name VARBINARY(64) NOT NULL PRIMARY KEY, layout "
                                     "BLOB NOT NULL) ENGINE=InnoDB",
                                     kTableCatalogue)) ||
            !conn_->exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (name VARBINARY(64) NOT NULL, session BIGINT "
                                     "UNSIGNED NOT NULL, PRIMARY KEY (name, session)) ENGINE=InnoDB",
                                     kOpens)) ||
            !conn_->exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (name VARBINARY(64) NOT NULL, recno INT UNSIGNED "
                                     "NOT NULL, session BIGINT UNSIGNED NOT NULL, PRIMARY KEY (name, recno, session)) "
                                     "ENGINE=InnoDB",
                                     kTableLocks)) ||
            !registerSession()) {
            why = conn_->errorText();
            conn_.reset();
            return false;
        }
        return true;
    }

    // The process's session; a child made by fork() leaves its parent's alone and has none.
    ServerConnection* conn() {
        if (conn_ && pid_ != ::getpid()) {
            // Abandoning comes before the reset, so that destroying the child's copy does not end
            // the session the parent still uses. The child then makes a connection of its own.
            conn_->abandon();
            conn_.reset();
            std::string why;
            if (!connect(why)) return nullptr;
            // The named locks and the transaction belong to the parent's session, so the child's
            // copy of their bookkeeping must not count for the new one.
            owners_.clear();
            transactionLocks_.clear();
            inTransaction_ = false;
            joint_.reset();
        }
        return conn_.get();
    }
    std::string reasonOf(ServerConnection* c) const {
        if (!c) return "The connection to the server was lost";
        return c->lost() ? "The connection to the server was lost: " + c->errorText()
                         : "The server answered: " + c->errorText();
    }

    // The layout comes from the catalogue alone, and header and tags are filled for the caller
    // from it. On failure the result is null, with rc for the kind of failure and why for the
    // message.
    std::unique_ptr<xb::RemoteTable> open(const std::string& path, bool exclusive, xb::DbfHeader& header,
                                          std::vector<xb::StoredTag>& tags, int& rc, std::string& why) override {
        ServerConnection* c = conn();
        const std::string table = tableNameFor(root_, path);
        std::vector<Row> rows;
        if (!c || !c->select(fmt::format("SELECT layout FROM {} WHERE name = {}", kTableCatalogue, hexLiteral(table)), rows)) {
            why = reasonOf(c);
            rc = xb::e4open;
            return nullptr;
        }
        if (rows.empty() || !rows[0][0]) {
            why = "the table " + table + " is not on the database server";
            rc = xb::e4open;
            return nullptr;
        }
        if (!parseLayout(*rows[0][0], header, tags, why)) {
            why = "the table " + table + " on the server cannot be used: " + why;
            rc = xb::e4data;
            return nullptr;
        }
        auto t = std::make_unique<MariaTable>(shared_from_this(), table, header, tags);
        // If the mark is refused, t is destroyed on return and its destructor gives back what
        // openMark had already noted as taken.
        if ((rc = t->openMark(exclusive, why)) != xb::r4success) return nullptr;
        return t;
    }

    bool exists(const std::string& path) override {
        ServerConnection* c = conn();
        return c && c->value(fmt::format("SELECT 1 FROM {} WHERE name = {}", kTableCatalogue,
                                         hexLiteral(tableNameFor(root_, path))));
    }

    int create(const std::string& path, const xb::DbfHeader& h, const std::vector<xb::StoredTag>& tags,
               std::string& why) override {
        ServerConnection* c = conn();
        if (!c) return why = reasonOf(c), xb::e4create;
        const std::string table = tableNameFor(root_, path);
        bool others = false;
        if (!othersHaveOpen(table, others)) return why = reasonOf(c), xb::e4create;
        if (others) return why = "the table " + table + " is open on another workstation", xb::e4create;
        // Rows are numbered by qv_recno, and a deleted record stays in the table with qv_deleted
        // set, as it would in a table file.
        std::string cols = "qv_recno INT UNSIGNED NOT NULL PRIMARY KEY, qv_deleted BOOLEAN NOT NULL DEFAULT 0";
        for (const auto& f : h.fields) {
            // The server compares column names without regard to case, so a field named like this
            // could collide with qv_recno, qv_deleted or a key column.
            if (f.name.size() >= 3 && (f.name.compare(0, 3, "QV_") == 0))
                return why = "the column name " + f.name + " is the server's own", xb::e4create;
            cols += ", " + quoteName(f.name) + " " + columnType(f);
        }
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const std::string k = keyColumnOf(i);
            cols += fmt::format(", {} VARBINARY({}) NULL", k, tags[i].keyLength);
            // NULL means that the record is not in the index, and a unique index lets NULLs
            // repeat, so any number of records may stay out. The plain index carries the record
            // number too, matching the order in which entry walks duplicates.
            cols += tags[i].unique ? fmt::format(", UNIQUE KEY {}_i ({})", k, k) : fmt::format(", KEY {}_i ({}, qv_recno)", k, k);
        }
        // The catalogue row is written last, once the table it describes exists. DROP TABLE and
        // CREATE TABLE commit implicitly on the server, so a create cannot be rolled back.
        if (!c->exec("DROP TABLE IF EXISTS " + quoteName(table)) ||
            !c->exec(fmt::format("CREATE TABLE {} ({}) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin ROW_FORMAT=DYNAMIC", quoteName(table), cols)) ||
            !c->exec(fmt::format("REPLACE INTO {} (name, layout) VALUES ({}, {})", kTableCatalogue, hexLiteral(table),
                                 hexLiteral(layoutText(h, tags))))) {
            why = reasonOf(c);
            return xb::e4create;
        }
        return xb::r4success;
    }

    bool drop(const std::string& path, std::string& why) override {
        ServerConnection* c = conn();
        if (!c) return why = reasonOf(c), false;
        const std::string table = tableNameFor(root_, path);
        bool others = false;
        if (!othersHaveOpen(table, others)) return why = reasonOf(c), false;
        // othersHaveOpen leaves out this session, so opens in this process are found by their
        // shared mark among the local lock holders.
        if (others || owners_.count(markName(table))) return why = "the table " + table + " is open", false;
        if (!c->exec("DROP TABLE IF EXISTS " + quoteName(table)) ||
            !c->exec(fmt::format("DELETE FROM {} WHERE name = {}", kTableCatalogue, hexLiteral(table))))
            return why = reasonOf(c), false;
        return true;
    }

    int begin(const std::array<std::uint8_t, 16>* keyedPartner) override {
        ServerConnection* c = conn();
        if (!c) return xb::e4trans;
        // Written through the keyed files' session, the tables' changes commit or roll back with theirs.
        if (keyedPartner)
            if (auto joint = keyedTransaction(*keyedPartner)) {
                // The tables now use the keyed files' connection and no second transaction is
                // started. Without a partner, or when it has none open, the process's own
                // connection starts one below.
                joint_ = std::move(joint);
                inTransaction_ = true;
                return xb::r4success;
            }
        if (!c->exec("START TRANSACTION")) return xb::e4trans;
        inTransaction_ = true;
        return xb::r4success;
    }
    int commit() override { return endTransaction("COMMIT"); }
    int rollback() override { return endTransaction("ROLLBACK"); }

    // Named locks of the process's session, with the opens (table handles) that hold each: two
    // opens of a table in one process conflict as two workstations do. The transaction (this)
    // holds what it wrote beside them.
    int take(const std::string& name, const void* holder) {
        // Answers 0 when taken, 1 when held elsewhere, -1 when the server gave no answer. The
        // server is asked only for a name that nobody here holds yet. If open A holds a record and
        // the transaction joins it, the entry reads A 1, transaction 1; open B is then refused
        // because of A, while A itself may take the name again.
        if (auto it = owners_.find(name); it != owners_.end()) {
            if (holder != this)
                for (const auto& [h, n] : it->second)
                    if (h != holder && h != this) return 1;
            ++it->second[holder];
            return 0;
        }
        ServerConnection* c = conn();
        // A timeout of 0 makes the server answer at once instead of waiting: 1 for taken, 0 for
        // busy, NULL for an error.
        const auto got = c ? c->value(fmt::format("SELECT GET_LOCK('{}', 0)", name)) : std::nullopt;
        if (!got) return -1;
        if (*got != "1") return 1;
        owners_[name][holder] = 1;
        return 0;
    }
    void release(const std::string& name, const void* holder) {
        auto it = owners_.find(name);
        if (it == owners_.end()) return;
        auto h = it->second.find(holder);
        if (h == it->second.end()) return;
        // Each take needs its own release. The server's lock goes only with the last count of the
        // last holder, so a record that both an open and the transaction hold stays locked when
        // the open lets go.
        if (--h->second > 0) return;
        it->second.erase(h);
        if (!it->second.empty()) return;
        owners_.erase(it);
        if (ServerConnection* c = conn()) c->exec(fmt::format("DO RELEASE_LOCK('{}')", name));
    }
    // Held by another session, or by another open of this process.
    bool heldElsewhere(const std::string& name, const void* holder) {
        // If this session holds the lock no other session can, so the local holders settle the
        // question without asking the server.
        if (auto it = owners_.find(name); it != owners_.end()) {
            for (const auto& [h, n] : it->second)
                if (h != holder && h != this) return true;
            return false;
        }
        ServerConnection* c = conn();
        const auto who = c ? c->value(fmt::format("SELECT IS_USED_LOCK('{}')", name)) : std::nullopt;
        // The server answers with the number of the connection holding the lock, or NULL when it
        // is free.
        return who && *who != std::to_string(c->id());
    }
    // A record written inside the transaction stays locked to others until it ends.
    int keepForTransaction(const std::string& name) {
        // Each name is taken once per transaction, however often the record is written, so the
        // single release in endTransaction balances it. Outside a transaction this does nothing
        // and answers 0.
        if (!inTransaction_ || transactionLocks_.count(name)) return 0;
        const int r = take(name, this);
        if (r == 0) transactionLocks_.insert(name);
        return r;
    }
    bool inTransaction() const { return inTransaction_; }
    bool holds(const std::string& name) const { return owners_.count(name) != 0; }
    // Where the records are read and written: the joined transaction's session while there is
    // one (nullptr once it has ended or broken), else the process's own.
    ServerConnection* data() {
        if (!joint_) return conn();
        return joint_->ended || joint_->broken ? nullptr : joint_->conn.get();
    }
    std::string dataReason() {
        // Both states make data() null, which reasonOf would report as a lost connection, so they
        // are looked at first.
        if (joint_ && joint_->ended) return "The transaction ended on the server before the tables' part of it";
        if (joint_ && joint_->broken) return "The server rolled back the transaction (a deadlock)";
        return reasonOf(data());
    }
    void breakJoint() {
        // The flag is shared with the keyed files' session, whose broken() reads it, so both sides
        // learn that the transaction is gone.
        if (joint_) joint_->broken = true;
    }

    std::string lockName(const std::string& table, std::uint32_t recNo) const {
        // Named locks are common to the whole server, so the database's name is hashed in with the
        // table's, and the zero byte keeps the two from running together. The hash has a fixed
        // width: with a ten-digit record number the name is 3 + 16 + 1 + 10 = 30 characters,
        // however long the table's name.
        return fmt::format("qvt{:016x}:{}", nameHash(logon_.database + '\0' + table), recNo);
    }
    std::string fileLockName(const std::string& table) const {
        return fmt::format("qvu{:016x}", nameHash(logon_.database + '\0' + table));
    }
    // Held by the one open that keeps the table to itself (LOCK D or F at the open).
    std::string exclusiveName(const std::string& table) const {
        return fmt::format("qvx{:016x}", nameHash(logon_.database + '\0' + table));
    }
    std::string markName(const std::string& table) const {
        // With the session's number in it the name differs for each session, so marks do not
        // exclude one another; they only show that a session is still there.
        return fmt::format("qvm{:016x}:{}", nameHash(logon_.database + '\0' + table), conn_ ? conn_->id() : 0);
    }

    // The result tells whether the question could be asked at all, and others holds the answer. A
    // caller must check both, as openMark and create do.
    bool othersHaveOpen(const std::string& table, bool& others) {
        others = false;
        ServerConnection* c = conn();
        std::vector<Row> rows;
        if (!c || !c->select(fmt::format("SELECT session FROM {} WHERE name = {} AND session <> {}", kOpens,
                                         hexLiteral(table), c->id()),
                             rows))
            return false;
        for (const Row& r : rows) {
            if (!r[0]) continue;
            const std::string mark = fmt::format("qvm{:016x}:{}", nameHash(logon_.database + '\0' + table), *r[0]);
            if (c->value(fmt::format("SELECT IS_USED_LOCK('{}')", mark))) {
                others = true;
                return true;
            }
            // The row's session no longer holds its mark, so the row is a leftover and is cleared
            // away. This relies on openMark taking the mark before it adds the row.
            c->exec(fmt::format("DELETE FROM {} WHERE name = {} AND session = {}", kOpens, hexLiteral(table), *r[0]));
        }
        return true;
    }

private:
    // Named as the keyed files' sessions are, for LOCK_OWNER elsewhere.
    bool registerSession() {
        // REPLACE is used because connection numbers can come round again after a server restart,
        // and an older row would then name the wrong workstation.
        return conn_->exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (session BIGINT UNSIGNED NOT NULL PRIMARY KEY, name "
                                       "VARBINARY(64) NOT NULL) ENGINE=InnoDB",
                                       kSessions)) &&
               conn_->exec(fmt::format("REPLACE INTO {} (session, name) VALUES ({}, {})", kSessions, conn_->id(),
                                       hexLiteral(keyed::LockOwners::ownName())));
    }

    int endTransaction(const char* sql) {
        bool ok = false;
        if (joint_) {
            // Ended by the keyed files' side already, or here for both.
            const bool commit = std::strcmp(sql, "COMMIT") == 0;
            if (joint_->ended) {
                // The keyed files' side finished first. A rollback here then has nothing left to
                // do, while a commit succeeds only if that side committed.
                ok = !commit || joint_->committed;
            } else {
                const bool broken = joint_->broken;
                // A broken transaction gets a ROLLBACK even when a commit was asked for, and that
                // commit is reported as failed; asking for a rollback of it succeeds if the
                // statement does.
                ok = joint_->conn->exec(commit && !broken ? sql : "ROLLBACK") && !(commit && broken);
                // Marked as ended even if the statement failed, so that the session on the other
                // side does not try to end it a second time when it closes.
                joint_->ended = true;
                joint_->committed = commit && ok;
            }
            joint_.reset();
        } else {
            ServerConnection* c = conn();
            ok = c && c->exec(sql);
        }
        inTransaction_ = false;
        // The record locks go after the commit or rollback, so that no other workstation gets a
        // record while its change is still undecided.
        for (const auto& name : std::set<std::string>(transactionLocks_)) release(name, this);
        transactionLocks_.clear();
        return ok ? xb::r4success : xb::e4trans;
    }

    ServerLogon logon_;
    std::string root_;
    std::unique_ptr<ServerConnection> conn_;
    pid_t pid_ = 0;
    // Lock name, then holder, then how often that holder took it. A holder is the address of a
    // MariaTable, or of this object for the transaction and for the open marks shared by all
    // opens.
    std::map<std::string, std::map<const void*, int>> owners_;
    std::set<std::string> transactionLocks_;
    bool inTransaction_ = false;
    std::shared_ptr<JointTransaction> joint_;
};

MariaTable::~MariaTable() {
    unlockAll();
    // unlock erases from locked_, so the loop runs over a copy. unlockAll above frees the lock on
    // the whole table only, which is why the records are gone through one by one.
    for (std::uint32_t r : std::set<std::uint32_t>(locked_)) unlock(r);
    if (exclusive_) owner_.release(owner_.exclusiveName(table_), this);
    // Released under the same holder it was taken with in openMark; with any other address the
    // count would not go down.
    if (marked_) owner_.release(owner_.markName(table_), &owner_);
}

int MariaTable::openMark(bool exclusive, std::string& why) {
    ServerConnection* c = owner_.conn();
    // Every open holds the session's mark (one row per session), so that an exclusive open
    // elsewhere can tell; the mark comes before the exclusive lock is looked at.
    const int r = c ? owner_.take(owner_.markName(table_), &owner_) : -1;
    if (r != 0 || !c->exec(fmt::format("INSERT IGNORE INTO {} (name, session) VALUES ({}, {})", kOpens,
                                       hexLiteral(table_), c->id()))) {
        why = owner_.reasonOf(c);
        return xb::e4open;
    }
    // The session's mark is shared by its opens: counted, and let go by the last.
    marked_ = true;
    const std::string whole = owner_.exclusiveName(table_);
    if (exclusive) {
        bool others = false;
        // The exclusive lock is held before the marks are searched, while an ordinary open marks
        // itself before it looks at that lock. Whichever way two opens overlap, at least one of
        // them sees the other.
        const int got = owner_.take(whole, this);
        if (got == 0 && owner_.othersHaveOpen(table_, others) && !others) {
            exclusive_ = true;
            return xb::r4success;
        }
        if (got == 0) owner_.release(whole, this);
        why = got < 0 ? owner_.reasonOf(c) : "the table is open on another workstation";
        return xb::e4open;
    }
    // Another open in this process that has the table to itself refuses this one as well, since it
    // is a different holder.
    if (owner_.heldElsewhere(whole, this)) {
        why = "the table is in exclusive use on another workstation";
        return xb::e4open;
    }
    return xb::r4success;
}

int MariaTable::fail(int code) {
    reason_ = owner_.dataReason();
    return code;
}

// Sorts a failed statement: a repeated key is a uniqueness conflict, a lock timeout or deadlock
// counts as locked so that the caller may try again or give up, and the rest is returned as the
// given code with the reason kept.
int MariaTable::statementFailure(int code) {
    ServerConnection* c = owner_.data();
    if (!c) return fail(code);
    const unsigned n = c->errorNumber();
    if (n == kDuplicateEntry) return xb::r4unique;
    if (n == kLockWaitTimeout || n == kDeadlock) {
        // The server rolled back the whole of a transaction that ran into a deadlock.
        if (n == kDeadlock) owner_.breakJoint();
        lockedItem_ = -1;
        return xb::r4locked;
    }
    return fail(code);
}

std::string MariaTable::recordLock(std::uint32_t recNo) const { return owner_.lockName(table_, recNo); }
std::string MariaTable::fileLock() const { return owner_.fileLockName(table_); }

std::uint32_t MariaTable::count() {
    failed_ = false;
    ServerConnection* c = owner_.data();
    // The highest record number and not the number of rows, as append numbers onwards from it. An
    // empty table gives 0.
    const auto v = c ? c->value(fmt::format("SELECT COALESCE(MAX(qv_recno), 0) FROM {}", q())) : std::nullopt;
    if (!v) {
        failed_ = true;
        fail(0);
        return 0;
    }
    return static_cast<std::uint32_t>(std::stoul(*v));
}

bool MariaTable::read(std::uint32_t recNo, char* out, std::map<int, std::string>* memos) {
    ServerConnection* c = owner_.data();
    std::string cols = "qv_deleted";
    for (const auto& f : header_.fields) cols += ", " + quoteName(f.name);
    std::vector<Row> rows;
    if (!c || !c->select(fmt::format("SELECT {} FROM {} WHERE qv_recno = {}", cols, q(), recNo), rows)) return fail(0), false;
    if (rows.empty()) {
        reason_ = fmt::format("record {} is not in the table {}", recNo, table_);
        return false;
    }
    const Row& r = rows[0];
    // The first byte of a record is its deletion mark. The deleted flag is also the first column
    // selected, so field i is found in column i + 1.
    out[0] = r[0] && *r[0] == "1" ? '*' : ' ';
    for (std::size_t i = 0; i < header_.fields.size(); ++i)
        putValue(header_.fields[i], r[i + 1], out + header_.fields[i].offset, memos, static_cast<int>(i));
    return true;
}

std::string MariaTable::assignments(const char* bytes, const std::map<int, std::string>& memos,
                                    const std::vector<std::optional<std::string>>& keys, bool& ok) {
    // Every field is assigned, not just those that changed, so the caller must hand over the
    // complete record.
    std::string set = fmt::format("qv_deleted = {}", bytes[0] == '*' ? 1 : 0);
    ok = true;
    for (std::size_t i = 0; i < header_.fields.size(); ++i) {
        const auto& f = header_.fields[i];
        std::string v;
        // On a value that does not fit, sqlValue has put its explanation in reason_. The callers
        // return at once without going through fail, which would overwrite it.
        if (!sqlValue(f, std::string_view(bytes + f.offset, static_cast<std::size_t>(f.length)), memos,
                      static_cast<int>(i), v, reason_)) {
            ok = false;
            return {};
        }
        set += ", " + quoteName(f.name) + " = " + v;
    }
    // A missing key becomes NULL and so takes the record out of that index. The bytes and their
    // keys go in one statement, so the index cannot lag behind the record.
    for (std::size_t t = 0; t < tagCount_ && t < keys.size(); ++t)
        set += ", " + keyColumnOf(t) + " = " + (keys[t] ? hexLiteral(*keys[t]) : std::string("NULL"));
    return set;
}

int MariaTable::write(std::uint32_t recNo, const char* bytes, const std::map<int, std::string>& memos,
                      const std::vector<std::optional<std::string>>& keys) {
    // A record or the table locked elsewhere refuses the write, as the table's lock bytes do.
    if (owner_.heldElsewhere(fileLock(), this)) return lockedItem_ = -1, xb::r4locked;
    if (!locked_.count(recNo) && owner_.heldElsewhere(recordLock(recNo), this))
        return lockedItem_ = static_cast<long>(recNo), xb::r4locked;
    // The values are checked before the transaction takes its lock, so that a refused record does
    // not stay locked until the transaction ends.
    bool ok = false;
    const std::string set = assignments(bytes, memos, keys, ok);
    if (!ok) return xb::e4write;
    if (!locked_.count(recNo)) {
        const int r = owner_.keepForTransaction(recordLock(recNo));
        // Another workstation may have locked the record after the check above, so a refusal is
        // still possible here.
        if (r > 0) return lockedItem_ = static_cast<long>(recNo), xb::r4locked;
        if (r < 0) return fail(xb::e4write);
    }
    ServerConnection* c = owner_.data();
    if (!c || !c->exec(fmt::format("UPDATE {} SET {} WHERE qv_recno = {}", q(), set, recNo))) return statementFailure(xb::e4write);
    return xb::r4success;
}

int MariaTable::append(const char* bytes, const std::map<int, std::string>& memos,
                       const std::vector<std::optional<std::string>>& keys, std::uint32_t& recNo) {
    if (owner_.heldElsewhere(fileLock(), this)) return lockedItem_ = -1, xb::r4locked;
    bool ok = false;
    const std::string set = assignments(bytes, memos, keys, ok);
    if (!ok) return xb::e4write;
    ServerConnection* c = owner_.data();
    if (!c) return fail(xb::e4write);
    // The next number is the highest plus one. Two workstations taking the same number at
    // once meet at the key: the later one takes the next.
    for (int attempt = 0;; ++attempt) {
        // LAST_INSERT_ID(n) keeps the number for this session alone.
        const std::string sql = fmt::format(
            "INSERT INTO {0} SET qv_recno = LAST_INSERT_ID((SELECT n FROM (SELECT COALESCE(MAX(qv_recno), 0) + 1 AS n "
            "FROM {0}) AS next)), {1}",
            q(), set);
        if (c->exec(sql)) break;
        // A duplicate can also come from a unique tag, and trying again would not cure that; only
        // a clash on the primary key means that the number was taken. If the highest was 41 and
        // another workstation got 42 first, the next pass tries 43. After 21 tries the error is
        // passed on.
        const bool samePlace = c->errorNumber() == kDuplicateEntry && c->errorText().find("PRIMARY") != std::string::npos;
        if (!samePlace || attempt == 20) return statementFailure(xb::e4write);
    }
    // The server keeps this value per connection, so it must be asked on the one that did the
    // insert, before anything else is inserted there.
    const auto v = c->value("SELECT LAST_INSERT_ID()");
    if (!v) return fail(xb::e4write);
    recNo = static_cast<std::uint32_t>(std::stoul(*v));
    if (owner_.inTransaction()) owner_.keepForTransaction(recordLock(recNo));
    return xb::r4success;
}

int MariaTable::lock(std::uint32_t recNo) {
    // Locks of one open are not counted: locking a record twice is one lock, and a single unlock
    // frees it.
    if (locked_.count(recNo)) return xb::r4success;
    if (owner_.heldElsewhere(fileLock(), this)) return lockedItem_ = -1, xb::r4locked;
    const int r = owner_.take(recordLock(recNo), this);
    if (r < 0) return fail(xb::e4lock);
    if (r > 0) return lockedItem_ = static_cast<long>(recNo), xb::r4locked;
    ServerConnection* c = owner_.conn();
    // Listed, so that a lock of the whole table elsewhere can tell.
    if (!c->exec(fmt::format("INSERT IGNORE INTO {} (name, recno, session) VALUES ({}, {}, {})", kTableLocks,
                             hexLiteral(table_), recNo, c->id()))) {
        // A lock that is not listed would go unseen by lockAll elsewhere, so it is given back.
        owner_.release(recordLock(recNo), this);
        return fail(xb::e4lock);
    }
    locked_.insert(recNo);
    return xb::r4success;
}

void MariaTable::unlock(std::uint32_t recNo) {
    // A record this open has not locked is left alone, so that a lock held by another open or kept
    // by the transaction is not disturbed.
    if (!locked_.erase(recNo)) return;
    if (ServerConnection* c = owner_.conn())
        c->exec(fmt::format("DELETE FROM {} WHERE name = {} AND recno = {} AND session = {}", kTableLocks,
                            hexLiteral(table_), recNo, c->id()));
    owner_.release(recordLock(recNo), this);
}

int MariaTable::lockAll() {
    if (wholeLocked_) return xb::r4success;
    // The lock on the table comes before the list of records is read, so that a lock call starting
    // elsewhere from then on is refused while the list is gone through.
    const int r = owner_.take(fileLock(), this);
    if (r < 0) return fail(xb::e4lock);
    if (r > 0) return lockedItem_ = -1, xb::r4locked;
    // Records another open holds, here or on another workstation, keep the table from being
    // locked whole.
    bool others = false;
    ServerConnection* c = owner_.conn();
    std::vector<Row> rows;
    if (!c->select(fmt::format("SELECT recno, session FROM {} WHERE name = {}", kTableLocks, hexLiteral(table_)), rows)) {
        owner_.release(fileLock(), this);
        return fail(xb::e4lock);
    }
    for (const Row& row : rows) {
        if (!row[0] || !row[1]) continue;
        const std::uint32_t rec = static_cast<std::uint32_t>(std::stoul(*row[0]));
        if (*row[1] == std::to_string(c->id())) {
            // Rows of this session may belong to this open, which is no obstacle, or to another
            // open in the process, which is. The server cannot tell these apart, so the local
            // holders decide.
            if (!locked_.count(rec) && owner_.heldElsewhere(recordLock(rec), this)) others = true;
            continue;
        }
        const auto holder = c->value(fmt::format("SELECT IS_USED_LOCK('{}')", recordLock(rec)));
        // A row counts only while the session it names really holds the lock. For a row of session
        // 31, an answer of 31 is a conflict; NULL or another number means the row was left behind,
        // and it is deleted.
        if (holder && *holder == *row[1]) others = true;
        else
            c->exec(fmt::format("DELETE FROM {} WHERE name = {} AND recno = {} AND session = {}", kTableLocks,
                                hexLiteral(table_), rec, *row[1]));
    }
    if (others) {
        owner_.release(fileLock(), this);
        lockedItem_ = 0;
        return xb::r4locked;
    }
    wholeLocked_ = true;
    return xb::r4success;
}

bool MariaTable::lockHolder(std::uint32_t current, std::string& name, std::string& address) {
    ServerConnection* c = owner_.conn();
    if (!c) return fail(0), false;
    std::vector<std::string> names;
    if (current) names.push_back(recordLock(current));
    names.push_back(fileLock());
    if (lockedItem_ > 0) names.push_back(recordLock(static_cast<std::uint32_t>(lockedItem_)));
    // The names are tried in order: the current record, the whole table, then the record that last
    // refused a lock. The first one held decides who is reported; if none is held the answer is
    // false.
    for (const std::string& n : names) {
        const auto who = owner_.holds(n) ? std::optional<std::string>(std::to_string(c->id()))
                                         : c->value(fmt::format("SELECT IS_USED_LOCK('{}')", n));
        if (!who) continue;
        if (!describeSession(*c, std::stoull(*who), name, address)) return fail(0), false;
        return true;
    }
    return false;
}

void MariaTable::unlockAll() {
    // Locks on single records stay; unlock frees those.
    if (!wholeLocked_) return;
    wholeLocked_ = false;
    owner_.release(fileLock(), this);
}

std::string MariaTable::keyCondition(int tag, const char* op, const xb::IndexEntry& at) const {
    const std::string k = keyColumnOf(static_cast<std::size_t>(tag));
    // For the place with key K and record 7, the sign > gives keys above K, or K itself with a
    // number above 7. The outer brackets are needed because entry and rank attach this with AND.
    return fmt::format("({0} {1} {2} OR ({0} = {2} AND qv_recno {1} {3}))", k, op, hexLiteral(at.key), at.recNo);
}

std::optional<xb::IndexEntry> MariaTable::entry(int tag, const std::string& where, bool backwards, std::uint64_t offset) {
    failed_ = false;
    // An unknown tag is answered like an empty index, without setting the failure flag.
    if (tag < 0 || static_cast<std::size_t>(tag) >= tagCount_) return std::nullopt;
    const std::string k = keyColumnOf(static_cast<std::size_t>(tag));
    ServerConnection* c = owner_.data();
    std::vector<Row> rows;
    const char* dir = backwards ? "DESC" : "ASC";
    // NULL keys are left out, being records the index does not hold. Both columns run in the same
    // direction, so a backward move visits duplicates in reverse order too.
    if (!c || !c->select(fmt::format("SELECT {0}, qv_recno FROM {1} WHERE {0} IS NOT NULL{2} ORDER BY {0} {3}, qv_recno "
                                     "{3} LIMIT 1 OFFSET {4}",
                                     k, q(), where.empty() ? std::string() : " AND " + where, dir, offset),
                         rows)) {
        failed_ = true;
        fail(0);
        return std::nullopt;
    }
    if (rows.empty() || !rows[0][0] || !rows[0][1]) return std::nullopt;
    return xb::IndexEntry{*rows[0][0], static_cast<std::uint32_t>(std::stoul(*rows[0][1]))};
}

std::optional<xb::IndexEntry> MariaTable::seek(int tag, std::string_view prefix) {
    // Finds the first key at or above the prefix. A shorter key sorts before the longer ones that
    // begin with it, so a match comes first if there is one; the entry found may also lie beyond,
    // and the caller has to compare.
    return entry(tag, fmt::format("{} >= {}", keyColumnOf(static_cast<std::size_t>(tag)), hexLiteral(prefix)), false);
}
std::optional<xb::IndexEntry> MariaTable::first(int tag) { return entry(tag, {}, false); }
std::optional<xb::IndexEntry> MariaTable::last(int tag) { return entry(tag, {}, true); }
std::optional<xb::IndexEntry> MariaTable::after(int tag, const xb::IndexEntry& at) {
    // The place is compared with and not looked up, so the move works even if the entry it starts
    // from has since been deleted.
    return entry(tag, keyCondition(tag, ">", at), false);
}
std::optional<xb::IndexEntry> MariaTable::before(int tag, const xb::IndexEntry& at) {
    // The order is reversed so that the nearest smaller entry comes first and not the lowest in
    // the index.
    return entry(tag, keyCondition(tag, "<", at), true);
}
// Counts from 0: n = 0 gives the same entry as first.
std::optional<xb::IndexEntry> MariaTable::nth(int tag, std::uint64_t n) { return entry(tag, {}, false, n); }

std::uint64_t MariaTable::count(int tag) {
    failed_ = false;
    ServerConnection* c = owner_.data();
    const std::string k = keyColumnOf(static_cast<std::size_t>(tag));
    const auto v = c ? c->value(fmt::format("SELECT COUNT(*) FROM {} WHERE {} IS NOT NULL", q(), k)) : std::nullopt;
    // A failed query gives 0 like an empty index; the flag behind damaged() tells them apart.
    if (!v) return failed_ = true, fail(0), 0;
    return std::stoull(*v);
}

std::uint64_t MariaTable::rank(int tag, const xb::IndexEntry& at) {
    failed_ = false;
    ServerConnection* c = owner_.data();
    const std::string k = keyColumnOf(static_cast<std::size_t>(tag));
    // Counts the entries before the place, so the first has rank 0 and nth with this number leads
    // back to the same entry while the index is unchanged.
    const auto v = c ? c->value(fmt::format("SELECT COUNT(*) FROM {} WHERE {} IS NOT NULL AND {}", q(), k,
                                            keyCondition(tag, "<", at)))
                     : std::nullopt;
    if (!v) return failed_ = true, fail(0), 0;
    return std::stoull(*v);
}

}  // namespace

std::shared_ptr<xb::ServerTables> connectServerTables(const ServerLogon& logon, const std::string& dataRoot,
                                                      std::string& why) {
    // It has to be created as a shared object, since open hands out shared pointers to it through
    // shared_from_this.
    auto t = std::make_shared<MariaTables>(logon, dataRoot);
    if (!t->connect(why)) return nullptr;
    return t;
}

}  // namespace qv::data::serverdb
