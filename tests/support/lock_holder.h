#pragma once
// A child process that holds a lock until the test lets it go, so that the lock is another
// process's, as another user's would be. The kernel drops the child's locks when it ends.

#include <sys/types.h>

#include <functional>

namespace qv::test {

class ChildLockHolder {
public:
    // Runs `hold` in a forked child. It takes the lock and, while it holds it, calls `held`,
    // which returns once the test lets go; returning without calling `held` means no lock.
    // The constructor returns once the child has held the lock (or failed to).
    explicit ChildLockHolder(const std::function<void(const std::function<void()>& held)>& hold);
    ~ChildLockHolder();
    ChildLockHolder(const ChildLockHolder&) = delete;
    ChildLockHolder& operator=(const ChildLockHolder&) = delete;

    bool holds() const { return holds_; }
    pid_t pid() const { return pid_; }
    // Lets the child go and waits until it has ended.
    void release();

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holds_ = false;
    bool ended_ = false;
};

}  // namespace qv::test
