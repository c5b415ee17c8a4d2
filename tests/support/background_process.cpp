/*
 * Spawns a helper with pipes on its standard input and output and ends it in the destructor. The
 * object keeps the write end of one pipe and the read end of the other, and line() takes the
 * helper's output from the latter. Standard error stays shared with the test.
 */
#include "tests/support/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace qv::test {

BackgroundProcess::BackgroundProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // An inherited variable that `env` also names is dropped, so the child sees one value for
        // it.
        if (eq && env.count(std::string(*e, static_cast<std::size_t>(eq - *e)))) continue;
        envText.emplace_back(*e);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> e;
    // Pointers are taken only once envText is complete, as its growth would move the strings.
    for (auto& s : envText) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
}

BackgroundProcess::~BackgroundProcess() {
    if (stdin_ >= 0) ::close(stdin_);
    if (stdout_ >= 0) ::close(stdout_);
    // Input is already closed, so a helper waiting on it can end by itself; SIGTERM gets 200 waits
    // of 25 ms, about 5 seconds.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st = 0;
        for (int i = 0; i < 200 && waitpid(pid_, &st, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // If the loop already reaped the child, this returns -1 and SIGKILL is skipped.
        if (waitpid(pid_, &st, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
    }
}

std::string BackgroundProcess::line() {
    std::string s;
    char c;
    while (stdout_ >= 0 && ::read(stdout_, &c, 1) == 1 && c != '\n') s += c;
    return s;
}

}  // namespace qv::test
