/*
 * Checks how parseStatement cuts one statement into a label and tokens, which errors make it give
 * nothing, and how user constants replace names. Operators, commas, quotes and brackets hold an
 * operand together as one token, while a blank between two operands starts the next. Letters
 * outside quotes come back in upper case. A CollectingDiagnostics object is passed to each parse,
 * so the tests can also tell whether something was reported.
 */
#include <gtest/gtest.h>

#include "language/source/source_messages.h"
#include "language/source/statement_tokenizer.h"
#include "language/source/user_constants.h"

namespace qv::lang {
namespace {

using Tokens = std::vector<std::string>;

struct Case {
    const char* name;
    const char* stmt;
    Tokens tokens;
};

class Tokenize : public ::testing::TestWithParam<Case> {};

TEST_P(Tokenize, GivesTokens) {
    CollectingDiagnostics diag;
    auto parsed = parseStatement(GetParam().stmt, diag);
    // The list is tested for empty first, because a failure without a diagnostic would otherwise
    // read a missing element.
    ASSERT_TRUE(parsed) << (diag.all.empty() ? "" : diag.all[0].message);
    EXPECT_EQ(parsed->tokens, GetParam().tokens);
    // A statement that parses must not leave even a warning behind.
    EXPECT_TRUE(diag.empty());
}

// The same sign is read by its place. In IF A = B the equal sign compares and stays inside the
// operand; after THEN it assigns and becomes a token. INIT -70000 splits in a DEFINE because the
// sign touches the number, while INIT - 5 stays whole, and so does INIT -1 in an assignment. A #
// after a blank is an operator, within X#Y part of the name. A label alone is a success with no
// tokens.
INSTANTIATE_TEST_SUITE_P(
    Rules, Tokenize,
    ::testing::Values(
        Case{"Assignment", "x = a + 1", {"X", "=", "A + 1"}},
        Case{"AssignmentWithoutBlanks", "X=A+1", {"X", "=", "A+1"}},
        Case{"PowerIsAnOperator", "X = 2 ^ 3", {"X", "=", "2 ^ 3"}},
        Case{"PointerAssignment", "P -> Q", {"P", "->", "Q"}},
        Case{"ConditionEqualIsComparison", "IF A = B GOTO L1", {"IF", "A = B", "GOTO", "L1"}},
        Case{"EqualAfterThenIsAssignment", "IF A = B THEN X = 1", {"IF", "A = B", "THEN", "X", "=", "1"}},
        Case{"OperandsSplitAtBlanks", "OPEN CUST LOCK X ERR NO_ERR", {"OPEN", "CUST", "LOCK", "X", "ERR", "NO_ERR"}},
        Case{"ListKeepsBlanksAfterCommas", "DEFINE A, B TYPE N", {"DEFINE", "A, B", "TYPE", "N"}},
        Case{"QuotedBlanksStay", "? 'a b' AT 1, 2", {"?", "'a b'", "AT", "1, 2"}},
        Case{"UpperCaseOutsideQuotesOnly", "? \"Mixed\" + x", {"?", "\"Mixed\" + X"}},
        Case{"BlankBeforeParenSplits", "X = ABS (-5)", {"X", "=", "ABS", "(-5)"}},
        Case{"CallStaysWhole", "X = ABS(-5) * 2", {"X", "=", "ABS(-5) * 2"}},
        Case{"CloseParenThenOperandSplits", "IF (A) GOTO L", {"IF", "(A)", "GOTO", "L"}},
        Case{"ParenGroupHidesSemicolon", "FOR(I;1;10;1)", {"FOR(I;1;10;1)"}},
        Case{"SemicolonEndsStatement", "BELL ; remark", {"BELL"}},
        Case{"QuotedSemicolonStays", "? 'a;b' // c", {"?", "'a;b'"}},
        Case{"AmpersandsEnd", "BELL && x", {"BELL"}},
        Case{"BracketGroupIsOperand", "X[I + 1] = 2", {"X[I + 1]", "=", "2"}},
        Case{"HashAfterBlankIsOperator", "IF X # Y GOTO L", {"IF", "X # Y", "GOTO", "L"}},
        Case{"HashInsideNameStays", "IF X#Y GOTO L", {"IF", "X#Y", "GOTO", "L"}},
        Case{"DollarAfterBlankIsOperator", "IF 'A' $ S DO", {"IF", "'A' $ S", "DO"}},
        Case{"AndJoinsNeighbours", "IF A .AND. B GOTO L", {"IF", "A .AND. B", "GOTO", "L"}},
        Case{"NotClosesPendingOperand", "IF .NOT. A GOTO L", {"IF", ".NOT. A", "GOTO", "L"}},
        Case{"AndNotStaysJoined", "IF A .A. .N. B DO", {"IF", "A .A. .N. B", "DO"}},
        Case{"LogicalLiteralWithoutBlankAfter", "X = .N.", {"X", "=", ".N."}},
        Case{"LabelAlone", "START:", {}},
        Case{"LabelThenAssignment", "L1: X = 5", {"X", "=", "5"}},
        Case{"Directive", "#INC common", {"#INC", "COMMON"}},
        Case{"NegativeValueAfterOptionWord", "DEFINE N TYPE R INIT -70000", {"DEFINE", "N", "TYPE", "R", "INIT", "-70000"}},
        Case{"SignedDecimalAfterOptionWord", "DEFINE N TYPE N INIT +.5", {"DEFINE", "N", "TYPE", "N", "INIT", "+.5"}},
        Case{"SubtractionAfterFieldStays", "X = CNT -1", {"X", "=", "CNT -1"}},
        Case{"SubtractionAfterOptionNameInAssignmentStays", "X = INIT -1", {"X", "=", "INIT -1"}},
        Case{"SpacedMinusAfterOptionStaysAnExpression", "DEFINE N TYPE R INIT - 5", {"DEFINE", "N", "TYPE", "R", "INIT - 5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tokenize, LabelIsTheTextBeforeTheFirstColon) {
    CollectingDiagnostics diag;
    auto p = parseStatement("again: GOTO again", diag);
    ASSERT_TRUE(p);
    // The label is kept apart from the tokens, without its colon and in upper case.
    EXPECT_EQ(p->label, "AGAIN");
    EXPECT_EQ(p->tokens, (Tokens{"GOTO", "AGAIN"}));
}

struct BadCase {
    const char* stmt;
    const char* message;
    // The reported text runs from the sign left open to the end. In X = F(1, (2) the inner pair
    // closes, so it starts at the outer parenthesis: "(1, (2)".
    const char* text;
};

class TokenizeRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(TokenizeRejects, ReportsAndDropsTheStatement) {
    CollectingDiagnostics diag;
    EXPECT_FALSE(parseStatement(GetParam().stmt, diag));
    ASSERT_EQ(diag.all.size(), 1u);
    // rfind with position 0 tests for a prefix, so the message may carry more after the constant.
    EXPECT_EQ(diag.all[0].message.rfind(GetParam().message, 0), 0u) << diag.all[0].message;
    EXPECT_EQ(diag.all[0].text, GetParam().text);
    EXPECT_FALSE(diag.all[0].warning);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TokenizeRejects,
    ::testing::Values(BadCase{"? 'abc", source_msg::QuotesUnbalanced, "'abc"},
                      BadCase{"X = F(1, (2)", source_msg::ParensUnbalanced, "(1, (2)"},
                      BadCase{"X = A[1", source_msg::BracketsUnmatched, "[1"}));

TEST(Tokenize, MoreThanFiftyTokensIsAnErrorNotAnOverrun) {
    std::string stmt = "CALLIT";
    // CALLIT and the operands A0 to A48 make 50 tokens, the largest number accepted; ONEMORE is
    // the 51st.
    for (int i = 0; i < 49; ++i) stmt += " A" + std::to_string(i);
    CollectingDiagnostics diag;
    auto ok = parseStatement(stmt, diag);  // exactly 50
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->tokens.size(), 50u);
    stmt += " ONEMORE";
    EXPECT_FALSE(parseStatement(stmt, diag));
    // The same collector served both parses, so a size of 1 also shows that the 50-token statement
    // reported nothing.
    ASSERT_EQ(diag.all.size(), 1u);
    EXPECT_EQ(diag.all[0].message, source_msg::TooManyTokens);
}

TEST(UserConstants, ReplaceNamesOfTokensThatBeginWithALetter) {
    // Names are found whatever their case here, since maxrows matches MAXROWS below. The line
    // without an equal sign is passed over and does no harm to the others.
    auto uc = UserConstants::parse("maxrows = 25\nGREETING='Hello'\nno equals sign\n");
    // Holds uc by reference, so uc must live as long as the parser may call this.
    auto sub = [&](std::string& t) { uc.ChkUserConstants(t); };
    CollectingDiagnostics diag;
    auto p = parseStatement("? greeting AT maxrows, 1", diag, sub);
    ASSERT_TRUE(p);
    // The value goes in as written, so 'Hello' keeps its lower case letters. "MAXROWS, 1" is one
    // token holding more than a name and stays unchanged.
    EXPECT_EQ(p->tokens, (Tokens{"?", "'Hello'", "AT", "MAXROWS, 1"}));
    // A name followed directly by a parenthesis is still replaced, and the rest of the token is
    // kept.
    std::string call = "MAXROWS(1)";
    uc.ChkUserConstants(call);
    EXPECT_EQ(call, "25(1)");
    std::string inside = "MAXROWS + 1";  // a token with more than a name is left alone
    uc.ChkUserConstants(inside);
    EXPECT_EQ(inside, "MAXROWS + 1");
}

}  // namespace
}  // namespace qv::lang
