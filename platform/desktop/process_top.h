#pragma once
// Starting a program and raising the window it opens (`CreateProcessTop`), with bounded waits.
// The command line is split into an argument vector here (double quotes group); it never
// passes through a shell.

#include "platform/process/command_line.h"
#include "platform/process/process.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qv::platform {

// Rounds of 100 ms to wait for the program's first window: the load wait in seconds
// (below 0 as 0, 0 as 1.5 s, above 60 as 60), at least one round.
int loadWaitRounds(int loadWait);

struct ProcessTopResult {
    bool started = false;
    bool ended = false;      // the process had ended when the call returned
    int rounds = 0;          // rounds waited for a window
    int pid = -1;            // the started process (its caller reaps it when it did not end)
};

// Starts the program; waits for its window (`raiseNewWindow` makes a newly focused window
// topmost and says whether there was one; the wait also ends when the program has ended),
// then for its end: waitSeconds 0 not at all, negative without limit, else at most that long.
ProcessTopResult CreateProcessTop(const std::string& commandLine, int waitSeconds, int loadWait,
                                  const std::function<bool()>& raiseNewWindow = {});
// The same for a program already found.
ProcessTopResult CreateProcessTop(const ProcessRequest& request, int waitSeconds, int loadWait,
                                  const std::function<bool()>& raiseNewWindow = {});

}  // namespace qv::platform
