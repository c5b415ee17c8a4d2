/*
 * Carries out one FTP request per call: operand 1 is an action number, and the outcome goes to the
 * receiving field as a logical. The connection lives in one process-wide state, so a call with
 * action 0 has to succeed before the transfer, directory, delete and rename actions can do
 * anything, and action 8 ends it. The remaining operands change meaning with the action. Failures
 * reported by the client are turned into false plus a log line, so the calling program sees just
 * the logical.
 */
#include "library/functions/ftp/ftp_function.h"

#include "core/errors/error_report.h"
#include "core/interpreter/dispatch.h"
#include "core/startup/run_time_settings.h"
#include "core/trace/file_logger.h"
#include "core/trace/trace_log.h"
#include "data/dictionary/dict_globals.h"
#include "language/functions/attachments/attachment_names.h"
#include "language/functions/frame/function_frame.h"
#include "language/functions/frame/result_setters.h"
#include "library/functions/ftp/ftp_client.h"

#include <fmt/format.h>

#include <filesystem>

namespace qv::lang {
namespace {

namespace fs = std::filesystem;

// The client is null until a connect succeeds and again after action 8; rf_ftp tests it before
// calling get, getAll or simple, which dereference it unchecked.
struct FtpState {
    std::unique_ptr<ftp::FtpClient> client;
    bool passive = false;  // once on, it stays on for the process's later connections
    std::int32_t FTPDoWhat = 0;
    std::string FTPProgressBar;
};

FtpState& state() {
    static FtpState s;
    return s;
}

// Cuts spaces only, so tabs and NULs stay. For "  ab " the first other character is at 2 and the
// last at 3, giving a length of 2. Blank text returns early, before the length sum could meet
// npos.
std::string trimmed(std::string s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The trace log gets the line in any case, the FTP log only while it is active.
void logFailure(std::string_view what, std::string_view message) {
    const std::string line = fmt::format("Error: {}: {}", what, message);
    if (core::ftpLog().active()) core::ftpLog().log(line);
    core::traceLog().writeLine(" *** FTP *** " + line);
}

bool check(std::string_view what, const platform::Result<void>& r) {
    if (!r) logFailure(what, r.error());
    return r.ok();
}

// Gives nothing when the resolver finds no path for the name; the callers then answer false
// without a log line of their own.
std::optional<std::string> localPath(const std::string& name) {
    auto p = data::dataPathResolver().resolve(trimmed(name));
    if (!p) return std::nullopt;
    return p->string();
}

// Put, get and get-all share operand 5 as the transfer mode, while connect reads the user name
// from it. Only a capital A selects ASCII.
bool asciiMode(const TFuncOps& fo) { return trimmed(opString(fo, 5)) == "A"; }

bool connect(const TFuncOps& fo) {
    const auto& s = core::runTimeSettings();
    ftp::FtpLogon logon;
    logon.host = trimmed(opString(fo, 2));
    const std::int32_t port = opInt(fo, 3);
    // Zero, negative and too large ports fall back to the default: 0 and 70000 both become 21,
    // 2121 is kept.
    logon.port = port > 0 && port < 65536 ? port : 21;
    if (opInt(fo, 4) == 1) state().passive = true;
    logon.passive = state().passive;
    const std::string user = trimmed(opString(fo, 5)), password = opString(fo, 6);
    logon.user = user.empty() ? "anonymous" : user;
    // Trimming serves just to see whether the password is blank. The untrimmed text is sent on,
    // because spaces may belong to it.
    logon.password = trimmed(password).empty() ? "anonymous" : password;
    logon.requireTls = s.FtpRequireTls;
    logon.tryTls = s.FtpTryTls;
    logon.allowPlainPasswords = s.FtpAllowPlainPasswords;
    logon.caFile = s.FtpCaFile;
    state().FTPProgressBar = trimmed(opString(fo, 7));
    // The old connection goes before the new one is tried, so a failed connect leaves none, and
    // the actions that need one answer false until a later connect succeeds.
    state().client.reset();
    auto c = ftp::FtpClient::connect(logon);
    if (!c) {
        logFailure("connect", c.error());
        return false;
    }
    state().client = std::move(*c);
    return true;
}

bool get(const TFuncOps& fo) {
    auto& c = *state().client;
    const std::string remote = trimmed(opString(fo, 2));
    // Asking for the size first means a remote file that cannot be sized ends the call before the
    // local file is touched.
    auto size = c.size(remote);
    if (!size) {
        logFailure("get", size.error());
        return false;
    }
    const auto local = localPath(opString(fo, 3));
    if (!local) return false;
    // An empty remote file transfers as an empty file.
    if (!check("get", c.get(remote, *local, asciiMode(fo), opInt(fo, 4) == 11))) return false;
    // With the delete option the answer is that of the delete, so false can also mean that the
    // file arrived but is still on the server.
    if (trimmed(opString(fo, 7)) == "D") return check("delete", c.command("DELE " + remote));
    return true;
}

// A file that fails does not stop the loop; the others are still fetched and the answer becomes
// false. A listing with no names answers true.
bool getAll(const TFuncOps& fo) {
    auto& c = *state().client;
    std::string pattern = trimmed(opString(fo, 2));
    if (pattern.empty()) pattern = "*.*";
    auto names = c.list(pattern);
    if (!names) {
        logFailure("get all", names.error());
        core::DoWarnErrDirect("FTP exception error raised.  Exception message: " + names.error());
        return false;
    }
    auto dir = localPath(opString(fo, 3));
    if (!dir) return false;
    bool all = true;
    for (const auto& name : *names) {
        if (name == "." || name == "..") continue;
        // The server names the files; only a plain name lands in the local directory.
        const auto safe = mail::safeAttachmentName(name);
        // A name the check would alter is refused, not saved under the altered name, so a local
        // file carries exactly its remote name.
        if (!safe || *safe != name) {
            logFailure("get all", "refused the name \"" + name + "\"");
            all = false;
            continue;
        }
        const std::string local = (fs::path(*dir) / *safe).string();
        // Resume is on for each file here, whereas get takes it from operand 4.
        if (!check("get all", c.get(name, local, asciiMode(fo), true))) {
            all = false;
            continue;
        }
        // Reached only after this file's own transfer succeeded, so a refused or failed file stays
        // on the server.
        if (trimmed(opString(fo, 7)) == "D" && !check("delete", c.command("DELE " + name))) all = false;
    }
    return all;
}

// Both operands are read up front and an action ignores what it does not need. For put, a is the
// local file and b the remote name; for rename they are the old and the new name.
bool simple(const TFuncOps& fo, std::int32_t action) {
    auto& c = *state().client;
    const std::string a = trimmed(opString(fo, 2)), b = trimmed(opString(fo, 3));
    switch (action) {
    case 1: {
        const auto local = localPath(a);
        return local && check("put", c.put(*local, b, asciiMode(fo)));
    }
    case 3: return check("change directory", c.changeDir(a));
    case 4: return check("up directory", c.upDir());
    case 5: return check("make directory", c.command("MKD " + a));
    case 6: return check("delete", c.command("DELE " + a));
    case 7: return check("remove directory", c.command("RMD " + a));
    case 9: return check("rename", c.rename(a, b));
    default: return false;
    }
}

void rf_ftp(TFuncOps& fo) {
    clearNumFld();
    const std::int32_t action = opInt(fo, 1);
    state().FTPDoWhat = action;
    bool result = false;
    if (action == 0) {
        result = connect(fo);
    } else if (action == 8) {
        // Read before the reset, so closing answers whether there was a connection: a second close
        // in a row gives false.
        result = static_cast<bool>(state().client);
        state().client.reset();
    } else if (state().client) {
        if (action == 2) result = get(fo);
        else if (action == 12) result = getAll(fo);
        else result = simple(fo, action);
    }
    SaveLogical(result, fo.RecvFld);
}

}  // namespace

void registerFtpFunction(core::Dispatch& tables) { tables.registerFunction(287, rf_ftp); }

// Replacing the whole state drops the connection and also turns passive mode off again, which a
// reconnect does not do.
void resetFtpState() { state() = FtpState{}; }

}  // namespace qv::lang

extern "C" void qv7_ftp_functions(qv::core::Dispatch& tables) { qv::lang::registerFtpFunction(tables); }
