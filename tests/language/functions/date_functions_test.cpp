/*
 * Evaluates date and time expressions and compares the text, number or raw bytes they give. Before
 * each test the time zone is fixed and a small program is run that sets D1 and T1, so expressions
 * can use those variables as well as the recorded clock. Two tables hold the cases with text and
 * number results, and single tests cover missing month names, an unchecked date and fractions of a
 * second.
 */
#include "tests/language/functions/function_fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>

namespace qv::test {
namespace {

using namespace std::string_literals;

class DateFunctions : public FunctionProgram {
protected:
    void SetUp() override {
        // The recording host's clock reads 2026-01-02 03:04:05 UTC.
        setenv("TZ", "UTC", 1);
        // Makes the C library read the changed TZ. Without it DATE() and TIME() could follow the
        // zone of the machine that runs the test.
        tzset();
        FunctionProgram::SetUp();
        // The later expressions depend on these values: D1 is 5 March 2024 and T1 is 13:05:30.
        declare({"DEFINE D1 TYPE D", "DEFINE T1 TYPE T", "START: D1 = STOD(\"20240305\")", "T1 = CTOT(\"13:05:30\")", "QUIT"});
        runFrom("START");
    }
};

struct TextCase {
    const char* expression;
    std::string text;
};

class DateTexts : public DateFunctions, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DateTexts, GiveTheirText) {
    // Month names come from messages that must be installed first; without them the text reads
    // Month Error.
    installMonthNames();
    EXPECT_EQ(eval(GetParam().expression).text, GetParam().text) << GetParam().expression;
}

// With "O" RTOD takes a Julian day number, so 2440588 is 1 January 1970. Accepted days run from
// 2305448 to 3182029, the years 1600 to 3999, and one day outside gives zeros. Without it the
// count is the one where 45351 is 29 February 2024. DTOC picks its layout by the size given. The
// three-digit year ends in a NUL, which the s suffix keeps in the expected string. Midnight from
// RTOT comes out as one hundredth of a second, not zero.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTexts,
    ::testing::Values(
        TextCase{"DTOS(STOD(\"19991231\"))", "19991231"}, TextCase{"DTOS(CTOD(\"\"))", "00000000"},
        TextCase{"DTOC(STOD(\"19991231\"))", "12/31/99"}, TextCase{"DTOC(STOD(\"19991231\"),10)", "12/31/1999"},
        TextCase{"DTOC(STOD(\"19991231\"),99)", "19991231"}, TextCase{"DTOC(STOD(\"19991231\"),5)", "12/99"},
        TextCase{"DTOS(RTOD(2440588,\"O\"))", "19700101"}, TextCase{"DTOS(RTOD(2460370,\"O\"))", "20240229"},
        TextCase{"DTOS(RTOD(2305448,\"O\"))", "16000101"}, TextCase{"DTOS(RTOD(100,\"O\"))", "00000000"},
        TextCase{"DTOS(RTOD(2305447,\"O\"))", "00000000"}, TextCase{"DTOS(RTOD(3182029,\"O\"))", "39991231"},
        TextCase{"DTOS(RTOD(3182030,\"O\"))", "00000000"},
        TextCase{"DTOS(RTOD(1721119,\"O\"))", "00000000"}, TextCase{"DTOS(RTOD(45351))", "20240229"},
        TextCase{"DTOS(RTOD(0,\"O\"))", "00000000"}, TextCase{"DTOS(CTOD(45351))", "20240229"},
        TextCase{"DTOS(CTOD(\"02/29/2024\"))", "20240229"},
        TextCase{"CDOW(STOD(\"20240229\"))", "Thursday"}, TextCase{"CDOW(STOD(\"20241329\"))", ""},
        TextCase{"CMNTH(STOD(\"20240229\"))", "February"}, TextCase{"CMNTH(CTOD(\"\"))", ""},
        TextCase{"YEAR(STOD(\"20240229\"))", "2024"}, TextCase{"YEAR(STOD(\"09990101\"))", "999\0"s},
        TextCase{"DMY(D1)", " 5 March 2024"}, TextCase{"DMY(D1,\"S\")", " 5 Mar 24"},
        TextCase{"MDY(D1)", "March  5, 2024"}, TextCase{"MDY(D1,\"S\")", "Mar  5, 24"},
        TextCase{"DMY(STOD(\"20241225\"))", "25 December 2024"},
        TextCase{"TTOC(T1,5)", "13:05"}, TextCase{"TTOC(T1,7)", "01:05 P"}, TextCase{"TTOC(T1,8)", "13:05:30"},
        TextCase{"TTOC(CTOT(3600),8)", "01:00:00"},
        TextCase{"TTOC(FTOT(3600.7),11)", "01:00:00.00"}, TextCase{"TTOC(RTOT(\"12:00 A\"),11)", "00:00:00.01"},
        TextCase{"DTOS(STOD(\"2024 3 5\"))", "20240305"}, TextCase{"DTOS(DATE())", "20260102"},
        TextCase{"TTOC(TIME(),8)", "03:04:05"}));

