/*
 * Takes byte-range locks on one file through two separate opens in the same process, and checks
 * which of them conflict and what releases them. Each open has its own description, so the two act
 * as rivals although no second process is involved.
 */
#include "platform/locks/ofd_lock.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

// A failed open leaves -1, which the destructor skips.
struct Fd {
    explicit Fd(const std::string& path) : fd(::open(path.c_str(), O_RDWR)) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    int fd;
};

TEST(OfdLock, TwoDescriptionsInOneProcessConflict) {
    test::TempDir dir;
    // The file holds one byte, so the locks at 1000 and 1001 lie past its end; such ranges can be
    // locked all the same.
    const auto file = dir.write("DATA.DAT", "x").string();
    Fd a(file), b(file);
    ASSERT_GE(a.fd, 0);
    EXPECT_EQ(ofdLock(a.fd, 1000, 1, LockKind::Exclusive, false), LockResult::Acquired);
    EXPECT_EQ(ofdLock(b.fd, 1000, 1, LockKind::Exclusive, false), LockResult::Busy);
    EXPECT_TRUE(ofdIsLockedByOther(b.fd, 1000, 1, LockKind::Shared));
    EXPECT_EQ(ofdLock(b.fd, 1001, 1, LockKind::Exclusive, false), LockResult::Acquired);
    EXPECT_TRUE(ofdUnlock(a.fd, 1000, 1));
    EXPECT_EQ(ofdLock(b.fd, 1000, 1, LockKind::Exclusive, false), LockResult::Acquired);
}

TEST(OfdLock, SharedLocksCoexistAndClosingReleases) {
    test::TempDir dir;
    const auto file = dir.write("DATA.DAT", "x").string();
    // Opened outside the block so that b, with its shared lock, outlives a; only a's lock stands
    // in the way of the exclusive one.
    Fd b(file);
    {
        Fd a(file);
        EXPECT_EQ(ofdLock(a.fd, 0, 0, LockKind::Shared, false), LockResult::Acquired);
        EXPECT_EQ(ofdLock(b.fd, 0, 0, LockKind::Shared, false), LockResult::Acquired);
        EXPECT_EQ(ofdLock(b.fd, 0, 0, LockKind::Exclusive, false), LockResult::Busy);
    }
    EXPECT_EQ(ofdLock(b.fd, 0, 0, LockKind::Exclusive, false), LockResult::Acquired);
}

}  // namespace
}  // namespace qv::platform
