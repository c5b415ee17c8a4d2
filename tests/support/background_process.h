#pragma once
// A helper process for a test's life (a server, a pseudo-terminal pair, a window): its
// standard input keeps it alive, its standard output is read line by line, and it is ended
// when the object goes.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace qv::test {

class BackgroundProcess {
public:
    // argv[0] is a path; `env` adds to or replaces variables of this process's environment.
    explicit BackgroundProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line of its output without the line end; empty at its end.
    std::string line();

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
};

}  // namespace qv::test
