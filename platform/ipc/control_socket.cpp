/*
 * Answers one-line requests on a background thread and sends such requests to other processes.
 * listen() binds the socket and starts the thread that runs serve(); stop() wakes that thread
 * through a pipe, joins it and then closes the descriptors. askProcess() is the client side and
 * shares only the path rule, the address filling and the timed wait with the class.
 */
#include "platform/ipc/control_socket.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv::platform {

namespace fs = std::filesystem;

namespace {

fs::path socketDirectory() {
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return fs::path(run) / "qv7runtime";
    return fs::temp_directory_path() / ("qv7runtime-" + std::to_string(::getuid()));
}

bool fillAddress(const fs::path& path, sockaddr_un& addr) {
    const std::string p = path.string();
    // The terminating NUL must fit as well: with Linux's 108-byte sun_path, 107 characters pass
    // and 108 are refused.
    if (p.size() >= sizeof(addr.sun_path)) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

// Also true on a hang-up or error, which the caller's next read then reports.
bool waitFor(int fd, short events, std::chrono::milliseconds limit) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, static_cast<int>(limit.count()));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

}  // namespace

fs::path controlSocketPath(pid_t pid) { return socketDirectory() / (std::to_string(pid) + ".sock"); }

// Signal 0 only tests for existence. EPERM still means the process exists, and pids of 0 or below
// are excluded because kill() would address process groups.
bool processAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

ControlSocket::~ControlSocket() { stop(); }

bool ControlSocket::listen(Handler handler) {
    stop();
    const fs::path dir = socketDirectory();
    std::error_code ec;
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    path_ = controlSocketPath(::getpid());
    sockaddr_un addr{};
    if (!fillAddress(path_, addr)) return false;
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(fd_);
        // stop() takes a non-negative fd_ as the sign that the thread and pipe exist, so a failed
        // start must reset it.
        fd_ = -1;
        return false;
    }
    ::chmod(path_.c_str(), 0600);
    // Set before the thread starts, because serve() calls it without a lock.
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void ControlSocket::stop() {
    if (fd_ < 0) return;
    const char b = 'x';
    (void)!::write(wake_[1], &b, 1);
    // Joining comes before the closes so that serve() cannot poll a descriptor that is already
    // closed. The handler must not call stop(), as it runs on the thread being joined.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    fd_ = wake_[0] = wake_[1] = -1;
    ::unlink(path_.c_str());
}

void ControlSocket::serve() {
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the listening socket, so a stop wins over a connection that is already
        // waiting.
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Only the user's own processes may ask anything.
        ucred cred{};
        socklen_t len = sizeof cred;
        std::string request;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid()) {
            char buf[64];
            // Connections are served one at a time, so a client that stays silent for a second is
            // given up. The size is tested before each read, so a request can reach 63 + 64 = 127
            // bytes.
            while (request.find('\n') == std::string::npos && request.size() < 64 &&
                   waitFor(c, POLLIN, std::chrono::milliseconds(1000))) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            if (const auto nl = request.find('\n'); nl != std::string::npos) {
                request.resize(nl);
                const std::string reply = handler_(request) + "\n";
                (void)!::write(c, reply.data(), reply.size());
            }
        }
        ::close(c);
    }
}

std::optional<std::string> askProcess(pid_t pid, const std::string& request, std::chrono::milliseconds limit) {
    sockaddr_un addr{};
    if (!fillAddress(controlSocketPath(pid), addr)) return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string line = request + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            std::string got;
            char buf[64];
            while (got.find('\n') == std::string::npos && waitFor(fd, POLLIN, limit)) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            // A reply cut off before its newline counts as no answer, while a bare newline gives
            // an empty string.
            if (const auto nl = got.find('\n'); nl != std::string::npos) answer = got.substr(0, nl);
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace qv::platform
