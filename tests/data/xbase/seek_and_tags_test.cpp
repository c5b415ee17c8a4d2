/*
 * Checks the order in which tags walk the records, where seeks land, and how tags follow appends,
 * edits, deletions and a reindex. The fixture builds five records whose record order differs from
 * that of each tag, so a walk along the wrong order shows. Once a test selects a tag, top, skip,
 * seek and position go by it; with none selected, moves go by record number and a seek is refused.
 */
#include "data/xbase/julian_date.h"
#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

// Alpha and alpha share both the upper-cased name key and the quantity, which lets tests see how
// equal keys are ordered. The cities all differ, as the unique CITYU tag demands.
class XbaseTags : public XbaseTest {
protected:
    DATA4* d = nullptr;
    void SetUp() override {
        d = createCustomers();
        ASSERT_NE(d, nullptr);
        // Record numbers 1..5.
        add(d, "delta", "Dallas", 4, julianFromYmd(2020, 1, 4), true);
        add(d, "Alpha", "Austin", 1, julianFromYmd(2020, 1, 1), true);
        add(d, "charlie", "Chicago", 3, julianFromYmd(2020, 1, 3), false);
        add(d, "Bravo", "Boston", 2, julianFromYmd(2020, 1, 2), true);
        add(d, "alpha", "Atlanta", 1, julianFromYmd(2020, 1, 5), true);
    }
};

TEST_F(XbaseTags, TagsListInIndexOrderWithTheirExpressions) {
    std::vector<std::string> names, exprs;
    for (TAG4* t = d4tagDefault(d); t; t = d4tagNext(d, t)) {
        names.push_back(t4alias(t));
        exprs.push_back(t4exprCB(t));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "QTY", "DUEDESC", "CITYU"}));
    EXPECT_EQ(exprs[0], "UPPER(NAME)");
}

TEST_F(XbaseTags, WalkOrders) {
    EXPECT_EQ(walk(d), (std::vector<std::string>{"delta", "Alpha", "charlie", "Bravo", "alpha"}));
    d4tagSelectP(d, tagNamed(d, "NAME"));  // equal keys keep record order
    EXPECT_EQ(walk(d), (std::vector<std::string>{"Alpha", "alpha", "Bravo", "charlie", "delta"}));
    // Latest date first: January 5 is alpha, January 4 delta, and so on down to Alpha on January
    // 1.
    d4tagSelectP(d, tagNamed(d, "DUEDESC"));
    EXPECT_EQ(walk(d), (std::vector<std::string>{"alpha", "delta", "charlie", "Bravo", "Alpha"}));
    d4tagSelectP(d, tagNamed(d, "QTY"));
    EXPECT_EQ(walk(d), (std::vector<std::string>{"Alpha", "alpha", "Bravo", "charlie", "delta"}));
}

