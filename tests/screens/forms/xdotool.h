#pragma once
// xdotool against the test's private X server: each step settles (the form's posted routines
// run) before the next.
#include "tests/support/run_time_process.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

inline ProcessRun xdotool(std::vector<std::string> args, const std::filesystem::path& dir) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    const auto r = runProcess(args, dir, {}, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return r;
}

}  // namespace qv::test
