// Compiled user functions, user commands and expressions, run on the interpreter in both
// program styles.
#include <gmock/gmock.h>

#include "compile_fixture.h"

namespace qv::test {
namespace {

// Compiles short sources into a loaded program, runs them from the label START and compares the
// fields they leave behind with worked values. The inherited compile, load, runFrom, number and
// text do the work; a test loads a program of one style, compiles into it, runs it, then reads
// fields by name. Order matters, because compiled code and fields stay in the loaded program and a
// later compile can use them. The parameterized suites repeat their cases for the Windows and Old
// styles, and the plain tests at the end cover appending to alpha fields.
class CompiledRoutines : public CompiledProgram, public ::testing::WithParamInterface<Style> {
protected:
    void SetUp() override {
        CompiledProgram::SetUp();
        load(GetParam());
    }
};

// Arguments bind by position: A is 3 and B is 4, so RET gives 3 * 2 + 4 = 10 and the caller's + 1
// makes 11. Swapped arguments would give 12.
TEST_P(CompiledRoutines, UserFunctionTakesItsArgumentsAndReturnsItsValue) {
    ASSERT_TRUE(compile({"DEFINE N,A,B TYPE R", "START:", "N = TWICE(3, 4) + 1", "QUIT",
                         "FUNC TWICE(A, B)", "RET A * 2 + B"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 11);
}

// The assignments around the command prove when it runs: N is 1, ADDTO makes it 1 + 5 * 7 = 36,
// and the last line makes 3600. A command that was skipped would leave 100.
TEST_P(CompiledRoutines, UserCommandCallsItsRoutineWithArguments) {
    ASSERT_TRUE(compile({"DEFINE N,X,Y TYPE R", "START:", "N = 1", "ADDTO 5, 7", "N = N * 100", "QUIT",
                         "CMD ADDTO(X, Y)", "N = N + X * Y", "RET"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 3600);
}

// The second source has no DEFINE and no FUNC, so both N and SQUARE must be found in the program
// the first compile extended. Calling load between the two would lose them.
TEST_P(CompiledRoutines, RoutineFromALaterCompileIsReachedByName) {
    ASSERT_TRUE(compile({"DEFINE N,A TYPE R", "FUNC SQUARE(A)", "RET A * A"}));
    ASSERT_TRUE(compile({"START:", "N = SQUARE(9)", "QUIT"})) << ::testing::PrintToString(messages());
    runFrom("START");
    EXPECT_EQ(number("N"), 81);
}

// Each expression is compiled into an assignment and run; the result is read as text.
struct ExprCase {
    // Becomes part of the generated test name, so it must be unique in the table and hold just
    // letters, digits or underscores.
    const char* name;
    std::string expression;
    std::string result;
};

// The style is half of a tuple here, so there is no SetUp override and the test body loads the
// program itself.
class CompiledExpressions : public CompiledProgram,
                            public ::testing::WithParamInterface<std::tuple<ExprCase, Style>> {};

TEST_P(CompiledExpressions, EvaluateToTheExpectedValue) {
    const auto& [c, style] = GetParam();
    load(style);
    // R1 and E are set before the expression is evaluated, since table rows rely on them: R1 * R1
    // - 1 is 48 with R1 at 7. A row that needs another field needs its DEFINE here.
    ASSERT_TRUE(compile({"DEFINE S TYPE A SIZE 40", "DEFINE R1 TYPE R", "DEFINE N1 TYPE N DEC 4",
                         "DEFINE L1 TYPE L", "DEFINE E TYPE A SIZE 10", "START:", "R1 = 7", "E = \"\"",
                         "S = " + c.expression, "QUIT"}))
        << ::testing::PrintToString(messages());
    runFrom("START");
    std::string got = text("S");
    // When the text is all blank or empty, find_first_not_of gives npos and erase clears the whole
    // string, which is what the row expecting an empty result needs. Leading blanks go from text
    // results too, so no expected result may start with one.
    got.erase(0, got.find_first_not_of(' '));   // numbers stand right-justified
    EXPECT_EQ(got, c.result) << c.expression;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompiledExpressions,
    ::testing::Combine(
        ::testing::Values(ExprCase{"Precedence", "1 + 2 * 3", "7"},
                          ExprCase{"Parentheses", "(1 + 2) * 3", "9"},
                          ExprCase{"IntegerDivisionTruncates", "R1 / 2", "3"},
                          ExprCase{"NumberDivision", "7.0 / 2", "3.5000"},
                          ExprCase{"DivisionByZeroGivesZero", "R1 / 0", "0"},
                          ExprCase{"Power", "2 ^ 10", "1024"},
                          ExprCase{"Negative", "3 - 10", "-7"},
                          ExprCase{"AlphaPlusKeepsBlanks", "\"AB  \" + \"C\"", "AB  C"},
                          ExprCase{"AlphaMinusTrims", "\"AB  \" - \"C\"", "ABC"},
                          // Empty operands: an empty text joins nothing; an empty field of
                          // size 10 is ten blanks, which + keeps and - drops.
                          ExprCase{"EmptyLiteralBetween", "\"[\" + \"\" + \"]\"", "[]"},
                          ExprCase{"EmptyLiteralFirst", "\"\" + \"AB\"", "AB"},
                          ExprCase{"EmptyLiteralLast", "\"AB\" + \"\"", "AB"},
                          ExprCase{"EmptyLiteralsOnly", "\"\" + \"\"", ""},
                          ExprCase{"EmptyFieldKeepsItsBlanks", "\"[\" + E + \"]\"", "[          ]"},
                          ExprCase{"EmptyFieldMinus", "\"[\" - E - \"]\"", "[]"},
                          ExprCase{"EmptyFieldFirst", "E - \"AB\"", "AB"},
                          ExprCase{"Contained", "\"ABC\" $ \"XXABCXX\"", ".T."},
                          ExprCase{"Comparison", "R1 < 3", ".F."},
                          ExprCase{"FieldInArithmetic", "R1 * R1 - 1", "48"}),
        ::testing::Values(Style::Windows, Style::Old)),
    [](const auto& info) {
        // The style suffix keeps the two runs of a row apart, as in PrecedenceOld and
        // PrecedenceWindows; googletest rejects duplicate names.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Style::Old ? "Old" : "Windows");
    });

INSTANTIATE_TEST_SUITE_P(Styles, CompiledRoutines, ::testing::Values(Style::Windows, Style::Old),
                         [](const auto& info) { return info.param == Style::Old ? "Old" : "Windows"; });

// A field's full text, trailing blanks included, is operand 1 of +: appending to a full
// field adds nothing that fits.
TEST_F(CompiledProgram, AppendingToAFullAlphaFieldLeavesItUnchanged) {
    // The fixture is not parameterized, so the loop loads a program for each style, and the second
    // pass compiles the same DEFINE lines into a newly loaded one.
    for (Style style : {Style::Windows, Style::Old}) {
        load(style);
        // LOG holds X and 39 blanks, so LOG + "A" is 41 characters long. Stored back into LOG, the
        // A at position 41 is cut off; T has 45 places and keeps it, which shows that the sum
        // itself was complete.
        ASSERT_TRUE(compile({"DEFINE LOG TYPE A SIZE 40", "DEFINE T TYPE A SIZE 45", "START:", "LOG = \"X\"",
                             "LOG = LOG + \"A\"", "T = LOG + \"A\"", "QUIT"}))
            << ::testing::PrintToString(messages());
        runFrom("START");
        EXPECT_EQ(text("LOG"), "X");
        EXPECT_EQ(text("T"), "X" + std::string(39, ' ') + "A");
    }
}

// The field is padded to 40 again after each store, so each minus has to trim anew: X becomes XA,
// then XAB. With + in its place both letters would fall off the end.
TEST_F(CompiledProgram, MinusAppendsAfterTheTrimmedText) {
    ASSERT_TRUE(compile({"DEFINE LOG TYPE A SIZE 40", "START:", "LOG = \"X\"", "LOG = LOG - \"A\"",
                         "LOG = LOG - \"B\"", "QUIT"}));
    runFrom("START");
    EXPECT_EQ(text("LOG"), "XAB");
}

}  // namespace
}  // namespace qv::test
