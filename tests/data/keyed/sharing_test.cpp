/*
 * Checks how clients sharing one keyed file affect each other through record locks, exclusive
 * opens and transactions, and that a saved position can be put back. The fixture opens the file
 * for two clients, which the tests drive from a single thread, judging by the returned statuses.
 * The order of calls matters: locks, an open transaction and the current record carry over from
 * one call to the next.
 */
#include <gtest/gtest.h>

#include "keyed_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::test::keyed {
namespace {

namespace op = rm::op;
namespace st = rm::status;
namespace mod = rm::modifier;

class TwoClients : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.path() / "SHARED.B01";
        ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
        ASSERT_EQ(a.open(file), st::Success);
        ASSERT_EQ(b.open(file), st::Success);
        for (int n = 1; n <= 3; ++n) ASSERT_EQ(a.call(op::Insert, sampleRecord(n, "r", n)).status, st::Success);
    }
    void TearDown() override {
        a.close();
        b.close();
    }
    // The lock modifier is added to the operation code, so the default 0 makes a plain read. The
    // record's bytes are dropped, but the read still sets the current record that a later Update
    // or Delete through the same client works on.
    static std::int16_t get(Opened& who, int number, std::uint16_t lock = 0) {
        return who.call(std::uint16_t(op::GetEqual + lock), recordBuffer(), intKey(number), 0).status;
    }

    TempDir dir;
    std::filesystem::path file;
    // Different ids make these two separate clients, so a lock or transaction of one stands
    // against the other.
    Opened a{clientId(1)};
    Opened b{clientId(2)};
};

TEST_F(TwoClients, RecordLockKeepsOthersOutUntilReleased) {
    ASSERT_EQ(get(a, 2, mod::NoWaitLock), st::Success);
    EXPECT_EQ(get(b, 2, mod::NoWaitLock), st::RecordLocked);
    // The holder is in this process: waiting would never end, so the wait lock answers too.
    EXPECT_EQ(get(b, 2, mod::WaitLock), st::RecordLocked);
    EXPECT_EQ(get(b, 2), st::Success);  // reading without a lock is fine
    // Update and Delete act on the current record, which is 2 from the unlocked read above; the
    // lock held by a stops both.
    EXPECT_EQ(b.call(op::Update, sampleRecord(2, "b", 2)).status, st::RecordLocked);
    EXPECT_EQ(b.call(op::Delete, "").status, st::RecordLocked);
    EXPECT_EQ(get(b, 3, mod::NoWaitLock), st::Success);  // other records are free

    // A locking read of another record moves the single-record lock.
    ASSERT_EQ(get(a, 1, mod::NoWaitLock), st::Success);
    EXPECT_EQ(get(b, 2, mod::NoWaitLock), st::Success);
    // Gives up the lock b has just taken on record 2, or the next locking read by a would be
    // refused.
    ASSERT_EQ(b.call(op::Unlock, "").status, st::Success);

    // Update by the holder releases the lock.
    ASSERT_EQ(get(a, 2, mod::NoWaitLock), st::Success);
    ASSERT_EQ(a.call(op::Update, sampleRecord(2, "a", 2)).status, st::Success);
    EXPECT_EQ(get(b, 2, mod::WaitLock), st::Success);
    EXPECT_EQ(get(a, 2, mod::NoWaitLock), st::RecordLocked);
    ASSERT_EQ(b.close(), st::Success);  // closing frees it
    EXPECT_EQ(get(a, 2, mod::NoWaitLock), st::Success);
    ASSERT_EQ(b.open(file), st::Success);
}

TEST_F(TwoClients, ExclusiveOpenIsRefusedWhileOthersHaveTheFile) {
    Opened c(clientId(3));
    EXPECT_EQ(c.open(file, rm::open_mode::Exclusive), st::FileLocked);
    a.close();
    b.close();
    ASSERT_EQ(c.open(file, rm::open_mode::Exclusive), st::Success);
    EXPECT_EQ(a.open(file), st::FileLocked);
    c.close();
    ASSERT_EQ(a.open(file), st::Success);
    ASSERT_EQ(b.open(file), st::Success);
}

