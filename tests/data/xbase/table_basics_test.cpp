/*
 * Checks the table library's everyday calls against real files: creating, appending, reopening,
 * converting numbers and dates, tracking unsaved changes, deletion marks, refused requests and
 * expressions. The fixture gives each test its own temporary directory and library handle, and the
 * tests then work on its customer table or create a table of their own. A row is built in the
 * record buffer, which is started, blanked and filled field by field, and it joins the table only
 * with d4append. Values are read back through field handles of the current record, mostly as exact
 * text, so column widths and padding blanks are part of what is checked.
 */
#include <cstdlib>
#include <cstring>

#include "data/xbase/julian_date.h"
#include "tests/data/xbase/xbase_fixture.h"

namespace qv::data::xbase::test {
namespace {

using XbaseBasics = XbaseTest;

TEST_F(XbaseBasics, CreateAppendReopenKeepsEveryColumnType) {
    DATA4* d = createCustomers();
    ASSERT_NE(d, nullptr);
    const long due = julianFromYmd(1999, 12, 31);
    ASSERT_EQ(add(d, "Smith", "Boston", 12.5, due, true), r4success);
    ASSERT_EQ(add(d, "Jones", "Denver", -3, 0, false), r4success);
    ASSERT_EQ(d4close(d), r4success);

    // Opened by its bare name, although the fixture created it as CUST.DBF. The reopen also makes
    // the checks below read the file and not the buffer that the appends filled.
    d = d4open(lib.c4, path("CUST"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4recCountDo(d), 2);
    EXPECT_EQ(d4numFields(d), 6);
    // The leading 1 is the deletion mark in front of the columns; with the six widths it makes a
    // record of 45 bytes.
    EXPECT_EQ(d4recWidthLow(d), 1 + 10 + 8 + 7 + 8 + 1 + 10);
    ASSERT_EQ(d4go(d, 1), r4success);
    EXPECT_EQ(f4str(d4field(d, "NAME")), "Smith     ");
    EXPECT_EQ(f4str(d4field(d, "QTY")), "  12.50");
    EXPECT_DOUBLE_EQ(f4double(d4field(d, "QTY")), 12.5);
    EXPECT_EQ(f4str(d4field(d, "DUE")), "19991231");
    // A date column read as an integer gives the Julian day, the same number add() passed to
    // f4assignLong.
    EXPECT_EQ(f4int(d4field(d, "DUE")), due);
    EXPECT_EQ(f4str(d4field(d, "OK")), "T");
    ASSERT_EQ(d4go(d, 2), r4success);
    EXPECT_EQ(f4str(d4field(d, "QTY")), "  -3.00");
    // The second row was added with Julian day 0, which stands for no date: eight blanks in the
    // column, and 0 again when read.
    EXPECT_EQ(f4str(d4field(d, "DUE")), "        ");
    EXPECT_EQ(f4int(d4field(d, "DUE")), 0);
    // Records count from 1, so with two rows both 3 and 0 lie outside the table and give r4entry.
    EXPECT_EQ(d4go(d, 3), r4entry);
    EXPECT_EQ(d4go(d, 0), r4entry);
}

TEST_F(XbaseBasics, DatesConvertBetweenJulianDaysAndText) {
    // Day 0 of the system's own day count (1899-12-30) is Julian day 2415019.
    EXPECT_EQ(date4assign(2415019), "18991230");
    EXPECT_EQ(date4long("18991230"), 2415019);
    EXPECT_EQ(date4long("20000229"), julianFromYmd(2000, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it had no 29 February. Text that is no date
    // gives 0, just as a blank one does, while the same day in 2000 converts.
    EXPECT_EQ(date4long("19000229"), 0);
    EXPECT_EQ(date4long("        "), 0);
    EXPECT_EQ(date4assign(0), "        ");
}

TEST_F(XbaseBasics, NumberTooWideForItsColumnBecomesStars) {
    DATA4* d = createCustomers();
    // 123456.00 needs nine characters and the column has seven. The append still reports success,
    // so only the stars tell that the value was lost.
    ASSERT_EQ(add(d, "A", "X", 123456.0, 0, true), r4success);
    EXPECT_EQ(f4str(d4field(d, "QTY")), "*******");
}

// Whole scaled values take a short path of their own; halves, long fractions and signed
// zero go through printf. Both must give printf's digits.
TEST_F(XbaseBasics, NumbersAreStoredAsPrintfRoundsThem) {
    const std::vector<FIELD4INFO> fields = {{"N72", 'N', 7, 2}, {"N30", 'N', 3, 0}, {"N104", 'N', 10, 4}, {"N200", 'N', 20, 0}};
    DATA4* d = d4create(lib.c4, path("NUMS.DBF"), fields, {});
    ASSERT_NE(d, nullptr);
    struct Case { const char* field; double value; const char* stored; };
    // The sign takes a place, so N72 runs from -999.99 to 9999.99. Rounding comes before the width
    // check: 999.5 becomes 1000 and no longer fits N30, while the exact half 998.5 goes to the
    // even 998. 2.675 lies just below the half as a double and gives 2.67, and -12345678901234567
    // is beyond 2^53, where doubles are two apart, hence the 8 at its end.
    const Case cases[] = {
        {"N72", 12.5, "  12.50"},     {"N72", -3.25, "  -3.25"},  {"N72", 0, "   0.00"},
        {"N72", -0.0, "  -0.00"},     {"N72", 0.125, "   0.12"},  {"N72", 2.675, "   2.67"},
        {"N72", 0.1, "   0.10"},      {"N72", 9999.99, "9999.99"}, {"N72", 10000, "*******"},
        {"N72", -999.99, "-999.99"},  {"N30", 999, "999"},        {"N30", 999.5, "***"},
        {"N30", 998.5, "998"},        {"N30", -99, "-99"},        {"N30", 1000, "***"},
        {"N104", 1.00005, "    1.0001"}, {"N104", 123456.7891, "**********"}, {"N104", -1234.5678, "-1234.5678"}, {"N104", -12345.6789, "**********"},
        {"N200", 1e15, "    1000000000000000"}, {"N200", 4503599627370497.0, "    4503599627370497"},
        {"N200", -12345678901234567.0, "  -12345678901234568"},
    };
    for (const auto& c : cases) {
        // No case calls d4append. Each one starts and blanks the buffer again, so digits from the
        // case before can't show through.
        ASSERT_EQ(d4appendStart(d, 0), r4success);
        d4blank(d);
        EXPECT_EQ(f4assignDouble(d4field(d, c.field), c.value), r4success);
        EXPECT_EQ(f4str(d4field(d, c.field)), c.stored) << c.field << " " << c.value;
    }
}

// Columns as another program may have left them: f4double gives exactly what strtod makes of
// the stored text, on the short path (plain digits and a point) and off it.
TEST_F(XbaseBasics, NumberColumnsReadAsStrtodReadsThem) {
    const std::vector<FIELD4INFO> fields = {{"N", 'N', 20, 4}};
    DATA4* d = d4create(lib.c4, path("READ.DBF"), fields, {});
    ASSERT_NE(d, nullptr);
    // Every text is exactly 20 characters, the width of the column and the count given to memcpy
    // below. Keep that when adding one.
    const char* stored[] = {
        "             12.5000", "             -3.2500", "              0.1000", "             -0.0000",
        "     123456789012345", "    1234567890123456", "   0.000000000000001", "  99999999999.999999",
        "                   7", "                  7.", "                 .25", "                    ",
        "                   -", "              1.5e03", "                  +4", "             12 34  ",
        "********************", "   00000000000000042", "             1..5   ", "  -9007199254740993 ",
    };
    for (const char* text : stored) {
        ASSERT_EQ(d4appendStart(d, 0), r4success);
        d4blank(d);
        // The + 1 steps over the deletion mark to the first column.
        std::memcpy(d4recordLow(d) + 1, text, 20);  // the bytes as they stand, not as an assign puts them
        const double want = std::strtod(text, nullptr);
        const double got = f4double(d4field(d, "N"));
        // Comparing the bytes tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "'" << text << "': " << got << " against " << want;
    }
}

TEST_F(XbaseBasics, WriteChangedFlagAndMovingWritesPendingChanges) {
    DATA4* d = createCustomers();
    add(d, "Ann", "A", 1, 0, true);
    add(d, "Bob", "B", 2, 0, true);
    ASSERT_EQ(d4go(d, 1), r4success);
    // An argument of -1 asks for the flag without touching it, while 0 clears it.
    EXPECT_EQ(d4changed(d, -1), 0);
    f4assign(d4field(d, "NAME"), "Anna");
    EXPECT_EQ(d4changed(d, -1), 1);
    ASSERT_EQ(d4go(d, 2), r4success);  // moving away writes it
    ASSERT_EQ(d4go(d, 1), r4success);
    EXPECT_EQ(name(d), "Anna");

    f4assign(d4field(d, "NAME"), "Discard");
    d4changed(d, 0);  // the system drops unsaved changes this way
    ASSERT_EQ(d4go(d, 2), r4success);
    ASSERT_EQ(d4go(d, 1), r4success);
    EXPECT_EQ(name(d), "Anna");
}

TEST_F(XbaseBasics, DeleteRecallAndDeletedFlag) {
    DATA4* d = createCustomers();
    add(d, "Ann", "A", 1, 0, true);
    ASSERT_EQ(d4go(d, 1), r4success);
    d4delete(d);
    EXPECT_EQ(d4deleted(d), 1);
    // The mark has to reach the file before the second handle, opened below, can find it there.
    ASSERT_EQ(d4flush(d), r4success);
    DATA4* other = d4open(lib.c4, path("CUST.DBF"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(d4go(other, 1), r4success);
    EXPECT_EQ(d4deleted(other), 1);
    d4recall(other);
    EXPECT_EQ(d4deleted(other), 0);
    d4close(other);
}

TEST_F(XbaseBasics, ManyColumnsAndLongRecords) {
    std::vector<FIELD4INFO> fields;
    // 300 columns of 200 bytes and the deletion mark make 60001 bytes, close to the 65535 that the
    // header's two-byte record length can hold.
    for (int i = 0; i < 300; ++i) fields.push_back({"F" + std::to_string(i), 'C', 200, 0});
    DATA4* d = d4create(lib.c4, path("WIDE.DBF"), fields, {});
    ASSERT_NE(d, nullptr);
    d4appendStart(d, 0);
    d4blank(d);
    // d4fieldJ counts from 1 while the names count from 0, so column 300 is F299.
    f4assign(d4fieldJ(d, 300), "last");
    ASSERT_EQ(d4append(d), r4success);
    d4close(d);
    d = d4open(lib.c4, path("WIDE.DBF"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d4numFields(d), 300);
    d4top(d);
    EXPECT_EQ(trimmed(f4str(d4fieldJ(d, 300))), "last");
    EXPECT_EQ(f4name(d4fieldJ(d, 300)), "F299");
}

TEST_F(XbaseBasics, BadDescriptionsAreRefused) {
    struct Case { const char* what; std::vector<FIELD4INFO> fields; std::vector<TAG4INFO> tags; };
    const std::vector<Case> cases = {
        {"no columns", {}, {}},
        {"name too long", {{"ABCDEFGHIJK", 'C', 5, 0}}, {}},
        {"duplicate column", {{"A", 'C', 5, 0}, {"A", 'N', 5, 0}}, {}},
        {"bad type", {{"A", 'X', 5, 0}}, {}},
        {"zero length", {{"A", 'C', 0, 0}}, {}},
        {"unknown tag column", {{"A", 'C', 5, 0}}, {{"T", "B", "", 0, 0}}},
        {"filter not logical", {{"A", 'C', 5, 0}}, {{"T", "A", "A", 0, 0}}},
        {"memo in key", {{"A", 'M', 10, 0}}, {{"T", "A", "", 0, 0}}},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left, so the negative code checked below must come from
        // this create.
        code4errorCode(lib.c4, 0);
        EXPECT_EQ(d4create(lib.c4, path("BAD.DBF"), c.fields, c.tags), nullptr) << c.what;
        EXPECT_LT(code4errorCode(lib.c4), 0) << c.what;
    }
}

TEST_F(XbaseBasics, MissingTableGivesOpenError) {
    EXPECT_EQ(d4open(lib.c4, path("NOPE.DBF")), nullptr);
    // Setting the code returns the old one, so this line reads e4open and clears it in one call;
    // the next line sees the 0.
    EXPECT_EQ(code4errorCode(lib.c4, 0), e4open);
    EXPECT_EQ(code4errorCode(lib.c4), 0);
}

TEST_F(XbaseBasics, SafetyRefusesToOverwrite) {
    d4close(createCustomers());
    // The fixture's handle starts with safety off, which lets tests recreate files freely. Here it
    // is on while CUST.DBF from the line above still exists.
    code4safety(lib.c4, 1);
    const std::vector<FIELD4INFO> fields = {{"A", 'C', 5, 0}};
    EXPECT_EQ(d4create(lib.c4, path("CUST.DBF"), fields, {}), nullptr);
    EXPECT_EQ(code4errorCode(lib.c4), e4create);
}

TEST_F(XbaseBasics, ExpressionsEvaluateOnTheCurrentRecord) {
    DATA4* d = createCustomers();
    add(d, "smith", "Boston", 7, julianFromYmd(2024, 2, 29), true);
    struct Case { const char* expr; const char* text; int len; };
    // The length belongs to the expression and not to the current value: TRIM(NAME)+"|" gives six
    // characters here but reports 11, the full ten of NAME and the bar. STR without a width gives
    // ten places and no decimals.
    const Case cases[] = {
        {"UPPER(NAME)", "SMITH     ", 10},
        {"NAME+DTOS(DUE)", "smith     20240229", 18},
        {"STR(QTY,7,2)", "   7.00", 7},
        {"STR(QTY)", "         7", 10},
        {"IIF(OK,\"T\",\"F\")", "T", 1},
        {"SUBSTR(CITY,2,3)", "ost", 3},
        {"LEFT(CITY,2)+RIGHT(CITY,3)", "Bon  ", 5},
        {"TRIM(NAME)+\"|\"", "smith|", 11},
        {".NOT. DELETED()", "T", 1},
        {"DELETED()", "F", 1},
        {"cust->city", "Boston  ", 8},
    };
    for (const auto& c : cases) {
        EXPR4* e = expr4parse(d, c.expr);
        ASSERT_NE(e, nullptr) << c.expr;
        EXPECT_EQ(expr4str(e), c.text) << c.expr;
        EXPECT_EQ(expr4lenCB(e), c.len) << c.expr;
        expr4free(e);
    }
    for (const char* bad : {"", "NAME+", "STR(NAME)", "FOO(1)", "NAME+QTY", "(NAME", "\"open", "SUBSTR(NAME,QTY)"}) {
        EXPECT_EQ(expr4parse(d, bad), nullptr) << bad;
    }
}

}  // namespace
}  // namespace qv::data::xbase::test
