/*
 * Runs a program to its end, feeding its input and collecting both output streams through three
 * pipes. One poll loop serves them all, so a child filling one output pipe is not stuck while the
 * parent waits on the other. The loop ends when both outputs reach their end or the deadline
 * passes; the child is then reaped and its exit code or signal recorded.
 */
#include "tests/support/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qv::test {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fd, O_CLOEXEC) != 0) fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    // Marks the end as -1, so the destructor does not close the number again after it may have
    // been reused.
    void closeEnd(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
};

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessResult result;
    // A child that ends before it has read its input must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c".
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : options.env) {
        // An empty value removes the variable instead of setting it to nothing.
        if (v.empty())
            env.erase(k);
        else
            env[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> a, v;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : envStrings) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    // The directory change happens in the child before the program is executed, so a relative
    // argv[0] is looked up from workDir.
    if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), v.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, which is why errno is not read here.
    if (rc != 0) {
        result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return result;
    }
    in.closeEnd(0);
    // The parent's copies of the write ends must go, or the reads below would never see the end of
    // output.
    out.closeEnd(1);
    err.closeEnd(1);
    std::size_t written = 0;
    // With nothing to send, the child sees the end of its input at once.
    if (options.input.empty()) in.closeEnd(1);

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        std::vector<pollfd> fds;
        if (out.fd[0] >= 0) fds.push_back({out.fd[0], POLLIN, 0});
        if (err.fd[0] >= 0) fds.push_back({err.fd[0], POLLIN, 0});
        if (in.fd[1] >= 0) fds.push_back({in.fd[1], POLLOUT, 0});
        // Worked out anew each turn, so steady output cannot extend the timeout; less than a whole
        // millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (n < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == in.fd[1]) {
                const ssize_t w = ::write(p.fd, options.input.data() + written, options.input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // Closing after the last byte gives the child its end of input; a failed write, as
                // when the child has stopped reading, also ends the feeding.
                if (w <= 0 || written == options.input.size()) in.closeEnd(1);
                continue;
            }
            char buf[4096];
            // A hang-up also sets revents, and the read then returns 0, which closes this end and
            // drops it from the next poll.
            const ssize_t r = ::read(p.fd, buf, sizeof buf);
            const bool isOut = p.fd == out.fd[0];
            if (r > 0) {
                (isOut ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
            } else {
                (isOut ? out : err).closeEnd(0);
            }
        }
    }
    int status = 0;
    // Also reaps a child killed at the deadline, whose result then carries SIGKILL in `signal`.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace qv::test
