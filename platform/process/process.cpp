/*
 * Starts children with posix_spawn, collects their exit statuses and signals them. The kernel
 * gives out a child's status just once, so the reaper and the waiting functions share one
 * mutex-guarded table: watchForEnd enters a pid, reapEndedChildren stores the status of an ended
 * one, and pollProcess and waitProcess look there before asking the kernel, and again when it no
 * longer knows the child. Whoever collects a status also takes the pid out of the watched set,
 * because the number may be reused.
 */
#include "platform/process/process.h"

#include "platform/files/write_behind.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

extern char** environ;

namespace qv::platform {
namespace {

std::string errorText(int error) { return std::strerror(error); }

// The code is set for a normal exit and the signal for a killed child: on Linux a raw status of
// 256 is exit code 1, and 9 is death by SIGKILL.
ExitStatus decode(int status) {
    ExitStatus s;
    if (WIFEXITED(status)) {
        s.exited = true;
        s.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

// Watched children, and the status of those that were collected before anyone asked.
struct Reaped {
    std::mutex m;
    std::set<pid_t> watched;
    std::map<pid_t, ExitStatus> ended;
};
Reaped& reaped() {
    static Reaped r;
    return r;
}

// Hands a stored status over once: the entry is erased, so a later child with the same pid cannot
// be given it.
std::optional<ExitStatus> takeReaped(pid_t pid) {
    auto& r = reaped();
    std::lock_guard lock(r.m);
    const auto it = r.ended.find(pid);
    if (it == r.ended.end()) return std::nullopt;
    const ExitStatus s = it->second;
    r.ended.erase(it);
    return s;
}

// Called after a successful waitpid; a pid left in the set could match a later child, whose status
// the reaper would then take.
void forget(pid_t pid) {
    auto& r = reaped();
    std::lock_guard lock(r.m);
    r.watched.erase(pid);
}

// The C strings given to posix_spawn end at the first zero byte, so the rest of such a string
// would be silently lost.
bool hasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Owns the spawn attributes and file actions for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Result<pid_t> spawnProcess(const ProcessRequest& request) {
    const std::string& program = request.program;
    if (program.empty()) return fail("No program to start");
    if (hasNul(program) || hasNul(request.workingDirectory)) return fail("Cannot start " + program + ": invalid name");
    // The child reads what we wrote: nothing may wait in our memory.
    flushAllWrites();
    for (const auto& a : request.arguments)
        if (hasNul(a)) return fail("Cannot start " + program + ": an argument holds a zero byte");

    // Extra variables replace inherited ones: with two entries of one name the child's
    // getenv would see the inherited one.
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : request.environment) {
        if (name.empty() || name.find('=') != std::string::npos || hasNul(name) || hasNul(value))
            return fail("Cannot start " + program + ": invalid environment variable \"" + name + "\"");
    }
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // With PATH among the extra variables, an inherited "PATH=/bin" is left out here and the
        // new value is appended below.
        for (const auto& extra : request.environment) replaced = replaced || extra.first == name;
        if (!replaced) envStrings.emplace_back(entry);
    }
    for (const auto& [name, value] : request.environment) envStrings.push_back(name + "=" + value);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken once envStrings is complete, since growing the vector could move its
    // strings; both must stay untouched until the spawn returns.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    SpawnSetup setup;
    if (!request.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory.c_str());
    // Our open data files carry record locks; the child must not hold them open.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // Blocked and ignored signals are inherited across exec. The child therefore starts with
    // nothing blocked and with SIGPIPE at its default, whatever this process has set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // No $PATH search takes place, and a relative program path is looked up after the change to
    // the working directory. The error comes back as the return value, not in errno.
    const int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (rc != 0) {
        std::string where = request.workingDirectory.empty() ? "" : " in " + request.workingDirectory;
        return fail("Cannot start " + program + where + ": " + errorText(rc));
    }
    return pid;
}

Result<std::optional<ExitStatus>> pollProcess(pid_t pid) {
    int status = 0;
    for (;;) {
        if (auto s = takeReaped(pid)) return std::optional<ExitStatus>(*s);
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // Zero means the child is still running, which callers see as a success holding an empty
        // optional.
        if (r == 0) return std::optional<ExitStatus>();
        if (r == pid) {
            forget(pid);
            return std::optional<ExitStatus>(decode(status));
        }
        // Collected by the reaper between the two looks.
        if (errno == ECHILD)
            if (auto s = takeReaped(pid)) return std::optional<ExitStatus>(*s);
        if (errno != EINTR) return fail("Cannot watch process " + std::to_string(pid) + ": " + errorText(errno));
    }
}

// The table's lock is not held while waitpid blocks, so the reaper can go on working and may
// collect this very child first.
Result<ExitStatus> waitProcess(pid_t pid) {
    int status = 0;
    for (;;) {
        if (auto s = takeReaped(pid)) return *s;
        const pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) {
            forget(pid);
            return decode(status);
        }
        // The reaper calls waitpid and stores the status under one lock, so if it took the child,
        // this second look finds the status.
        if (errno == ECHILD)
            if (auto s = takeReaped(pid)) return *s;
        if (errno != EINTR) return fail("Cannot wait for process " + std::to_string(pid) + ": " + errorText(errno));
    }
}

void watchForEnd(pid_t pid) {
    // To waitpid, zero and negative numbers mean process groups or any child, so they must not
    // enter the set.
    if (pid <= 0) return;
    auto& r = reaped();
    std::lock_guard lock(r.m);
    r.watched.insert(pid);
}

void reapEndedChildren() {
    auto& r = reaped();
    std::lock_guard lock(r.m);
    for (auto it = r.watched.begin(); it != r.watched.end();) {
        int status = 0;
        // WNOHANG keeps the time under the lock short, and asking for watched pids by number
        // leaves the statuses of other children to their own waiters.
        const pid_t got = ::waitpid(*it, &status, WNOHANG);
        if (got == *it) {
            r.ended[*it] = decode(status);
            it = r.watched.erase(it);
        } else if (got < 0 && errno == ECHILD) {
            it = r.watched.erase(it);  // someone else waited for it
        } else {
            ++it;
        }
    }
}

// Polls with pauses of 1, 2, 4, 8, 16, 32 and then 50 ms. Polling comes before the deadline test,
// so even a zero limit looks once; on timeout the empty optional is returned.
Result<std::optional<ExitStatus>> waitProcessFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        auto polled = pollProcess(pid);
        if (!polled || polled->has_value()) return polled;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return polled;
        // The last pause is cut to the time remaining, so the limit is not overrun by a whole
        // step.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

Result<void> killProcess(pid_t pid, int signal) {
    // kill takes 0 as the caller's own process group and -1 as every process it may signal.
    if (pid <= 0) return fail("Cannot signal process " + std::to_string(pid));
    if (::kill(pid, signal) != 0) return fail("Cannot signal process " + std::to_string(pid) + ": " + errorText(errno));
    return {};
}

}  // namespace qv::platform
