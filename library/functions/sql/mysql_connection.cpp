#include "library/functions/sql/sql_connection.h"

#include <mysql.h>

#include <fmt/format.h>

namespace qv::lang::sql {
namespace {

using platform::fail;
using platform::Result;

std::string serverError(MYSQL* db) {
    return fmt::format("{} (error {})", mysql_error(db), mysql_errno(db));
}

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
            if (mysql_field_count(db_) != 0) return fail(serverError(db_));
            out.affected = mysql_affected_rows(db_);
            return out;
        }
        const unsigned n = mysql_num_fields(res.get());
        MYSQL_FIELD* fields = mysql_fetch_fields(res.get());
        for (unsigned i = 0; i < n; ++i) out.columns.emplace_back(fields[i].name);
        while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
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
        if (expected > values.size())
            return fail(fmt::format("The statement has {} placeholders but {} values were given", expected, values.size()));
        std::vector<MYSQL_BIND> params(expected);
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

Result<std::unique_ptr<SqlConnection>> connectMySql(const SqlLogon& logon) {
    MYSQL* db = mysql_init(nullptr);
    if (!db) return fail("The MySQL client could not be started (out of memory)");
    const unsigned timeout = 20;
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Program texts are Windows ANSI bytes; the server's latin1 is that code page.
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "latin1");
    // TLS whenever the server offers it; a setting can insist on it.
    mysql_ssl_set(db, nullptr, nullptr, nullptr, nullptr, nullptr);
    const my_bool enforce = logon.requireTls ? 1 : 0;
    mysql_options(db, MYSQL_OPT_SSL_ENFORCE, &enforce);
    // Where TLS is required the server must also prove who it is.
    const my_bool verify = logon.requireTls ? 1 : 0;
    mysql_options(db, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (!mysql_real_connect(db, logon.server.c_str(), logon.user.c_str(), logon.password.c_str(), nullptr,
                            logon.port, nullptr, CLIENT_MULTI_RESULTS)) {
        std::string message = serverError(db);
        mysql_close(db);
        return fail(std::move(message));
    }
    return std::unique_ptr<SqlConnection>(std::make_unique<MySqlConnection>(db));
}

}  // namespace qv::lang::sql
