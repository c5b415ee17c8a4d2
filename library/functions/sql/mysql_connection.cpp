/*
 * Connects to a MySQL-kind server and turns its answers into SqlResult rows. connectMySql asks
 * attempt for a logged-on handle, first with TLS and in one narrow case again without, and gives
 * it to a MySqlConnection, whose destructor closes it. execute sends the text as it stands and
 * copies the stored result; executeBound goes through a prepared statement, exchanging both values
 * and columns as strings. Statement and result handles are local to one call, so they are released
 * before the connection they depend on.
 */
#include "library/functions/sql/sql_connection.h"

#include <mysql.h>

#include <fmt/format.h>

namespace qv::lang::sql {
namespace {

using platform::fail;
using platform::Result;

// The client keeps only the latest error of a handle, so this must run before another call on the
// connection and before mysql_close.
std::string serverError(MYSQL* db) {
    return fmt::format("{} (error {})", mysql_error(db), mysql_errno(db));
}

// A statement handle carries its own error. When mysql_stmt_init fails there is no such handle, so
// that case reads serverError instead.
std::string statementError(MYSQL_STMT* st) {
    return fmt::format("{} (error {})", mysql_stmt_error(st), mysql_stmt_errno(st));
}

struct StmtCloser {
    void operator()(MYSQL_STMT* st) const { mysql_stmt_close(st); }
};
struct ResultFree {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

class MySqlConnection final : public SqlConnection {
public:
    explicit MySqlConnection(MYSQL* db) : db_(db) {}
    ~MySqlConnection() override { mysql_close(db_); }

    Result<SqlResult> execute(const std::string& statement) override {
        if (mysql_real_query(db_, statement.data(), statement.size()) != 0) return fail(serverError(db_));
        SqlResult out;
        std::unique_ptr<MYSQL_RES, ResultFree> res(mysql_store_result(db_));
        if (!res) {
            // No result set means either a statement that yields none or a failure to fetch one. A
            // non-zero field count shows that columns were due, so it is a failure.
            if (mysql_field_count(db_) != 0) return fail(serverError(db_));
            out.affected = mysql_affected_rows(db_);
            return out;
        }
        const unsigned n = mysql_num_fields(res.get());
        MYSQL_FIELD* fields = mysql_fetch_fields(res.get());
        for (unsigned i = 0; i < n; ++i) out.columns.emplace_back(fields[i].name);
        while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
            // The lengths belong to the current row and must be fetched again after each
            // mysql_fetch_row. With them a value holding zero bytes is copied whole; a null row
            // pointer is NULL, as distinct from an empty text of length 0.
            const unsigned long* lengths = mysql_fetch_lengths(res.get());
            SqlRow r;
            for (unsigned i = 0; i < n; ++i) {
                if (row[i]) r.emplace_back(std::string(row[i], lengths[i]));
                else r.emplace_back(std::nullopt);
            }
            out.rows.push_back(std::move(r));
        }
        return out;
    }

