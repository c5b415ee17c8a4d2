#pragma once
// Private mail servers for the e-mail tests, on a loopback address of their own: an SMTP
// server (aiosmtpd; plain with STARTTLS, and implicit TLS) that delivers every message into
// the maildir of user "alice", which a POP3 server (dovecot, private configuration) serves.

#include "tests/support/temp_dir.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class MailServers {
public:
    MailServers();
    ~MailServers();
    MailServers(const MailServers&) = delete;
    MailServers& operator=(const MailServers&) = delete;

    const std::string& error() const { return error_; }
    bool running() const { return error_.empty(); }

    // The loopback address both servers listen on, of this fixture alone.
    const std::string& host() const { return host_; }
    int smtpPort() const { return smtpPort_; }
    int smtpsPort() const { return smtpsPort_; }
    int pop3Port() const { return pop3Port_; }
    std::string caFile() const { return (dir_.path() / "cert.pem").string(); }
    std::filesystem::path maildir() const { return dir_.path() / "mail" / "alice"; }
    // The envelopes delivered so far, one JSON line each.
    std::string envelopes() const;
    // Messages in the mailbox (new and seen).
    std::vector<std::filesystem::path> messages() const;
    void clearMailbox() const;
    // Puts a message straight into the mailbox.
    void deliver(const std::string& bytes) const;

    static constexpr const char* smtpUser = "sender";
    static constexpr const char* smtpPassword = "smtp-Pw1";
    static constexpr const char* popUser = "alice";
    static constexpr const char* popPassword = "pop-Pw9";

private:
    TempDir dir_;
    std::string error_;
    std::string host_ = "127.0.0.1";
    int smtpPort_ = 0, smtpsPort_ = 0, pop3Port_ = 0;
    pid_t dovecot_ = -1, smtp_ = -1;
    int smtpStdin_ = -1;
};

}  // namespace qv::test
