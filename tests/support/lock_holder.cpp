/*
 * Forks a child that takes a lock and reports over one pipe, then blocks on a second until
 * release() writes to it or closes it. The constructor waits for that report, so the lock's fate
 * is known when it returns.
 */
#include "tests/support/lock_holder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

ChildLockHolder::ChildLockHolder(const std::function<void(const std::function<void()>& held)>& hold) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) {
        ADD_FAILURE() << "no pipe for the lock holder";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(up[0]);
        ::close(down[1]);
        bool told = false;
        // The callback blocks inside `hold`, so whatever `hold` has on its stack, such as an open
        // file, lives until the release.
        hold([&] {
            told = true;
            const char ok = 'Y';
            (void)!::write(up[1], &ok, 1);
            char c = 0;
            (void)!::read(down[0], &c, 1);
        });
        if (!told) {
            const char no = 'N';
            (void)!::write(up[1], &no, 1);
        }
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    release_ = down[1];
    char ok = 0;
    EXPECT_EQ(::read(up[0], &ok, 1), 1);
    ::close(up[0]);
    holds_ = ok == 'Y';
    EXPECT_TRUE(holds_) << "the child did not get the lock";
}

ChildLockHolder::~ChildLockHolder() { release(); }

void ChildLockHolder::release() {
    if (release_ >= 0) {
        const char c = 'x';
        (void)!::write(release_, &c, 1);
        ::close(release_);
        release_ = -1;
    }
    // `ended_` keeps a second call, such as the destructor's after an explicit release, from
    // waiting again.
    if (pid_ > 0 && !ended_) {
        int st = 0;
        ::waitpid(pid_, &st, 0);
        ended_ = true;
    }
}

}  // namespace qv::test
