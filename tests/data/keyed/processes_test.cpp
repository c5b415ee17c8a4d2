// Several processes on one file. Children open their own environment (LMDB forbids using one
// across fork) and report through their exit code. Full-size runs: QV_KEYED_FULL=1.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "keyed_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::test::keyed {
namespace {

namespace op = rm::op;
namespace st = rm::status;
namespace mod = rm::modifier;

// Asks just whether the variable is set, so an empty value or a 0 also selects the full-size runs.
bool fullSize() { return std::getenv("QV_KEYED_FULL") != nullptr; }

// The child leaves with _exit, so it neither returns into the test runner nor runs exit handlers
// or flushes buffers copied from the parent. The body's result becomes the exit code, of which the
// parent sees the low eight bits; the bodies here therefore return small numbers, a different one
// per failing step.
pid_t spawn(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
}

// Reaps the child, so a pid can be asked for once; a later call gives -1. A death by signal is
// shifted by 100 to keep it apart from the bodies' own codes: SIGKILL, 9 on Linux, comes back as
// 109.
int exitCode(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Processes : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test and each parameter value, so all start from a newly
    // created file. If createFile fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        file = dir.path() / "MULTI.B01";
        ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
    }
    TempDir dir;
    std::filesystem::path file;
};

// The children all add one to the same counter by read, lock and update. The total shows whether
// two of them ever built on the same old value: 8 children with 400 updates must end at 3200, and
// a lost update would leave it lower.
TEST_F(Processes, ContendedUpdatesWithNoWaitLocksLoseNothing) {
    const int children = 8;
    const int updates = fullSize() ? 2000 : 400;
    {
        // The parent closes the file before it forks, so no child inherits an open one.
        Opened f;
        ASSERT_EQ(f.open(file), st::Success);
        ASSERT_EQ(f.call(op::Insert, sampleRecord(1, "counter", 0)).status, st::Success);
        f.close();
    }
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        pids.push_back(spawn([&, c] {
            Opened f(clientId(std::uint8_t(10 + c)));
            if (f.open(file) != st::Success) return 1;
            // The count moves on after a successful update alone; a refused attempt starts again
            // from the read, with the value then stored.
            for (int done = 0; done < updates;) {
                Result r = f.call(op::GetEqual + mod::NoWaitLock, recordBuffer(), intKey(1), 0);
                if (r.status == st::RecordLocked || r.status == st::FileLocked) {
                    std::this_thread::yield();
                    continue;
                }
                if (r.status != st::Success) return 2;
                // The third argument of sampleRecord is stored as a little-endian 32-bit number at
                // byte 14; here it serves as the counter.
                putLe32(r.data, 14, getLe32(r.data, 14) + 1);
                std::int16_t s = f.call(op::Update, r.data).status;
                if (s == st::Success) ++done;
                else if (s != st::RecordLocked && s != st::Conflict) return 3;
            }
            return f.close() == st::Success ? 0 : 4;
        }));
    }
    // Waits for all children, so the total below is read after the last update.
    for (pid_t p : pids) EXPECT_EQ(exitCode(p), 0);
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    Result r = f.call(op::GetEqual, recordBuffer(), intKey(1), 0);
    ASSERT_EQ(r.status, st::Success);
    EXPECT_EQ(getLe32(r.data, 14), std::uint32_t(children * updates));
    f.close();
}

TEST_F(Processes, WaitLockWaitsForAnotherProcess) {
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    ASSERT_EQ(f.call(op::Insert, sampleRecord(1, "x", 0)).status, st::Success);
    // The parent holds the lock before the fork, so the child's first attempt must meet it.
    ASSERT_EQ(f.call(op::GetEqual + mod::NoWaitLock, recordBuffer(), intKey(1), 0).status, st::Success);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = spawn([&] {
        Opened g(clientId(2));
        if (g.open(file) != st::Success) return 1;
        if (g.call(op::GetEqual + mod::NoWaitLock, recordBuffer(), intKey(1), 0).status != st::RecordLocked) return 2;
        // Only now may the holder let go: a slow start must not see the record already free.
        const char c = 'w';
        if (::write(ready[1], &c, 1) != 1) return 5;
        Result r = g.call(op::GetEqual + mod::WaitLock, recordBuffer(), intKey(1), 0);  // blocks
        if (r.status != st::Success) return 3;
        if (getLe32(r.data, 14) != 5) return 4;  // sees the holder's update made before the unlock
        return 0;
    });
    ::close(ready[1]);  // a child that ends early gives an end of file, not a hang
    char c = 0;
    // Gives 1 once the child has seen the lock, or 0 if it ended before writing.
    const auto got = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    // gtest evaluates the streamed message on failure alone. That matters here, as exitCode reaps
    // the child that the checks below still need.
    ASSERT_EQ(got, 1) << "the child ended with " << exitCode(child) << " before it waited";
    // Time enough for the child to enter the blocking call and, if that did not block, to end.
    sleepMs(300);
    int status = 0;
    // With WNOHANG the result is 0 while the child still runs. A child that had ended would give
    // its pid and be reaped here.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the wait lock did not wait";
    ASSERT_EQ(f.call(op::Update, sampleRecord(1, "x", 5)).status, st::Success);  // releases the lock
    EXPECT_EQ(exitCode(child), 0);
    f.close();
}

