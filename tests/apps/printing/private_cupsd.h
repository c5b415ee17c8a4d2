#pragma once
// A CUPS scheduler of the test's own: its configuration, spool and a Unix socket in a
// temporary directory, one raw queue RAWQ whose jobs land in a file.

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace qv::test {

class PrivateCupsd {
public:
    PrivateCupsd();
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Empty when the scheduler is up; otherwise why it could not start.
    const std::string& failure() const { return failure_; }
    // The value of CUPS_SERVER for its clients.
    std::string server() const { return socket_.string(); }
    // Waits (bounded) until no job of RAWQ is pending, then the bytes its jobs printed.
    std::string printed();

private:
    TempDir dir_;
    std::filesystem::path socket_, output_;
    pid_t pid_ = -1;
    std::string failure_;
};

}  // namespace qv::test
