/*
 * Starts a program, polls in 100 ms rounds for its window, then waits for its end as far as asked.
 * The command-line form only splits the text and passes on to the request form. An empty line or a
 * failed start returns a result with started still false.
 */
#include "platform/desktop/process_top.h"

#include "platform/host.h"
#include "platform/process/process.h"

#include <algorithm>

namespace qv::platform {

int loadWaitRounds(int loadWait) {
    const int seconds = std::clamp(loadWait, 0, 60);
    // A load wait of 0 gives 15 rounds, 5 gives 50, and 60 or more gives 600.
    const int ms = seconds == 0 ? 1500 : seconds * 1000;
    return std::max(1, ms / 100);
}

ProcessTopResult CreateProcessTop(const std::string& commandLine, int waitSeconds, int loadWait,
                                  const std::function<bool()>& raiseNewWindow) {
    const auto args = splitCommandLine(commandLine);
    if (args.empty()) return {};
    ProcessRequest req;
    req.program = args.front();
    req.arguments.assign(args.begin() + 1, args.end());
    return CreateProcessTop(req, waitSeconds, loadWait, raiseNewWindow);
}

ProcessTopResult CreateProcessTop(const ProcessRequest& req, int waitSeconds, int loadWait,
                                  const std::function<bool()>& raiseNewWindow) {
    ProcessTopResult r;
    auto pid = spawnProcess(req);
    if (!pid) return r;
    r.started = true;
    r.pid = static_cast<int>(*pid);
    const int rounds = loadWaitRounds(loadWait);
    for (int i = 0; i < rounds; ++i) {
        host().sleepFor(std::chrono::milliseconds(100));
        ++r.rounds;
        // Asked before the process is polled, so a raised window leads on to the wait below.
        // Without a callback the rounds run out unless the program ends first.
        if (raiseNewWindow && raiseNewWindow()) break;
        if (auto done = pollProcess(*pid); done && *done) {
            r.ended = true;
            return r;
        }
    }
    if (waitSeconds < 0) {
        r.ended = waitProcess(*pid).ok();
    } else if (waitSeconds > 0) {
        // Widened before multiplying, as an int would overflow above 2147483 seconds.
        auto done = waitProcessFor(*pid, std::chrono::milliseconds(std::int64_t{waitSeconds} * 1000));
        r.ended = done && *done;
    }
    return r;
}

}  // namespace qv::platform
