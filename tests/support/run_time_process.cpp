/*
 * Starts a program as a child process, waits for its end within a time limit and gathers its exit
 * status and output, and on top of that prepares an application directory by running the compiler
 * there. runProcess builds the environment, spawns, polls and then reads back the output files;
 * makeApp calls it for the compile step. traceLines stands apart and only filters a log already
 * written.
 */
#include "tests/support/run_time_process.h"

#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {

namespace fs = std::filesystem;

ProcessRun runProcess(const std::vector<std::string>& argv, const fs::path& workDir,
                      const std::map<std::string, std::string>& env, int timeoutSeconds) {
    ProcessRun run;
    std::map<std::string, std::string> all = env;
    // emplace leaves an existing key alone, so a value the caller passes in `env` wins over these
    // two defaults.
    all.emplace("QT_QPA_PLATFORM", "offscreen");
    all.emplace("QV7_FIXED_REGION", "1");
    std::vector<std::string> e;
    for (char** p = environ; *p; ++p) {
        const std::string_view kv(*p);
        const auto eq = kv.find('=');
        // Inherited entries that `all` redefines are dropped, so the child sees one value per such
        // name: an inherited QT_QPA_PLATFORM=xcb gives way to offscreen.
        if (eq != std::string_view::npos && all.count(std::string(kv.substr(0, eq)))) continue;
        e.emplace_back(kv);
    }
    for (const auto& [k, v] : all) e.push_back(k + "=" + v);
    // These arrays point into the strings of `argv` and `e`, so neither may change until the
    // spawn; both need the closing null.
    std::vector<char*> a, v;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : e) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);

    TempDir io;
    // Output goes to files, not pipes, so a talkative child cannot block on a full pipe while the
    // loop below merely polls.
    const std::string outFile = (io.path() / "out").string(), errFile = (io.path() / "err").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), v.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return run;
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught, so the blocking wait that follows reaps the child and
            // fills `status`; the run then reports 128 + 9 = 137.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Polling a child that is still busy: nothing to await but its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

bool makeApp(const fs::path& dir, const fs::path& demoApp, const std::string& ini,
             const std::map<std::string, std::string>& sources, const std::string& qvcompile, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy(demoApp / "DICT", dir / "DICT", fs::copy_options::recursive, ec);
    if (ec) {
        error = "cannot copy the dictionary: " + ec.message();
        return false;
    }
    std::ofstream(dir / "QELPRO7.INI", std::ios::binary) << ini;
    std::vector<std::string> argv{qvcompile, "--dict", "DICT"};
    // The map hands the sources to the compiler in name order, whatever order the test listed them
    // in.
    for (const auto& [name, text] : sources) {
        std::ofstream(dir / name, std::ios::binary) << text;
        argv.push_back(name);
    }
    // Running in `dir` is what makes the relative DICT and source names resolve.
    const ProcessRun c = runProcess(argv, dir);
    if (c.status != 0) {
        error = "qvcompile failed: " + c.err + c.out;
        return false;
    }
    return true;
}

std::vector<std::string> traceLines(const fs::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Tested after the trimming: "TOTAL 5 \r" is kept as "TOTAL 5", while a line of blanks
        // ends up empty and is dropped.
        if (!line.empty() && line.front() != ' ') lines.push_back(line);
    }
    return lines;
}

}  // namespace qv::test
