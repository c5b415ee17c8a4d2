#pragma once
// A run time's control socket: a Unix-domain socket under $XDG_RUNTIME_DIR (else a private
// directory under the temporary directory) named for the process, through which other run
// times of the user ask it to close, to come to the front, or whether it is minimised. One
// request line, one answer line. Window handles do not cross processes; a process id and
// this socket stand in for them.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace qv::platform {

// The socket of process pid.
std::filesystem::path controlSocketPath(pid_t pid);

// True while process pid exists.
bool processAlive(pid_t pid);

class ControlSocket {
public:
    // Answers one request ("close", "front", "minimised") with its reply line; called on the
    // socket's own thread.
    using Handler = std::function<std::string(const std::string& request)>;

    ControlSocket() = default;
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Listens at this process's path; false when the socket cannot be made.
    bool listen(Handler handler);
    void stop();
    bool listening() const { return fd_ >= 0; }

private:
    void serve();
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::filesystem::path path_;
    Handler handler_;
    std::thread thread_;
};

// Asks process pid; its answer, or nullopt when it does not answer within `limit`.
std::optional<std::string> askProcess(pid_t pid, const std::string& request,
                                      std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

}  // namespace qv::platform
