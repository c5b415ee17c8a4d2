// Several processes on one table, and writers killed part way. Every child opens its own
// library handle and table; it never touches what the parent opened.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

class XbaseProcesses : public XbaseTest {
protected:
    // Runs body in a child; returns its pid. The child ends with body's result as exit code.
    template <typename F>
    pid_t spawn(F body) {
        const pid_t pid = fork();
        if (pid == 0) {
            int rc = 1;
            {
                Library child;
                rc = body(child.c4);
            }
            _exit(rc);
        }
        return pid;
    }
    static int waitFor(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Every record can be found through every tag it belongs to, and each tag holds as many
    // entries as it should.
    void expectIndexMatchesTable(DATA4* d) {
        const long count = d4recCountDo(d);
        d4tagSelectP(d, tagNamed(d, "QTY"));
        long walked = 0;
        for (int rc = d4top(d); rc == r4success; rc = d4skip(d, 1)) ++walked;
        EXPECT_EQ(walked, count);
        d4tagSelectP(d, tagNamed(d, "CITYU"));
        for (long r = 1; r <= count; ++r) {
            ASSERT_EQ(d4go(d, r), r4success);
            const std::string city = f4str(d4field(d, "CITY"));
            ASSERT_EQ(d4seek(d, city), r4success) << city;
            EXPECT_EQ(d4recNoLow(d), r);
        }
        d4tagSelectP(d, nullptr);
    }
};

int appendAndCount(CODE4* c4, const std::string& table, int id, int rounds) {
    DATA4* d = d4open(c4, table);
    if (!d) return 2;
    for (int i = 0; i < rounds; ++i) {
        d4appendStart(d, 0);
        d4blank(d);
        f4assign(d4field(d, "NAME"), "p" + std::to_string(id));
        f4assign(d4field(d, "CITY"), std::to_string(id) + "-" + std::to_string(i));
        f4assignDouble(d4field(d, "QTY"), i);
        if (d4append(d) != r4success) return 3;
        // The shared counter in record 1, under its lock; the library tries once, we retry.
        while (d4lock(d, 1) != r4success) usleep(200);
        if (d4go(d, 1) != r4success) return 4;
        f4assignDouble(d4field(d, "QTY"), f4double(d4field(d, "QTY")) + 1);
        if (d4write(d, -1) != r4success) return 5;
        d4unlock(d);
    }
    return d4close(d) == r4success ? 0 : 6;
}

TEST_F(XbaseProcesses, TwoWritersWithRecordLocksLoseNothing) {
    DATA4* d = createCustomers();
    add(d, "counter", "counter", 0, 0, true);
    d4close(d);
    constexpr int rounds = 150;
    const pid_t p1 = spawn([&](CODE4* c4) { return appendAndCount(c4, path("CUST.DBF"), 1, rounds); });
    const pid_t p2 = spawn([&](CODE4* c4) { return appendAndCount(c4, path("CUST.DBF"), 2, rounds); });
    EXPECT_EQ(waitFor(p1), 0);
    EXPECT_EQ(waitFor(p2), 0);

    d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), 1 + 2 * rounds);
    ASSERT_EQ(d4go(d, 1), r4success);
    EXPECT_EQ(f4int(d4field(d, "QTY")), 2 * rounds);
    std::set<std::string> cities;
    for (long r = 2; r <= d4recCountDo(d); ++r) {
        d4go(d, r);
        cities.insert(trimmed(f4str(d4field(d, "CITY"))));
    }
    EXPECT_EQ(cities.size(), static_cast<std::size_t>(2 * rounds));
    expectIndexMatchesTable(d);
}

// Each append through its own open and close, as a clerk's program does: an open that meets
// another process's append in progress (its record written, its count not yet) is not refused.
int openAppendClose(CODE4* c4, const std::string& table, int id, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        DATA4* d = d4open(c4, table);
        if (!d) return 2;
        d4appendStart(d, 0);
        d4blank(d);
        f4assign(d4field(d, "NAME"), "p" + std::to_string(id));
        f4assign(d4field(d, "CITY"), std::to_string(id) + "-" + std::to_string(i));
        if (d4append(d) != r4success) return 3;
        if (d4close(d) != r4success) return 6;
    }
    return 0;
}

TEST_F(XbaseProcesses, OpensDuringOthersAppendsAreNeverRefused) {
    d4close(createCustomers());
    constexpr int writers = 6, rounds = 60;
    std::vector<pid_t> pids;
    for (int w = 1; w <= writers; ++w)
        pids.push_back(spawn([&, w](CODE4* c4) { return openAppendClose(c4, path("CUST.DBF"), w, rounds); }));
    for (const pid_t p : pids) EXPECT_EQ(waitFor(p), 0);
    DATA4* d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), writers * rounds);
    expectIndexMatchesTable(d);
}

