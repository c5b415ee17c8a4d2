/*
 * Sets up and runs a MariaDB server whose data, socket, logs and temporary tables lie in one
 * temporary directory. The constructor fills the data directory, picks a port, spawns the server,
 * polls it through admin() and then creates the test user and the shop database. Set-up failures
 * it detects go into error_ instead of being thrown, so callers check running() first. The
 * destructor stops the server.
 */
#include "tests/library/functions_sql/mariadb_server.h"

#include "tests/support/program_run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace qv::test {

// Binding to port 0 lets the kernel choose a free port, which getsockname() then reads back in
// network byte order. The socket is closed before returning, so the port is not reserved for the
// caller.
int freeLoopbackPort(const std::string& host) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        ::close(s);
        return 0;
    }
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

MariaDbServer::MariaDbServer(const std::string& bindAddress, const std::vector<std::string>& options)
    : address_(bindAddress) {
    namespace fs = std::filesystem;
    const fs::path data = dir_.path() / "data";
    socket_ = (dir_.path() / "sock").string();
    // Temporary tables in a folder of the server's own: in a shared /tmp, servers that start
    // at the same time have lost each other's during their set-up.
    const fs::path tmp = dir_.path() / "tmp";
    fs::create_directories(tmp);
    auto install = runProgram({"/usr/bin/mariadb-install-db", "--no-defaults", "--datadir=" + data.string(),
                               "--tmpdir=" + tmp.string(), "--user=root", "--auth-root-authentication-method=normal",
                               "--skip-test-db", "--skip-name-resolve"},
                              dir_.path(), {}, std::chrono::seconds(120));
    if (install.status != 0) {
        error_ = "mariadb-install-db failed: " + install.err;
        return;
    }
    port_ = freeLoopbackPort(bindAddress);
    std::vector<std::string> argv = {"/usr/sbin/mariadbd", "--no-defaults", "--datadir=" + data.string(),
                                     "--tmpdir=" + tmp.string(), "--socket=" + socket_,
                                     "--port=" + std::to_string(port_),
                                     "--bind-address=" + bindAddress, "--user=root", "--skip-name-resolve",
                                     "--skip-log-bin", "--innodb-buffer-pool-size=16M",
                                     "--log-error=" + (dir_.path() / "error.log").string(),
                                     "--pid-file=" + (dir_.path() / "mariadb.pid").string()};
    // The caller's options come last because the server takes the later of two settings for the
    // same option.
    argv.insert(argv.end(), options.begin(), options.end());
    // These pointers refer to the strings inside argv, so argv must not change between here and
    // the spawn. The null pointer marks the end of the list.
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    if (posix_spawn(&pid_, a[0], nullptr, nullptr, a.data(), environ) != 0) {
        pid_ = -1;
        error_ = "mariadbd could not be started";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(socket_) && admin("SELECT 1").find('1') != std::string::npos) break;
        int st = 0;
        // With WNOHANG this gives 0 while the server still runs. Once it returns the pid, the
        // child has been reaped, so pid_ goes back to -1 to keep the destructor from signalling or
        // awaiting it again.
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "mariadbd ended at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string from = bindAddress == "127.0.0.1" ? bindAddress : "%";
    admin(std::string("CREATE USER '") + user + "'@'" + from + "' IDENTIFIED BY '" + password + "'; GRANT ALL ON *.* TO '" +
          user + "'@'" + from + "'; CREATE DATABASE shop;");
}

MariaDbServer::~MariaDbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st = 0;
        // Waiting here means the server has ended before dir_, which holds its files, is
        // destroyed.
        waitpid(pid_, &st, 0);
    }
}

// Logs on as root through the socket. -N drops the column names and -B the table borders, so a
// count arrives as "2\n"; error text is appended to the output.
std::string MariaDbServer::admin(const std::string& sql) const {
    auto r = runProgram({"/usr/bin/mariadb", "--no-defaults", "-S", socket_, "-uroot", "-N", "-B", "-e", sql},
                        dir_.path(), {}, std::chrono::seconds(30));
    return r.out + r.err;
}

}  // namespace qv::test
