/*
 * Connects to an ODBC data source and runs statements on it, returning rows of texts. connectOdbc
 * builds the environment and connection handles, logs on and moves both into an OdbcConnection.
 * Its two public calls share run, where a null values pointer means direct execution and a
 * non-null one means prepare, bind and execute. Columns are then read piece by piece as
 * characters, so a value's length need not be known beforehand. Handle frees what it allocated,
 * and the order in which handles are destroyed matters throughout.
 */
#include "library/functions/sql/sql_connection.h"

#include <sql.h>
#include <sqlext.h>

#include <fmt/format.h>

namespace qv::lang::sql {
namespace {

using platform::fail;
using platform::Result;

// One failure can leave several diagnostic records, numbered from 1. They are joined with "; ",
// each as its text followed by the state in brackets; a handle without records gives the fixed
// text. Call it before the handle is used again or freed.
std::string diagnostics(SQLSMALLINT kind, SQLHANDLE handle) {
    std::string out;
    SQLCHAR state[6];
    SQLCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(kind, handle, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS; ++i) {
        if (!out.empty()) out += "; ";
        out += fmt::format("{} ({})", reinterpret_cast<const char*>(text), reinterpret_cast<const char*>(state));
    }
    return out.empty() ? std::string("ODBC call failed") : out;
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

class Handle {
public:
    // A failed allocation leaves the null handle, which the bool test reports and the destructor
    // skips. Copying is deleted because two owners would free the same handle twice.
    Handle(SQLSMALLINT kind, SQLHANDLE parent) : kind_(kind) {
        if (!ok(SQLAllocHandle(kind, parent, &h_))) h_ = SQL_NULL_HANDLE;
    }
    ~Handle() { if (h_ != SQL_NULL_HANDLE) SQLFreeHandle(kind_, h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }
private:
    SQLSMALLINT kind_;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

class OdbcConnection final : public SqlConnection {
public:
    OdbcConnection(std::unique_ptr<Handle> env, std::unique_ptr<Handle> dbc) : env_(std::move(env)), dbc_(std::move(dbc)) {}
    // The body runs before the members are destroyed, so the connection is closed while its handle
    // still exists; ODBC does not allow a connected handle to be freed.
    ~OdbcConnection() override { SQLDisconnect(dbc_->get()); }

    Result<SqlResult> execute(const std::string& statement) override { return run(statement, nullptr); }
    Result<SqlResult> executeBound(const std::string& statement, const std::vector<std::string>& values) override {
        return run(statement, &values);
    }

private:
    Result<SqlResult> run(const std::string& statement, const std::vector<std::string>* values) {
        Handle st(SQL_HANDLE_STMT, dbc_->get());
        if (!st) return fail(diagnostics(SQL_HANDLE_DBC, dbc_->get()));
        auto* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement.c_str()));
        std::vector<SQLLEN> lengths;
        if (values) {
            if (!ok(SQLPrepare(st.get(), text, SQL_NTS))) return fail(diagnostics(SQL_HANDLE_STMT, st.get()));
            SQLSMALLINT expected = 0;
            // Some drivers cannot count placeholders. The number of values given is then taken as
            // the count, so all of them are bound and a mismatch is left for the driver to report.
            if (!ok(SQLNumParams(st.get(), &expected))) expected = static_cast<SQLSMALLINT>(values->size());
            if (static_cast<std::size_t>(expected) > values->size())
                return fail(fmt::format("The statement has {} placeholders but {} values were given", expected, values->size()));
            // Sized before binding because SQLBindParameter stores the address of each length and
            // SQLExecute reads it later. The value texts are likewise not copied here, so the
            // caller's vector must last through the execution.
            lengths.resize(static_cast<std::size_t>(expected));
            for (std::size_t i = 0; i < lengths.size(); ++i) {
                const std::string& v = (*values)[i];
                lengths[i] = static_cast<SQLLEN>(v.size());
                // Parameters count from 1, the vector from 0. An empty value is described as one
                // character wide, since a column size of 0 can be refused, while its actual length
                // stays 0.
                if (!ok(SQLBindParameter(st.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                         SQL_VARCHAR, std::max<SQLULEN>(v.size(), 1), 0, const_cast<char*>(v.data()),
                                         lengths[i], &lengths[i])))
                    return fail(diagnostics(SQL_HANDLE_STMT, st.get()));
            }
            const SQLRETURN rc = SQLExecute(st.get());
            // SQL_NO_DATA is no failure here: ODBC 3 returns it for an update or delete that
            // touched no rows.
            if (!ok(rc) && rc != SQL_NO_DATA) return fail(diagnostics(SQL_HANDLE_STMT, st.get()));
        } else {
            const SQLRETURN rc = SQLExecDirect(st.get(), text, SQL_NTS);
            if (!ok(rc) && rc != SQL_NO_DATA) return fail(diagnostics(SQL_HANDLE_STMT, st.get()));
        }
        SqlResult out;
        SQLSMALLINT n = 0;
        SQLNumResultCols(st.get(), &n);
        // Without columns there are no rows to fetch, only a count. A driver that does not know it
        // reports -1, and affected then stays 0.
        if (n == 0) {
            SQLLEN count = 0;
            if (ok(SQLRowCount(st.get(), &count)) && count > 0) out.affected = static_cast<std::uint64_t>(count);
            return out;
        }
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLCHAR name[256];
            SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st.get(), i, name, sizeof name, &len, &type, &size, &digits, &nullable);
            out.columns.emplace_back(reinterpret_cast<const char*>(name));
        }
        for (;;) {
            const SQLRETURN rc = SQLFetch(st.get());
            if (rc == SQL_NO_DATA) break;
            if (!ok(rc)) return fail(diagnostics(SQL_HANDLE_STMT, st.get()));
            SqlRow row;
            for (SQLSMALLINT i = 1; i <= n; ++i) {
                std::string value;
                bool isNull = false;
                char chunk[4096];
                for (;;) {
                    SQLLEN got = 0;
                    const SQLRETURN g = SQLGetData(st.get(), i, SQL_C_CHAR, chunk, sizeof chunk, &got);
                    if (g == SQL_NO_DATA) break;
                    if (!ok(g)) return fail(diagnostics(SQL_HANDLE_STMT, st.get()));
                    if (got == SQL_NULL_DATA) { isNull = true; break; }
                    // A full chunk holds 4095 bytes of data and a closing zero. For a value of
                    // 5000 bytes the first call reports 5000 and gives 4095; the second reports
                    // the remaining 905 and returns SQL_SUCCESS, which ends the loop. SQL_NO_TOTAL
                    // also means a full chunk with more to come.
                    const std::size_t piece = (got == SQL_NO_TOTAL || got >= static_cast<SQLLEN>(sizeof chunk))
                                                  ? sizeof chunk - 1 : static_cast<std::size_t>(got);
                    value.append(chunk, piece);
                    if (g == SQL_SUCCESS) break;
                }
                if (isNull) row.emplace_back(std::nullopt);
                else row.emplace_back(std::move(value));
            }
            out.rows.push_back(std::move(row));
        }
        return out;
    }

