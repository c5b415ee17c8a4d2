/*
 * Checks how locks taken through one open of a table limit a second open of it. The fixture fills
 * the customer table through a and opens it again as b; a test then locks or edits through one
 * handle and reads the result codes on the other. Access mode and automatic unlocking are set on
 * the CODE4 that both handles share, not on a table.
 */
#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

// Two opens of one table, even in one process, are two users.
class XbaseLocks : public XbaseTest {
protected:
    DATA4* a = nullptr;
    DATA4* b = nullptr;
    void SetUp() override {
        a = createCustomers();
        // The name doubles as the city because the city tag is unique: a repeated city would be
        // refused.
        for (const char* n : {"r1", "r2", "r3"}) add(a, n, n, 1, 0, true);
        b = d4open(lib.c4, path("CUST.DBF"));
        ASSERT_NE(b, nullptr);
    }
};

TEST_F(XbaseLocks, RecordLockIsOneAttemptAndBlocksOthersWrites) {
    ASSERT_EQ(d4lock(a, 2), r4success);
    EXPECT_EQ(d4lock(b, 2), r4locked);
    // Tells which record stood in the way; a lock on the whole file shows as -1 instead.
    EXPECT_EQ(code4lockItem(lib.c4), 2);
    EXPECT_EQ(d4lock(b, 3), r4success);
    ASSERT_EQ(d4go(b, 2), r4success);
    f4assign(d4field(b, "NAME"), "changed");
    EXPECT_EQ(d4write(b, -1), r4locked);
    // Drops the refused edit, since a record still marked as changed would be written by a later
    // move.
    d4changed(b, 0);
    ASSERT_EQ(d4unlock(a), r4success);
    EXPECT_EQ(d4lock(b, 2), r4success);
}

TEST_F(XbaseLocks, WholeFileLockGivesMinusOneAndStopsAppends) {
    ASSERT_EQ(d4lockAll(a), r4success);
    EXPECT_EQ(d4lock(b, 1), r4locked);
    EXPECT_EQ(code4lockItem(lib.c4), -1);
    EXPECT_EQ(d4lockAll(b), r4locked);
    EXPECT_EQ(add(b, "new", "new", 1, 0, true), r4locked);
    EXPECT_EQ(d4recCountDo(b), 3);
    EXPECT_EQ(add(a, "own", "own", 1, 0, true), r4success);  // the holder may append
    ASSERT_EQ(d4unlock(a), r4success);
    EXPECT_EQ(d4lock(b, 1), r4success);
    EXPECT_EQ(d4lockAll(a), r4locked);  // b holds a record
}

TEST_F(XbaseLocks, RecordLockOfTheHolderSurvivesItsFileUnlock) {
    ASSERT_EQ(d4lock(a, 2), r4success);
    DATA4* clone = d4openClone(a);
    // A clone counts as the same user as its origin, so a's lock on record 2 does not stop it. Its
    // unlock gives back the file lock only: b then gets record 1 but not record 2.
    ASSERT_EQ(d4lockAll(clone), r4success);
    ASSERT_EQ(d4unlock(clone), r4success);
    EXPECT_EQ(d4lock(b, 2), r4locked);
    EXPECT_EQ(d4lock(b, 1), r4success);
    d4close(clone);
}

TEST_F(XbaseLocks, CloneSharesItsOriginsLocks) {
    ASSERT_EQ(d4lock(a, 1), r4success);
    DATA4* clone = d4openClone(a);
    EXPECT_EQ(d4lock(clone, 1), r4success);
    EXPECT_EQ(d4unlock(clone), r4success);
    EXPECT_EQ(d4lock(b, 1), r4locked);  // the origin still holds it
    d4close(clone);
}

TEST_F(XbaseLocks, AutomaticUnlockBeforeANewLock) {
    code4unlockAutoSetCB(lib.c4, 2);
    ASSERT_EQ(d4lock(a, 1), r4success);
    ASSERT_EQ(d4lock(a, 2), r4success);  // gives record 1 back
    EXPECT_EQ(d4lock(b, 1), r4success);
    EXPECT_EQ(d4lock(b, 2), r4locked);
}

TEST_F(XbaseLocks, ExclusiveAndDenyWriteAccessModes) {
    d4close(b);
    code4accessMode(lib.c4, 2);
    EXPECT_EQ(d4open(lib.c4, path("CUST.DBF")), nullptr);  // a still has it open
    d4close(a);
    DATA4* only = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(only, nullptr);
    // The call returns the mode it replaces. A table keeps the mode it was opened with, so the
    // next open is refused although the setting is 0 again.
    EXPECT_EQ(code4accessMode(lib.c4, 0), 2);
    EXPECT_EQ(d4open(lib.c4, path("CUST.DBF")), nullptr);
    d4close(only);

    // Mode 1 lets others open and read the table but refuses their writes, while the owner can
    // still append.
    code4accessMode(lib.c4, 1);
    DATA4* owner = d4open(lib.c4, path("CUST.DBF"));
    code4accessMode(lib.c4, 0);
    ASSERT_NE(owner, nullptr);
    DATA4* reader = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(d4go(reader, 1), r4success);
    f4assign(d4field(reader, "NAME"), "no");
    EXPECT_EQ(d4write(reader, -1), r4locked);
    d4changed(reader, 0);
    EXPECT_EQ(add(owner, "yes", "yes", 1, 0, true), r4success);
}

TEST_F(XbaseLocks, LockingTheCurrentRecordReadsItAgain) {
    ASSERT_EQ(d4go(a, 1), r4success);
    ASSERT_EQ(d4go(b, 1), r4success);
    f4assign(d4field(b, "NAME"), "newer");
    ASSERT_EQ(d4write(b, -1), r4success);
    // a still shows its own copy of the record; taking the lock is what fetches b's write.
    EXPECT_EQ(name(a), "r1");
    ASSERT_EQ(d4lock(a, 1), r4success);
    EXPECT_EQ(name(a), "newer");  // what a edits now is what its lock protects
}

TEST_F(XbaseLocks, SequentialScanSeesWritesOfOtherHandles) {
    ASSERT_EQ(d4top(a), r4success);
    ASSERT_EQ(d4skip(a, 1), r4success);  // the read-ahead now holds records 2 and 3
    ASSERT_EQ(d4go(b, 3), r4success);
    f4assign(d4field(b, "NAME"), "fresh");
    ASSERT_EQ(d4write(b, -1), r4success);
    ASSERT_EQ(d4skip(a, 1), r4success);
    EXPECT_EQ(name(a), "fresh");
}

}  // namespace
}  // namespace qv::data::xbase::test