    Result<SqlResult> executeBound(const std::string& statement, const std::vector<std::string>& values) override {
        std::unique_ptr<MYSQL_STMT, StmtCloser> st(mysql_stmt_init(db_));
        if (!st) return fail(serverError(db_));
        if (mysql_stmt_prepare(st.get(), statement.data(), statement.size()) != 0) return fail(statementError(st.get()));
        const unsigned long expected = mysql_stmt_param_count(st.get());
        // Only the first placeholders' worth of values is bound: 2 placeholders with 3 values
        // ignore the third. With 3 placeholders and 2 values the call stops here, before values[i]
        // could run past the end.
        if (expected > values.size())
            return fail(fmt::format("The statement has {} placeholders but {} values were given", expected, values.size()));
        std::vector<MYSQL_BIND> params(expected);
        // Sized once before the loop because each bind keeps a pointer into this vector; growing
        // it later would leave those pointers dangling when mysql_stmt_execute reads them.
        std::vector<unsigned long> lengths(expected);
        for (std::size_t i = 0; i < expected; ++i) {
            lengths[i] = values[i].size();
            params[i].buffer_type = MYSQL_TYPE_STRING;
            params[i].buffer = const_cast<char*>(values[i].data());
            params[i].buffer_length = lengths[i];
            params[i].length = &lengths[i];
        }
        if (!params.empty() && mysql_stmt_bind_param(st.get(), params.data()) != 0) return fail(statementError(st.get()));
        if (mysql_stmt_execute(st.get()) != 0) return fail(statementError(st.get()));

        SqlResult out;
        std::unique_ptr<MYSQL_RES, ResultFree> meta(mysql_stmt_result_metadata(st.get()));
        if (!meta) {
            out.affected = mysql_stmt_affected_rows(st.get());
            return out;
        }
        // Must be set before mysql_stmt_store_result, which then records each column's longest
        // value in max_length. The buffers below are sized from it.
        const my_bool updateMax = 1;
        mysql_stmt_attr_set(st.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMax);
        if (mysql_stmt_store_result(st.get()) != 0) return fail(statementError(st.get()));
        const unsigned n = mysql_num_fields(meta.get());
        MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
        std::vector<MYSQL_BIND> cols(n);
        std::vector<std::string> buffers(n);
        std::vector<unsigned long> colLengths(n);
        std::vector<my_bool> nulls(n);
        for (unsigned i = 0; i < n; ++i) {
            out.columns.emplace_back(fields[i].name);
            // A column holding nothing but empty texts or NULLs can have max_length 0; the
            // one-byte minimum still gives the bind a real buffer.
            buffers[i].resize(std::max<unsigned long>(fields[i].max_length, 1));
            cols[i].buffer_type = MYSQL_TYPE_STRING;
            cols[i].buffer = buffers[i].data();
            cols[i].buffer_length = buffers[i].size();
            cols[i].length = &colLengths[i];
            cols[i].is_null = &nulls[i];
        }
        if (mysql_stmt_bind_result(st.get(), cols.data()) != 0) return fail(statementError(st.get()));
        for (;;) {
            const int rc = mysql_stmt_fetch(st.get());
            if (rc == MYSQL_NO_DATA) break;
            // 1 is the error return. MYSQL_DATA_TRUNCATED passes as a row, and the min below then
            // limits the copy to the buffer: a length of 12 with a 10-byte buffer gives 10 bytes.
            if (rc == 1) return fail(statementError(st.get()));
            SqlRow r;
            for (unsigned i = 0; i < n; ++i) {
                if (nulls[i]) r.emplace_back(std::nullopt);
                else r.emplace_back(std::string(buffers[i].data(), std::min<unsigned long>(colLengths[i], buffers[i].size())));
            }
            out.rows.push_back(std::move(r));
        }
        return out;
    }

private:
    MYSQL* db_;
};

}  // namespace

namespace {

// One connection attempt; `tls` false makes a plain one.
MYSQL* attempt(const SqlLogon& logon, bool tls, std::string& message, unsigned& code) {
    MYSQL* db = mysql_init(nullptr);
    if (!db) {
        message = "The MySQL client could not be started (out of memory)";
        code = 0;
        return nullptr;
    }
    const unsigned timeout = 20;
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Program texts are Windows ANSI bytes; the server's latin1 is that code page.
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "latin1");
    if (tls) {
        mysql_ssl_set(db, nullptr, nullptr, logon.caFile.empty() ? nullptr : logon.caFile.c_str(), nullptr, nullptr);
        // Without it the client goes plain whenever the certificate is not to be checked.
        const my_bool enforce = 1;
        mysql_options(db, MYSQL_OPT_SSL_ENFORCE, &enforce);
        // An encrypted connection to a server that has not proved who it is protects nothing.
        const my_bool verify = logon.verifyServerCertificate ? 1 : 0;
        mysql_options(db, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    // The options above count only because they are set before this call. No default database is
    // chosen here, and port 0 stands for the client's default port.
    if (!mysql_real_connect(db, logon.server.c_str(), logon.user.c_str(), logon.password.c_str(), nullptr, logon.port,
                            nullptr, CLIENT_MULTI_RESULTS)) {
        message = serverError(db);
        code = mysql_errno(db);
        mysql_close(db);
        return nullptr;
    }
    // Unchecked, the client takes a server without TLS as it comes: the settings may not.
    if (logon.requireTls && !mysql_get_ssl_cipher(db)) {
        message = "The server offers no TLS, which the SQL settings require (Require TLS=1)";
        code = 2026;
        mysql_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

Result<std::unique_ptr<SqlConnection>> connectMySql(const SqlLogon& logon) {
    // TLS whenever the server offers it, its certificate checked; a setting can insist on TLS.
    std::string message;
    unsigned code = 0;
    MYSQL* db = attempt(logon, true, message, code);
    // The client takes a certificate check as a demand for TLS. A server that offers none is
    // reached in plain, as one would be without the check, unless TLS is required.
    constexpr unsigned kSslConnectionError = 2026;
    // Other TLS failures share code 2026, so the message text picks out missing server support. A
    // failure worded otherwise is returned as it is, without a second attempt.
    if (!db && code == kSslConnectionError && !logon.requireTls && message.find("does not support") != std::string::npos)
        db = attempt(logon, false, message, code);
    if (!db) return fail(std::move(message));
    return std::unique_ptr<SqlConnection>(std::make_unique<MySqlConnection>(db));
}

}  // namespace qv::lang::sql
