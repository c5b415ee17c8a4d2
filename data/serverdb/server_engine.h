#pragma once
// The record manager on the database server: each data file is a table (the record number its
// key, the record's fields or bytes (see record_columns.h), and one column per key holding the key's encoded value under an index
// of the key's order and uniqueness), and a catalogue table keeps each file's layout. Every
// client id has a session of its own, so its locks and its transaction are its own, as with the
// local engine. Record and file locks are the server's named locks: they last as long as the
// session and the server drops them when the workstation's connection ends. A row lock would end
// with the statement that took it outside a transaction; kept in an open transaction of a
// connection of its own it would hold up the session's own saves of the record, could not be let
// go one record at a time (only the whole transaction's), and the server names no holder of it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/keyed/field_block.h"
#include "data/keyed/file_layout.h"
#include "data/keyed/position_state.h"
#include "data/keyed/record_manager.h"
#include "data/serverdb/server_connection.h"

namespace qv::data::serverdb {

struct ClientSession {
    ClientSession() = default;
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;
    // A transaction still open when the session goes is rolled back, also while the tables
    // that joined it keep the connection a little longer.
    ~ClientSession() {
        if (!joint || joint->ended) return;
        joint->ended = true;
        if (conn.use_count() > 1) {
            conn->exec("ROLLBACK");
            conn->exec("DO RELEASE_ALL_LOCKS()");
        }
    }
    bool broken() const { return transactionBroken || (joint && joint->broken); }
    std::shared_ptr<ServerConnection> conn;
    bool inTransaction = false;
    // The server ended the transaction on its own (deadlock, lost connection): nothing more
    // may be written as if it were still open.
    bool transactionBroken = false;
    // Named locks held, with how many holders each (a single-record lock, the transaction).
    std::map<std::string, int> held;
    std::set<std::string> transactionLocks;
    // The open transaction, as the tables may join it.
    std::shared_ptr<JointTransaction> joint;
};

struct ServerFile {
    std::string table;
    keyed::FileLayout layout;
    // The record's typed columns; empty: the record is one binary column.
    std::vector<keyed::FieldColumn> columns;
};

struct ServerSlot {
    bool used = false;
    std::uint32_t generation = 0;
    keyed::ClientId owner{};
    std::shared_ptr<ServerFile> file;
    bool readOnly = false;
    bool exclusive = false;
    std::uint32_t lockedId = 0;
    std::uint32_t refusedId = 0;
};

struct ServerCall {
    std::uint16_t base = 0;
    bool keyOnly = false;
    bool lock = false;
    bool waitLock = false;
    keyed::PositionBlock* pb = nullptr;
    std::uint8_t* data = nullptr;
    std::uint32_t* dataLength = nullptr;
    std::uint8_t* key = nullptr;
    std::uint8_t keyLength = 0;
    std::int8_t keyNumber = 0;
    const keyed::ClientId* clientId = nullptr;
    std::uint32_t dataCapacity() const { return data ? *dataLength : 0; }
};

struct Bound {
    ServerSlot* slot = nullptr;
    ServerFile* file = nullptr;
    ClientSession* session = nullptr;
    keyed::PositionState pos;
};

class ServerEngine {
public:
    explicit ServerEngine(ServerLogon logon, std::string dataRoot);
    std::int16_t call(ServerCall& c);
    bool inTransaction(const keyed::ClientId& id);
    // The open transaction of client id, for the tables to join; nullptr when there is none.
    std::shared_ptr<JointTransaction> openTransaction(const keyed::ClientId& id);
    // Why the last call that answered an I/O error failed, in the server's words.
    const std::string& lastReason() const { return reason_; }
    // Connects the process's first session now, so a logon that fails says so at start-up.
    bool connectFirst(std::string& why);
    // In a forked child: the parent's sessions are left to the parent (closing one would end
    // it on the server); the child makes its own as it needs them.
    void abandonSessions();
    // Removes a data file's table; refused (with why) while any session has it open.
    bool drop(const std::string& hostPath, std::string& why);

    // Used by the operation files.
    std::int16_t bind(ServerCall& c, Bound& b);
    std::int16_t failure(ClientSession& s);
    std::string lockName(const ServerFile& f, std::uint32_t id) const;
    std::string fileLockName(const std::string& table) const;
    // Held by every session that has the file open, so an exclusive open can tell.
    std::string openMarkName(const std::string& table, std::uint64_t session) const;
    // 0, or 84 when another session holds it (wait: until it is free).
    std::int16_t takeLock(ClientSession& s, const std::string& name, bool wait);
    void dropLock(ClientSession& s, const std::string& name);
    bool lockedByOther(ClientSession& s, const std::string& name);
    void unlockRecord(Bound& b);
    std::string tableFor(const std::string& hostPath) const;
    ClientSession* session(const keyed::ClientId& id);
    ServerLogon& logon() { return logon_; }

private:
    std::int16_t open(ServerCall& c);
    std::int16_t close(ServerCall& c);
    std::int16_t create(ServerCall& c);
    std::int16_t stat(ServerCall& c);
    std::int16_t transaction(ServerCall& c);
    std::int16_t version(ServerCall& c);
    std::int16_t reset(ServerCall& c);
    std::int16_t statExtended(ServerCall& c);
    void closeSlot(ServerSlot& slot);
    bool ensureCatalogue(ClientSession& s);
    std::int16_t markOpen(ClientSession& s, const std::string& table, bool exclusive);
    std::int16_t othersHaveOpen(ClientSession& s, const std::string& table, bool& others);

    ServerLogon logon_;
    std::string root_;
    std::string reason_;
    bool catalogueReady_ = false;
    std::vector<ServerSlot> slots_;
    std::map<keyed::ClientId, std::unique_ptr<ClientSession>> sessions_;
    std::map<std::string, std::weak_ptr<ServerFile>> files_;
};

std::int16_t serverRead(ServerEngine& e, ServerCall& c);
std::int16_t serverInsert(ServerEngine& e, ServerCall& c);
std::int16_t serverUpdate(ServerEngine& e, ServerCall& c);
std::int16_t serverDelete(ServerEngine& e, ServerCall& c);

// The name of the catalogue table.
inline constexpr const char* kCatalogue = "qv_files";
// Which sessions have opened which file (a row counts while its session holds the open mark).
inline constexpr const char* kOpens = "qv_opens";
// Who each session is (login, machine and process), for LOCK_OWNER on other workstations.
inline constexpr const char* kSessions = "qv_sessions";
// The table of a data file: its path below the data directory root, in the server's letters.
std::string tableNameFor(const std::string& root, const std::string& hostPath);
// Lock and open-mark names, alike for every session of the database.
std::uint64_t nameHash(std::string_view s);
// Who a session of the server is: the name it gave (login@machine (process)) and its address as
// the server sees it (127.0.0.1 when the server does not say); false on an error.
bool describeSession(ServerConnection& c, std::uint64_t session, std::string& name, std::string& address);
// The column of key number k.
std::string keyColumn(std::size_t k);

}  // namespace qv::data::serverdb