// Killed with its appends all in memory, or with most of them written past the count and part
// of their journal entries in the journal.
TEST_F(XbaseProcesses, WriterKilledMidTransactionLeavesTableAsBefore) {
    for (const int appends : {5, 14000}) {
        SCOPED_TRACE(appends);
        DATA4* d = createCustomers();
        for (const char* n : {"a", "b", "c"}) add(d, n, n, 1, 0, true);
        d4close(d);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = spawn([&](CODE4* c4) {
            if (code4logCreate(c4, path("QELPRO7.LOG"), "child") != r4success) return 2;
            DATA4* t = d4open(c4, path("CUST.DBF"));
            if (!t || code4tranStart(c4) != r4success) return 3;
            d4go(t, 2);
            f4assign(d4field(t, "NAME"), "changed");
            f4assign(d4field(t, "CITY"), "moved");
            f4memoAssign(d4field(t, "NOTE"), "lost memo");
            if (d4write(t, -1) != r4success) return 4;
            for (int i = 0; i < appends; ++i)
                if (add(t, "new", "new" + std::to_string(i), 1, 0, true) != r4success) return 5;
            [[maybe_unused]] auto w = write(ready[1], "x", 1);
            pause();
            return 0;
        });
        close(ready[1]);
        char c;
        const bool childReady = read(ready[0], &c, 1) == 1;
        kill(child, SIGKILL);
        EXPECT_EQ(waitFor(child), 128 + SIGKILL);
        close(ready[0]);
        ASSERT_TRUE(childReady);

        d = d4open(lib.c4, path("CUST.DBF"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d4recCountDo(d), 3);
        ASSERT_EQ(d4go(d, 2), r4success);
        EXPECT_EQ(name(d), "b");
        EXPECT_EQ(trimmed(f4str(d4field(d, "CITY"))), "b");
        EXPECT_EQ(f4memoLen(d4field(d, "NOTE")), 0);
        d4tagSelectP(d, tagNamed(d, "CITYU"));
        EXPECT_EQ(d4seek(d, "moved"), r4eof);
        EXPECT_EQ(d4seek(d, "new0"), r4eof);
        expectIndexMatchesTable(d);
        EXPECT_TRUE(journalsAreGone());
        EXPECT_EQ(add(d, "after", "after", 1, 0, true), r4success);  // the next append takes the place
        EXPECT_EQ(d4recCountDo(d), 4);
        d4close(d);
    }
}

// A transaction's appends reach others at its commit: before, another process counts the
// table as it was, and its own append waits for the commit instead of slipping in between.
TEST_F(XbaseProcesses, AnotherProcessSeesAppendsAtTheCommitAndAppendsAfterThem) {
    DATA4* d = createCustomers();
    for (const char* n : {"a", "b", "c"}) add(d, n, n, 1, 0, true);
    ASSERT_EQ(code4logCreate(lib.c4, path("QELPRO7.LOG"), "parent"), r4success);
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    ASSERT_EQ(add(d, "t1", "t1", 1, 0, true), r4success);
    ASSERT_EQ(add(d, "t2", "t2", 1, 0, true), r4success);
    int counted[2];
    ASSERT_EQ(pipe(counted), 0);
    const pid_t child = spawn([&](CODE4* c4) {
        DATA4* t = d4open(c4, path("CUST.DBF"));
        if (!t) return 2;
        const char seen = static_cast<char>(d4recCountDo(t));
        d4tagSelectP(t, tagNamed(t, "CITYU"));
        const char found = d4seek(t, "t1") == r4success ? 'y' : 'n';
        [[maybe_unused]] auto w = write(counted[1], &seen, 1);
        w = write(counted[1], &found, 1);
        return add(t, "later", "later", 1, 0, true) == r4success && d4recCountDo(t) == 6 ? 0 : 3;
    });
    close(counted[1]);
    char seen = 0, found = 0;
    ASSERT_EQ(read(counted[0], &seen, 1), 1);
    ASSERT_EQ(read(counted[0], &found, 1), 1);
    close(counted[0]);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(found, 'n');
    usleep(100000);  // the child's append is waiting now
    ASSERT_EQ(code4tranCommit(lib.c4), r4success);
    EXPECT_EQ(waitFor(child), 0);

    d4close(d);
    d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), 6);
    ASSERT_EQ(d4go(d, 6), r4success);
    EXPECT_EQ(name(d), "later");
    expectIndexMatchesTable(d);
}

