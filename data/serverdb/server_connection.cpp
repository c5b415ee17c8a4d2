#include "data/serverdb/server_connection.h"

#include <mysql.h>
#include <errmsg.h>

namespace qv::data::serverdb {

namespace {

MYSQL* attempt(const ServerLogon& logon, bool tls, std::string& why, unsigned& code) {
    MYSQL* db = mysql_init(nullptr);
    if (!db) {
        why = "out of memory";
        return nullptr;
    }
    const unsigned connectTimeout = 10, readTimeout = 120;
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(db, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(db, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    // A save sent again after a lost connection could be applied twice.
    const my_bool reconnect = 0;
    mysql_options(db, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "binary");
    if (tls) {
        mysql_ssl_set(db, nullptr, nullptr, logon.caFile.empty() ? nullptr : logon.caFile.c_str(), nullptr, nullptr);
        // Without it the client goes plain whenever the certificate is not to be checked.
        const my_bool enforce = 1;
        mysql_options(db, MYSQL_OPT_SSL_ENFORCE, &enforce);
        const my_bool verify = logon.verifyServerCertificate ? 1 : 0;
        mysql_options(db, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    if (!mysql_real_connect(db, logon.host.c_str(), logon.user.c_str(), logon.password.c_str(), nullptr, logon.port,
                            nullptr, 0)) {
        why = mysql_error(db);
        code = mysql_errno(db);
        mysql_close(db);
        return nullptr;
    }
    // Unchecked, the client takes a server without TLS as it comes: the settings may not.
    if (logon.requireTls && !mysql_get_ssl_cipher(db)) {
        why = "the server offers no TLS, which the settings require";
        code = CR_SSL_CONNECTION_ERROR;
        mysql_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

std::unique_ptr<ServerConnection> ServerConnection::connect(const ServerLogon& logon, std::string& why) {
    unsigned code = 0;
    MYSQL* db = attempt(logon, true, why, code);
    // The client takes the certificate check as a demand for TLS. A server that offers none is
    // reached in plain, as the SQL connections do, unless the settings require TLS.
    if (!db && code == CR_SSL_CONNECTION_ERROR && !logon.requireTls && why.find("does not support") != std::string::npos)
        db = attempt(logon, false, why, code);
    if (!db) return nullptr;
    std::unique_ptr<ServerConnection> c(new ServerConnection(db));
    // Each statement sees what others committed, so a record read under a lock is current; a
    // row another transaction holds answers soon rather than hanging the workstation.
    if (!c->exec("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED") ||
        !c->exec("SET SESSION innodb_lock_wait_timeout = 2") ||
        !c->exec("CREATE DATABASE IF NOT EXISTS " + quoteName(logon.database)) ||
        !c->exec("USE " + quoteName(logon.database))) {
        why = c->errorText();
        return nullptr;
    }
    return c;
}

ServerConnection::ServerConnection(st_mysql* db) : db_(db), id_(mysql_thread_id(db)) {}

ServerConnection::~ServerConnection() {
    if (db_) mysql_close(db_);
}

bool ServerConnection::run(const std::string& sql) {
    if (lost_ || !db_) return false;
    if (mysql_real_query(db_, sql.data(), sql.size()) == 0) {
        errno_ = 0;
        return true;
    }
    errno_ = mysql_errno(db_);
    error_ = mysql_error(db_);
    if (errno_ == CR_SERVER_GONE_ERROR || errno_ == CR_SERVER_LOST || errno_ == CR_CONNECTION_ERROR ||
        errno_ == CR_CONN_HOST_ERROR || errno_ == 1927 /* connection killed */)
        lost_ = true;
    return false;
}

bool ServerConnection::exec(const std::string& sql) {
    if (!run(sql)) return false;
    if (MYSQL_RES* r = mysql_store_result(db_)) mysql_free_result(r);
    affected_ = mysql_affected_rows(db_);
    insertId_ = mysql_insert_id(db_);
    return true;
}

bool ServerConnection::select(const std::string& sql, std::vector<Row>& rows) {
    rows.clear();
    if (!run(sql)) return false;
    MYSQL_RES* r = mysql_store_result(db_);
    if (!r) {
        if (mysql_field_count(db_) == 0) return true;
        errno_ = mysql_errno(db_);
        error_ = mysql_error(db_);
        lost_ = errno_ == CR_SERVER_LOST || errno_ == CR_SERVER_GONE_ERROR;
        return false;
    }
    const unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long* lengths = mysql_fetch_lengths(r);
        Row out;
        out.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            if (row[i]) out.emplace_back(std::string(row[i], lengths[i]));
            else out.emplace_back(std::nullopt);
        }
        rows.push_back(std::move(out));
    }
    mysql_free_result(r);
    return true;
}

std::optional<std::string> ServerConnection::value(const std::string& sql) {
    std::vector<Row> rows;
    if (!select(sql, rows) || rows.empty() || rows[0].empty()) return std::nullopt;
    return rows[0][0];
}

std::string hexLiteral(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "X'";
    out.reserve(bytes.size() * 2 + 3);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    out.push_back('\'');
    return out;
}

std::string quoteName(std::string_view name) {
    std::string out = "`";
    for (char ch : name) {
        if (ch == '`') out.push_back('`');
        out.push_back(ch);
    }
    out.push_back('`');
    return out;
}

}  // namespace qv::data::serverdb
