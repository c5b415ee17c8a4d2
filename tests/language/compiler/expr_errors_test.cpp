/*
 * Checks that expressions which can't be compiled are refused with the right message, and that
 * those just inside a limit still compile. A table of bad texts goes through the run-time front
 * end, RTParseExpr, and separate tests then push one limit at a time: temporaries, code size,
 * function numbers and constant space. Where the two front ends share a limit or differ in it,
 * ParseExpr runs with the developer limits on the same text. A refusal shows as operand type 0
 * plus a diagnostic, while compiled code gives type 'X'. A missing field is the exception, since
 * it is reported but still yields a field operand.
 */
#include <gtest/gtest.h>

#include "language/compiler/compiler_messages.h"
#include "language/compiler/expr_front_ends.h"
#include "language/compiler/memory_compile_target.h"

namespace qv::lang {
namespace {

// The message is the expected start of the first diagnostic, so a text that carries more detail
// after it still matches.
struct Case {
    std::string text;
    const char* message;
};

class ExprRejects : public ::testing::TestWithParam<Case> {};

TEST_P(ExprRejects, ReportsAndGivesNoOperand) {
    MemoryCompileTarget target;
    target.addField("A");
    CollectingDiagnostics diag;
    auto r = RTParseExpr(target, GetParam().text, diag);
    EXPECT_EQ(r.typ, 0) << GetParam().text;
    ASSERT_FALSE(diag.empty()) << GetParam().text;
    // rfind with position 0 can match only at the start, which makes this a prefix test. Later
    // diagnostics are not looked at.
    EXPECT_EQ(diag.all[0].message.rfind(GetParam().message, 0), 0u) << diag.all[0].message;
}

// Exact for odd n only: manyTokens(49) is one A and 24 times "+ A", 49 tokens, while an even n
// gives one token more than asked.
std::string manyTokens(int n) {
    std::string s = "A";
    for (int i = 1; i < n; i += 2) s += " + A";
    return s;
}
std::string nested(int depth) { return std::string(depth, '(') + "A" + std::string(depth, ')'); }

INSTANTIATE_TEST_SUITE_P(
    Errors, ExprRejects,
    ::testing::Values(Case{"NOSUCHFN(1)", compiler_msg::BadFunction}, Case{"(A + 1", compiler_msg::ParensUnbalanced},
                      Case{"A + 1)", compiler_msg::ParensUnbalanced}, Case{"A[1", compiler_msg::BracketsUnmatched},
                      Case{"A == 1", compiler_msg::BadOperator}, Case{"A + ", compiler_msg::BadOperator},
                      Case{"1.2.3", compiler_msg::BadNumber}, Case{"99999999999", compiler_msg::BadNumber},
                      Case{"70000!", compiler_msg::BadNumber}, Case{"%300", compiler_msg::BadNumber},
                      Case{"A + .5", compiler_msg::NoOperand},
                      // A typed constant has digits all the way to its suffix.
                      Case{"1E5R", compiler_msg::BadNumber}, Case{"1.5R", compiler_msg::BadNumber},
                      // 47 tokens inside the wrapping parentheses are the most an expression holds.
                      Case{manyTokens(49), compiler_msg::TooManyTokens},
                      Case{"MAX(1,2,3,4,5,6,7,8,9,10)", compiler_msg::TooManyArgs},
                      Case{nested(21), compiler_msg::TooComplex}, Case{"ABS(A[1 + ABS(2)])+", compiler_msg::BadOperator}));

TEST(ExprLimitsTest, TemporariesRunOutWithTheTooComplexMessage) {
    ProgramStyle style;
    // Each operator step takes a temporary of its own. Three temporaries carry A + A + A + A,
    // which has three steps, and the fourth step of the last text finds none left. The count
    // starts again with each expression, or the second call would already fail after the two taken
    // by the first.
    style.numTempFlds = 3;
    MemoryCompileTarget target(style);
    target.addField("A");
    CollectingDiagnostics diag;
    EXPECT_EQ(RTParseExpr(target, "A + A + A", diag).typ, 'X');
    EXPECT_EQ(RTParseExpr(target, "A + A + A + A", diag).typ, 'X');
    EXPECT_TRUE(diag.empty());
    EXPECT_EQ(RTParseExpr(target, "A + A + A + A + A", diag).typ, 0);
    // All three calls share diag, so a size of one shows that the message came from the last text
    // alone.
    ASSERT_EQ(diag.all.size(), 1u);
    EXPECT_EQ(diag.all[0].message, compiler_msg::TooComplex);
}

// nestedCalls(2) gives "ABS(ABS(A))"; depth 0 is just "A".
std::string nestedCalls(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "ABS(";
    return s + "A" + std::string(static_cast<std::size_t>(depth), ')');
}

// Every call needs a temporary, so nesting past the temporaries is refused at once, by both
// compilers, however deep it goes; as deep as the temporaries reach still compiles.
TEST(ExprLimitsTest, NestingPastTheTemporariesIsTooComplexForBothCompilers) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer" : "run time");
        MemoryCompileTarget target;
        target.addField("A");
        WholeSourceOptions opt;
        opt.limits = ExprLimits::developer();
        // Gives both front ends one signature. opt reaches only ParseExpr, as RTParseExpr takes no
        // options.
        auto compile = [&](const std::string& text, Diagnostics& diag) {
            return developer ? ParseExpr(target, text, diag, opt) : RTParseExpr(target, text, diag);
        };
        CollectingDiagnostics fits;
        EXPECT_EQ(compile(nestedCalls(target.style().numTempFlds), fits).typ, 'X');
        // The streamed part is evaluated only when the expectation fails, so at(0) is not reached
        // on an empty list.
        EXPECT_TRUE(fits.empty()) << fits.all.at(0).message;
        // The first depth is one call more than there are temporaries, the second far beyond. Both
        // must give the same first message.
        for (const int depth : {target.style().numTempFlds + 1, 10000}) {
            CollectingDiagnostics diag;
            EXPECT_EQ(compile(nestedCalls(depth), diag).typ, 0) << depth;
            ASSERT_FALSE(diag.empty()) << depth;
            EXPECT_EQ(diag.all[0].message, compiler_msg::TooComplex) << depth;
        }
    }
}

