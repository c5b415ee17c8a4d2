/*
 * Exercises the slot storage with real process ids: the test itself, its parent and forked
 * children that have died. The storage tests each open a block through a temporary directory, call
 * initSlots, then register ids and read them back by index or by neighbour. Opening the same
 * directory again joins the block while a user is alive. The last test has one process both listen
 * and ask on the control socket.
 */
#include "core/chaining/handle_storage.h"

#include "platform/ipc/control_socket.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::core {
namespace {

std::string dirName(const test::TempDir& d) { return d.path().string() + "/"; }

// A process that is gone: its id cannot name a live process any more.
std::int32_t deadProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    // waitpid has reaped the child by now; until then it would be a zombie whose id still answers
    // kill(pid, 0).
    return pid;
}

TEST(HandleStorage, SlotsAreClaimedFreedAndReused) {
    test::TempDir d;
    auto opened = HandleStorage::open(dirName(d));
    ASSERT_TRUE(opened) << opened.error();
    auto& hs = **opened;
    EXPECT_TRUE(hs.original());
    hs.initSlots();
    const std::int32_t me = ownHandle();
    const std::int32_t parent = static_cast<std::int32_t>(::getppid());
    ASSERT_EQ(hs.registerHandle(me, true), 0);
    EXPECT_EQ(hs.handshake(), me);
    ASSERT_EQ(hs.registerHandle(parent, false), 1);
    const std::int32_t gone = deadProcess();
    // A slot of a process that died without freeing it counts as free.
    ASSERT_EQ(hs.registerHandle(gone, true), 2);
    // Three ids were registered, but the dead one in slot 2 isn't counted. The next call takes
    // that slot over and leaves the parent in both 1 and 2.
    EXPECT_EQ(hs.usedSlots().size(), 2u);
    EXPECT_EQ(hs.registerHandle(parent, true), 2);
    EXPECT_TRUE(hs.ResetHandleValue(me));
    EXPECT_FALSE(hs.ResetHandleValue(me)) << "no slot any more";
    // The check visits every slot: the free one at 0 hides nothing after it.
    const auto used = hs.usedSlots();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].index, 1);
    EXPECT_EQ(used[1].index, 2);
    EXPECT_EQ(hs.registerHandle(me, true), 0) << "a freed slot in the middle is reused";
}

TEST(HandleStorage, NextProcessToBringForward) {
    test::TempDir d;
    auto opened = HandleStorage::open(dirName(d));
    ASSERT_TRUE(opened);
    auto& hs = **opened;
    hs.initSlots();
    const std::int32_t me = ownHandle();
    const std::int32_t parent = static_cast<std::int32_t>(::getppid());
    EXPECT_EQ(hs.nextProcess(me, false), std::nullopt) << "no slot of ours";
    hs.registerHandle(parent, true);
    hs.registerHandle(me, true);
    EXPECT_EQ(hs.nextProcess(me, true), parent) << "first process: the first used slot";
    // The parent is in slot 0 and we are in slot 1, so the search finds nothing after us and wraps
    // to 0. With the parent gone, the result is empty rather than our own id.
    EXPECT_EQ(hs.nextProcess(me, false), parent) << "none after ours: the first before it";
    hs.ResetHandleValue(parent);
    EXPECT_EQ(hs.nextProcess(me, false), std::nullopt);
}

TEST(HandleStorage, SecondOpenKeepsRegistrationsAndAbandonedBlockStartsAfresh) {
    test::TempDir d;
    // SIGKILL ends the child without running destructors, so its registration and first process
    // are left behind as after a crash.
    const int rc = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto c = HandleStorage::open(dirName(d));
            if (!c) ::_exit(2);
            (*c)->initSlots();
            (*c)->setFirstProcess(ownHandle());
            (*c)->registerHandle(ownHandle(), true);
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that exits normally, as with 2 when open fails, gives -1 and can't pass for a
        // killed one.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }();
    ASSERT_EQ(rc, SIGKILL);
    auto opened = HandleStorage::open(dirName(d));
    ASSERT_TRUE(opened);
    EXPECT_TRUE((*opened)->original()) << "every user is gone: a fresh block";
    EXPECT_EQ((*opened)->firstProcess(), 0);
    (*opened)->initSlots();
    (*opened)->registerHandle(ownHandle(), true);
    auto second = HandleStorage::open(dirName(d));
    ASSERT_TRUE(second);
    EXPECT_FALSE((*second)->original());
    EXPECT_EQ((*second)->usedSlots().size(), 1u);
}

TEST(ControlSocket, AnswersItsOwnUser) {
    platform::ControlSocket socket;
    int fronts = 0;
    ASSERT_TRUE(socket.listen([&](const std::string& r) {
        if (r == "front") ++fronts;
        return r == "minimised" ? std::string("no") : std::string("ok");
    }));
    EXPECT_EQ(platform::askProcess(::getpid(), "minimised"), "no");
    EXPECT_EQ(platform::askProcess(::getpid(), "front"), "ok");
    socket.stop();
    EXPECT_EQ(fronts, 1);
    // This process is still alive, so the empty answer comes from the stopped listener.
    EXPECT_EQ(platform::askProcess(::getpid(), "front"), std::nullopt) << "nobody listens";
    EXPECT_TRUE(platform::processAlive(::getpid()));
    EXPECT_FALSE(platform::processAlive(deadProcess()));
}

}  // namespace
}  // namespace qv::core
