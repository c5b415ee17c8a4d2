#include "tests/data/xbase/xbase_fixture.h"

#include <fstream>
#include <iterator>

namespace qv::data::xbase::test {
namespace {

class XbaseTransactions : public XbaseTest {
protected:
    DATA4* d = nullptr;
    void SetUp() override {
        d = createCustomers();
        for (const char* n : {"r1", "r2", "r3"}) add(d, n, n, 1, 0, true);
        ASSERT_EQ(code4logCreate(lib.c4, path("QELPRO7.LOG"), "tester"), r4success);
    }
    void rename(long recNo, const std::string& to) {
        ASSERT_EQ(d4go(d, recNo), r4success);
        f4assign(d4field(d, "NAME"), to);
        f4memoAssign(d4field(d, "NOTE"), "memo of " + to);
        ASSERT_EQ(d4write(d, -1), r4success);
    }
};

TEST_F(XbaseTransactions, RollbackRestoresRecordsIndexAndCount) {
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    rename(1, "zz");
    rename(1, "yy");
    add(d, "r4", "r4", 1, 0, true);
    ASSERT_EQ(code4tranRollback(lib.c4), r4success);
    EXPECT_EQ(d4recCountDo(d), 3);
    d4tagSelectP(d, tagNamed(d, "NAME"));
    EXPECT_EQ(walk(d), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_EQ(d4seek(d, "YY"), r4eof);
    d4tagSelectP(d, tagNamed(d, "CITYU"));
    EXPECT_EQ(d4seek(d, "r4"), r4eof);
    EXPECT_EQ(add(d, "r4", "r4", 1, 0, true), r4success);  // the unique key is free again
    EXPECT_TRUE(journalsAreGone());
}

TEST_F(XbaseTransactions, CommitKeepsChangesAndDefersUnlocks) {
    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    ASSERT_EQ(d4lock(d, 2), r4success);
    rename(2, "kept");
    ASSERT_EQ(d4unlock(d), r4success);
    EXPECT_EQ(d4lock(other, 2), r4locked);  // held to the end of the transaction
    ASSERT_EQ(code4tranCommit(lib.c4), r4success);
    EXPECT_EQ(d4lock(other, 2), r4success);
    ASSERT_EQ(d4go(other, 2), r4success);
    EXPECT_EQ(name(other), "kept");
    EXPECT_EQ(f4memoStr(d4field(other, "NOTE")), "memo of kept");
    EXPECT_TRUE(journalsAreGone());
}

// A transaction's appends keep their count in memory and write it once, at the commit; a
// second description of the table in this process reads the count from the first and appends
// in turn, and a refused append in between leaves no trace.
TEST_F(XbaseTransactions, AppendsThroughTwoDescriptionsCountAsOne) {
    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    ASSERT_EQ(add(d, "a1", "a1", 1, 0, true), r4success);
    EXPECT_EQ(d4recCountDo(other), 4);
    ASSERT_EQ(d4go(other, 4), r4success);
    EXPECT_EQ(name(other), "a1");
    ASSERT_EQ(add(other, "b1", "b1", 1, 0, true), r4success);
    EXPECT_EQ(add(d, "dup", "b1", 1, 0, true), r4unique);
    ASSERT_EQ(add(d, "a2", "a2", 1, 0, true), r4success);
    EXPECT_EQ(d4recCountDo(d), 6);
    EXPECT_EQ(d4recCountDo(other), 6);
    ASSERT_EQ(code4tranCommit(lib.c4), r4success);
    d4close(other);
    d4close(d);

    std::ifstream in(path("CUST.DBF"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 12u);
    const auto u16 = [&](std::size_t at) { return std::size_t(static_cast<unsigned char>(bytes[at])) | std::size_t(static_cast<unsigned char>(bytes[at + 1])) << 8; };
    const std::size_t headerLength = u16(8), recordLength = u16(10), end = headerLength + 6 * recordLength;
    EXPECT_EQ(u16(4), 6u);  // the count
    ASSERT_EQ(bytes.size(), end + 1);
    EXPECT_EQ(bytes[end], '\x1A');

    d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), 6);
    d4tagSelectP(d, tagNamed(d, "NAME"));
    EXPECT_EQ(walk(d), (std::vector<std::string>{"a1", "a2", "b1", "r1", "r2", "r3"}));
    d4tagSelectP(d, tagNamed(d, "CITYU"));
    EXPECT_NE(d4seek(d, "dup"), r4success);
    EXPECT_TRUE(journalsAreGone());
}

// A transaction's appends wait in memory and reach the file in large writes: the holder reads
// and changes them there, a second description of the table finds them in the file, and the
// commit leaves the table as if each had been written at once.
TEST_F(XbaseTransactions, AppendsWaitingInMemoryReadAndChangeAsWritten) {
    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    const int appended = 3000;  // over two of the 64 KiB writes
    for (int i = 1; i <= appended; ++i) ASSERT_EQ(add(d, "x" + std::to_string(i), std::to_string(i), 1, 0, true), r4success);
    const long last = 3 + appended;
    rename(last, "changed");
    ASSERT_EQ(d4go(d, last - 1), r4success);
    EXPECT_EQ(name(d), "x" + std::to_string(appended - 1));
    int seen = 0;
    for (int rc = d4top(d); rc == r4success; rc = d4skip(d, 1)) ++seen;
    EXPECT_EQ(seen, last);
    ASSERT_EQ(d4go(other, last), r4success);
    EXPECT_EQ(name(other), "changed");
    ASSERT_EQ(add(d, "after", "after", 1, 0, true), r4success);
    ASSERT_EQ(code4tranCommit(lib.c4), r4success);
    d4close(other);
    d4close(d);

    d = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), last + 1);
    ASSERT_EQ(d4go(d, last), r4success);
    EXPECT_EQ(name(d), "changed");
    EXPECT_EQ(f4memoStr(d4field(d, "NOTE")), "memo of changed");
    ASSERT_EQ(d4go(d, last + 1), r4success);
    EXPECT_EQ(name(d), "after");
    d4tagSelectP(d, tagNamed(d, "CITYU"));
    EXPECT_EQ(d4seek(d, "2999"), r4success);
    EXPECT_EQ(d4recNoLow(d), last - 1);
    EXPECT_TRUE(journalsAreGone());
}