TEST_F(XbaseTags, SeekResults) {
    // The last member is the name on the record where the seek stops; it is blank when the seek
    // runs off the end. r4after means no key matched and the next one in tag order was taken: BZ
    // sorts between BRAVO and CHARLIE, so it stops at charlie. Number keys are compared as padded
    // text, hence the leading spaces. In the descending tag 2019 lies beyond the earliest date,
    // which gives r4eof.
    struct Case { const char* tag; const char* key; int result; const char* at; };
    const Case cases[] = {
        {"NAME", "BRAVO", r4success, "Bravo"},
        {"NAME", "BR", r4success, "Bravo"},        // a prefix is found
        {"NAME", "ALPHA", r4success, "Alpha"},     // first of equal keys
        {"NAME", "B", r4success, "Bravo"},
        {"NAME", "BZ", r4after, "charlie"},
        {"NAME", "A", r4success, "Alpha"},
        {"NAME", "ZULU", r4eof, ""},
        {"NAME", "", r4success, "Alpha"},
        {"NAME", "BRAVO     EXTRA", r4success, "Bravo"},  // cut to the key length
        {"QTY", "   3.00", r4success, "charlie"},
        {"QTY", "   2.50", r4after, "charlie"},
        {"DUEDESC", "20200103", r4success, "charlie"},
        {"DUEDESC", "20200106", r4after, "alpha"},  // descending: after means earlier dates
        {"DUEDESC", "2019", r4eof, ""},
        {"CITYU", "Bos", r4success, "Bravo"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(d4tagSelectP(d, tagNamed(d, c.tag)), r4success);
        EXPECT_EQ(d4seek(d, c.key), c.result) << c.tag << " " << c.key;
        EXPECT_EQ(name(d), c.at) << c.tag << " " << c.key;
        EXPECT_EQ(d4eof(d) > 0, c.result == r4eof) << c.tag << " " << c.key;
    }
}

TEST_F(XbaseTags, SeekWithoutATagIsRefused) { EXPECT_EQ(d4seek(d, "A"), r4noTag); }

TEST_F(XbaseTags, SkipStopsAtBothEnds) {
    d4tagSelectP(d, tagNamed(d, "NAME"));
    ASSERT_EQ(d4top(d), r4success);
    EXPECT_EQ(d4skip(d, -1), r4bof);
    EXPECT_GT(d4bof(d), 0);
    EXPECT_EQ(name(d), "Alpha");  // stays on the first record
    EXPECT_EQ(d4skip(d, 2), r4success);
    EXPECT_EQ(name(d), "Bravo");
    // Only charlie and delta follow Bravo, so five steps run past the end, where the record number
    // reads 0.
    EXPECT_EQ(d4skip(d, 5), r4eof);
    EXPECT_GT(d4eof(d), 0);
    EXPECT_EQ(d4recNoLow(d), 0);
    EXPECT_EQ(d4skip(d, -1), r4success);  // back from the end to the last
    EXPECT_EQ(name(d), "delta");
    ASSERT_EQ(d4bottom(d), r4success);
    EXPECT_EQ(name(d), "delta");
}

TEST_F(XbaseTags, OneRecordTableIsBothTopAndBottom) {
    DATA4* one = d4create(lib.c4, path("ONE.DBF"), std::vector<FIELD4INFO>{{"NAME", 'C', 10, 0}},
                          std::vector<TAG4INFO>{{"NAME", "NAME", "", 0, 0}});
    ASSERT_NE(one, nullptr);
    // An empty table is at both ends at once, so both flags are set.
    EXPECT_EQ(d4top(one), r4eof);  // empty
    EXPECT_GT(d4bof(one), 0);
    EXPECT_GT(d4eof(one), 0);
    d4appendStart(one, 0);
    d4blank(one);
    f4assign(d4field(one, "NAME"), "x");
    ASSERT_EQ(d4append(one), r4success);
    d4tagSelectP(one, d4tagDefault(one));
    EXPECT_EQ(d4top(one), r4success);
    EXPECT_EQ(d4skip(one, 1), r4eof);
    EXPECT_EQ(d4bottom(one), r4success);
    EXPECT_EQ(d4skip(one, -1), r4bof);
}

TEST_F(XbaseTags, FilterLeavesDeletedRecordsOutOfTheTag) {
    ASSERT_EQ(d4go(d, 4), r4success);  // Bravo
    d4delete(d);
    // Writes the deletion mark, after which the filter of the NAME tag leaves the record out.
    ASSERT_EQ(d4flush(d), r4success);
    d4tagSelectP(d, tagNamed(d, "NAME"));
    EXPECT_EQ(walk(d), (std::vector<std::string>{"Alpha", "alpha", "charlie", "delta"}));
    EXPECT_EQ(d4seek(d, "BRAVO"), r4after);
    d4tagSelectP(d, tagNamed(d, "QTY"));  // no filter: still there
    EXPECT_EQ(walk(d).size(), 5u);
}

TEST_F(XbaseTags, UniqueViolationIsTwentyAndWritesNothing) {
    // Taken before the refused append, to show that the file does not grow by it.
    const auto size = std::filesystem::file_size(path("CUST.DBF"));
    // Boston is already Bravo's city, so the unique CITYU tag refuses the record.
    EXPECT_EQ(add(d, "Echo", "Boston", 9, 0, true), r4unique);
    EXPECT_EQ(d4recCountDo(d), 5);
    EXPECT_EQ(std::filesystem::file_size(path("CUST.DBF")), size) << "nothing of the refused record is left after the end mark";
    ASSERT_EQ(d4go(d, 1), r4success);
    f4assign(d4field(d, "CITY"), "Austin");
    EXPECT_EQ(d4write(d, -1), r4unique);
    // Without this the move below would meet a record still marked as changed; with the edit
    // dropped, it reads Dallas from the file again.
    d4changed(d, 0);
    ASSERT_EQ(d4go(d, 1), r4success);
    EXPECT_EQ(trimmed(f4str(d4field(d, "CITY"))), "Dallas");
    // Writing a record with its own unchanged unique key is fine.
    f4assign(d4field(d, "NAME"), "Delta");
    EXPECT_EQ(d4write(d, -1), r4success);
}

TEST_F(XbaseTags, ChangedKeyMovesTheRecordInTheTag) {
    d4tagSelectP(d, tagNamed(d, "NAME"));
    ASSERT_EQ(d4seek(d, "DELTA"), r4success);
    // This takes the record from the last place in the tag to the first. The next skip gives
    // Alpha; counted from the old place it would have hit the end.
    f4assign(d4field(d, "NAME"), "Aaron");
    ASSERT_EQ(d4write(d, -1), r4success);
    EXPECT_EQ(d4skip(d, 1), r4success);
    EXPECT_EQ(name(d), "Alpha");  // skipping goes on from the new key
    EXPECT_EQ(walk(d), (std::vector<std::string>{"Aaron", "Alpha", "alpha", "Bravo", "charlie"}));
}

TEST_F(XbaseTags, PositionsAlongTheTag) {
    d4tagSelectP(d, tagNamed(d, "NAME"));
    ASSERT_EQ(d4top(d), r4success);
    EXPECT_DOUBLE_EQ(d4position(d), 0.0);
    ASSERT_EQ(d4bottom(d), r4success);
    EXPECT_DOUBLE_EQ(d4position(d), 1.0);
    // Positions divide the steps between records evenly: with five records the places are 0, 0.25,
    // 0.5, 0.75 and 1. So 0.5 is the third name, Bravo, and 0.25 the second, alpha.
    ASSERT_EQ(d4positionSet(d, 0.5), r4success);
    EXPECT_EQ(name(d), "Bravo");
    EXPECT_DOUBLE_EQ(d4position(d), 0.5);
    ASSERT_EQ(d4positionSet(d, 0.25), r4success);
    EXPECT_EQ(name(d), "alpha");
    d4tagSelectP(d, nullptr);
    ASSERT_EQ(d4positionSet(d, 1.0), r4success);
    EXPECT_EQ(d4recNoLow(d), 5);
    EXPECT_DOUBLE_EQ(d4position(d), 1.0);
}

TEST_F(XbaseTags, CloneSeeksWithoutMovingTheOriginal) {
    d4tagSelectP(d, tagNamed(d, "NAME"));
    ASSERT_EQ(d4seek(d, "CHARLIE"), r4success);
    DATA4* clone = d4openClone(d);
    ASSERT_NE(clone, nullptr);
    // The clone starts with the original's tag selected but keeps its own place: its seeks end on
    // record 2 while the original stays on record 3.
    EXPECT_EQ(d4tagSelected(clone), d4tagSelected(d));
    EXPECT_EQ(d4seek(clone, "BZ"), r4after);
    EXPECT_EQ(name(d), "charlie");
    EXPECT_EQ(d4seek(clone, "ALPHA"), r4success);
    EXPECT_EQ(d4recNoLow(clone), 2);
    EXPECT_EQ(d4recNoLow(d), 3);
    d4close(clone);
    EXPECT_EQ(name(d), "charlie");
}

TEST_F(XbaseTags, TwoHandlesSeeEachOthersAppends) {
    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(other, nullptr);
    d4tagSelectP(other, tagNamed(other, "NAME"));
    // The other handle was opened and its tag selected before this append, so its count and its
    // seek must both pick up the change.
    add(d, "Foxtrot", "Fresno", 6, 0, true);
    EXPECT_EQ(d4recCountDo(other), 6);
    EXPECT_EQ(d4seek(other, "FOX"), r4success);
    EXPECT_EQ(d4recNoLow(other), 6);
    d4close(other);
}

TEST_F(XbaseTags, ReindexRebuildsTheSameOrder) {
    d4tagSelectP(d, tagNamed(d, "NAME"));
    const auto before = walk(d);
    ASSERT_EQ(d4reindex(d), r4success);
    // Walks along the tag selected before the reindex, so the selection must outlast it, and Alpha
    // and alpha must keep their order despite equal keys.
    EXPECT_EQ(walk(d), before);
}

}  // namespace
}  // namespace qv::data::xbase::test
