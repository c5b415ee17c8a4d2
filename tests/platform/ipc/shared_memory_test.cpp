/*
 * Checks named shared memory between handles and between real processes made with fork. Children
 * report through their exit status, since a gtest failure recorded in a child would not reach the
 * parent. The cases follow a segment through its life: creation as zeros, sharing with a count of
 * users, refusal of another size, removal with the last user, and reuse after a user was killed.
 * Locking, stream access and placement at a given address are checked as well.
 */
#include "platform/ipc/shared_memory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::platform {
namespace {

// A name no other test run uses.
std::string uniqueName(std::string_view what) {
    return "QVTEST_" + std::to_string(::getpid()) + "_" + std::string(what);
}

// Runs body in a child process; its exit status (or 128 + signal).
template <class F>
int inChild(F body) {
    const pid_t pid = ::fork();
    // _exit skips destructors and exit handlers, so the child does not close handles inherited
    // from the parent or run gtest's own ending.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by SIGKILL, signal 9, gives 137, which stays clear of the small codes the
    // bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SharedMemoryName, SeparatorsBecomeUnderscores) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"C:\\DATA\\QV7RT_FHS", "/C:_DATA_QV7RT_FHS"},
        {"/home/ann/data/QV7RT_EMA1", "/_home_ann_data_QV7RT_EMA1"},
        {"PLAIN", "/PLAIN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sharedMemoryName(c.in), c.out) << c.in;
    }
    const std::string longName(400, 'A');
    const std::string shortened = sharedMemoryName(longName);
    EXPECT_LE(shortened.size(), 201u);
    // Shortening must keep names apart even when they differ only past the cut.
    EXPECT_NE(shortened, sharedMemoryName(longName + "B"));
}

TEST(SharedMemory, TwoProcessesSeeTheSameBytes) {
    const std::string name = uniqueName("two");
    auto m = SharedMemory::open(name, 1000);
    ASSERT_TRUE(m) << m.error();
    EXPECT_TRUE((*m)->original());
    std::memcpy((*m)->data(), "parent", 6);
    // Each return code names the check that failed. The child's handle is local to the body, so it
    // is closed before _exit, and the count seen afterwards is back to 1.
    const int rc = inChild([&] {
        auto c = SharedMemory::open(name, 1000);
        if (!c || (*c)->original()) return 2;
        if (std::memcmp((*c)->data(), "parent", 6) != 0) return 3;
        if ((*c)->shareCount() != 2) return 4;
        std::memcpy((*c)->data() + 500, "child", 5);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::memcmp((*m)->data() + 500, "child", 5), 0);
    EXPECT_EQ((*m)->shareCount(), 1u);
}

TEST(SharedMemory, AnotherSizeIsRefused) {
    const std::string name = uniqueName("size");
    auto m = SharedMemory::open(name, 4096);
    ASSERT_TRUE(m);
    auto other = SharedMemory::open(name, 8192);
    ASSERT_FALSE(other);
    // The error has to name both the existing size and the one asked for.
    EXPECT_NE(other.error().find("4096"), std::string::npos) << other.error();
    EXPECT_NE(other.error().find("8192"), std::string::npos) << other.error();
}

TEST(SharedMemory, LastCloserUnlinks) {
    const std::string name = uniqueName("last");
    {
        auto a = SharedMemory::open(name, 64);
        auto b = SharedMemory::open(name, 64);
        ASSERT_TRUE(a && b);
        EXPECT_EQ((*b)->shareCount(), 2u);
        (*a)->data()[0] = 7;
        // Resets the owner inside the result, which closes this one handle; the bytes must survive
        // for b.
        a->reset();
        EXPECT_EQ((*b)->shareCount(), 1u);
        EXPECT_EQ((*b)->data()[0], 7);
    }
    // Gone with its last user: a new one starts empty, even at another size.
    auto again = SharedMemory::open(name, 128);
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE((*again)->original());
    EXPECT_EQ((*again)->data()[0], 0);
}

TEST(SharedMemory, SegmentOfAKilledProcessIsRecognised) {
    for (bool reset : {false, true}) {
        const std::string name = uniqueName(reset ? "stale_reset" : "stale_reuse");
        // SIGKILL leaves no chance to close, so the segment stays behind with a user that no
        // longer exists.
        const int rc = inChild([&] {
            auto c = SharedMemory::open(name, 256);
            if (!c) return 2;
            (*c)->data()[10] = 42;
            ::raise(SIGKILL);
            return 0;
        });
        EXPECT_EQ(rc, 128 + SIGKILL);
        SharedOpenOptions o;
        o.resetWhenStale = reset;
        auto m = SharedMemory::open(name, 256, o);
        ASSERT_TRUE(m) << m.error();
        EXPECT_EQ((*m)->shareCount(), 1u) << "the dead user no longer counts";
        // Only a reset segment counts as new and reads as zeros. Without the reset, the dead
        // process's byte 42 is still there.
        EXPECT_EQ((*m)->original(), reset);
        EXPECT_EQ((*m)->data()[10], reset ? 0 : 42);
    }
}

TEST(SharedMemory, LockIsExclusiveBetweenProcesses) {
    const std::string name = uniqueName("lock");
    auto m = SharedMemory::open(name, 16);
    ASSERT_TRUE(m);
    // The pipe fixes the order: the parent does not ask for the lock until the child has it and
    // has written 1.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto c = SharedMemory::open(name, 16);
        if (!c) ::_exit(2);
        (*c)->Lock();
        (*c)->data()[0] = 1;
        char b = 'x';
        (void)!::write(ready[1], &b, 1);
        // Still holding the lock: the parent, which asks for it now, must see the second write.
        (*c)->data()[0] = 2;
        (*c)->UnLock();
        ::_exit(0);
    }
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    (*m)->Lock();
    // Reading 1 would mean that the lock let the parent in between the child's two writes.
    EXPECT_EQ((*m)->data()[0], 2);
    (*m)->UnLock();
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SharedMemory, StreamReadsAndWritesStayInside) {
    const std::string name = uniqueName("stream");
    auto m = SharedMemory::open(name, 8);
    ASSERT_TRUE(m);
    auto& s = **m;
    s.seek(5);
    auto w = s.write("abcdef", 6);
    ASSERT_TRUE(w);
    // From position 5 of 8 three bytes fit, so "def" is dropped and the short count is returned
    // without an error.
    EXPECT_EQ(*w, 3u);
    s.seek(-1);
    // A position before the start writes nothing and is not an error either.
    EXPECT_EQ(*s.write("z", 1), 0u);
    s.seek(0);
    EXPECT_EQ(*s.write("z", 0), 0u);
    char buf[16] = {};
    s.seek(4);
    EXPECT_EQ(s.read(buf, sizeof buf), 4u);
    // Byte 4 was not written and is still zero. The explicit length keeps that leading zero in the
    // expected string.
    EXPECT_EQ(std::string(buf, 4), std::string("\0abc", 4));

    SharedOpenOptions ro;
    ro.access = SharedAccess::ReadOnly;
    auto r = SharedMemory::open(name, 8, ro);
    ASSERT_TRUE(r);
    auto refused = (*r)->write("x", 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Cannot write to a read-only stream.");
}

TEST(SharedMemory, PlacedMappingSitsWhereAsked) {
    const std::string name = uniqueName("placed");
    // The region must cover the header as well as the 5000 data bytes, since the data starts
    // HeaderBytes into it.
    const std::size_t bytes = SharedMemory::mappedBytes(5000);
    void* region = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    SharedOpenOptions o;
    o.placeAt = region;
    {
        auto a = SharedMemory::open(name, 5000, o);
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ((*a)->data(), static_cast<std::uint8_t*>(region) + SharedMemory::HeaderBytes);
        // This mapping lies elsewhere in the same process, so its write can show up in the region
        // only through the shared segment.
        auto b = SharedMemory::open(name, 5000);
        ASSERT_TRUE(b);
        (*b)->data()[4999] = 9;
        EXPECT_EQ(static_cast<std::uint8_t*>(region)[SharedMemory::HeaderBytes + 4999], 9);
    }
    // Private memory again, still usable.
    static_cast<std::uint8_t*>(region)[0] = 1;
    // Closing puts fresh zeroed memory back in place and does not leave a hole, so the 9 is gone
    // and the caller still owns and unmaps the region.
    EXPECT_EQ(static_cast<std::uint8_t*>(region)[SharedMemory::HeaderBytes + 4999], 0);
    ::munmap(region, bytes);
}

}  // namespace
}  // namespace qv::platform