TEST_F(TwoClients, TransactionIsPrivateUntilEndAndAbortLeavesNothing) {
    EXPECT_EQ(a.call(op::EndTransaction, "").status, st::TransactionError);
    ASSERT_EQ(a.call(op::BeginTransaction, "").status, st::Success);
    EXPECT_EQ(a.call(op::BeginTransaction, "").status, st::TransactionActive);
    ASSERT_EQ(a.call(op::Insert, sampleRecord(10, "t", 1)).status, st::Success);
    ASSERT_EQ(get(a, 1), st::Success);
    ASSERT_EQ(a.call(op::Delete, "").status, st::Success);
    EXPECT_EQ(get(a, 10), st::Success);  // own changes are seen
    EXPECT_EQ(get(a, 1), st::KeyNotFound);
    EXPECT_EQ(get(b, 10), st::KeyNotFound);  // others see the file as it was
    EXPECT_EQ(get(b, 1), st::Success);
    EXPECT_EQ(b.call(op::Insert, sampleRecord(11, "u", 1)).status, st::FileLocked);
    // The transaction has not touched record 2, yet a locking read of it is refused, with
    // FileLocked rather than RecordLocked: the changes made by a hold the whole file against other
    // writers.
    EXPECT_EQ(get(b, 2, mod::NoWaitLock), st::FileLocked);
    // A failed operation inside leaves the rest of the transaction alone.
    EXPECT_EQ(a.call(op::Insert, sampleRecord(10, "dup", 1)).status, st::DuplicateKey);
    ASSERT_EQ(a.call(op::AbortTransaction, "").status, st::Success);
    EXPECT_EQ(get(b, 10), st::KeyNotFound);
    EXPECT_EQ(get(b, 1), st::Success);
    EXPECT_EQ(b.call(op::Insert, sampleRecord(11, "u", 1)).status, st::Success);

    ASSERT_EQ(a.call(op::BeginTransaction, "").status, st::Success);
    ASSERT_EQ(a.call(op::Insert, sampleRecord(12, "t", 1)).status, st::Success);
    ASSERT_EQ(a.call(op::EndTransaction, "").status, st::Success);
    EXPECT_EQ(get(b, 12), st::Success);
}

TEST_F(TwoClients, TransactionCoversSeveralFilesAndResetAbortsIt) {
    const auto second = dir.path() / "SECOND.B01";
    ASSERT_EQ(createFile(second, sampleSpec()), st::Success);
    // Shares the client id of a, so the transaction begun through a takes in the inserts made
    // through a2.
    Opened a2(a.client());
    ASSERT_EQ(a2.open(second), st::Success);
    ASSERT_EQ(a.call(op::BeginTransaction, "").status, st::Success);
    ASSERT_EQ(a.call(op::Insert, sampleRecord(20, "x", 1)).status, st::Success);
    ASSERT_EQ(a2.call(op::Insert, sampleRecord(20, "x", 1)).status, st::Success);
    ASSERT_EQ(a.call(op::EndTransaction, "").status, st::Success);
    EXPECT_EQ(get(b, 20), st::Success);
    EXPECT_EQ(get(a2, 20), st::Success);

    ASSERT_EQ(a.call(op::BeginTransaction, "").status, st::Success);
    ASSERT_EQ(a2.call(op::Insert, sampleRecord(21, "x", 1)).status, st::Success);
    // A record lock taken inside the transaction, so that the locking read by b after the reset
    // shows that it went too.
    ASSERT_EQ(get(a, 3, mod::NoWaitLock), st::Success);
    ASSERT_EQ(a.call(op::Reset, "").status, st::Success);  // closes the client's files as well
    EXPECT_EQ(a.call(op::GetFirst, recordBuffer()).status, st::FileNotOpen);
    EXPECT_EQ(get(b, 3, mod::NoWaitLock), st::Success);
    Opened check(clientId(9));
    ASSERT_EQ(check.open(second), st::Success);
    EXPECT_EQ(get(check, 21), st::KeyNotFound);
    check.close();
    ASSERT_EQ(a.open(file), st::Success);
}

TEST_F(TwoClients, CopiedPositionBlockRestoresThePosition) {
    ASSERT_EQ(get(a, 2), st::Success);
    // Taken while record 2 is current. GetLast moves on to record 3, and with the copy back in
    // place GetNext goes from 2 to 3 instead of running off the end.
    rm::PositionBlock saved = a.pb;
    ASSERT_EQ(a.call(op::GetLast, recordBuffer()).status, st::Success);
    a.pb = saved;
    Result r = a.call(op::GetNext, recordBuffer());
    ASSERT_EQ(r.status, st::Success);
    EXPECT_EQ(recordNumber(r.data), 3);
}

}  // namespace
}  // namespace qv::test::keyed
