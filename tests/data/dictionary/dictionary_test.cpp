/*
 * Checks the dictionary look-ups against known content whose columns carry odd names, so a right
 * answer has to come from a column's position. A look-up leaves its table on the record it found,
 * and the numbered accessors then read that current record, so each accessor check depends on the
 * look-up before it. Misses are tested as closely as hits, mostly with prefixes of names that
 * exist. The last test opens no dictionary and checks only the default message texts.
 */
#include "data/dictionary/dict_lookups.h"
#include "data/dictionary/errmsg_table.h"
#include "data/dictionary/errmsg_texts.h"
#include "core/errors/message_numbers.h"
#include "dict_fixture.h"

#include <cstring>

namespace qv::test {
namespace {

using namespace qv::data;

// Takes exactly 15 characters, trailing blanks included, so the comparisons also check the
// padding.
std::string name15(const core::TFldSpec& s) { return std::string(s.Name, 15); }

TEST_F(OpenDictionary, FilelocLookupReadsColumnsByPosition) {
    ASSERT_EQ(GetFilelocVals(*cb, "customer", "B01"), 0);
    // Text comes back at full column width: CUST plus four blanks makes eight. Where the padding
    // does not matter, the tests use rtrim.
    EXPECT_EQ(cb->GetFilelocStr(1), "CUST    ");
    EXPECT_EQ(rtrim(cb->GetFilelocStr(2)), "CUSTOMER");
    EXPECT_EQ(cb->GetFilelocStr(3), "B01");
    EXPECT_EQ(cb->GetFilelocStr(5), "B");
    EXPECT_EQ(rtrim(cb->GetFilelocStr(6)), "DATA");
    // BALANCE counts as 8 stored bytes, not its display size of 10, which gives 58 in all.
    EXPECT_EQ(cb->GetFilelocRecSize(), 8 + 30 + 8 + 12);  // the memo keeps its 12-byte link
    // The record length and the description have no text accessor.
    EXPECT_EQ(cb->GetFilelocStr(4), "");
    EXPECT_EQ(cb->GetFilelocStr(7), "");
}

// One wrong part is enough to miss: another company code, a shortened name, or a name one letter
// too long.
TEST_F(OpenDictionary, FilelocLookupNeedsTheWholeNameAndCompanyCode) {
    EXPECT_NE(GetFilelocVals(*cb, "CUSTOMER", "B02"), 0);
    EXPECT_NE(GetFilelocVals(*cb, "CUST", "B01"), 0);
    EXPECT_NE(GetFilelocVals(*cb, "CUSTOMERS", "B01"), 0);
}

TEST_F(OpenDictionary, XbaseTableIsFoundOnlyUnderCompanyCodeC) {
    // The fixture stores this file under a C followed by two blanks, yet the look-up asks for DBF.
    // C01 finds nothing although it starts with the same letter.
    EXPECT_EQ(GetFilelocVals(*cb, "INVOICE", "DBF"), 0);
    EXPECT_EQ(cb->GetFilelocStr(1), "INV     ");
    EXPECT_EQ(cb->GetFilelocStr(5), "C");
    EXPECT_NE(GetFilelocVals(*cb, "INVOICE", "C01"), 0);
}

TEST_F(OpenDictionary, FindFieldFillsTheSpecFromFiledict) {
    core::TFldSpec spec{};
    spec.KeyNum = 7;  // left to the caller
    ASSERT_TRUE(FindField(*cb, "CUSTNAME       ", spec));
    EXPECT_EQ(name15(spec), "CUSTNAME       ");
    // CUSTNAME follows the 8 bytes of CUSTNO. The unary plus hands the macro a promoted copy
    // instead of the member itself, so a character-sized number also prints as a number.
    EXPECT_EQ(+spec.Pos, 8u);
    EXPECT_EQ(spec.Typ, 'A');
    EXPECT_EQ(+spec.Dsize, 30);
    EXPECT_EQ(+spec.Isize, 30);
    EXPECT_TRUE(spec.FileFld);
    EXPECT_TRUE(spec.UpcaseFlg);
    EXPECT_EQ(+spec.KeyNum, 7);

    ASSERT_TRUE(FindField(*cb, "BALANCE", spec));
    // 8 bytes of CUSTNO and 30 of CUSTNAME come first, so BALANCE starts at 38.
    EXPECT_EQ(+spec.Pos, 38u);
    EXPECT_EQ(spec.Typ, 'N');
    EXPECT_EQ(+spec.Dec, 2);
    EXPECT_EQ(+spec.Isize, 8);
    EXPECT_FALSE(spec.UpcaseFlg);
}

TEST_F(OpenDictionary, NameLookupsMatchWholeNamesOnly) {
    core::TFldSpec spec{};
    EXPECT_FALSE(FindField(*cb, "CUST", spec));  // CUSTNO and CUSTNAME exist, CUST does not
    EXPECT_FALSE(FindField(*cb, "", spec));
    // CUST is a key of its own and also the start of CUSTNAMEKEY. The exact name gives key 1, and
    // 0 stands for no match.
    EXPECT_EQ(GetKeyNum(*cb, "CUST"), 1);
    EXPECT_EQ(GetKeyNum(*cb, "custnamekey"), 2);
    EXPECT_EQ(GetKeyNum(*cb, "CUSTNAME"), 0);  // a prefix of CUSTNAMEKEY
    EXPECT_EQ(GetKeyNum(*cb, "CUS"), 0);
    EXPECT_TRUE(FindDBFFldName(*cb, "INVAMT"));
    // Column 3 holds the short name the fixture gives INVAMT.
    EXPECT_EQ(rtrim(cb->GetFileDBFStr(3)), "AMT");
    EXPECT_FALSE(FindDBFFldName(*cb, "INVA"));
}

TEST_F(OpenDictionary, FindDfldZeroesEverythingItDoesNotSet) {
    core::TFldSpec spec;
    // Filling the spec with a non-zero pattern first exposes any checked member that FindDfld
    // leaves untouched. FindField differs here: it keeps the caller's KeyNum.
    std::memset(static_cast<void*>(&spec), 0x5a, sizeof spec);
    ASSERT_TRUE(FindDfld(*cb, "USERNAME", spec));
    EXPECT_EQ(name15(spec), "USERNAME       ");
    EXPECT_EQ(spec.Typ, 'A');
    EXPECT_EQ(+spec.Dsize, 20);
    EXPECT_TRUE(spec.UpcaseFlg);
    EXPECT_FALSE(spec.FileFld);
    EXPECT_EQ(+spec.Pos, 0u);
    EXPECT_EQ(+spec.PictLoc, 0);
    EXPECT_EQ(+spec.FileHndl, 0);
    EXPECT_FALSE(FindDfld(*cb, "USER", spec));
}

// An index of the wrong kind or out of range gives an empty string or 0, not an error, so a caller
// cannot tell it from a blank or zero column.
TEST_F(OpenDictionary, AccessorsAnswerOnlyTheirListedIndexes) {
    core::TFldSpec spec{};
    ASSERT_TRUE(FindField(*cb, "INVAMT", spec));
    EXPECT_EQ(cb->GetFiledictStr(1), "INV     ");
    EXPECT_EQ(cb->GetFiledictStr(4), "N");
    EXPECT_EQ(cb->GetFiledictStr(3), "");  // offset is an integer column
    EXPECT_EQ(cb->GetFiledictInt(7), 12);
    EXPECT_EQ(cb->GetFiledictInt(6), 2);
    EXPECT_EQ(cb->GetFiledictInt(2), 0);   // field name is a text column
    EXPECT_EQ(cb->GetFiledictInt(99), 0);
    ASSERT_TRUE(FindDBFFldName(*cb, "INVAMT"));
    EXPECT_EQ(cb->GetFileDBFInt(4), 12);
    EXPECT_EQ(cb->GetFileDBFInt(5), 3);
    EXPECT_EQ(cb->GetFileDBFStr(4), "");
}

TEST_F(OpenDictionary, ClosedTablesReadEmpty) {
    // TearDown closes the tables again, so CloseDictFiles must also accept tables that are already
    // closed.
    CloseDictFiles(*cb);
    EXPECT_EQ(cb->GetFilelocStr(1), "");
    EXPECT_EQ(cb->GetFiledictInt(3), 0);
    EXPECT_EQ(cb->GetFileDBFStr(2), "");
    EXPECT_EQ(cb->FindCBRecRT(cb->FilelocHandle, 'F', 0), kDictNotOpen);
    core::TFldSpec spec{};
    EXPECT_FALSE(FindField(*cb, "CUSTNO", spec));
    EXPECT_EQ(GetKeyNum(*cb, "CUST"), 0);
}

// The table holds two records, TOTAL and USERNAME, so one step from either end succeeds and the
// second reports kDictEnd. After running off the end, L and F still find a record.
TEST_F(OpenDictionary, FindCBRecRTWalksAndReportsEnds) {
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'F', 0), 0);
    EXPECT_EQ(rtrim(cb->GetFiledfldStr(1)), "TOTAL");
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'N', 0), 0);
    EXPECT_EQ(rtrim(cb->GetFiledfldStr(1)), "USERNAME");
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'N', 0), kDictEnd);
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'L', 0), 0);
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'P', 0), 0);
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'P', 0), kDictEnd);
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'F', 5), kDictNotOpen);  // no tag 5
    // The refused tag leaves the earlier one selected, while 255 below is accepted and kept.
    EXPECT_EQ(cb->FiledfldHandle.TagNum, 0);
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'F', 255), 0);
    EXPECT_EQ(cb->FiledfldHandle.TagNum, 255);
    // 'G' accepts the next record after the key.
    TCBMgr::assignKey(cb->FiledfldHandle, cb->FFiledfldRecord.DfldName, "TOTALS");
    // TOTALS sorts after TOTAL and before USERNAME, so the search lands on USERNAME.
    EXPECT_EQ(cb->FindCBRecRT(cb->FiledfldHandle, 'G', 0), 0);
    EXPECT_EQ(rtrim(cb->GetFiledfldStr(1)), "USERNAME");
}

