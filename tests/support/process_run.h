#pragma once
// Runs the real programs (qv7runtime, qvcompile, qvdictbuild) as a user would: a child
// process with its own arguments, working directory and environment, its output captured.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

struct ProcessResult {
    int exitCode = -1;      // -1 when it did not exit normally
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string out;        // standard output
    std::string err;        // standard error
};

struct ProcessOptions {
    std::filesystem::path workDir;
    // Replaces or adds variables of this process's environment; an empty value removes one.
    std::map<std::string, std::string> env;
    std::string input;      // written to standard input, which is then closed
    std::chrono::seconds timeout{60};
};

// Starts argv[0] (a path) with posix_spawn and waits for it (killed at the timeout).
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace qv::test
