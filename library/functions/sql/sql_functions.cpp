/*
 * Provides SQLCALL and MYSQL_QUERY to the interpreter. A MYSQL_QUERY call gathers its operands,
 * opens a connection of its own, runs the query plain or bound, and sends the rows to an array or
 * a file; the connection closes when runQuery returns. Errors travel back as text, which goes both
 * to the trace and to the receiving field. SQLCALL instead keeps its ODBC connection in a session
 * that outlives the call.
 */
#include "library/functions/sql/sql_functions.h"

#include "core/interpreter/dispatch.h"
#include "core/memory/address_space.h"
#include "core/program/prg_data.h"
#include "core/startup/run_time_settings.h"
#include "core/trace/trace_log.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "library/functions/sql/result_values.h"
#include "library/functions/sql/sql_connection.h"
#include "language/values/program_values.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace qv::lang {
namespace {

// The failure of a call that reports nothing to the program still reaches the trace.
void logFailure(std::string_view what, std::string_view message) {
    core::traceLog().writeLine(fmt::format(" *** SQL *** {}: {}", what, message));
}

// The parts are padded with zeros, so 7 March 2024 becomes 2024-03-07. An empty date gives an
// empty text, which is bound as such and not as NULL.
std::string isoDate(const TGetFldInfo& f, const core::TPrgData& prg) {
    const TQELDate d = GetDateValue(f, valueMode(prg));
    if (d.empty()) return {};
    return fmt::format("{:04}-{:02}-{:02}", d.Year, d.Month, d.Day);
}

// The text a field's value is bound as: dates in the server's form, the rest as shown.
std::string boundText(const TGetFldInfo& f, const core::TPrgData& prg) {
    if (f.typ == 'D') return isoDate(f, prg);
    std::string s = GetStrValue(f, valueMode(prg));
    // Types other than these three lose their leading blanks, so "   42" is bound as "42".
    // Trailing blanks are dropped for all types that reach this point.
    if (f.typ != 'A' && f.typ != 'V' && f.typ != 'C') {
        const auto first = s.find_first_not_of(' ');
        s = first == std::string::npos ? std::string{} : s.substr(first);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

platform::Result<void> writeRows(const std::string& name, const sql::SqlResult& result) {
    auto path = data::dataPathResolver().resolve(name);
    if (!path) return platform::fail(path.error());
    const std::string text = rowLines(result);
    // Written beside and renamed, so a failed write leaves any earlier file whole.
    const std::string target = path->string();
    // Being in the same directory keeps the part file on the same file system, which rename needs
    // in order to replace the target in one step.
    const std::string part = target + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return platform::fail(fmt::format("Unable to create {}: {}", name, std::strerror(errno)));
    std::size_t done = 0;
    // write may accept fewer bytes than offered, so the loop goes on from done; an interrupted
    // call is simply repeated.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first because close and unlink may overwrite errno before the message is
            // built.
            const int e = errno;
            ::close(fd);
            ::unlink(part.c_str());
            return platform::fail(fmt::format("Unable to write {}: {}", name, std::strerror(e)));
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a write error that was delayed. The rename is then skipped, and the earlier
    // file stays in place.
    if (::close(fd) != 0 || ::rename(part.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(part.c_str());
        return platform::fail(fmt::format("Unable to write {}: {}", name, std::strerror(e)));
    }
    return {};
}

std::string runQuery(TFuncOps& fo) {
    core::TPrgData& prg = framePrg();
    sql::SqlLogon logon;
    logon.server = opString(fo, 1);
    const std::int32_t port = opInt(fo, 2);
    // A port outside 1 to 65535 becomes 0, the client's default. A bare cast would turn 70000 into
    // 4464 and reach some other port.
    logon.port = static_cast<std::uint16_t>(port > 0 && port < 65536 ? port : 0);
    logon.user = opString(fo, 3);
    logon.password = opString(fo, 4);
    logon.requireTls = core::runTimeSettings().SqlRequireTls;
    logon.verifyServerCertificate = core::runTimeSettings().SqlVerifyServerCertificate;
    logon.caFile = core::runTimeSettings().SqlCaFile;
    const std::string query = opString(fo, 5);
    const TGetFldInfo output = opFld(fo, 6);
    // Operand 6 has two readings: an array field receives the values directly, and otherwise its
    // text is a file name. An empty name discards the rows.
    const bool toArray = output.typ != 0 && output.arrayNum > 0;
    const std::string outputName = toArray ? std::string{} : opString(fo, 6);

    auto db = sql::connectMySql(logon);
    if (!db) return db.error();
    platform::Result<sql::SqlResult> result = platform::fail("");
    // The mere presence of operand 7 selects the bound form, in which each element becomes one
    // value in element order.
    if (opGiven(fo, 7)) {
        std::vector<std::string> values;
        for (const auto& e : elementsOf(opFld(fo, 7))) values.push_back(boundText(e, prg));
        result = (*db)->executeBound(query, values);
    } else {
        result = (*db)->execute(query);
    }
    if (!result) return result.error();

    // The query has already run by now, so an error from here on does not mean that the server did
    // nothing.
    if (toArray) {
        if (auto stored = storeRowsInArray(prg, output, *result); !stored.empty()) return stored;
    } else if (!outputName.empty()) {
        if (auto written = writeRows(outputName, *result); !written) return written.error();
    }
    return {};
}

// MYSQL_QUERY: empty on success, else the error text.
void rf_MySql_Query(TFuncOps& fo) {
    clearNumFld();
    std::string outcome = runQuery(fo);
    if (!outcome.empty()) logFailure("MYSQL_QUERY", outcome);
    SaveAlpha(outcome, outcome.size(), fo.RecvFld);
}

// The session SQLCALL opens; it stays until the next SQLCALL or the end of the process.
std::unique_ptr<sql::SqlConnection>& sqlCallSession() {
    // Returned by reference so that rf_SqlCall can empty or replace the one shared session.
    static std::unique_ptr<sql::SqlConnection> session;
    return session;
}

// SQLCALL: connects the ODBC data source; failures reach only the trace.
void rf_SqlCall(TFuncOps& fo) {
    clearNumFld();
    sql::SqlLogon logon;
    logon.server = opString(fo, 1);
    logon.user = opString(fo, 2);
    logon.password = opString(fo, 3);
    // The old session is closed before the new logon is tried, so a failed SQLCALL leaves no
    // session at all.
    sqlCallSession().reset();
    auto db = sql::connectOdbc(logon);
    if (db) sqlCallSession() = std::move(*db);
    else logFailure("SQLCALL", db.error());
    // SQLCALL has no result: the receiving field keeps its value.
}

}  // namespace

void registerSqlFunctions(core::Dispatch& tables) {
    tables.registerFunction(288, rf_SqlCall);
    tables.registerFunction(293, rf_MySql_Query);
}

}  // namespace qv::lang

// C linkage gives the entry an unmangled name.
extern "C" void qv7_sql_functions(qv::core::Dispatch& tables) { qv::lang::registerSqlFunctions(tables); }