    // Declared before dbc_ so that it is destroyed after it: an environment can be freed only once
    // its connections are gone.
    std::unique_ptr<Handle> env_;
    std::unique_ptr<Handle> dbc_;
};

}  // namespace

Result<std::unique_ptr<SqlConnection>> connectOdbc(const SqlLogon& logon) {
    auto env = std::make_unique<Handle>(SQL_HANDLE_ENV, static_cast<SQLHANDLE>(nullptr));
    if (!*env) return fail("The ODBC driver manager could not be started");
    // The version must be set before a connection handle is allocated from this environment; the
    // driver manager refuses the allocation otherwise.
    SQLSetEnvAttr(env->get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    auto dbc = std::make_unique<Handle>(SQL_HANDLE_DBC, env->get());
    if (!*dbc) return fail(diagnostics(SQL_HANDLE_ENV, env->get()));
    // The login timeout, in seconds, applies to the connect that follows and so has to be set
    // first.
    SQLSetConnectAttr(dbc->get(), SQL_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(20), 0);
    auto* dsn = reinterpret_cast<SQLCHAR*>(const_cast<char*>(logon.server.c_str()));
    auto* user = reinterpret_cast<SQLCHAR*>(const_cast<char*>(logon.user.c_str()));
    auto* pass = reinterpret_cast<SQLCHAR*>(const_cast<char*>(logon.password.c_str()));
    if (!ok(SQLConnect(dbc->get(), dsn, SQL_NTS, user, SQL_NTS, pass, SQL_NTS)))
        return fail(diagnostics(SQL_HANDLE_DBC, dbc->get()));
    return std::unique_ptr<SqlConnection>(std::make_unique<OdbcConnection>(std::move(env), std::move(dbc)));
}

}  // namespace qv::lang::sql
