#include "tests/data/xbase/xbase_fixture.h"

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
