#pragma once
// Runs one of the system's programs as a user starts it: its own process, an argument
// vector, a working directory, a bounded wait; what it wrote to stdout and stderr.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct ProgramOutcome {
    int status = -1;          // exit status; -1 when it died by a signal or overran its time
    std::string out, err;
};

ProgramOutcome runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                          const std::vector<std::pair<std::string, std::string>>& extraEnv = {},
                          std::chrono::seconds limit = std::chrono::seconds(120));

}  // namespace qv::test
