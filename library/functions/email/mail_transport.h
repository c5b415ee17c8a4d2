#pragma once
// The mail connections of the EMAIL function, over libcurl: a POP3 session that stays
// signed on between calls (so deletion marks hold until sign-off, when QUIT commits them)
// and one-shot SMTP sends. The protocol lines go to the e-mail log while it is active,
// with every credential hidden.

#include "platform/result.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::lang::mail {

struct MailServer {
    std::string host;
    int port = 0;                // 0: the protocol's own
    std::string user;
    std::string password;        // never logged
    bool requireTls = false;     // else TLS when the server offers it
    // A password goes only over TLS unless this allows it in clear (a server whose TLS
    // offer can be stripped on the way would otherwise be handed the password).
    bool allowPlainPasswords = false;
    std::string caFile;          // certificates to trust besides the system's; may be empty
    long timeoutSeconds = 60;
};

class Pop3Session {
public:
    // Connects and signs on.
    static platform::Result<std::unique_ptr<Pop3Session>> open(const MailServer& server);
    ~Pop3Session();
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    platform::Result<int> count();
    platform::Result<std::string> headers(int n);   // TOP n 0
    platform::Result<std::string> retrieve(int n);  // RETR n
    platform::Result<void> markDeleted(int n);      // DELE n

private:
    struct Impl;
    explicit Pop3Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The messages a LIST reply names: its lines that start with a message number.
int countListedMessages(std::string_view listing);

// Sends one message (CR LF lines) to every recipient.
platform::Result<void> sendMail(const MailServer& server, const std::string& fromAddress,
                                const std::vector<std::string>& recipients, const std::string& message);

}  // namespace qv::lang::mail
