#pragma once
// One session with the database server: statements in text with every value sent as a hex
// literal, so that record bytes reach the server exactly as they are. A session that lost its
// connection stays lost: nothing is sent again behind the caller's back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/serverchoice/server_logon.h"

struct st_mysql;

namespace qv::data::serverdb {

using Row = std::vector<std::optional<std::string>>;

class ServerConnection {
public:
    // nullptr with the server's reason when the connection could not be made.
    static std::unique_ptr<ServerConnection> connect(const ServerLogon& logon, std::string& why);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool exec(const std::string& sql);
    // The rows of a query; false on an error.
    bool select(const std::string& sql, std::vector<Row>& rows);
    // The first column of the first row, if any.
    std::optional<std::string> value(const std::string& sql);
    std::uint64_t affectedRows() const { return affected_; }
    std::uint64_t insertId() const { return insertId_; }
    unsigned errorNumber() const { return errno_; }
    const std::string& errorText() const { return error_; }
    // The connection is gone; every later statement fails at once with the same reason.
    bool lost() const { return lost_; }
    std::uint64_t id() const { return id_; }
    // Forgets the connection without a word to the server (it belongs to another process now).
    void abandon() { db_ = nullptr; }

private:
    explicit ServerConnection(st_mysql* db);
    bool run(const std::string& sql);
    st_mysql* db_;
    std::uint64_t affected_ = 0, insertId_ = 0, id_ = 0;
    unsigned errno_ = 0;
    std::string error_;
    bool lost_ = false;
};

// A keyed files' server transaction that the tables' writes join, so that one InnoDB
// transaction holds both: whichever side ends first ends it for the other.
struct JointTransaction {
    std::shared_ptr<ServerConnection> conn;
    bool ended = false;
    bool committed = false;
    // The server rolled it back on its own (a deadlock): nothing more may go into it.
    bool broken = false;
};

// X'..' for any bytes.
std::string hexLiteral(std::string_view bytes);
// A name quoted for use as an identifier (backquotes doubled).
std::string quoteName(std::string_view name);

}  // namespace qv::data::serverdb