// Two pipes set the order: the child reports its exclusive open, the parent tries its own, and
// then the parent's byte lets the child close.
TEST_F(Processes, ExclusiveOpenInAnotherProcessGives85) {
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    pid_t child = spawn([&] {
        Opened g(clientId(2));
        char c = g.open(file, rm::open_mode::Exclusive) == st::Success ? 'y' : 'n';
        if (::write(toParent[1], &c, 1) != 1) return 1;
        // Blocks with the file still open, which keeps the exclusive open in force during the
        // parent's attempt.
        if (::read(toChild[0], &c, 1) != 1) return 2;
        return g.close() == st::Success ? 0 : 3;
    });
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    Opened f;
    EXPECT_EQ(f.open(file), st::FileLocked);
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    // The child has closed the file by the time it exits, so waiting for it must come before the
    // second open, which uses the same Opened object as the refused one.
    EXPECT_EQ(exitCode(child), 0);
    EXPECT_EQ(f.open(file), st::Success);
    f.close();
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

// The child commits record 1, locks it, and adds record 2 in a transaction it does not end. After
// the kill, record 1 must be there and lockable, and record 2 gone.
TEST_F(Processes, KilledProcessLeavesLocksFreeAndItsTransactionRolledBack) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = spawn([&] {
        Opened g(clientId(2));
        if (g.open(file) != st::Success) return 1;
        if (g.call(op::Insert, sampleRecord(1, "kept", 0)).status != st::Success) return 2;
        if (g.call(op::GetEqual + mod::NoWaitLock, recordBuffer(), intKey(1), 0).status != st::Success) return 3;
        if (g.call(op::BeginTransaction, "").status != st::Success) return 4;
        if (g.call(op::Insert, sampleRecord(2, "lost", 0)).status != st::Success) return 5;
        char c = 'y';
        if (::write(ready[1], &c, 1) != 1) return 6;
        // pause returns after a handled signal, hence the loop; the child is left waiting in its
        // transaction until SIGKILL.
        for (;;) ::pause();
    });
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    EXPECT_EQ(f.call(op::Insert, sampleRecord(3, "x", 0)).status, st::FileLocked);  // the transaction holds it
    ::kill(child, SIGKILL);
    // Besides checking the cause of death, this waits until the process is really gone, so the
    // reads below do not race with its end.
    EXPECT_EQ(exitCode(child), 100 + SIGKILL);

    EXPECT_EQ(f.call(op::GetEqual, recordBuffer(), intKey(2), 0).status, st::KeyNotFound);
    EXPECT_EQ(f.call(op::GetEqual + mod::NoWaitLock, recordBuffer(), intKey(1), 0).status, st::Success);
    EXPECT_EQ(f.call(op::Update, sampleRecord(1, "kept", 1)).status, st::Success);
    // The same insert that was refused while the child's transaction was open.
    EXPECT_EQ(f.call(op::Insert, sampleRecord(3, "x", 0)).status, st::Success);
    f.close();
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(Processes, KilledWhileInsertingKeepsEveryCommittedRecord) {
    const int rounds = fullSize() ? 200 : 25;
    // A fixed seed repeats the same series of delays in each run, though where a kill lands still
    // depends on timing.
    std::mt19937 random(12345);
    std::set<std::int32_t> committed;
    for (int round = 0; round < rounds; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t child = spawn([&] {
            ::close(report[0]);
            Opened g(clientId(2));
            if (g.open(file) != st::Success) return 1;
            // Each round has its own range of numbers, 1 on, then 100001 on, so records left by
            // earlier rounds do not give duplicates.
            for (std::int32_t n = round * 100000 + 1;; ++n) {
                if (g.call(op::Insert, sampleRecord(n, "crash", n)).status != st::Success) return 2;
                // Reported after the insert has returned, so a number in the pipe stands for a
                // committed record. If the pipe is full the child blocks here, still with one
                // commit unreported.
                if (::write(report[1], &n, sizeof n) != sizeof n) return 3;
            }
        });
        ::close(report[1]);
        // From 0 to 29999 microseconds, so a kill may come before the child has even opened the
        // file.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        EXPECT_EQ(exitCode(child), 100 + SIGKILL);
        // What the dead child wrote stays in the pipe. The loop takes it out and ends at end of
        // file, which needs the parent's own write end closed.
        std::int32_t n;
        while (::read(report[0], &n, sizeof n) == sizeof n) committed.insert(n);
        ::close(report[0]);
    }
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    for (std::int32_t n : committed)
        ASSERT_EQ(f.call(op::GetEqual, recordBuffer(), intKey(n), 0).status, st::Success) << n;
    // Every key agrees with the records.
    Result stat = f.call(op::Stat, std::string(rm::kStatBufferSize, '\0'));
    ASSERT_EQ(stat.status, st::Success);
    const std::uint32_t total = getLe32(stat.data, 6);
    EXPECT_GE(total, committed.size());
    EXPECT_LE(total, committed.size() + rounds);  // at most one unreported commit per kill
    // Reads the numbers at bytes 22, 38 and 54, for keys 0 to 2. Key 3 is left out, since records
    // with a blank code are not in it.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(getLe32(stat.data, 16 + 16 * k + 6), total);
    f.close();
}


// A reader keeps its snapshot between calls only while nothing was committed since: a record
// added between two of its reads, by whoever, is found by the second.
struct AddedBetweenReads {
    // Becomes the last part of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    // Adds record 2 and returns a status. It gets the reader's own handle as well as the path, so
    // the writer can be the reader itself or someone else.
    std::function<std::int16_t(Opened& reader, const std::filesystem::path& file)> add;
};

class SnapshotBetweenReads : public Processes, public ::testing::WithParamInterface<AddedBetweenReads> {};

TEST_P(SnapshotBetweenReads, SecondReadSeesTheRecordAdded) {
    Opened f;
    ASSERT_EQ(f.open(file), st::Success);
    ASSERT_EQ(f.call(op::Insert, sampleRecord(1, "first", 0)).status, st::Success);
    ASSERT_EQ(f.call(op::Insert, sampleRecord(3, "third", 0)).status, st::Success);
    ASSERT_EQ(f.call(op::GetFirst, recordBuffer()).status, st::Success);
    // Looks for record 2 before it exists, so the reader has read the gap between 1 and 3 when the
    // writer fills it.
    EXPECT_EQ(f.call(op::GetEqual, recordBuffer(), intKey(2), 0).status, st::KeyNotFound);
    ASSERT_EQ(GetParam().add(f, file), st::Success);
    Result r = f.call(op::GetEqual, recordBuffer(), intKey(2), 0);
    ASSERT_EQ(r.status, st::Success);
    EXPECT_EQ(recordNumber(r.data), 2);
    EXPECT_EQ(f.call(op::GetNext, recordBuffer()).status, st::Success) << "the walk goes on from the new record";
    EXPECT_EQ(f.close(), st::Success);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SnapshotBetweenReads,
    ::testing::Values(
        AddedBetweenReads{"ThisClient",
                          [](Opened& f, const std::filesystem::path&) {
                              return f.call(op::Insert, sampleRecord(2, "second", 0)).status;
                          }},
        AddedBetweenReads{"AnotherClientHereInATransaction",
                          [](Opened&, const std::filesystem::path& file) {
                              Opened g(clientId(2));
                              // Relies on Success being zero: any other status converts to true
                              // and is handed back at once.
                              if (std::int16_t s = g.open(file)) return s;
                              if (std::int16_t s = g.call(op::BeginTransaction, "").status) return s;
                              if (std::int16_t s = g.call(op::Insert, sampleRecord(2, "second", 0)).status) return s;
                              if (std::int16_t s = g.call(op::EndTransaction, "").status) return s;
                              return g.close();
                          }},
        AddedBetweenReads{"AnotherProcess",
                          [](Opened&, const std::filesystem::path& file) {
                              const pid_t pid = spawn([&] {
                                  Opened g(clientId(3));
                                  if (g.open(file) != st::Success) return 1;
                                  if (g.call(op::Insert, sampleRecord(2, "second", 0)).status != st::Success) return 2;
                                  return g.close() == st::Success ? 0 : 3;
                              });
                              // The child's exit code stands in for a status: 0 compares equal to
                              // Success, and a failed step gives a nonzero number.
                              return std::int16_t(exitCode(pid));
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test::keyed
