// The tools run as a user runs them, from the form tests.
#include "tests/screens/forms/forms_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

// Runs a tool as a child process and waits for it, giving -1 when it cannot be started or does not
// exit normally.
extern char** environ;

namespace qv::test {

int runTool(const std::vector<std::string>& argv, const std::filesystem::path& workDir) {
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    // The child inherits the current directory, so it is switched just for the spawn.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(workDir);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), environ);
    std::filesystem::current_path(before);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qv::test
