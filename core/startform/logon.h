#pragma once
// The logic of the run time's two small forms: the server logon ("Log onto server") and the
// message that closes itself after a number of seconds (MSGAUTO). The forms only show what
// these say; the connection and the timer come from outside.

#include "core/startup/run_time_settings.h"
#include "core/startup/startup_pieces.h"

#include <chrono>
#include <functional>
#include <string>

namespace qv::core {

inline constexpr std::string_view kLogonCaption = "Log onto server";
inline constexpr std::string_view kNeedServerName = "You must specify at least the server name.";

class LogonController {
public:
    // Connects to the database server; the connection itself belongs to the SQL layer.
    using Connect = std::function<bool(const ServerLogon&)>;
    enum class Outcome { Pending, Ok, Cancel };
    struct Fields {
        std::string server, user;
        SecretText password;
    };

    LogonController(RunTimeSettings& settings, Connect connect) : s_(settings), connect_(std::move(connect)) {}

    // What the three edits show when the form comes up.
    Fields onActivate() const;
    // A silent logon with server and user given connects at once.
    Outcome onShow();
    // "Logon": an empty server name is refused and the form stays.
    Outcome onLogon(const Fields& edited);
    Outcome onCancel() { return Outcome::Cancel; }

private:
    Outcome connect();
    RunTimeSettings& s_;
    Connect connect_;
};

// The server connection the logon form uses; the SQL layer installs it. Until then every
// connection fails (and the logon says so).
LogonController::Connect& serverConnection();

// The timer of the self-closing message.
class AutoCloseTimer {
public:
    virtual ~AutoCloseTimer() = default;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
};

class MsgAutoController {
public:
    explicit MsgAutoController(AutoCloseTimer& timer) : timer_(timer) {}
    // The delay for a number of seconds: at most 30 s; none (0) below one second.
    static std::chrono::milliseconds delayFor(int seconds);
    // Each activation starts the full delay again.
    void onActivate(int seconds);
    void onTimer();
    void onOk();
    bool closed() const { return closed_; }

private:
    AutoCloseTimer& timer_;
    bool closed_ = false;
};

}  // namespace qv::core
