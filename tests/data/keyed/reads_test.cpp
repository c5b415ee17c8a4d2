/*
 * Checks reads, positioning and writes of keyed files through single calls that each return a
 * status, a data buffer and a key buffer. The fixture tests share five small records whose order
 * differs from key to key, and compare the record numbers that come back with orders worked out by
 * hand. A get or step leaves the handle placed on a record, and a later next, previous, update or
 * delete goes on from there, so the order of calls within a test matters. The last three tests
 * build their own files to cover generated numbers, segmented keys and transactions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "keyed_fixture.h"
#include "tests/support/temp_dir.h"

namespace qv::test::keyed {
namespace {

namespace op = rm::op;
namespace st = rm::status;

// Five records, read through four keys: key 0 by number, key 1 by name without regard to case, key
// 2 by amount descending, key 3 by code with blanks left out. Names and amounts repeat on purpose,
// so that the order among duplicates shows.
class SampleFile : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.path() / "SAMPLE.B01";
        ASSERT_EQ(createFile(file, sampleSpec()), st::Success);
        ASSERT_EQ(f.open(file), st::Success);
        // The order of these inserts is part of the expected results: duplicates come back in it,
        // so smith (1) precedes SMITH (3) and Jones (2) precedes jones (5).
        insert(sampleRecord(1, "smith", 50, "A"));
        insert(sampleRecord(2, "Jones", 70, ""));
        insert(sampleRecord(3, "SMITH", 70, "B"));
        insert(sampleRecord(4, "adams", 10, "A"));
        insert(sampleRecord(5, "jones", 30, "C"));
    }
    void TearDown() override { f.close(); }

    // A failed assertion returns from this helper alone, but as SetUp calls it, gtest still skips
    // the test body.
    void insert(const std::string& record) { ASSERT_EQ(f.call(op::Insert, record).status, st::Success); }

    // Numbers read by `first`, then `step` until end of file.
    std::vector<int> walk(std::uint16_t first, std::uint16_t step, std::int8_t key) {
        std::vector<int> got;
        // The key buffer is 255 zero bytes, room enough for the keys used here; a shorter one can
        // be refused, as BadArgumentsGiveTheirStatus shows.
        Result r = f.call(first, recordBuffer(), std::string(255, '\0'), key);
        while (r.status == st::Success) {
            got.push_back(recordNumber(r.data));
            r = f.call(step, recordBuffer(), std::string(255, '\0'), key);
        }
        // The loop stops at any status but Success, so this tells a proper end from an error
        // midway.
        EXPECT_EQ(r.status, st::EndOfFile);
        return got;
    }

    // For the operations whose input is in the data buffer (a position or a percentage).
    int readWith(std::uint16_t operation, std::int8_t key, std::uint32_t value) {
        // The value goes in the first four bytes, but the buffer has full record length because
        // the record found comes back in it.
        std::string data = recordBuffer();
        putLe32(data, 0, value);
        Result r = f.call(operation, data, std::string(255, '\0'), key);
        // Record numbers here are positive, so a negative result can be told apart as a status,
        // and one int can be compared for both outcomes.
        return r.status == st::Success ? recordNumber(r.data) : -r.status;
    }

    int readNumber(std::uint16_t operation, std::int8_t key, const std::string& keyValue, std::int16_t* status = nullptr) {
        Result r = f.call(operation, recordBuffer(), keyValue, key);
        if (status) *status = r.status;
        return r.status == st::Success ? recordNumber(r.data) : -r.status;
    }

    TempDir dir;
    std::filesystem::path file;
    // Declared after dir, so it is destroyed before it, and TearDown has closed the file by then.
    Opened f;
};

// Walks each key from both ends. The backward walk must be the exact reverse, duplicates included:
// key 1 gives 4, 2, 5, 1, 3 forward and 3, 1, 5, 2, 4 back.
TEST_F(SampleFile, EveryKeyOrdersRecordsForwardAndBack) {
    struct Case {
        std::int8_t key;
        std::vector<int> order;
    } cases[] = {
        {0, {1, 2, 3, 4, 5}},
        {1, {4, 2, 5, 1, 3}},  // case-insensitive, duplicates in insertion order
        {2, {2, 3, 1, 5, 4}},  // descending
        {3, {1, 4, 3, 5}},     // record 2 has a blank code: not indexed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(walk(op::GetFirst, op::GetNext, c.key), c.order);
        std::vector<int> back(c.order.rbegin(), c.order.rend());
        EXPECT_EQ(walk(op::GetLast, op::GetPrevious, c.key), back);
    }
    // Steps follow the order in which the records were stored and need no key, so record 2, absent
    // from key 3, is still met.
    EXPECT_EQ(walk(op::StepFirst, op::StepNext, 0), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(walk(op::StepLast, op::StepPrevious, 0), (std::vector<int>{5, 4, 3, 2, 1}));
}

// Key 1 runs ADAMS (4), JONES (2), jones (5), SMITH (1), SMITH (3). An equal or greater-or-equal
// search for JONES lands on the first duplicate, 2, and less-or-equal on the last, 5; the strict
// forms pass over both, to 1 and 4. Greater and less mean later and earlier in key order, so on
// the descending key 2 a search greater than 50 finds 30, record 5, and less than 50 finds 70,
// record 3.
TEST_F(SampleFile, KeyedGetsFindTheRightRecord) {
    struct Case {
        std::uint16_t op;
        std::int8_t key;
        std::string value;
        int expected;  // record number, or minus the status
    } cases[] = {
        {op::GetEqual, 1, textKey("JONES", 10), 2},
        {op::GetEqual, 1, textKey("jOnEs", 10), 2},
        {op::GetEqual, 1, textKey("brown", 10), -st::KeyNotFound},
        {op::GetGreater, 1, textKey("JONES", 10), 1},
        {op::GetGreaterOrEqual, 1, textKey("JONES", 10), 2},
        {op::GetGreaterOrEqual, 1, textKey("K", 10), 1},
        {op::GetLessThan, 1, textKey("JONES", 10), 4},
        {op::GetLessThanOrEqual, 1, textKey("JONES", 10), 5},
        {op::GetLessThanOrEqual, 1, textKey("B", 10), 4},
        {op::GetGreater, 1, textKey("SMITH", 10), -st::EndOfFile},
        {op::GetLessThan, 1, textKey("ADAMS", 10), -st::EndOfFile},
        {op::GetEqual, 0, intKey(3), 3},
        {op::GetGreater, 0, intKey(-7), 1},
        {op::GetLessThan, 0, intKey(100), 5},
        {op::GetEqual, 2, intKey(70), 2},
        {op::GetGreaterOrEqual, 2, intKey(50), 1},  // descending: at or after 50 in key order
        {op::GetGreater, 2, intKey(50), 5},
        {op::GetLessThan, 2, intKey(50), 3},
        {op::GetEqual, 3, textKey("", 8), -st::KeyNotFound},  // null values are not in the index
        {op::GetEqual, 3, textKey("A", 8), 1},
    };
    // The cases do not depend on one another, as each looks up its own value and does not start
    // from the place the last one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " key " << int(c.key));
        EXPECT_EQ(readNumber(c.op, c.key, c.value), c.expected);
    }
}

TEST_F(SampleFile, GetReturnsTheKeyValueAndKeyOnlyLeavesTheDataAlone) {
    Result r = f.call(op::GetEqual, recordBuffer(), textKey("adams", 10), 1);
    ASSERT_EQ(r.status, st::Success);
    // The name comes back padded with spaces to the key's ten bytes.
    EXPECT_EQ(r.key.substr(0, 10), "adams     ");

    // The search is for SMITH, but the key returned is smith, as record 1 has it: the buffer is
    // filled from the entry found, not from the value asked for.
    r = f.call(op::GetEqual + rm::modifier::KeyOnly, "untouched", textKey("SMITH", 10), 1);
    ASSERT_EQ(r.status, st::Success);
    EXPECT_EQ(r.data, "");
    EXPECT_EQ(r.key.substr(0, 10), "smith     ");
    // Currency moved to the key found.
    EXPECT_EQ(readNumber(op::GetNext, 1, std::string(255, '\0')), 3);
}

// A delete leaves the handle at the gap, so next and previous take the neighbours of the record
// that is gone. From JONES (2) next gives 5; once that is deleted too, previous gives 4.
TEST_F(SampleFile, NextAndPreviousContinueAfterDeletes) {
    ASSERT_EQ(readNumber(op::GetEqual, 1, textKey("JONES", 10)), 2);
    ASSERT_EQ(f.call(op::Delete, "").status, st::Success);
    EXPECT_EQ(readNumber(op::GetNext, 1, std::string(255, '\0')), 5);
    ASSERT_EQ(f.call(op::Delete, "").status, st::Success);
    EXPECT_EQ(readNumber(op::GetPrevious, 1, std::string(255, '\0')), 4);
    // The walk back confirms that both entries have left the key.
    EXPECT_EQ(walk(op::GetLast, op::GetPrevious, 1), (std::vector<int>{3, 1, 4}));
}

// The same rule in stored order: from the deleted record 2 the next step gives 3, and from 3 the
// previous step passes over the gap to 1.
TEST_F(SampleFile, PhysicalStepsSkipDeletedRecords) {
    ASSERT_EQ(readNumber(op::GetEqual, 0, intKey(2)), 2);
    ASSERT_EQ(f.call(op::Delete, "").status, st::Success);
    EXPECT_EQ(readNumber(op::StepNext, 0, std::string(255, '\0')), 3);
    EXPECT_EQ(readNumber(op::StepPrevious, 0, std::string(255, '\0')), 1);
    EXPECT_EQ(walk(op::StepFirst, op::StepNext, 0), (std::vector<int>{1, 3, 4, 5}));
}

// The update is made on key 1, the key being walked, and changes its value. The handle must follow
// the record from smith to aaron: next then gives ADAMS (4), where from the old place it would
// have given SMITH (3).
TEST_F(SampleFile, KeyChangeMovesTheCurrencyWithTheRecord) {
    ASSERT_EQ(readNumber(op::GetEqual, 1, textKey("smith", 10)), 1);
    Result pos = f.call(op::GetPosition, std::string(4, '\0'));
    ASSERT_EQ(pos.status, st::Success);
    ASSERT_EQ(f.call(op::Update, sampleRecord(1, "aaron", 50, "A"), std::string(255, '\0'), 1).status, st::Success);
    EXPECT_EQ(readNumber(op::GetNext, 1, std::string(255, '\0')), 4);  // after AARON comes ADAMS
    EXPECT_EQ(walk(op::GetFirst, op::GetNext, 1), (std::vector<int>{1, 4, 2, 5, 3}));
    // The position does not change with the update.
    ASSERT_EQ(readNumber(op::GetEqual, 0, intKey(1)), 1);
    // A position belongs to the record and not to a key entry, so one saved before the rename
    // still leads to record 1.
    EXPECT_EQ(f.call(op::GetPosition, std::string(4, '\0')).data, pos.data);
    EXPECT_EQ(readWith(op::GetDirect, 0, getLe32(pos.data, 0)), 1);
}

// Counterpart of the test above, with the change made by someone else. Record 2 moves from Jones
// to zed, the end of key 1, but our handle stays where it read: next gives jones (5), not the end
// of file that would follow zed.
TEST_F(SampleFile, AnotherClientsKeyChangeLeavesOurNextFromTheOldPlace) {
    Opened other(clientId(2));
    ASSERT_EQ(other.open(file), st::Success);
    ASSERT_EQ(readNumber(op::GetEqual, 1, textKey("jones", 10)), 2);
    ASSERT_EQ(other.call(op::GetEqual, recordBuffer(), intKey(2), 0).status, st::Success);
    ASSERT_EQ(other.call(op::Update, sampleRecord(2, "zed", 70), std::string(255, '\0'), 0).status, st::Success);
    EXPECT_EQ(readNumber(op::GetNext, 1, std::string(255, '\0')), 5);
    other.close();
}

// Steps of two clients of one file interleaved, on the same key path and in record order, with
// gets between them and the other's write in the middle: each goes on from its own record.
TEST_F(SampleFile, InterleavedStepsOfTwoClientsKeepTheirOwnPlaces) {
    Opened other(clientId(2));
    ASSERT_EQ(other.open(file), st::Success);
    // Like readNumber, but takes the handle, so that both clients go through the same code.
    auto step = [](Opened& o, std::uint16_t operation, std::int8_t key) {
        Result r = o.call(operation, recordBuffer(), std::string(255, '\0'), key);
        return r.status == st::Success ? recordNumber(r.data) : -r.status;
    };
    std::vector<int> ours, theirs;
    ours.push_back(step(f, op::GetFirst, 1));     // ADAMS
    theirs.push_back(step(other, op::GetLast, 1));  // smith
    ours.push_back(step(f, op::GetNext, 1));
    theirs.push_back(step(other, op::GetPrevious, 1));
    ours.push_back(step(f, op::GetNext, 1));
    // Moves the other client from the name key to record 4 by number, from where its next step in
    // stored order gives 5.
    ASSERT_EQ(other.call(op::GetEqual, recordBuffer(), intKey(4), 0).status, st::Success);
    theirs.push_back(step(other, op::StepNext, 0));
    ours.push_back(step(f, op::GetPrevious, 1));
    // Changes the record the other client stepped to, 5, while we stand on 2 just before it. The
    // amount goes from 30 to 31 and the name stays, so our walk must still meet 5 next.
    ASSERT_EQ(other.call(op::Update, sampleRecord(5, "jones", 31, "C"), std::string(255, '\0'), 0).status, st::Success);
    ours.push_back(step(f, op::GetNext, 1));
    ours.push_back(step(f, op::GetNext, 1));
    // The update left the other client on record 5, so two steps back give 4 and 3.
    theirs.push_back(step(other, op::StepPrevious, 0));
    theirs.push_back(step(other, op::StepPrevious, 0));
    ours.push_back(step(f, op::GetNext, 1));
    ours.push_back(step(f, op::GetNext, 1));
    EXPECT_EQ(ours, (std::vector<int>{4, 2, 5, 2, 5, 1, 3, -st::EndOfFile}));
    EXPECT_EQ(theirs, (std::vector<int>{3, 1, 5, 4, 3}));
    other.close();
}

// Percentages run from 0 to 10000 over the entries of a key, with the first at 0 and the last at
// 10000. Of five entries the third is at 2/4, or 5000, and the second at 1/4, or 2500.
TEST_F(SampleFile, PositionsAndPercentages) {
    EXPECT_EQ(readWith(op::GetByPercentage, 0, 0), 1);
    EXPECT_EQ(readWith(op::GetByPercentage, 1, 5000), 5);  // middle of ADAMS JONES jones SMITH smith
    EXPECT_EQ(readWith(op::GetByPercentage, rm::kPhysicalKey, 10000), 5);
    // One past the top of the scale is refused, not cut down to the last record.
    EXPECT_EQ(readWith(op::GetByPercentage, 0, 10001), -st::InvalidOperation);

    ASSERT_EQ(readNumber(op::GetEqual, 0, intKey(3)), 3);
    Result p = f.call(op::FindPercentage, std::string(4, '\0'), std::string(255, '\0'), 0);
    ASSERT_EQ(p.status, st::Success);
    EXPECT_EQ(getLe32(p.data, 0), 5000u);
    // The record was read on key 0 but is now placed within key 2, so the answer belongs to the
    // current record and the key asked about. Record 3 is second there.
    p = f.call(op::FindPercentage, std::string(4, '\0'), std::string(255, '\0'), 2);  // 70(2) 70(3) 50 30 10
    EXPECT_EQ(getLe32(p.data, 0), 2500u);
}

TEST_F(SampleFile, BadArgumentsGiveTheirStatus) {
    EXPECT_EQ(f.call(op::GetFirst, std::string(10, '\0'), std::string(255, '\0'), 0).status, st::DataBufferTooShort);
    // Key 1 holds a name of ten bytes, so a buffer of three cannot take it.
    EXPECT_EQ(f.call(op::GetFirst, recordBuffer(), std::string(3, '\0'), 1).status, st::KeyBufferTooShort);
    // The sample has keys 0 to 3, so 4 is the first number past the end.
    EXPECT_EQ(f.call(op::GetFirst, recordBuffer(), std::string(255, '\0'), 4).status, st::InvalidKeyNumber);
    EXPECT_EQ(f.call(op::GetFirst, recordBuffer(), std::string(255, '\0'), -3).status, st::InvalidKeyNumber);
    // Neither 0 nor a number far beyond the five records is the position of a record.
    EXPECT_EQ(readWith(op::GetDirect, 0, 0), -st::InvalidRecordAddress);
    EXPECT_EQ(readWith(op::GetDirect, 0, 999), -st::InvalidRecordAddress);
    EXPECT_EQ(f.call(77, recordBuffer()).status, st::InvalidOperation);
    EXPECT_EQ(f.call(op::Insert + 200, recordBuffer()).status, st::InvalidOperation);

    // A new handle goes through three states: not open, open but without a current record, and
    // closed. Next, update and get position all need a current record, which opening alone does
    // not give.
    Opened fresh;
    EXPECT_EQ(fresh.call(op::GetFirst, recordBuffer()).status, st::FileNotOpen);
    ASSERT_EQ(fresh.open(file), st::Success);
    EXPECT_EQ(fresh.call(op::GetNext, recordBuffer()).status, st::InvalidPositioning);
    EXPECT_EQ(fresh.call(op::Update, recordBuffer()).status, st::InvalidPositioning);
    EXPECT_EQ(fresh.call(op::GetPosition, std::string(4, '\0')).status, st::InvalidPositioning);
    // Saved while still valid and put back after the close, to show that the block's content alone
    // does not bring a closed file back.
    rm::PositionBlock copy = fresh.pb;
    ASSERT_EQ(fresh.close(), st::Success);
    fresh.pb = copy;  // a stale block after close
    EXPECT_EQ(fresh.call(op::GetFirst, recordBuffer()).status, st::FileNotOpen);
}

TEST_F(SampleFile, WritesCheckKeysAndChanges) {
    // The number 3 is taken, and key 0 takes no duplicates.
    EXPECT_EQ(f.call(op::Insert, sampleRecord(3, "dup", 1)).status, st::DuplicateKey);
    EXPECT_EQ(f.call(op::Insert, std::string(kRecLen - 1, '\0')).status, st::DataBufferTooShort);

    // Another client changes the record after we read it: our update is refused.
    Opened other(clientId(2));
    ASSERT_EQ(other.open(file), st::Success);
    ASSERT_EQ(readNumber(op::GetEqual, 0, intKey(4)), 4);
    ASSERT_EQ(other.call(op::GetEqual, recordBuffer(), intKey(4), 0).status, st::Success);
    // The amount of record 4 goes from 10 to 11 after we read it, so our own update to 12 would
    // overwrite a change we have not seen.
    ASSERT_EQ(other.call(op::Update, sampleRecord(4, "adams", 11)).status, st::Success);
    EXPECT_EQ(f.call(op::Update, sampleRecord(4, "adams", 12)).status, st::Conflict);
    // Reading again takes in the other client's change, after which the very same update is
    // accepted.
    ASSERT_EQ(readNumber(op::GetEqual, 0, intKey(4)), 4);
    EXPECT_EQ(f.call(op::Update, sampleRecord(4, "adams", 12)).status, st::Success);
    other.close();

    // Key 0 is unique: an update onto another record's number is refused and changes nothing.
    ASSERT_EQ(readNumber(op::GetEqual, 0, intKey(5)), 5);
    EXPECT_EQ(f.call(op::Update, sampleRecord(1, "jones", 30, "C")).status, st::DuplicateKey);
    EXPECT_EQ(walk(op::GetFirst, op::GetNext, 0), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Each segment of a key gives a position counted from 1 and a length, so the number at byte 0 of
// the record is at position 1 and the name at byte 4 is at position 5.
TEST(KeyedKeys, UnmodifiableKeyAutoincrementAndSegments) {
    TempDir dir;
    const auto file = dir.path() / "AUTO.B01";
    // key 0: autoincrement (4 bytes at 1); key 1: name (not modifiable) + number, segmented.
    ASSERT_EQ(createFile(file, makeSpec(16, {{{1, 4, kExt, 15}}, {{5, 8, kDup | kExt, 0}, {1, 4, kDup | kExt, 1}}})),
              rm::status::Success);
    Opened f;
    ASSERT_EQ(f.open(file), rm::status::Success);
    // A 16-byte record: the number in bytes 0 to 3, the name in bytes 4 to 11 padded with spaces,
    // and the rest zero.
    auto rec = [](std::uint32_t n, const char* name) {
        std::string r(16, '\0');
        putLe32(r, 0, n);
        std::string s = name;
        s.resize(8, ' ');
        r.replace(4, 8, s);
        return r;
    };
    // A number of 0 asks for the next one. The file is empty, so it becomes 1.
    Result r = f.call(rm::op::Insert, rec(0, "b"));
    ASSERT_EQ(r.status, rm::status::Success);
    EXPECT_EQ(getLe32(r.data, 0), 1u);  // the value given comes back to the caller
    ASSERT_EQ(f.call(rm::op::Insert, rec(10, "a")).status, rm::status::Success);
    r = f.call(rm::op::Insert, rec(0, "a"));
    // After an explicit 10 the next number is 11: counting goes on from the highest present, not
    // from the last one generated.
    EXPECT_EQ(getLe32(r.data, 0), 11u);
    EXPECT_EQ(f.call(rm::op::Insert, rec(10, "c")).status, rm::status::DuplicateKey);

    // A segmented key value is laid out in the order of the key's segments, not of the record:
    // eight bytes of name first, then four of number.
    std::string seg = std::string("a       ") + std::string(4, '\0');
    putLe32(seg, 8, 11);
    seg.resize(255, '\0');
    r = f.call(rm::op::GetEqual, std::string(16, '\0'), seg, 1);
    ASSERT_EQ(r.status, rm::status::Success);
    EXPECT_EQ(getLe32(r.data, 0), 11u);
    // Key 1 sorts by name and then number: a 10, a 11, b 1. So the entry before a 11 is a 10.
    r = f.call(rm::op::GetPrevious, std::string(16, '\0'), std::string(255, '\0'), 1);
    EXPECT_EQ(getLe32(r.data, 0), 10u);
    // Would change the name from a to z, and the name is part of key 1, which does not allow
    // changes.
    EXPECT_EQ(f.call(rm::op::Update, rec(10, "z"), std::string(255, '\0'), 1).status,
              rm::status::ModifiableKeyError);
    f.close();
}


// Inside a transaction a save refused for a duplicate in any unique key leaves no entry in
// any key, and the transaction's other saves are kept.
TEST(KeyedKeys, DuplicateInATransactionLeavesNoEntryBehind) {
    TempDir dir;
    const auto file = dir.path() / "TWOKEYS.B01";
    // key 0: a unique number; key 1: a unique name.
    ASSERT_EQ(createFile(file, makeSpec(16, {{{1, 4, kExt, 1}}, {{5, 8, 0, 0}}})), rm::status::Success);
    Opened f;
    ASSERT_EQ(f.open(file), rm::status::Success);
    auto rec = [](std::uint32_t n, const char* name) {
        std::string r(16, '\0');
        putLe32(r, 0, n);
        std::string s = name;
        s.resize(8, ' ');
        r.replace(4, 8, s);
        return r;
    };
    // Pads the value to a full key buffer and looks it up. This moves the current record, so the
    // walk below starts again from the first.
    auto found = [&](std::int8_t key, const std::string& value) {
        std::string k = value;
        k.resize(255, '\0');
        return f.call(rm::op::GetEqual, std::string(16, '\0'), k, key).status == rm::status::Success;
    };
    ASSERT_EQ(f.call(rm::op::BeginTransaction, "").status, rm::status::Success);
    ASSERT_EQ(f.call(rm::op::Insert, rec(1, "a")).status, rm::status::Success);
    // The duplicate in the second key, then in the first.
    EXPECT_EQ(f.call(rm::op::Insert, rec(2, "a")).status, rm::status::DuplicateKey);
    // The two refusals differ in which key objects: 2 with name a is free in key 0 and fails on
    // key 1, while 1 with name c fails on key 0. Whichever is checked first, a leftover in the
    // other key would show below.
    EXPECT_EQ(f.call(rm::op::Insert, rec(1, "c")).status, rm::status::DuplicateKey);
    ASSERT_EQ(f.call(rm::op::Insert, rec(3, "b")).status, rm::status::Success);
    ASSERT_EQ(f.call(rm::op::EndTransaction, "").status, rm::status::Success);
    EXPECT_FALSE(found(0, intKey(2))) << "the number of the refused save";
    EXPECT_FALSE(found(1, "c       ")) << "the name of the refused save";
    EXPECT_TRUE(found(0, intKey(3)));
    EXPECT_TRUE(found(1, "b       "));
    std::vector<int> numbers;
    // Walks the name key and collects the numbers: a leads to 1 and b to 3. A stray entry would
    // add a number or end the walk early.
    for (Result r = f.call(rm::op::GetFirst, std::string(16, '\0'), std::string(255, '\0'), 1);
         r.status == rm::status::Success; r = f.call(rm::op::GetNext, std::string(16, '\0'), std::string(255, '\0'), 1))
        numbers.push_back(recordNumber(r.data));
    EXPECT_EQ(numbers, (std::vector<int>{1, 3})) << "one entry per saved record in the name key";
    f.close();
}

// A load in one transaction keeps its cursors from insert to insert, and its updates and
// deletes write straight into it: refused inserts and updates in between, an abort and the
// next transaction must find every entry where it belongs.
TEST(KeyedKeys, LoadInATransactionMixedWithUpdatesDeletesAndRefusals) {
    TempDir dir;
    const auto file = dir.path() / "LOAD.B01";
    // The name key allows changes and the number key does not, which is why the updates below may
    // rename a record but not renumber it.
    ASSERT_EQ(createFile(file, makeSpec(16, {{{1, 4, kExt, 1}}, {{5, 8, kMod, 0}}})), rm::status::Success);
    Opened f;
    ASSERT_EQ(f.open(file), rm::status::Success);
    auto rec = [](std::uint32_t n, std::string name) {
        std::string r(16, '\0');
        putLe32(r, 0, n);
        name.resize(8, ' ');
        r.replace(4, 8, name);
        return r;
    };
    // Adding 100000 gives all the numbers used here six digits, so the names sort as the numbers
    // do: 500 becomes n100500 and one space.
    auto nameOf = [](std::uint32_t n) {
        std::string name = "n" + std::to_string(100000 + n);
        name.resize(8, ' ');  // as the key holds it
        return name;
    };
    // Besides returning the record, this makes it the current one, which the updates and the
    // delete below act on.
    auto get = [&](std::int8_t key, std::string value) {
        value.resize(255, '\0');
        return f.call(rm::op::GetEqual, std::string(16, '\0'), value, key);
    };
    auto walk = [&](std::int8_t key) {
        std::vector<int> numbers;
        for (Result r = f.call(rm::op::GetFirst, std::string(16, '\0'), std::string(255, '\0'), key);
             r.status == rm::status::Success; r = f.call(rm::op::GetNext, std::string(16, '\0'), std::string(255, '\0'), key))
            numbers.push_back(recordNumber(r.data));
        return numbers;
    };
    ASSERT_EQ(f.call(rm::op::BeginTransaction, "").status, rm::status::Success);
    for (std::uint32_t n = 1; n <= 2000; ++n) {
        ASSERT_EQ(f.call(rm::op::Insert, rec(n, nameOf(n))).status, rm::status::Success) << n;
        // The mixed work runs once, halfway through the load. Records 500, 600 and 700 are then
        // already in, and a thousand more inserts must go right after it.
        if (n != 1000) continue;
        Result r = get(0, intKey(500));
        ASSERT_EQ(r.status, rm::status::Success);
        ASSERT_EQ(f.call(rm::op::Update, rec(500, "renamed")).status, rm::status::Success);
        // Updates refused for a name another record has, and for a number (not modifiable).
        ASSERT_EQ(get(0, intKey(600)).status, rm::status::Success);
        // Both refused updates follow a single get, so the first refusal must leave record 600
        // current for the second.
        EXPECT_EQ(f.call(rm::op::Update, rec(600, nameOf(601))).status, rm::status::DuplicateKey);
        EXPECT_EQ(f.call(rm::op::Update, rec(6000, "other")).status, rm::status::ModifiableKeyError);
        ASSERT_EQ(get(0, intKey(700)).status, rm::status::Success);
        ASSERT_EQ(f.call(rm::op::Delete, rec(700, nameOf(700))).status, rm::status::Success);
        EXPECT_EQ(f.call(rm::op::Insert, rec(10, "fresh")).status, rm::status::DuplicateKey);
        // The number 5000 is free and the name of record 20 is not, so the refusal must also leave
        // nothing under 5000 in the number key.
        EXPECT_EQ(f.call(rm::op::Insert, rec(5000, nameOf(20))).status, rm::status::DuplicateKey);
    }
    ASSERT_EQ(f.call(rm::op::EndTransaction, "").status, rm::status::Success);
    ASSERT_EQ(f.call(rm::op::BeginTransaction, "").status, rm::status::Success);
    for (std::uint32_t n = 2001; n <= 2100; ++n) ASSERT_EQ(f.call(rm::op::Insert, rec(n, nameOf(n))).status, rm::status::Success);
    // Takes back the hundred inserts, 2001 to 2100, and nothing from the transaction before.
    ASSERT_EQ(f.call(rm::op::AbortTransaction, "").status, rm::status::Success);
    ASSERT_EQ(f.call(rm::op::BeginTransaction, "").status, rm::status::Success);
    // The first insert after the abort, which must not build on places kept from the aborted
    // transaction.
    ASSERT_EQ(f.call(rm::op::Insert, rec(3000, nameOf(3000))).status, rm::status::Success);
    ASSERT_EQ(f.call(rm::op::EndTransaction, "").status, rm::status::Success);

    // The numbers 1 to 2000 without the deleted 700, plus 3000: again 2000 records.
    std::vector<int> expected;
    for (int n = 1; n <= 2000; ++n)
        if (n != 700) expected.push_back(n);
    expected.push_back(3000);
    EXPECT_EQ(walk(0), expected);
    // Compares the size alone, because the order differs from key 0: renamed sorts after all the
    // names that begin with n, so record 500 comes last.
    EXPECT_EQ(walk(1).size(), expected.size());
    EXPECT_EQ(get(1, "renamed ").status, rm::status::Success);
    // The rename must have taken the old entry out as well as put the new one in.
    EXPECT_NE(get(1, nameOf(500)).status, rm::status::Success);
    EXPECT_NE(get(0, intKey(2050)).status, rm::status::Success);
    EXPECT_NE(get(0, intKey(5000)).status, rm::status::Success);
    EXPECT_NE(get(1, "fresh   ").status, rm::status::Success);
    // Record 600 must still be found under its own name after its two refused updates, and lead to
    // the right record.
    const Result r600 = get(1, nameOf(600));
    ASSERT_EQ(r600.status, rm::status::Success);
    EXPECT_EQ(recordNumber(r600.data), 600);
    // The name and number from the refused renumbering must not have got into either key.
    EXPECT_NE(get(1, "other   ").status, rm::status::Success);
    EXPECT_NE(get(0, intKey(6000)).status, rm::status::Success);
    f.close();
}

}  // namespace
}  // namespace qv::test::keyed
