#pragma once
// Starting and watching child processes. A process is started from an argument vector with
// posix_spawn, never through a shell, so an argument reaches the child exactly as given.
// The child inherits the environment (plus the extra variables, which replace inherited ones
// of the same name) but none of our descriptors beyond standard input, output and error:
// an inherited data-file descriptor would keep its record locks alive in the child.

#include "platform/host.h"
#include "platform/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace qv::platform {

struct ExitStatus {
    bool exited = false;   // ended normally with `code`
    int code = 0;
    int signal = 0;        // the signal that ended it, when !exited
    bool success() const { return exited && code == 0; }
};

// The child's process id, or why it could not start (a missing program fails here, not in the child).
Result<pid_t> spawnProcess(const ProcessRequest& request);

// nullopt while the child still runs; its status (once) when it has ended.
Result<std::optional<ExitStatus>> pollProcess(pid_t pid);
// Blocks until the child ends.
Result<ExitStatus> waitProcess(pid_t pid);
// Waits at most `limit`; nullopt when it is still running then.
Result<std::optional<ExitStatus>> waitProcessFor(pid_t pid, std::chrono::milliseconds limit);
// A child its starter may never wait for (a program the developer or the launcher starts):
// reapEndedChildren() collects it once it has ended, so that it does not stay a zombie, and
// keeps its status for a later poll or wait.
void watchForEnd(pid_t pid);
// Collects every watched child that has ended; cheap, for a timer of the event loop.
void reapEndedChildren();
// Sends a signal (SIGTERM unless told otherwise).
Result<void> killProcess(pid_t pid, int signal = 15);

}  // namespace qv::platform
