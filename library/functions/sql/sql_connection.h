#pragma once
// The SQL servers programs reach: a MySQL-kind server through the MariaDB client and an
// ODBC data source. Both give back rows of texts (CP1252, the connection's character set)
// and fail with the server's own message.

#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::lang::sql {

struct SqlLogon {
    std::string server;    // host name or address; for ODBC the data source name
    std::uint16_t port = 0;
    std::string user;
    std::string password;  // never logged
    bool requireTls = false;
    bool verifyServerCertificate = true;  // whenever TLS is used
    std::string caFile;                   // authorities to trust besides the system's
};

using SqlRow = std::vector<std::optional<std::string>>;  // nullopt for NULL

struct SqlResult {
    std::vector<std::string> columns;
    std::vector<SqlRow> rows;
    std::uint64_t affected = 0;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs one statement as given.
    virtual platform::Result<SqlResult> execute(const std::string& statement) = 0;
    // Runs one statement with each "?" bound, in order, to a value (never spliced into the
    // text, so a value cannot change what the statement does). Values past the last "?"
    // are not used; fewer values than "?" is an error.
    virtual platform::Result<SqlResult> executeBound(const std::string& statement,
                                                     const std::vector<std::string>& values) = 0;
};

platform::Result<std::unique_ptr<SqlConnection>> connectMySql(const SqlLogon& logon);
platform::Result<std::unique_ptr<SqlConnection>> connectOdbc(const SqlLogon& logon);

}  // namespace qv::lang::sql
