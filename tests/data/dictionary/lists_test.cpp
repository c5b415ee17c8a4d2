/*
 * Checks the lists read from an open data dictionary: the number of DBF columns a file needs, its
 * fields as single columns or as whole arrays, and its index tags. Most tests use the
 * OpenDictionary fixture, whose cb already has the dictionary tables open, and name files by
 * buffer code padded with blanks to eight characters. A list that succeeds ends with an entry
 * whose Name is empty, hence the "+ 1" in the sizes. A list that can't be built in full is
 * reported by a false return, and a count by -1.
 */
#include "data/dictionary/field_lists.h"
#include "dict_fixture.h"

namespace qv::test {
namespace {

using namespace qv::data;

TEST_F(OpenDictionary, NumFieldsCountsArrayElements) {
    // A field of 0 elements still takes one column, as one of 1 element does: 1 + 1 + 12 = 14.
    EXPECT_EQ(GetNumFieldsForInit(*cb, "INV     "), 14);  // 0, 1 and 12 elements
    EXPECT_EQ(GetNumFieldsForInit(*cb, "PRICES  "), 1 + 2 + 3 + 12);
    EXPECT_EQ(GetNumFieldsForInit(*cb, "NOSUCH  "), -1);
    EXPECT_EQ(GetNumFieldsForInit(*cb, "CUST    "), -1);  // keyed file: no FILEDBF rows
}

TEST_F(OpenDictionary, FieldsForInitSpreadArraysIntoNumberedColumns) {
    std::vector<TCBFldInfo> list;
    ASSERT_TRUE(GetFieldsForInit(*cb, "PRICES  ", list));
    ASSERT_EQ(list.size(), 18u + 1);
    // The closing entry comes after the 18 columns, so a caller can walk the list until it meets
    // an empty Name.
    EXPECT_TRUE(list.back().Name.empty());
    struct Row {
        std::size_t at;
        const char* name;
        int offset, column, element;
    };
    // Offsets advance by the stored size and columns by one: PRICE1 to PRICE3 lie 8 bytes apart at
    // 20, 28 and 36, and LONGNAME12 lies at 44 + 11 * 2 = 66. Columns and elements both count from
    // 1.
    const Row rows[] = {{0, "PRCODE", 0, 1, 1},      {1, "SIZES1", 10, 2, 1},     {2, "SIZES2", 15, 3, 2},
                        {3, "PRICE1", 20, 4, 1},     {4, "PRICE2", 28, 5, 2},     {5, "PRICE3", 36, 6, 3},
                        {6, "LONGNAME01", 44, 7, 1}, {17, "LONGNAME12", 66, 18, 12}};
    for (const Row& r : rows) {
        const TCBFldInfo& e = list[r.at];
        EXPECT_EQ(e.Name, r.name) << r.at;
        EXPECT_EQ(e.Offset, r.offset) << r.at;
        EXPECT_EQ(e.DBFStart, r.column) << r.at;
        EXPECT_EQ(e.ArrayNum, r.element) << r.at;
    }
    EXPECT_EQ(list[3].Typ, 'N');
    EXPECT_EQ(list[3].Isize, 8);
    EXPECT_EQ(list[3].Dsize, 10);
    EXPECT_EQ(list[3].Dec, 2);
}

TEST_F(OpenDictionary, FieldListRefusesToBeCutShort) {
    std::vector<TCBFldInfo> list;
    // The file needs 18 columns, so a limit of 5 gives a failure, not a list of the first five.
    EXPECT_FALSE(GetFieldsForInit(*cb, "PRICES  ", list, 5));
    EXPECT_FALSE(GetFieldsForInit(*cb, "CUST    ", list));
}

TEST(ElementNames, DigitsReplaceTheEndOfTheShortName) {
    struct Case {
        const char* shortName;
        int elements, e;
        const char* name;
    };
    // The number is as wide as the element count and the whole name stays within ten characters:
    // 12 elements turn LONGNAME10 into LONGNAME plus 01, and 100 elements leave seven letters
    // before 007. Counts of 0 and 1 add no digits, and trailing blanks are dropped.
    const Case cases[] = {{"AMT", 12, 1, "AMT01"},          {"AMT", 12, 12, "AMT12"},
                          {"LONGNAME10", 12, 1, "LONGNAME01"}, {"LONGNAME10", 12, 12, "LONGNAME12"},
                          {"PRICE", 3, 2, "PRICE2"},         {"PRICE", 1, 1, "PRICE"},
                          {"PRICE     ", 0, 1, "PRICE"},     {"ABCDEFGHIJ", 100, 7, "ABCDEFG007"}};
    for (const Case& c : cases) EXPECT_EQ(ElementName(c.shortName, c.elements, c.e), c.name) << c.shortName;
}

TEST_F(OpenDictionary, AllFieldsForFileSkipsBlankHTypes) {
    std::vector<TCBFldInfo> list;
    ASSERT_TRUE(GetAllFieldsForFile(*cb, "INV     ", list));
    ASSERT_EQ(list.size(), 3u + 1);
    EXPECT_EQ(list[2].Name, "INVAMT         ");
    // Here an array stays one entry, so ArrayNum holds its element count and DBFStart its first
    // column, where GetFieldsForInit gives an element number and a column for each.
    EXPECT_EQ(list[2].ArrayNum, 12);
    EXPECT_EQ(list[2].DBFStart, 3);
    // A keyed file has no FILEDBF rows; the open command asks without them.
    EXPECT_FALSE(GetAllFieldsForFile(*cb, "CUST    ", list));
    ASSERT_TRUE(GetAllFieldsForFile(*cb, "CUST    ", list, kNoListLimit, false));
    ASSERT_EQ(list.size(), 3u + 1);  // CUSTMEMO has a blank H-type
    EXPECT_EQ(list[1].Name, "CUSTNAME       ");
    EXPECT_EQ(list[1].Offset, 8);
    // Without FILEDBF rows there is no column to point at, so the start stays 0.
    EXPECT_EQ(list[1].DBFStart, 0);
}

TEST_F(OpenDictionary, KeysForInitBuildTagExpressionsPerType) {
    std::vector<TCBKeyInfo> keys;
    ASSERT_TRUE(GetKeysForInit(*cb, "KT      ", keys));
    ASSERT_EQ(keys.size(), 5u + 1);
    struct Expect {
        const char* name;
        const char* expr;
        bool unique, descend, ignoreCase;
    };
    // Each part of a tag is text: dates go through DTOS, numbers through STR with their width and
    // decimals, and a logical field becomes T or F, so that parts can be joined with "+".
    const Expect expected[] = {{"KTNAMEDUE", "NAME+DTOS(DUE)", false, false, false},
                               {"KTQTYKEY", "STR(QTY,7,2)", true, true, false},
                               {"KTFLAGKEY", "IIF(FLAG,\"T\",\"F\")", false, false, true},
                               {"KTTIMEKEY", "STR(TM,6,0)", false, false, false},
                               {"KTCNTKEY", "STR(CNT,5,0)", false, false, false}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(keys[i].Name, expected[i].name);
        EXPECT_EQ(keys[i].Expr, expected[i].expr);
        EXPECT_EQ(keys[i].Filter, ".NOT. DELETED()");
        EXPECT_EQ(keys[i].Unique, expected[i].unique) << i;
        EXPECT_EQ(keys[i].Descend, expected[i].descend) << i;
        EXPECT_EQ(keys[i].IgnoreCase, expected[i].ignoreCase) << i;
    }
    EXPECT_TRUE(keys[5].Name.empty());
}

TEST_F(OpenDictionary, KeysForInitTakesAllTwentyFourSlots) {
    std::vector<TCBKeyInfo> keys;
    ASSERT_TRUE(GetKeysForInit(*cb, "WIDE    ", keys));
    // The last of the 24 slots must be read too; a loop that stopped one early would lose
    // WIDEKEY24.
    ASSERT_EQ(keys.size(), 24u + 1);
    EXPECT_EQ(keys[23].Name, "WIDEKEY24");
    EXPECT_EQ(keys[23].Expr, "W24");
    EXPECT_FALSE(GetKeysForInit(*cb, "NOSUCH  ", keys));
    EXPECT_FALSE(GetKeysForInit(*cb, "CUST    ", keys));  // its key fields have no FILEDBF rows
}

}  // namespace
}  // namespace qv::test