TEST_F(DateFunctions, WithoutTheMonthMessagesTheMonthIsMonthError) {
    EXPECT_EQ(eval("DMY(D1)").text, " 5 Month Error 2024");
    // The short form keeps the first three letters of whatever stands for the month, so the error
    // text shrinks to Mon.
    EXPECT_EQ(eval("MDY(D1,\"S\")").text, "Mon  5, 24");
    EXPECT_TRUE(host_.boxes.empty());
}

struct NumberCase {
    const char* expression;
    std::int32_t value;
};

class DateNumbers : public DateFunctions, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(DateNumbers, GiveTheirNumber) { EXPECT_EQ(eval(GetParam().expression).integer, GetParam().value) << GetParam().expression; }

// Weekdays count from Sunday as 1, so Thursday 29 February 2024 gives 5, and an impossible date
// gives 0. Without an argument the clock's date is used, a Friday in January. TTOR gives seconds
// since midnight: 13 * 3600 + 5 * 60 + 30 is 47130.
INSTANTIATE_TEST_SUITE_P(
    Table, DateNumbers,
    ::testing::Values(NumberCase{"DOW(STOD(\"20240229\"))", 5}, NumberCase{"DOW(STOD(\"20241329\"))", 0},
                      NumberCase{"DOW(STOD(\"18991231\"))", 1}, NumberCase{"DOW()", 6},
                      NumberCase{"MNTH(D1)", 3}, NumberCase{"MNTH()", 1}, NumberCase{"DOM(D1)", 5},
                      NumberCase{"DOM(STOD(\"20240230\"))", 0}, NumberCase{"DTOR(STOD(\"20240229\"))", 45351},
                      NumberCase{"DTOR(D1)", 45356}, NumberCase{"TTOR(T1)", 47130}, NumberCase{"TTOR(CTOT(3600))", 3600}));

TEST_F(DateFunctions, StodBuildsTheDateWithoutCheckingIt) {
    const Result r = eval("STOD(\"20241340\")");
    ASSERT_EQ(r.typ, 'D');
    // A date is stored as day, month and a two-byte year, low byte first: 0x07E8 is 2024. Day 40
    // and month 13 are kept as given.
    EXPECT_EQ(r.bytes, (std::vector<std::uint8_t>{40, 13, 0xE8, 0x07}));
}

TEST_F(DateFunctions, TtofKeepsTheHundredths) {
    const Result r = eval("TTOF(CTOT(\"00:01:30.50\"))");
    EXPECT_EQ(r.typ, 'N');
    // One minute and 30.50 seconds make 90.5, so the fraction survives the conversion.
    EXPECT_DOUBLE_EQ(r.number, 90.5);
}

}  // namespace
}  // namespace qv::test
