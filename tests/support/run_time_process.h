#pragma once
// Running the real programs from tests: a process with its arguments, extra environment and
// working directory, bounded in time, its output kept; and a small application directory
// (the example's dictionary, a settings file, sources compiled by qvcompile) for qv7runtime.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qv::test {

struct ProcessRun {
    int status = -1;          // exit status; 128 + signal when killed; -1 when it did not start
    std::string out, err;     // what it wrote to standard output and error
};

// Runs argv[0] (a path) with QT_QPA_PLATFORM=offscreen and QV7_FIXED_REGION=1 added to the
// environment; killed after `timeoutSeconds`.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                      const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 60);

// An application directory under `dir`: the example's dictionary (copied from demoApp/DICT),
// QELPRO7.INI with `ini`, and each source compiled with qvcompile. Failure texts go to `error`.
bool makeApp(const std::filesystem::path& dir, const std::filesystem::path& demoApp, const std::string& ini,
             const std::map<std::string, std::string>& sources, const std::string& qvcompile, std::string& error);

// The lines a program wrote with TRACE WRITE (the trace's own lines, which start with a
// blank, left out; trailing blanks and line ends cut).
std::vector<std::string> traceLines(const std::filesystem::path& log);

}  // namespace qv::test
