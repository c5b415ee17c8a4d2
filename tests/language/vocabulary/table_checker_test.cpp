/*
 * Feeds small vocabulary tables to the reader and the checker and looks at the messages they
 * produce. A helper puts a fixed list of option words in front of the rows under test and collects
 * the errors of both steps in one list. The parameterised cases hold one fault each and must give
 * exactly one message, so a fault that sets off a second message fails too. The plain tests cover
 * what is allowed and the numbered lists.
 */
#include <gtest/gtest.h>

#include <string>

#include "language/vocabulary/generator/table_check.h"

namespace qv::lang::vocabgen {
namespace {

// Ends with the [commands] heading, so the rows joined to it are read as commands. These five are
// the option words the rows can use; "DELETE" is refused because the list has "DEL".
constexpr const char* kOptions =
    "[options]\n1 \"AT\"\n2 \"SIZE\"\n3 \"DEL\"\n4 \"ON\"\n5 \"OFF\"\n[commands]\n";

// The checker runs even when the reader has already reported something, and both append to the
// same vector, so reader errors come first.
std::vector<TableError> check(const std::string& rows) {
    std::vector<TableError> errors;
    auto src = readTableSource(std::string(kOptions) + rows, errors);
    checkTableSource(src, errors);
    return errors;
}

struct BadRow {
    const char* rows;
    const char* expected;  // part of the one message
};

class CheckerRejects : public ::testing::TestWithParam<BadRow> {};

TEST_P(CheckerRejects, BadRowGivesOneMessage) {
    auto errors = check(GetParam().rows);
    // An ASSERT, because the lines below index the first error.
    ASSERT_EQ(errors.size(), 1u) << GetParam().rows;
    EXPECT_NE(errors[0].message.find(GetParam().expected), std::string::npos) << errors[0].message;
    EXPECT_GT(errors[0].line, 0);
}

// A row's cells are keyword, number, block size, operands and defaults, with operands written as
// type:position. Positions start at 0, so in a block of 6 the last one is 5: "DEL" at 25:6 runs
// past the end, while 25:5 fits right behind a main operand at 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckerRejects,
    ::testing::Values(
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0; \"DEL\" 25:6 |  |\n", "runs past the block of 6"},
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0 | 8:6 |\n", "runs past the block"},
        BadRow{"| \"CLRLNE\" | 7 | 22 | \"AT\" 24:0; \"SIZE\" 2:8 |  |\n", "overlaps \"AT\""},
        BadRow{"| \"CLOSE\" | 8 | 10 | main 6:0 | 8:3 |\n", "overlaps main"},
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0; \"DELETE\" 25:5 |  |\n", "unknown option word \"DELETE\""},
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0 |  |\n| \"CLOSE\" | 9 | 6 | main 6:0 |  |\n",
               "duplicate keyword \"CLOSE\""},
        BadRow{"| \"CLOSE\" | 8 | 6 | \"DEL\" 25:5; main 6:0 |  |\n", "main operand must be the first"},
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0; \"DEL\" 27:5 |  |\n", "unknown compile type 27"},
        BadRow{"| \"SCROLL\" | 51 | 26 | \"ON\" 9:25 |  |\n", "needs its letters"},
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0; \"DEL\" 25:5; \"DEL\" 26:5 |  |\n", "given twice"},
        BadRow{"| \"CLOSE\" | 8 | 6 | main 6:0 |\n", "needs 5 cells"}));

TEST(Checker, AlternativesSharingTheirStartAreAccepted) {
    // ON and OFF write one flag; an action letter and its label share the letter's byte.
    EXPECT_TRUE(check("| \"CURSOR\" | 3 | 13 | \"ON\" 25:10; \"OFF\" 26:10 | 7:10 |\n"
                      "| \"TRAP\" | 55 | 10 | main 15:0; \"AT\" 30:5; \"SIZE\" 23:5 \"F\" | 9:5 \"DSGI\" |\n")
                    .empty());
}

TEST(Checker, AllowanceLiftsOnlyTheExtentRuleOfItsRow) {
    auto rows = std::string("| \"COMM\" | 182 | 0 | main 1:0 |  |\n| \"PLAYWAV\" | 181 | 0 | main 1:0 |  |\n"
                            "[allow]\nextent \"COMM\"\n");
    // Both rows put a main operand into a block of size 0. "COMM" is excused by the [allow]
    // section, so the one message left must name "PLAYWAV".
    auto errors = check(rows);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("\"PLAYWAV\""), std::string::npos);
}

TEST(Checker, NumberedListsMustRunWithoutGapsOrRepeats) {
    std::vector<TableError> errors;
    // Going from 1 to 3 leaves a gap and gives one message; 4 follows 3 and gives none. The
    // repeated "F1" is the second.
    auto src = readTableSource("[traps]\n1 \"F1\"\n3 \"F3\"\n4 \"F1\"\n", errors);
    checkTableSource(src, errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].message.find("out of sequence"), std::string::npos);
    EXPECT_NE(errors[1].message.find("duplicate trap \"F1\""), std::string::npos);
}

}  // namespace
}  // namespace qv::lang::vocabgen
