#pragma once
// A private MariaDB server for the tests: a fresh data directory under a temporary
// directory, listening on a free loopback port, with one user that has a password.

#include "tests/support/temp_dir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace qv::test {

class MariaDbServer {
public:
    // bindAddress: where it listens; away from loopback its user may log on from anywhere.
    // options: more of the server's command-line options (its TLS certificate, say).
    explicit MariaDbServer(const std::string& bindAddress = "127.0.0.1", const std::vector<std::string>& options = {});
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    bool running() const { return pid_ > 0 && error_.empty(); }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    const std::string& address() const { return address_; }
    const std::string& socket() const { return socket_; }
    static constexpr const char* user = "qvtest";
    static constexpr const char* password = "s3cret-Pw";

    // Runs SQL as the server's administrator; the client's output.
    std::string admin(const std::string& sql) const;

private:
    TempDir dir_;
    std::string socket_;
    std::string address_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string error_;
};

// A TCP port nobody listens on at that loopback address; 0 when the address cannot be bound.
int freeLoopbackPort(const std::string& host = "127.0.0.1");

}  // namespace qv::test
