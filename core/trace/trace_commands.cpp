/*
 * Carries out the trace and log commands by action letter. For 'S' the operand is trimmed, mapped
 * to a host path and opened; a failure leaves that log off and shows a warning. The mail and FTP
 * commands share logCommand and differ in their logger and failure text, while r_trace drives the
 * trace log and can also write text.
 */
#include "core/trace/trace_commands.h"

#include "core/errors/error_report.h"
#include "core/trace/file_logger.h"
#include "core/trace/trace_log.h"

namespace qv::core {
namespace {

// Field operands arrive padded with blanks; a file name never ends in one.
std::string fileNameOperand(std::string_view name) {
    // "A.LOG  " has its last non-blank at 4, so 5 characters are kept; an operand of blanks alone
    // gives npos and becomes an empty name.
    auto end = name.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1));
}

std::string hostPath(const std::string& name, const HostPathOf& hostPathOf) {
    return hostPathOf ? hostPathOf(name) : name;
}

void logCommand(char doWhat, std::string_view fileName, const HostPathOf& hostPathOf, FileLogger& log,
                std::string_view failureText) {
    switch (doWhat) {
    case 'S': {
        std::string name = fileNameOperand(fileName);
        std::string path = hostPath(name, hostPathOf);
        // An empty path skips activate(), which would have closed the earlier log, hence the
        // deactivate() in the failure branch.
        if (path.empty() || !log.activate(path)) {
            log.deactivate();
            DoWarnErrDirect(std::string(failureText) + name);
        }
        break;
    }
    case 'X': log.deactivate(); break;
    default: break;
    }
}

}  // namespace

void r_trace(char doWhat, std::string_view fileOrText, const HostPathOf& hostPathOf) {
    switch (doWhat) {
    case 'S': {
        std::string name = fileNameOperand(fileOrText);
        std::string path = hostPath(name, hostPathOf);
        if (path.empty() || !traceLog().start(path)) {
            // Stopping comes before the warning, since an empty path never reaches start() and the
            // previous trace would still be open to receive the message.
            traceLog().stop();
            DoWarnErrDirect("Unable to open file: " + name);
        }
        break;
    }
    case 'W': traceLog().writeLine(fileOrText); break;
    case 'X': traceLog().stop(); break;
    default: break;
    }
}

void r_EmailTrace(char doWhat, std::string_view fileName, const HostPathOf& hostPathOf) {
    logCommand(doWhat, fileName, hostPathOf, emailLog(), "Unable to create E-mail log file: ");
}

void r_FtpTrace(char doWhat, std::string_view fileName, const HostPathOf& hostPathOf) {
    logCommand(doWhat, fileName, hostPathOf, ftpLog(), "Unable to create FTP log file: ");
}

}  // namespace qv::core