TEST_F(OpenDictionary, LookupsNeverWriteTheDictionary) {
    const auto before = readFile(dir.path() / "FILELOC.DBF");
    EXPECT_EQ(GetFilelocVals(*cb, "CUSTOMER", "B01"), 0);
    // Changes the current record in memory only. Moving to another record and closing the tables
    // are both points where a pending change could be written, so the file is compared after both.
    cb->SetFilelocStr(6, "SOMEWHERE");
    EXPECT_EQ(GetFilelocVals(*cb, "INVOICE", "DBF"), 0);
    CloseDictFiles(*cb);
    EXPECT_EQ(readFile(dir.path() / "FILELOC.DBF"), before);
}

TEST_F(OpenDictionary, EveryMessageNumberHasAText) {
    ErrmsgMessageTable table(*cb);
    for (const ErrmsgText& m : defaultErrmsgTexts()) {
        auto text = table.text(m.number);
        ASSERT_TRUE(text.has_value()) << m.number;
        EXPECT_EQ(*text, m.text) << m.number;
    }
    EXPECT_EQ(table.text(core::no_fileloc_rec).value_or(""), "There is no FILELOC record for the file @");
    // The month names run in order from 93 to 104, so a month m from 1 to 12 is message 92 + m.
    EXPECT_EQ(table.text(93).value_or(""), "January");
    EXPECT_EQ(table.text(104).value_or(""), "December");
    EXPECT_FALSE(table.text(9999).has_value());
    // 3 lies within the range in use but has no text, so a gap gives no value, just as a number
    // past the end does.
    EXPECT_FALSE(table.text(3).has_value());
}

// The list is kept by hand: a number added to message_numbers.h goes unchecked until it is added
// here too.
TEST(ErrmsgTexts, CoverEveryNamedNumber) {
    // Every number in message_numbers.h, as listed there.
    const std::uint16_t named[] = {
        0,   1,   2,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,
        22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,
        43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
        64,  65,  66,  67,  68,  69,  70,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  105, 106, 107,
        108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 128, 129,
        130, 131, 135, 137, 138, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 155, 156, 157, 158, 200, 201,
        202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222,
        223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243,
        260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 276, 277, 278, 279, 313, 400, 401, 402,
        403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 417, 418, 419, 420, 421, 422, 423,
        424, 425, 426};
    for (std::uint16_t n : named) {
        bool found = false;
        for (const ErrmsgText& m : defaultErrmsgTexts()) found = found || m.number == n;
        EXPECT_TRUE(found) << n;
    }
    // Runs over the texts rather than the list, so texts for unlisted numbers are held to the
    // length limit as well.
    for (const ErrmsgText& m : defaultErrmsgTexts()) EXPECT_LE(m.text.size(), 254u) << m.number;
}

}  // namespace
}  // namespace qv::test