TEST(ExprLimitsTest, CodeSizeLimitDependsOnTheCompiler) {
    // 20 calls of 52 bytes and 19 operator steps: more than 1024 bytes, less than 2048.
    std::string text = "MAX(A,A,A,A,A,A,A,A,A)";
    // Each call takes 3 bytes of step and function number, 9 operands of 5 and a 4-byte result, 52
    // in all. Each plus takes 16, so the steps come to 20 * 52 + 19 * 16 = 1344 bytes. The
    // developer compile below uses the same target, so the refusal is not for want of temporaries.
    for (int i = 1; i < 20; ++i) text += "+MAX(A,A,A,A,A,A,A,A,A)";
    MemoryCompileTarget target;
    target.addField("A");
    CollectingDiagnostics diag;
    EXPECT_EQ(RTParseExpr(target, text, diag).typ, 0);
    EXPECT_EQ(diag.all.at(0).message, compiler_msg::TooComplex);
    CollectingDiagnostics dev;
    WholeSourceOptions opt;
    opt.limits = ExprLimits::developer();
    EXPECT_EQ(ParseExpr(target, text, dev, opt).typ, 'X');
    EXPECT_TRUE(dev.empty());
}

TEST(ExprLimitsTest, OldStyleCannotReachFunctionsPast256) {
    // Old-style code stores a function number less one in a single byte, so 256 is the highest it
    // can name. New-style code adds a second byte.
    MemoryCompileTarget target(ProgramStyle::oldStyle());
    CollectingDiagnostics diag;
    EXPECT_EQ(RTParseExpr(target, "TICKCOUNT()", diag).typ, 0);
    EXPECT_EQ(diag.all.at(0).message, compiler_msg::BadFunction);
    EXPECT_EQ(RTParseExpr(target, "DATE()", diag).typ, 'X');
}

TEST(ExprLimitsTest, ConstantBufferFullIsReported) {
    // The text has 11 characters and an alpha constant adds a 4-byte header, so 15 bytes are asked
    // of a space of 8.
    MemoryCompileTarget target(ProgramStyle::newStyle(), 8);
    CollectingDiagnostics diag;
    EXPECT_EQ(RTParseExpr(target, "'a long text'", diag).typ, 0);
    EXPECT_EQ(diag.all.at(0).message, compiler_msg::ConstBufferFull);
}

TEST(ExprLimitsTest, MissingFieldIsReportedAndCompilesAsFieldZero) {
    MemoryCompileTarget target;
    CollectingDiagnostics diag;
    // The operand is type 'F' here, not 0, so a caller has to look at the diagnostics as well as
    // the type to notice this error. The name is reported in upper case.
    EXPECT_EQ(RTParseExpr(target, "nosuch", diag), (OperandRef{'F', 0}));
    ASSERT_EQ(diag.all.size(), 1u);
    EXPECT_EQ(diag.all[0].message, std::string(compiler_msg::FieldNotFound1) + "NOSUCH" + compiler_msg::FieldNotFound2);
}

}  // namespace
}  // namespace qv::lang
