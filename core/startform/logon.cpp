/*
 * Two independent controllers behind the forms. The logon one works on the shared run time
 * settings: onShow may connect at once, onLogon first stores the edited values, and both go
 * through connect, which builds the logon from those settings. The message one drives an outside
 * timer and marks itself closed on a tick or on OK.
 */
#include "core/startform/logon.h"

#include "core/errors/error_report.h"

#include <algorithm>

namespace qv::core {

namespace {
std::string shown(const std::string& v) { return v == kNotGiven ? std::string() : v; }
}  // namespace

LogonController::Fields LogonController::onActivate() const {
    return {shown(s_.sServer), shown(s_.sUser),
            SecretText(s_.sPassword.is(kNotGiven) ? std::string() : s_.sPassword.reveal())};
}

LogonController::Outcome LogonController::connect() {
    ServerLogon l;
    l.server = s_.sServer;
    l.port = s_.sProcessID;
    l.user = shown(s_.sUser);
    l.password = SecretText(s_.sPassword.is(kNotGiven) ? std::string() : s_.sPassword.reveal());
    if (connect_ && connect_(l)) return Outcome::Ok;
    DoWarnErrDirect("The server: " + s_.sServer + " didn't connect.");
    return Outcome::Cancel;
}

LogonController::Outcome LogonController::onShow() {
    if (!shown(s_.sServer).empty() && !shown(s_.sUser).empty() && s_.sSilentLogon) return connect();
    return Outcome::Pending;
}

LogonController::Outcome LogonController::onLogon(const Fields& edited) {
    if (edited.server.empty()) {
        DoWarnErrDirect(kNeedServerName);
        return Outcome::Pending;
    }
    s_.sServer = edited.server;
    s_.sUser = edited.user;
    s_.sPassword = edited.password;
    return connect();
}

LogonController::Connect& serverConnection() {
    // Returned by reference, so assigning to it replaces the connection; a controller already
    // built keeps its own copy.
    static LogonController::Connect connect = [](const ServerLogon&) { return false; };
    return connect;
}

std::chrono::milliseconds MsgAutoController::delayFor(int seconds) {
    return std::chrono::milliseconds(std::int64_t{std::clamp(seconds, 0, 30)} * 1000);
}

void MsgAutoController::onActivate(int seconds) {
    // Stopped first, so activating with less than one second leaves no earlier timer running. 45
    // seconds gives 30000 ms; -5 gives 0 and no start.
    timer_.stop();
    const auto delay = delayFor(seconds);
    if (delay >= std::chrono::milliseconds(1000)) timer_.start(delay);
}

void MsgAutoController::onTimer() {
    timer_.stop();
    closed_ = true;
}

void MsgAutoController::onOk() {
    timer_.stop();
    closed_ = true;
}

}  // namespace qv::core