TEST_F(XbaseProcesses, WriterKilledMidAppendLeavesATableThatOpensAndReindexes) {
    d4close(createCustomers());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = spawn([&](CODE4* c4) {
        DATA4* t = d4open(c4, path("CUST.DBF"));
        if (!t) return 2;
        for (int i = 0;; ++i) {
            if (add(t, "n", "c" + std::to_string(i), i % 100, 0, true) != r4success) return 3;
            if (i == 50) [[maybe_unused]] auto w = write(ready[1], "x", 1);
        }
    });
    close(ready[1]);
    char c;
    const bool childReady = read(ready[0], &c, 1) == 1;
    usleep(20000);
    kill(child, SIGKILL);
    EXPECT_EQ(waitFor(child), 128 + SIGKILL);
    close(ready[0]);
    ASSERT_TRUE(childReady);

    DATA4* d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_GT(d4recCountDo(d), 50);
    expectIndexMatchesTable(d);
    ASSERT_EQ(d4reindex(d), r4success);
    expectIndexMatchesTable(d);
    EXPECT_EQ(add(d, "after", "after", 1, 0, true), r4success);
}

// A walk along a tag keeps its index snapshot and cursor from step to step only while nothing
// was committed since: a change made between two steps, here or by another process, is what
// the next step meets. Each case stands on a record of a, b, d, e (tag NAME), changes the
// table, then steps once.
struct ChangeBetweenSteps {
    const char* name;
    const char* standOn;
    bool inAnotherProcess;
    std::function<int(DATA4* other)> change;  // on a second handle of the table
    const char* next;                         // what the step finds; "" for the end
};

int appendNamed(DATA4* t, const std::string& n) {
    d4appendStart(t, 0);
    d4blank(t);
    f4assign(d4field(t, "NAME"), n);
    f4assign(d4field(t, "CITY"), n);
    return d4append(t) == r4success ? 0 : 10;
}

int deleteNamed(DATA4* t, const std::string& n) {
    for (long r = 1; r <= d4recCountDo(t); ++r) {
        if (d4go(t, r) != r4success) return 11;
        std::string at = f4str(d4field(t, "NAME"));
        if (at.substr(0, at.find_last_not_of(' ') + 1) != n) continue;
        d4delete(t);
        return d4flush(t) == r4success ? 0 : 12;
    }
    return 13;
}

void PrintTo(const ChangeBetweenSteps& c, std::ostream* os) { *os << c.name; }

class WalkMeetsChange : public XbaseProcesses, public ::testing::WithParamInterface<ChangeBetweenSteps> {};

TEST_P(WalkMeetsChange, NextStepSeesIt) {
    const ChangeBetweenSteps& c = GetParam();
    DATA4* d = createCustomers();
    for (const char* n : {"a", "b", "d", "e"}) ASSERT_EQ(add(d, n, n, 1, 0, true), r4success);
    d4close(d);
    d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    d4tagSelectP(d, tagNamed(d, "NAME"));
    int rc = d4top(d);
    while (rc == r4success && name(d) != c.standOn) rc = d4skip(d, 1);
    ASSERT_EQ(rc, r4success);
    if (c.inAnotherProcess) {
        const pid_t child = spawn([&](CODE4* c4) {
            DATA4* t = d4open(c4, path("CUST.DBF"));
            if (!t) return 2;
            const int r = c.change(t);
            return d4close(t) == r4success ? r : 3;
        });
        ASSERT_EQ(waitFor(child), 0);
    } else {
        DATA4* other = d4open(lib.c4, path("CUST.DBF"));
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(c.change(other), 0);
        ASSERT_EQ(d4close(other), r4success);
    }
    rc = d4skip(d, 1);
    if (*c.next) {
        ASSERT_EQ(rc, r4success);
        EXPECT_EQ(name(d), c.next);
    } else {
        EXPECT_EQ(rc, r4eof);
    }
    d4close(d);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WalkMeetsChange,
    ::testing::Values(
        ChangeBetweenSteps{"AppendHere", "b", false, [](DATA4* t) { return appendNamed(t, "c"); }, "c"},
        ChangeBetweenSteps{"AppendByAnotherProcess", "b", true, [](DATA4* t) { return appendNamed(t, "c"); }, "c"},
        ChangeBetweenSteps{"NextDeletedHere", "b", false, [](DATA4* t) { return deleteNamed(t, "d"); }, "e"},
        ChangeBetweenSteps{"CurrentDeletedByAnotherProcess", "b", true, [](DATA4* t) { return deleteNamed(t, "b"); }, "d"},
        ChangeBetweenSteps{"AppendAfterTheLastByAnotherProcess", "e", true, [](DATA4* t) { return appendNamed(t, "f"); }, "f"},
        ChangeBetweenSteps{"LastDeletedHere", "d", false, [](DATA4* t) { return deleteNamed(t, "e"); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::data::xbase::test
