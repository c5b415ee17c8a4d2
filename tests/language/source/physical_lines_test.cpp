/*
 * Checks how splitSource cuts source text into items: statements, joined over continued lines,
 * freed of comments and split at bars, and format blocks, whose lines are kept as written. The
 * table compares statement texts alone; the tests after it look at line numbers and at the members
 * of a format item.
 */
#include <gtest/gtest.h>

#include "language/source/physical_lines.h"

namespace qv::lang {
namespace {

// Drops items of other kinds without a sign, so a format block cannot be tested through this
// helper.
std::vector<std::string> statements(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& item : splitSource(text))
        if (item.kind == SourceItem::Kind::Statement) out.push_back(item.text);
    return out;
}

using Lines = std::vector<std::string>;

struct Case {
    const char* name;
    const char* source;
    Lines expected;
};

class SplitSource : public ::testing::TestWithParam<Case> {};

TEST_P(SplitSource, GivesStatements) { EXPECT_EQ(statements(GetParam().source), GetParam().expected); }

// A backslash continues a line of at least two characters before it: "AB\" joins, "A\" does not.
// When a comment spans lines, the text before its opening (BEEP) goes, and the text after its
// close (CLRSCR) stays.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitSource,
    ::testing::Values(
        Case{"Continuation", "X = 1 +\\\n   2\nY = 3", {"X = 1 +2", "Y = 3"}},
        Case{"ContinuationChains", "AB\\\nCD\\\nEF", {"ABCDEF"}},
        Case{"ShortLineEndingInBackslashDoesNotContinue", "A\\\nB", {"A\\", "B"}},
        Case{"LeadingBlanksGo", "    BELL\t", {"BELL"}},
        Case{"CommentOnOneLineKeepsBothSides", "X = 1 (* note *) + 2", {"X = 1  + 2"}},
        Case{"CommentOverSeveralLines", "BEEP (* open\nBELL\nBELL\nstill *) CLRSCR\nNOP",
             {"CLRSCR", "NOP"}},
        Case{"TwoCommentsOnOneLine", "A (* x *) B (* y *) C", {"A  B  C"}},
        Case{"BarsSeparateStatements", "BELL || CLRSCR ||NOP", {"BELL", "CLRSCR", "NOP"}},
        Case{"BarsAtTheStartDoNotSplit", "|| BELL", {"|| BELL"}},
        Case{"CommentStatements", "; a\n&& b\n// c\n* d\n\n   \nBELL || ; e", {"BELL"}},
        Case{"CloseCommentIsNoStarComment", "*) X", {"*) X"}},
        Case{"CarriageReturnsDropped", "BELL\r\nNOP\r\n", {"BELL", "NOP"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitSource, StatementsKeepTheLinesTheyStartAndEndOn) {
    auto items = splitSource("BELL\nX = 1 +\\\n 2 +\\\n 3\n(* a\n*) NOP\nA || B");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].line, 1);
    EXPECT_EQ(items[0].lastLine, 1);
    EXPECT_EQ(items[1].line, 2);
    EXPECT_EQ(items[1].lastLine, 4) << "a continued statement ends on its last line";
    EXPECT_EQ(items[2].line, 6);
    EXPECT_EQ(items[3].lastLine, 7);
    EXPECT_EQ(items[4].lastLine, 7);
}

TEST(SplitSource, FormatBlockCollectsItsLinesUntilDoubleBackslash) {
    // Inside the block neither the semicolon nor \FIELDS has a special meaning; the line of two
    // backslashes ends it and is not collected.
    auto items = splitSource("BELL\n\\SCUST\n  Name: ____ ; not a comment\n\\FIELDS\n  X 1 1\n\\\\\nNOP");
    ASSERT_EQ(items.size(), 3u);
    const auto& fmt = items[1];
    EXPECT_EQ(fmt.kind, SourceItem::Kind::Format);
    EXPECT_EQ(fmt.formatType(), 'S');
    EXPECT_EQ(fmt.formatName(), "UST");  // the name starts at the fourth character
    EXPECT_TRUE(fmt.formatClosed);
    EXPECT_EQ(fmt.formatLines, (Lines{"  Name: ____ ; not a comment", "\\FIELDS", "  X 1 1"}));
    EXPECT_EQ(items[2].text, "NOP");
}

TEST(SplitSource, ShortBackslashLineIsNoFormat) {
    auto items = splitSource("\\S");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, SourceItem::Kind::Statement);
}

}  // namespace
}  // namespace qv::lang