// While a transaction holds the appends, a lock of the whole table by another waits for the
// commit, also after the transaction's own handle locked and unlocked the table.
TEST_F(XbaseTransactions, HeldAppendsKeepOthersFromLockingTheTable) {
    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    ASSERT_EQ(add(d, "a1", "a1", 1, 0, true), r4success);
    EXPECT_EQ(d4lockAll(other), r4locked);
    EXPECT_EQ(code4lockItem(lib.c4), -1);
    ASSERT_EQ(d4lockAll(d), r4success);
    ASSERT_EQ(add(d, "a2", "a2", 1, 0, true), r4success);
    ASSERT_EQ(d4unlock(d), r4success);  // deferred to the end of the transaction
    EXPECT_EQ(d4lockAll(other), r4locked);
    ASSERT_EQ(code4tranCommit(lib.c4), r4success);
    EXPECT_EQ(d4lockAll(other), r4success);
    EXPECT_EQ(d4recCountDo(other), 5);
    EXPECT_EQ(add(d, "a3", "a3", 1, 0, true), r4locked);
    ASSERT_EQ(d4unlock(other), r4success);
    EXPECT_EQ(add(d, "a3", "a3", 1, 0, true), r4success);
}

TEST_F(XbaseTransactions, OutOfOrderCallsAreRefused) {
    EXPECT_EQ(code4tranCommit(lib.c4), e4trans);
    EXPECT_EQ(code4tranRollback(lib.c4), e4trans);
    ASSERT_EQ(code4tranStart(lib.c4), r4success);
    EXPECT_EQ(code4tranStart(lib.c4), e4trans);
    EXPECT_EQ(d4pack(d), e4trans);
    EXPECT_EQ(code4tranCommit(lib.c4), r4success);

    Library noLog;
    EXPECT_EQ(code4tranStart(noLog.c4), e4trans);
    EXPECT_EQ(code4logOpen(noLog.c4, path("MISSING.LOG"), "x"), e4open);
    EXPECT_EQ(code4logOpen(noLog.c4, path("QELPRO7.LOG"), "x"), r4success);
    EXPECT_EQ(code4tranStart(noLog.c4), r4success);
}

}  // namespace
}  // namespace qv::data::xbase::test
